#pragma once

#include <memory>
#include <vector>

#include "kit/page.h"

struct CoaAccount;

// The chart of accounts as one indented tree per account type, with each posting account's
// balance; accounts are added, renamed, stopped, reactivated and deleted here, and an empty
// chart offers to switch accounting on.
class ChartOfAccountsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ChartOfAccountsScreen(QWidget* parent = nullptr);
    ~ChartOfAccountsScreen() override;

    void reload();
    void setShowStopped(bool show);
    [[nodiscard]] bool showStopped() const;
    [[nodiscard]] const std::vector<CoaAccount>& accounts() const;

private:
    void showRows();
    QWidget* switchOnCard();

    struct Impl;
    std::unique_ptr<Impl> d;
};
