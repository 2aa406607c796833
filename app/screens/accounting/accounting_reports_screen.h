#pragma once

#include <memory>

#include "kit/page.h"

class QTabBar;

// The financial statements, one tab each: profit and loss, balance sheet, trial balance,
// expenses by category and tax. A tab is built when first shown and keeps its own period
// and its last report while the others are shown.
class AccountingReportsScreen : public kit::Page {
    Q_OBJECT
public:
    enum Tab { ProfitLoss = 0, BalanceSheet = 1, TrialBalance = 2, Expenses = 3, Tax = 4 };

    explicit AccountingReportsScreen(int initialTab = ProfitLoss, QWidget* parent = nullptr);
    ~AccountingReportsScreen() override;

    QTabBar* tabBar() const;
    // Shows a tab, building it the first time.
    void showTab(int index);
    // Loads the shown tab's report again.
    void reload();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
