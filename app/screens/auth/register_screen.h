#pragma once

#include <memory>

#include "kit/page.h"

// Creates an account and a store: first how the merchant sells, then the owner's data
// with a verified phone number or e-mail address, then the store's data.
class RegisterScreen : public kit::Page {
    Q_OBJECT
public:
    explicit RegisterScreen(QWidget* parent = nullptr);
    ~RegisterScreen() override;

    // The international number the code goes to; empty while no digit is typed.
    QString fullPhone() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
