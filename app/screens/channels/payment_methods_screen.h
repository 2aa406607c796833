#pragma once

#include <memory>

#include "kit/page.h"

// "طرق الدفع": cash on delivery with its deposit, the mobile-money wallets and money
// transfer, each with its account and how-to, saved as the store settings' own keys.
class PaymentMethodsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit PaymentMethodsScreen(QWidget* parent = nullptr);
    ~PaymentMethodsScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
