#pragma once

#include <memory>

#include "kit/page.h"

// The read-only log of stock movements, paged as the merchant scrolls.
class MovementsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit MovementsScreen(QWidget* parent = nullptr);
    ~MovementsScreen() override;

    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
