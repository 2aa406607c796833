#pragma once

#include <QCoroTask>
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
    // The same, awaited: ends when the answer is on screen (or its failure).
    QCoro::Task<> reloaded();

private:
    void showRows();

    struct Impl;
    std::unique_ptr<Impl> d;
};
