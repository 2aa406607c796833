/*
 * Builds the counter's invoice list page: a search field, Today/All chips, a warning box for
 * queued operations, and a paged list that loads pages through fetchInvoices. A chip sets
 * State::today and restarts the list from page 1. Searching never fetches; it only re-runs the row
 * filter over rows already loaded. The first page also brings the count of operations queued on
 * this device, which the fetch callback shows in the warning box. Tapping a row opens the invoice
 * sheet and passes it a callback that reloads this list whenever the sheet changes the invoice.
 */
#include "screens/pos/invoice_list_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/api_exception.h"
#include "core/attempt.h"
#include "core/bidi_text.h"
#include "core/formatters.h"
#include "screens/pos/invoice_sheet.h"
#include "screens/pos/pos_style.h"
#include "screens/screen_registry.h"
#include "services/offline_store.h"
#include "services/pos_service.h"
#include "services/receipt_data.h"
#include "ui/app_icon.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"
#include "screens/pos/pos_routes.h"

namespace {

// Shown for every failure of the first page, whatever the cause.
const QString kLoadFailure = QStringLiteral("تعذّر تحميل الفواتير — تأكّد من الإنترنت.");

// Every column that rows display or search over is read as text through this.
QString invoiceListText(const Json& row, const char* key) { return formatters::asString(json::field(row, key)); }

// The total may arrive as a number or as text. Text is trimmed and parsed, so " 1500 " gives 1500,
// and text that does not parse gives 0.
double totalOf(const Json& row) {
    const Json& t = json::field(row, "total");
    if (t.is_number()) return t.get<double>();
    return formatters::parseTypedNumber(formatters::asString(t).trimmed()).value_or(0);
}

// An app-bar icon button with the ink-coloured icon and a fixed square size.
QToolButton* barButton(const QString& icon, const QString& tip, const QString& name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(app_icon::icon(icon, AppTheme::ink));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    return b;
}

// One page of invoices as the list takes it; the first page also brings the number of
// operations still queued on this device, read at the same load.
struct InvoicesPage {
    std::vector<Json> items;
    int lastPage = 1;
    std::optional<int> pending;
};

// Passes the page number and the today flag to the service. Page 1 also reads the device queue
// after a successful fetch.
QCoro::Task<InvoicesPage> fetchInvoices(int page, bool today) {
    auto call = PosService::invoices(page, today);
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!answer) {
        // The first page says one thing whatever failed; a next page's own failure is
        // shown under the rows.
        if (page == 1) throw UserFacingError(kLoadFailure);
        // A later page rethrows the service's own error, so its own message appears under the rows
        // already shown.
        std::rethrow_exception(answer.failure().error);
    }
    // pending stays empty for later pages, so the callback leaves the count shown from page 1
    // untouched.
    InvoicesPage out{std::move(answer->items), answer->lastPage, std::nullopt};
    if (page == 1) {
        // The device's own queue failing is not a network fault: its own text is shown.
        auto counting = OfflineStore::pendingCount();
        out.pending = co_await std::move(counting);
    }
    co_return out;
}

// The centred picture and grey line of an empty list.
QWidget* emptyView(const QString& text, kit::Label** line) {
    // line, when not null, receives the message label so its text can be changed later; the
    // filtered-empty view passes nullptr.
    auto* box = new QWidget;
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, AppTheme::space::xl, 0, AppTheme::space::xl);
    col->addWidget(kit::icon(QStringLiteral("document_text"), pos_style::kCameraIconPx, AppTheme::muted), 0, Qt::AlignHCenter);
    auto* msg = kit::label(text, kit::TextRole::Body, kit::Tone::Muted);
    msg->setObjectName(QStringLiteral("invoicesEmpty"));
    msg->setLogicalAlignment(Qt::AlignCenter);
    col->addWidget(msg);
    if (line) *line = msg;
    return box;
}

}  // namespace

struct PosInvoicesScreen::State {
    PosInvoicesScreen* q = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* todayChip = nullptr;
    QPushButton* allChip = nullptr;
    kit::Label* pendingNote = nullptr;
    CardFrame* pendingBox = nullptr;
    kit::Label* emptyLine = nullptr;
    kit::PagedList<Json>* list = nullptr;
    // Starts true to match the Today chip checked in the constructor and the first empty text.
    bool today = true;

    // A row passes the search when its number or its customer's name holds the text, in
    // any case; spaces alone narrow nothing.
    bool passes(const Json& r) const {
        const QString needle = search->text().trimmed().toLower();
        return needle.isEmpty() || invoiceListText(r, "transaction_number").toLower().contains(needle) ||
               invoiceListText(r, "customer_name").toLower().contains(needle);
    }

    // At zero the box is hidden but its text is still set. For example, 3 puts "3" into the
    // sentence.
    void showPending(int pending) {
        pendingBox->setVisible(pending > 0);
        pendingNote->setText(QStringLiteral("هناك ") + Fmt::number(static_cast<int64_t>(pending)) +
                             QStringLiteral(" عملية دون اتصال بانتظار المزامنة — تظهر هنا فور وصولها إلى الخادم."));
    }

    // Today's sales or all of them: a new question, from page 1.
    void choose(bool onlyToday) {
        // The empty text changes along with the filter, so an empty "all" list does not say there
        // are no sales today.
        today = onlyToday;
        emptyLine->setText(today ? QStringLiteral("لا توجد مبيعات اليوم بعد.") : QStringLiteral("لا توجد فواتير بعد."));
        list->restart();
    }

    // The row's id names the card and is what the invoice sheet loads.
    QWidget* rowOf(const Json& r) {
        const QString id = invoiceListText(r, "id");
        auto* card = new kit::TapCard;
        card->setObjectName(QStringLiteral("invoiceRow_") + id);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm, AppTheme::space::gutter, AppTheme::space::sm);
        h->addWidget(kit::icon(QStringLiteral("document_text"), AppTheme::size::icon, AppTheme::primary));
        auto* col = new QVBoxLayout;
        // Isolated left to right: the number keeps its character order in the right-to-left row.
        auto* number = kit::label(bidi_text::ltr(invoiceListText(r, "transaction_number")), kit::TextRole::BodyStrong);
        number->setObjectName(QStringLiteral("invoiceNumber"));
        col->addWidget(number);
        QStringList sub;
        // The sale time is preferred and the creation time is the fallback. With neither, the date
        // is left out.
        std::optional<QDateTime> when = Fmt::tryDate(json::field(r, "sold_at"));
        if (!when) when = Fmt::tryDate(json::field(r, "created_at"));
        if (when) sub << Fmt::dateTime(*when);
        const QString customer = invoiceListText(r, "customer_name");
        if (!customer.isEmpty()) sub << customer;
        // The caption line is added only when there is a date or a customer name to show.
        if (!sub.isEmpty()) col->addWidget(kit::label(sub.join(QStringLiteral(" · ")), kit::TextRole::Caption, kit::Tone::Muted));
        h->addLayout(col, 1);
        auto* end = new QVBoxLayout;
        auto* amount = kit::label(Fmt::money(totalOf(r), invoiceListText(r, "currency")), kit::TextRole::BodyStrong);
        amount->setObjectName(QStringLiteral("invoiceAmount"));
        end->addWidget(amount, 0, Qt::AlignTrailing);
        // A missing status counts as completed, which gets no label. Any other status gets a label
        // in the danger tone.
        const QString status = json::field(r, "status").is_null() ? QStringLiteral("completed") : invoiceListText(r, "status");
        if (status != QStringLiteral("completed")) {
            auto* label = kit::label(ReceiptData::statusLabel(status), kit::TextRole::CaptionStrong, kit::Tone::Danger);
            label->setObjectName(QStringLiteral("invoiceRowStatus"));
            end->addWidget(label, 0, Qt::AlignTrailing);
        }
        h->addLayout(end);
        // Held weakly because a tap or the sheet's callback can come after the screen is gone.
        QPointer<PosInvoicesScreen> screen(q);
        QObject::connect(card, &kit::TapCard::tapped, q, [screen, id] {
            if (!screen) return;
            // The sheet calls this after a void, a return or an edit; it reloads the list when the
            // screen still exists.
            std::function<void()> changed = [screen] {
                if (screen) screen->reload();
            };
            async::spawn(pos_invoices_screen::showInvoiceSheet(screen, id, changed));
        });
        return card;
    }
};

PosInvoicesScreen::PosInvoicesScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الفواتير"), Body::Scroll, parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("posInvoicesScreen"));
    setPageKey(QStringLiteral("pos.invoices"), Aid::Lesson);
    d->q = this;
    QPointer<PosInvoicesScreen> self(this);
    QToolButton* printer = barButton(QStringLiteral("print"), QStringLiteral("الطابعة"), QStringLiteral("invoicesPrinter"));
    // Opens printer settings only when a navigator is found for this page.
    connect(printer, &QToolButton::clicked, this, [self] {
        if (!self) return;
        if (Navigator* nav = Navigator::of(self)) async::spawn(nav->push(screens::open(routes::PrinterSettings{})));
    });
    addAction(printer);
    // The kit's one reload: F5 and the app bar's refresh action, as on every other list.
    kit::setReload(this, [self] {
        if (self) self->reload();
    });

    auto* top = new QHBoxLayout;
    d->search = new QLineEdit;
    d->search->setObjectName(QStringLiteral("invoicesSearch"));
    d->search->setPlaceholderText(QStringLiteral("رقم الفاتورة أو اسم الزبون"));
    d->search->setMinimumHeight(AppTheme::size::fieldHeight);
    d->search->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
    top->addWidget(d->search, 1);
    auto* group = new QButtonGroup(this);
    d->todayChip = new ChoiceChip(QStringLiteral("اليوم"), QStringLiteral("invoicesToday"));
    d->allChip = new ChoiceChip(QStringLiteral("الكل"), QStringLiteral("invoicesAll"));
    for (QPushButton* chip : {d->todayChip, d->allChip}) {
        group->addButton(chip);
        top->addWidget(chip);
    }
    d->todayChip->setChecked(true);
    connect(d->todayChip, &QPushButton::clicked, this, [this] { d->choose(true); });
    connect(d->allChip, &QPushButton::clicked, this, [this] { d->choose(false); });
    column()->addLayout(top);
    d->pendingBox = new CardFrame;
    d->pendingBox->setObjectName(QStringLiteral("invoicesPendingBox"));
    d->pendingBox->setFill(AppTheme::tileBg(AppTheme::warning));
    auto* noteCol = new QVBoxLayout(d->pendingBox);
    d->pendingNote = kit::paragraph(QString(), kit::TextRole::CaptionStrong, kit::Tone::Warning);
    d->pendingNote->setObjectName(QStringLiteral("invoicesPending"));
    noteCol->addWidget(d->pendingNote);
    d->pendingBox->hide();
    column()->addWidget(d->pendingBox);

    ListSkeleton::Options look;
    // Eight placeholder rows show while the first page loads.
    look.count = 8;
    d->list = new kit::PagedList<Json>(new ListSkeleton(look));
    d->list->setObjectName(QStringLiteral("invoicesBody"));
    // The page already scrolls its body (Body::Scroll), so the list grows inside that scroll
    // instead of scrolling by itself.
    d->list->useOuterScroll();
    d->list->rowsLayout()->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    d->list->loadView()->setErrorName(QStringLiteral("invoicesError"));
    d->list->loadView()->setErrorLook(kit::LoadView::ErrorLook::Compact);
    // today is read when each page is fetched, so choose() changing it and then restarting fetches
    // the other set. The second callback sees each page's answer and updates the queued count.
    d->list->setFetch([this](int page) { return fetchInvoices(page, d->today); },
                      [this](const InvoicesPage& answer, int) {
                          if (answer.pending) d->showPending(*answer.pending);
                      });
    d->list->setRow([this](const Json& r) { return d->rowOf(r); });
    d->list->setRowFilter([this](const Json& r) { return d->passes(r); });
    // Starts with the Today text to match the default filter; choose() changes it later.
    d->list->setEmpty(emptyView(QStringLiteral("لا توجد مبيعات اليوم بعد."), &d->emptyLine));
    d->list->setFilteredEmpty(emptyView(QStringLiteral("لا توجد فاتورة بهذا الرقم."), nullptr));
    // Any text narrows (spaces too): the list cannot grow while a search is typed.
    d->list->setFilteredWhen([this] { return !d->search->text().isEmpty(); });
    d->list->setMoreOnRequest(QStringLiteral("المزيد"), QStringLiteral("يحمّل…"), QStringLiteral("invoicesMore"));
    column()->addWidget(d->list);
    column()->addStretch(1);
    // textChanged also fires for changes made from code, so any change to the field re-filters the
    // loaded rows.
    connect(d->search, &QLineEdit::textChanged, this, [this] { d->list->refilter(); });
    // The first load starts as the page is built.
    d->list->restart();
}

PosInvoicesScreen::~PosInvoicesScreen() = default;

// Delegates to the list's reload, which starts again from page 1.
void PosInvoicesScreen::reload() { d->list->reload(); }
