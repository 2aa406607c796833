#pragma once

#include <memory>
#include <optional>

#include "kit/page.h"

struct CoaAccount;
struct AccPeriod;
struct AccountLedger;
class QListView;

// One account's statement over a period: opening balance, the period's debits and
// credits, closing balance, and every movement with the running balance after it.
class AccountLedgerScreen : public kit::Page {
    Q_OBJECT
public:
    explicit AccountLedgerScreen(const CoaAccount& account, QWidget* parent = nullptr);
    ~AccountLedgerScreen() override;

    void reload();
    void setPeriod(const AccPeriod& period);
    QListView* movements() const;

private:
    void showSummary(const std::optional<AccountLedger>& ledger);

    struct Impl;
    std::unique_ptr<Impl> d;
};
