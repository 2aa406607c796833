#pragma once

#include <QWidget>
#include <memory>

// Sign-in with an e-mail address or mobile number and a password, with a choice of store
// when the identifier belongs to several, and an optional remembered sign-in.
class LoginScreen : public QWidget {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
