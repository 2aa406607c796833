#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <vector>

#include "models/accounting.h"
#include "kit/paged_list.h"

// A statement as one page of the movements list: the movements as its rows, the rest (the
// balances and totals) for the summary card.
struct LedgerPage {
    std::vector<LedgerRow> items;
    int lastPage = 1;
    AccountLedger ledger;  // without its lines, which are the rows
};

using LedgerModel = kit::PagedModel<LedgerRow>;

namespace ledger_model {

LedgerPage pageOf(AccountLedger ledger);
QCoro::Task<LedgerPage> fetch(QString accountId, QDateTime from, QDateTime to);

int rowHeight();
// "yyyy-MM-dd · number", the date left out when the movement has none.
QString whereText(const LedgerRow& m);
// "+ مدين" for a debit, "− دائن" otherwise.
QString sideText(const LedgerRow& m);
// The debit, or else the credit, as a plain number.
QString amountText(const LedgerRow& m);

}  // namespace ledger_model
