#pragma once

#include <memory>

#include "kit/page.h"

// "بوابات الدفع الإلكتروني": the online gateways the server describes, each a tile that
// links the store's own account with that gateway's credentials, switches it on or off and
// unlinks it.
class PaymentGatewaysScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PaymentGatewaysScreen(QWidget* parent = nullptr);
    ~PaymentGatewaysScreen() override;

    // Loads the list again; tiles keep their typed text and choices by gateway key.
    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
