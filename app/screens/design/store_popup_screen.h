#pragma once

#include <memory>

#include "kit/page.h"

// The pop-up the storefront shows its visitors: texts, a picture, a discount code, one button,
// when it shows, how often and on which pages. Saved into the store settings as one record.
class StorePopupScreen : public kit::Page {
    Q_OBJECT
public:
    explicit StorePopupScreen(QWidget* parent = nullptr);
    ~StorePopupScreen() override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
