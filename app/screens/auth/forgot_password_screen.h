#pragma once

#include <memory>

#include "kit/page.h"

// Password reset in three steps on one page: the account, the one-time code, the new
// password. Pops with the pair (identifier, new password) as a QStringList when it succeeds.
class ForgotPasswordScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ForgotPasswordScreen(const QString& initialIdentifier = {}, QWidget* parent = nullptr);
    ~ForgotPasswordScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
