#pragma once

#include <QString>
#include <memory>

#include "kit/page.h"

struct HubData;

// The home of the books: the period's profit, the money in the drawer, the bank and stock,
// the tax, the latest expenses and entries, and the way into every section. With no chart
// of accounts yet it offers to switch accounting on.
class AccountingScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AccountingScreen(QWidget* parent = nullptr);
    ~AccountingScreen() override;

    // Loads the five reads of the chosen period again.
    void reload();
    void setPeriod(const QString& key);
    [[nodiscard]] QString period() const;

private:
    void present(const HubData& data);
    QWidget* buildSwitchOn();
    QWidget* buildChips();
    QWidget* buildProfit(const HubData& data);
    QWidget* buildTiles();
    QWidget* buildExpenses(const HubData& data);
    QWidget* buildEntries(const HubData& data);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The explanation of the books: ten questions and their answers.
class AccountingHelpScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AccountingHelpScreen(QWidget* parent = nullptr);
};

namespace accounting_screen {

// What the switch-on says once the chart is made, with the opening stock it booked.
[[nodiscard]] QString seedMessage(double openingStock);

}  // namespace accounting_screen
