#pragma once

#include <memory>

#include "kit/page.h"

// The store's fiscal years: created, closed once reviewed (for good), and deleted while open
// and not current.
class FiscalYearsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit FiscalYearsScreen(QWidget* parent = nullptr);
    ~FiscalYearsScreen() override;

    void reload();

private:
    void showRows();

    struct Impl;
    std::unique_ptr<Impl> d;
};
