#pragma once

#include <memory>

#include <QString>

#include "kit/page.h"

// Carts whose visitor gave a phone number and did not order, each with a WhatsApp
// reminder that the merchant sends personally.
class AbandonedCartsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AbandonedCartsScreen(QWidget* parent = nullptr);
    ~AbandonedCartsScreen() override;

    void reload();

    // "منذ أمس", "منذ يومين", "منذ 3 أيام", "منذ 11 يومًا".
    static QString idle(int64_t hours);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
