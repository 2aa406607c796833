#pragma once

#include <memory>

#include "kit/page.h"

// Sign-in with an e-mail address or mobile number and a password, with a choice of store
// when the identifier belongs to several, and an optional remembered sign-in. Going back
// leads to the sign-in choice, also when nothing is below this page.
class LoginScreen : public kit::Page {
    Q_OBJECT
public:
    explicit LoginScreen(QWidget* parent = nullptr);
    ~LoginScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
