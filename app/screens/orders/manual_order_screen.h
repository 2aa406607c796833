#pragma once

#include <memory>

#include "kit/page.h"

// An order that reached the shop by WhatsApp or telephone, typed in so the store treats it
// like any storefront order. Its route result is true when the merchant closes the success
// dialog with "حسنًا".
class ManualOrderScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ManualOrderScreen(QWidget* parent = nullptr);
    ~ManualOrderScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
