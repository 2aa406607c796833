/*
 * Shows one account's statement for a chosen period: a period bar, a summary card with opening,
 * debit, credit and closing balances, and a painted list of movements. Impl holds the account id,
 * the current period and the widgets; the paged list fetches through ledger_model::fetch with the
 * stored period, and each loaded page's ledger redraws the summary. Changing the period stores it,
 * marks it on the bar, drops the summary and restarts the list. Clicking or activating a movement
 * opens its journal entry in a sheet.
 */
#include "screens/accounting/account_ledger_screen.h"

#include <QHBoxLayout>
#include <QListView>
#include <QPainter>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "screens/accounting/journal_screen.h"
#include "screens/accounting/ledger_model.h"
#include "services/accounting_api.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "widgets/list_skeleton.h"

namespace {

// A movement: the description, its date and entry number, the running balance; at the end
// the side and the amount, green for a debit and red for a credit.
class MovementDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row is ledger_model::rowHeight tall, which is what lets the view use uniform item
    // sizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), ledger_model::rowHeight()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const auto* model = static_cast<const LedgerModel*>(index.model());
        const LedgerRow* m = model->at(index.row());
        // A row the model cannot give is left unpainted.
        if (!m) return;
        p->save();
        p->setLayoutDirection(option.direction);
        if (option.state & QStyle::State_MouseOver) p->fillRect(option.rect, AppTheme::paneFill);
        const QRect inner = option.rect.adjusted(AppTheme::space::md, AppTheme::space::sm, -AppTheme::space::md,
                                                 -AppTheme::space::sm);
        const bool rtl = option.direction == Qt::RightToLeft;
        const int endW = accounting_style::ledgerEndWidth;
        QRect text = inner;
        QRect end = inner;
        // The end column is on the leading-opposite side: with inner from 10 to 410 and endW 120,
        // left to right gives text 10–290 and end 290–410, right to left gives end 10–130 and text
        // 130–410.
        if (rtl) {
            text.setLeft(inner.left() + endW);
            end.setRight(inner.left() + endW);
        } else {
            text.setRight(inner.right() - endW);
            end.setLeft(inner.right() - endW);
        }
        const QFont titleFont = AppTheme::font(AppTheme::TextRole::LabelStrong);
        const QFont metaFont = AppTheme::font(AppTheme::TextRole::Meta);
        const QFont sideFont = AppTheme::font(AppTheme::TextRole::CaptionStrong);
        const int titleH = QFontMetrics(titleFont).height();
        const int metaH = QFontMetrics(metaFont).height();
        p->setFont(titleFont);
        p->setPen(AppTheme::ink);
        // Three lines are stacked in the text column: the description cut with an ellipsis to the
        // column width, then where the movement comes from, then the running balance.
        p->drawText(QRect(text.left(), text.top(), text.width(), titleH), Qt::AlignLeading | Qt::AlignVCenter,
                    QFontMetrics(titleFont).elidedText(m->description, Qt::ElideRight, text.width()));
        p->setFont(metaFont);
        p->setPen(AppTheme::muted);
        p->drawText(QRect(text.left(), text.top() + titleH, text.width(), metaH), Qt::AlignLeading | Qt::AlignVCenter,
                    ledger_model::whereText(*m));
        p->drawText(QRect(text.left(), text.top() + titleH + metaH, text.width(), metaH),
                    Qt::AlignLeading | Qt::AlignVCenter, QStringLiteral("الرصيد: ") + acc_widgets::money(m->balance));
        // Only a debit above zero counts as a debit, so a row with a zero debit is drawn in the
        // credit colour.
        const bool debit = m->debit > 0;
        p->setFont(sideFont);
        p->setPen(debit ? AppTheme::success : AppTheme::danger);
        const int sideH = QFontMetrics(sideFont).height();
        // The side and the amount are centred as a pair: the first line ends at the end column's
        // vertical centre and the second starts there.
        const int top = end.center().y() - sideH;
        p->drawText(QRect(end.left(), top, end.width(), sideH), Qt::AlignTrailing | Qt::AlignVCenter,
                    ledger_model::sideText(*m));
        p->drawText(QRect(end.left(), top + sideH, end.width(), sideH), Qt::AlignTrailing | Qt::AlignVCenter,
                    ledger_model::amountText(*m));
        p->setPen(AppTheme::lightDivider);
        // Each row draws its own divider along its bottom edge.
        p->drawLine(option.rect.bottomLeft(), option.rect.bottomRight());
        p->restore();
    }
};

}  // namespace

struct AccountLedgerScreen::Impl {
    QString accountId;
    // A new statement starts on the current month preset.
    AccPeriod period = AccPeriod::preset(QStringLiteral("month"));
    PeriodBar* bar = nullptr;
    QVBoxLayout* summarySlot = nullptr;
    QWidget* summary = nullptr;
    kit::PagedList<LedgerRow>* list = nullptr;
    LedgerModel* model = nullptr;
    QListView* view = nullptr;
};

AccountLedgerScreen::AccountLedgerScreen(const CoaAccount& account, QWidget* parent)
    : kit::Page(QStringLiteral("كشف ") + account.name, Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("accountLedgerScreen"));
    d->accountId = account.id;
    QPointer<AccountLedgerScreen> self(this);

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, 0);
    layout->setSpacing(AppTheme::space::sm);
    // The bar only reports the choice; setPeriod stores it and marks it back on the bar.
    d->bar = new PeriodBar(d->period, [self](AccPeriod p) {
        if (self) self->setPeriod(p);
    });
    layout->addWidget(d->bar);
    d->summarySlot = new QVBoxLayout;
    layout->addLayout(d->summarySlot);

    d->list = new kit::PagedList<LedgerRow>(new ListSkeleton);
    d->view = new QListView;
    d->view->setObjectName(QStringLiteral("ledgerMovements"));
    // The model is parented to the view, so it is deleted with the view.
    d->model = new LedgerModel(d->view);
    d->view->setModel(d->model);
    d->view->setItemDelegate(new MovementDelegate(d->view));
    d->view->setUniformItemSizes(true);
    d->view->setMouseTracking(true);
    d->view->setFrameShape(QFrame::NoFrame);
    d->view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->view->setSelectionMode(QAbstractItemView::NoSelection);
    d->view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->list->setPaintedView(d->view, d->model);
    // Both a click and keyboard activation open the movement's journal entry.
    auto open = [self](const QModelIndex& i) {
        if (!self) return;
        const LedgerRow* m = self->d->model->at(i.row());
        // The statement stays as it is whatever the sheet changed; a refresh reloads it.
        if (m) async::spawn(journal_screen::showJournalEntrySheet(self, m->entryId));
    };
    connect(d->view, &QListView::clicked, this, open);
    connect(d->view, &QListView::activated, this, open);
    d->list->setFetch(
        [self](int) {
            // With the screen gone the fetch still runs, on an empty id and the month preset.
            const QString id = self ? self->d->accountId : QString();
            const AccPeriod period = self ? self->d->period : AccPeriod::preset(QStringLiteral("month"));
            return ledger_model::fetch(id, period.from, period.to);
        },
        [self](const LedgerPage& page, int) {
            // Each loaded page carries the ledger, and showSummary replaces any summary already
            // shown.
            if (self) self->showSummary(page.ledger);
        });
    d->list->setEmpty(new AccEmpty(QStringLiteral("لا توجد حركة على هذا الحساب في هذه الفترة"), QStringLiteral("box")));
    d->list->loadView()->setErrorName(QStringLiteral("ledgerError"));
    layout->addWidget(d->list, 1);
    setBody(new AccBody(column, accounting_style::bodyWidth));
    kit::setReload(this, [self] {
        if (self) self->reload();
    });
    d->list->restart();
}

AccountLedgerScreen::~AccountLedgerScreen() = default;

QListView* AccountLedgerScreen::movements() const { return d->view; }

void AccountLedgerScreen::setPeriod(const AccPeriod& period) {
    d->period = period;
    d->bar->setPeriod(period);
    // Another period's statement: the summary of the last one goes with it. The list's
    // loads are numbered, so an older period's answer never lands.
    showSummary(std::nullopt);
    d->list->restart();
}

void AccountLedgerScreen::reload() { d->list->reload(); }

void AccountLedgerScreen::showSummary(const std::optional<AccountLedger>& ledger) {
    // The old card is deleted later, not at once, in case this runs while it is still being
    // handled; the pointer is cleared so it is not deleted twice.
    if (d->summary) {
        d->summary->deleteLater();
        d->summary = nullptr;
    }
    // No ledger leaves the slot empty, as setPeriod uses between periods.
    if (!ledger) return;
    auto* rows = new QWidget;
    auto* column = new QVBoxLayout(rows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto add = [column](AmountRow* row, const char* name) {
        row->setObjectName(QString::fromLatin1(name));
        column->addWidget(row);
    };
    add(new AmountRow(QStringLiteral("رصيد أول الفترة"), ledger->openingBalance), "ledgerOpening");
    add(new AmountRow(QStringLiteral("مدين"), ledger->totalDebit, std::nullopt, false, AppTheme::muted), "ledgerDebit");
    add(new AmountRow(QStringLiteral("دائن"), ledger->totalCredit, std::nullopt, false, AppTheme::muted), "ledgerCredit");
    column->addWidget(kit::divider());
    // The divider separates the period's movements from the closing balance, the only bold row.
    add(new AmountRow(QStringLiteral("رصيد آخر الفترة"), ledger->closingBalance, std::nullopt, true), "ledgerClosing");
    d->summary = new AccCard(QString(), rows, nullptr, accounting_style::cardInset);
    d->summary->setObjectName(QStringLiteral("ledgerSummary"));
    d->summarySlot->addWidget(d->summary);
}
