#include "screens/pos/invoice_list_screen.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "screens/pos/invoice_sheet.h"
#include "screens/pos/pos_style.h"
#include "screens/screen_registry.h"
#include "services/offline_store.h"
#include "services/pos_service.h"
#include "services/receipt_data.h"
#include "ui/app_icon.h"
#include "ui/choice_chip.h"
#include "ui/kit/controls.h"
#include "ui/kit/latest.h"
#include "ui/kit/reload.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/list_skeleton.h"
#include "screens/pos/pos_routes.h"

namespace {

void invoiceListClearLayout(QLayout* layout) {
    while (QLayoutItem* it = layout->takeAt(0)) {
        if (it->layout()) invoiceListClearLayout(it->layout());
        if (QWidget* w = it->widget()) {
            // Hidden at once: a rebuilt view never shows its old rows beside the new ones.
            w->hide();
            w->deleteLater();
        }
        delete it;
    }
}

QString invoiceListText(const Json& row, const char* key) { return formatters::asString(json::field(row, key)); }

double totalOf(const Json& row) {
    const Json& t = json::field(row, "total");
    if (t.is_number()) return t.get<double>();
    return formatters::parseTypedNumber(formatters::asString(t).trimmed()).value_or(0);
}

QToolButton* barButton(const QString& icon, const QString& tip, const QString& name) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(app_icon::icon(icon, AppTheme::ink));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    return b;
}

}  // namespace

struct PosInvoicesScreen::State {
    PosInvoicesScreen* q = nullptr;
    QLineEdit* search = nullptr;
    QPushButton* todayChip = nullptr;
    QPushButton* allChip = nullptr;
    kit::Label* pendingNote = nullptr;
    CardFrame* pendingBox = nullptr;
    QVBoxLayout* body = nullptr;
    std::vector<Json> rows;
    bool today = true;
    int page = 1;
    bool hasMore = false;
    bool loading = true;
    bool loadingMore = false;
    std::optional<QString> error;
    int pending = 0;
    kit::Latest loads;  // only the newest load may change the list

    std::vector<const Json*> visible() const {
        const QString needle = search->text().trimmed().toLower();
        std::vector<const Json*> out;
        for (const Json& r : rows) {
            if (needle.isEmpty() || invoiceListText(r, "transaction_number").toLower().contains(needle) ||
                invoiceListText(r, "customer_name").toLower().contains(needle))
                out.push_back(&r);
        }
        return out;
    }

    static QCoro::Task<> load(QPointer<PosInvoicesScreen> screen) {
        State* s = screen->d.get();
        const int ticket = s->loads.ask();
        s->loading = true;
        s->loadingMore = false;
        s->error.reset();
        s->draw();
        const int first = 1;
        const bool today = s->today;
        auto fetch = PosService::invoices(first, today);
        auto fetching = async::attempt(std::move(fetch));
        auto page = co_await std::move(fetching);
        std::optional<int> pending;
        QString countFailure;
        if (page) {
            auto counting = OfflineStore::pendingCount();
            auto counted = async::attempt(std::move(counting));
            auto count = co_await std::move(counted);
            if (count) {
                pending = *count;
            } else {
                countFailure = count.error();
            }
        }
        // A newer load (another view, a refresh) has started: its answer is the one shown.
        if (!screen || !screen->d->loads.isNewest(ticket)) co_return;
        s = screen->d.get();
        s->loading = false;
        if (!page || !pending) {
            // The device's own queue failing is not a network fault: its text is shown.
            s->error = !countFailure.isEmpty() ? countFailure : QStringLiteral("تعذّر تحميل الفواتير — تأكّد من الإنترنت.");
        } else {
            s->rows = page->items;
            s->page = 1;
            s->hasMore = page->hasMore;
            s->pending = *pending;
        }
        s->draw();
    }

    static QCoro::Task<> more(QPointer<PosInvoicesScreen> screen) {
        State* s = screen->d.get();
        if (s->loadingMore || !s->hasMore) co_return;
        const int ticket = s->loads.current();
        s->loadingMore = true;
        s->draw();
        const int next = s->page + 1;
        const bool today = s->today;
        auto fetch = PosService::invoices(next, today);
        auto fetching = async::attempt(std::move(fetch));
        auto page = co_await std::move(fetching);
        if (!screen || !screen->d->loads.isNewest(ticket)) co_return;
        s = screen->d.get();
        s->loadingMore = false;
        if (page) {
            s->rows.insert(s->rows.end(), page->items.begin(), page->items.end());
            s->page = next;
            s->hasMore = page->hasMore;
        } else {
            // Not shown: the rows stay, the button comes back, the log keeps the reason.
            async::reportUncaught(page.failure().error);
        }
        s->draw();
    }

    QWidget* rowOf(const Json& r) {
        const QString id = invoiceListText(r, "id");
        auto* card = new kit::TapCard;
        card->setObjectName(QStringLiteral("invoiceRow_") + id);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm, AppTheme::space::gutter, AppTheme::space::sm);
        h->addWidget(kit::icon(QStringLiteral("document_text"), AppTheme::size::icon, AppTheme::primary));
        auto* col = new QVBoxLayout;
        // Isolated left to right: the number keeps its character order in the right-to-left row.
        auto* number = kit::label(QStringLiteral("\u2066") + invoiceListText(r, "transaction_number") + QStringLiteral("\u2069"),
                                  kit::TextRole::BodyStrong);
        number->setObjectName(QStringLiteral("invoiceNumber"));
        col->addWidget(number);
        QStringList sub;
        std::optional<QDateTime> when = Fmt::tryDate(json::field(r, "sold_at"));
        if (!when) when = Fmt::tryDate(json::field(r, "created_at"));
        if (when) sub << Fmt::dateTime(*when);
        const QString customer = invoiceListText(r, "customer_name");
        if (!customer.isEmpty()) sub << customer;
        if (!sub.isEmpty()) col->addWidget(kit::label(sub.join(QStringLiteral(" · ")), kit::TextRole::Caption, kit::Tone::Muted));
        h->addLayout(col, 1);
        auto* end = new QVBoxLayout;
        auto* amount = kit::label(Fmt::money(totalOf(r), invoiceListText(r, "currency")), kit::TextRole::BodyStrong);
        amount->setObjectName(QStringLiteral("invoiceAmount"));
        end->addWidget(amount, 0, Qt::AlignTrailing);
        const QString status = json::field(r, "status").is_null() ? QStringLiteral("completed") : invoiceListText(r, "status");
        if (status != QStringLiteral("completed")) {
            auto* label = kit::label(ReceiptData::statusLabel(status), kit::TextRole::CaptionStrong, kit::Tone::Danger);
            label->setObjectName(QStringLiteral("invoiceRowStatus"));
            end->addWidget(label, 0, Qt::AlignTrailing);
        }
        h->addLayout(end);
        // As tall as its content: a long list scrolls instead of squeezing its rows.
        card->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        QPointer<PosInvoicesScreen> screen(q);
        QObject::connect(card, &kit::TapCard::tapped, q, [screen, id] {
            if (!screen) return;
            std::function<void()> changed = [screen] {
                if (screen) screen->reload();
            };
            async::spawn(pos_invoices_screen::showInvoiceSheet(screen, id, changed));
        });
        return card;
    }

    void draw() {
        invoiceListClearLayout(body);
        pendingBox->setVisible(pending > 0);
        pendingNote->setText(QStringLiteral("هناك ") + Fmt::number(static_cast<int64_t>(pending)) +
                             QStringLiteral(" عملية دون اتصال بانتظار المزامنة — تظهر هنا فور وصولها إلى الخادم."));
        if (loading) {
            ListSkeleton::Options o;
            o.count = 8;
            body->addWidget(new ListSkeleton(o));
            return;
        }
        if (error) {
            auto* msg = kit::paragraph(*error, kit::TextRole::Body, kit::Tone::Danger);
            msg->setObjectName(QStringLiteral("invoicesError"));
            msg->setLogicalAlignment(Qt::AlignCenter);
            body->addWidget(msg);
            auto* retry = kit::link(QStringLiteral("إعادة المحاولة"), QStringLiteral("invoicesRetry"));
            QObject::connect(retry, &QPushButton::clicked, q, [this] { q->reload(); });
            body->addWidget(retry, 0, Qt::AlignHCenter);
            return;
        }
        const std::vector<const Json*> shown = visible();
        const bool searching = !search->text().isEmpty();
        if (shown.empty()) {
            body->addWidget(kit::icon(QStringLiteral("document_text"), pos_style::kCameraIconPx, AppTheme::muted), 0, Qt::AlignHCenter);
            auto* msg = kit::label(searching ? QStringLiteral("لا توجد فاتورة بهذا الرقم.")
                                   : today   ? QStringLiteral("لا توجد مبيعات اليوم بعد.")
                                             : QStringLiteral("لا توجد فواتير بعد."),
                                   kit::TextRole::Body, kit::Tone::Muted);
            msg->setObjectName(QStringLiteral("invoicesEmpty"));
            msg->setLogicalAlignment(Qt::AlignCenter);
            body->addWidget(msg);
            return;
        }
        for (const Json* r : shown) body->addWidget(rowOf(*r));
        if (hasMore && !searching) {
            auto* moreButton = kit::link(loadingMore ? QStringLiteral("يحمّل…") : QStringLiteral("المزيد"), QStringLiteral("invoicesMore"));
            moreButton->setEnabled(!loadingMore);
            QPointer<PosInvoicesScreen> screen(q);
            QObject::connect(moreButton, &QPushButton::clicked, q, [screen] {
                if (screen) async::spawn(more(screen));
            });
            body->addWidget(moreButton, 0, Qt::AlignHCenter);
        }
    }
};

PosInvoicesScreen::PosInvoicesScreen(QWidget* parent)
    : kit::Page(QStringLiteral("الفواتير"), Body::Scroll, parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("posInvoicesScreen"));
    setPageKey(QStringLiteral("pos.invoices"), Aid::Lesson);
    d->q = this;
    QPointer<PosInvoicesScreen> self(this);
    QToolButton* printer = barButton(QStringLiteral("print"), QStringLiteral("الطابعة"), QStringLiteral("invoicesPrinter"));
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
    connect(d->todayChip, &QPushButton::clicked, this, [this] {
        d->today = true;
        reload();
    });
    connect(d->allChip, &QPushButton::clicked, this, [this] {
        d->today = false;
        reload();
    });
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
    auto* bodyBox = new QWidget;
    bodyBox->setObjectName(QStringLiteral("invoicesBody"));
    d->body = new QVBoxLayout(bodyBox);
    d->body->setContentsMargins(0, 0, 0, 0);
    d->body->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    column()->addWidget(bodyBox);
    column()->addStretch(1);
    connect(d->search, &QLineEdit::textChanged, this, [this] {
        if (!d->loading && !d->error) d->draw();
    });
    reload();
}

PosInvoicesScreen::~PosInvoicesScreen() = default;

void PosInvoicesScreen::reload() { async::spawn(State::load(QPointer<PosInvoicesScreen>(this))); }
