#pragma once

#include <QString>
#include <memory>

#include "kit/page.h"

// The invoice of an online order as the server issues it; copied as text or sent to the
// customer through WhatsApp.
class InvoiceScreen : public kit::Page {
    Q_OBJECT
public:
    InvoiceScreen(const QString& orderId, const QString& orderNumber, QWidget* parent = nullptr);
    ~InvoiceScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
