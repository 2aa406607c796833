/*
 * Turns an account statement from the accounting API into one page of the movements list, and
 * formats the parts of each movement row. fetch awaits the statement and hands it to pageOf, which
 * splits it into rows and a summary; the text helpers format one row each.
 */
#include "screens/accounting/ledger_model.h"

#include <QFontMetrics>

#include "core/bidi_text.h"
#include "core/formatters.h"
#include "services/accounting_api.h"
#include "ui/theme.h"

namespace ledger_model {

LedgerPage pageOf(AccountLedger ledger) {
    LedgerPage page;
    page.items = std::move(ledger.lines);
    // A moved-from vector is valid but unspecified, so clearing it guarantees that the ledger kept
    // for the summary card holds no lines.
    ledger.lines.clear();
    page.ledger = std::move(ledger);
    return page;
}

QCoro::Task<LedgerPage> fetch(QString accountId, QDateTime from, QDateTime to) {
    auto asking = AccountingApi::ledger(accountId, from, to);
    AccountLedger ledger = co_await std::move(asking);
    co_return pageOf(std::move(ledger));
}

int rowHeight() {
    // Computed once, on the first call, from the theme fonts of that moment; later calls return
    // the same height even if those fonts change.
    static const int h = QFontMetrics(AppTheme::font(AppTheme::TextRole::LabelStrong)).height() +
                         2 * QFontMetrics(AppTheme::font(AppTheme::TextRole::Meta)).height() + 2 * AppTheme::space::sm;
    return h;
}

QString whereText(const LedgerRow& m) {
    return (m.entryDate ? bidi_text::ltr(Fmt::ymd(*m.entryDate)) : QString()) + QStringLiteral(" · ") + bidi_text::ltr(m.entryNumber);
}

// A zero debit counts as credit, so a movement with both sides at zero shows as credit.
QString sideText(const LedgerRow& m) { return m.debit > 0 ? QStringLiteral("+ مدين") : QStringLiteral("− دائن"); }

QString amountText(const LedgerRow& m) { return Fmt::trimNum(m.debit > 0 ? m.debit : m.credit); }

}  // namespace ledger_model
