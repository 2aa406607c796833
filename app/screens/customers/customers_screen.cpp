/*
 * Customer list page: a search field, filter chips (city, repeat buyers, sort order), a
 * match-count line, and a paged list of tiles that open a detail sheet. App-bar actions cover the
 * newsletter, CSV import and Excel export. Impl holds the filters and the search text, and every
 * change goes through load(), which re-syncs the chips and reloads the PagedList. The list's fetch
 * builds its request from request(), and landed() keeps the per-page cities and the total. A
 * ChangeFollower on the customers notice calls load() whenever customers change anywhere, this
 * page's import included.
 */
#include "screens/customers/customers_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "platform/platform.h"
#include "screens/common/card_ui.h"
#include "screens/common/timing.h"
#include "screens/customers/customers_style.h"
#include "screens/customers/newsletter_screen.h"
#include "services/change_notices.h"
#include "services/merchant_tools_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

const QString kNewest = QStringLiteral("newest");

struct SortChip {
    const char* key;
    const char* label;
};
// The key is both the sort value sent with the request and the "sort" property syncChips compares;
// the label is what the chip shows.
const SortChip kSorts[] = {{"newest", "الأحدث"},
                           {"last_order_desc", "آخر طلب"},
                           {"spent_desc", "الأكثر إنفاقًا"},
                           {"orders_desc", "الأكثر طلبات"}};

// Passes four wordings, for one, two and two plural forms; Fmt::count picks among them by n.
QString orderCount(int64_t n) {
    return Fmt::count(n, QStringLiteral("طلب واحد"), QStringLiteral("طلبان"), QStringLiteral("طلبات"),
                      QStringLiteral("طلبًا"));
}

QString customerCount(int64_t n) {
    return Fmt::count(n, QStringLiteral("زبون واحد"), QStringLiteral("زبونان"), QStringLiteral("زبائن"),
                      QStringLiteral("زبونًا"));
}

// One line of the detail sheet: grey icon, "label: ", the value in bold.
QWidget* detailRow(const QString& objectName, const QString& icon, const QString& label, const QString& value,
                   bool ltr = false) {
    // The ltr flag is used for phone and email. It sets left-to-right direction and makes the
    // value selectable so it can be copied.
    auto* row = new QWidget;
    row->setObjectName(objectName);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, AppTheme::space::xs, 0, AppTheme::space::xs);
    h->setSpacing(AppTheme::space::sm);
    h->addWidget(kit::icon(icon, AppTheme::size::iconSm, AppTheme::muted));
    h->addWidget(kit::label(label + QStringLiteral(": "), TextRole::Body, Tone::Muted));
    auto* v = kit::label(value, TextRole::BodyStrong);
    // The value label's name is the row's name plus "Value", so each detail value can be found on
    // its own.
    v->setObjectName(objectName + QStringLiteral("Value"));
    if (ltr) {
        v->setLayoutDirection(Qt::LeftToRight);
        v->setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    h->addWidget(v);
    h->addStretch(1);
    return row;
}

}  // namespace

struct CustomersScreen::Impl {
    CustomersScreen* q;
    // Customer id to city, filled from the pages loaded so far; showDetail shows a city row only
    // for ids found here.
    QMap<QString, QString> cityOf;
    // Match count as reported with page 1.
    int total = 0;
    // True from load() until rows arrive or the list reports an error; it keeps the match line
    // hidden meanwhile.
    bool loading = true;
    QString search;
    CustomerFilters filters;

    QLineEdit* searchField = nullptr;
    FilterChip* cityChip = nullptr;
    FilterChip* repeatChip = nullptr;
    std::vector<FilterChip*> sortChips;
    kit::Label* matchLine = nullptr;
    kit::PagedList<Customer>* list = nullptr;
    kit::BusyButton* exportButton = nullptr;
    kit::BusyButton* importButton = nullptr;
    services::ChangeFollower* changes = nullptr;  // customer changes made anywhere, this page's import included

    // Search is kept apart from the chip filters and merged in only here. The list fetch and the
    // export both call it, so an exported file matches what the list shows.
    CustomerFilters request() const {
        CustomerFilters::Change c;
        c.search = search;
        return filters.copyWith(c);
    }

    // The repeat chip is selected only when ordersMin is exactly 2. Each sort chip is selected
    // when its "sort" property equals filters.sort.
    void syncChips() {
        cityChip->setText(filters.city.isEmpty() ? QStringLiteral("كل المدن") : filters.city);
        cityChip->setSelected(!filters.city.isEmpty());
        cityChip->updateGeometry();
        repeatChip->setSelected(filters.ordersMin == 2);
        for (FilterChip* chip : sortChips) chip->setSelected(chip->property("sort").toString() == filters.sort);
    }

    // Shown only when a filter is active and no load is pending, e.g. "37 زبون مطابق" after a city
    // is picked.
    void syncMatchLine() {
        matchLine->setText(QString::number(total) + QStringLiteral(" زبون مطابق"));
        matchLine->setVisible(filters.active() && !loading);
    }

    void addAppBarActions();
    QWidget* buildSearchField();
    QWidget* buildChips();
    QWidget* buildList();

    // Left alone while the export is busy, so a running export's state is not overridden.
    // Otherwise enabled exactly when the list holds rows.
    void syncExport() {
        if (!exportButton->isBusy()) exportButton->setEnabled(list->count() > 0);
    }

    void load() {
        loading = true;
        syncChips();
        syncMatchLine();
        list->reload();
    }

    // What a page carries beside its rows: the cities and the count of matches.
    void landed(const CustomerScreenPage& answer, int page) {
        // Page 1 replaces the city map and the total. Later pages merge in, and insert overwrites
        // a city already stored for the same id.
        if (page == 1) {
            cityOf = answer.cityOf;
            total = answer.total;
        } else {
            for (auto it = answer.cityOf.cbegin(); it != answer.cityOf.cend(); ++it) cityOf.insert(it.key(), it.value());
        }
    }

    // The tap handler captures a copy of the customer, because the reference passed in need not
    // outlive the tile.
    QWidget* tile(const Customer& c) {
        auto* card = new kit::TapCard;
        card->setObjectName(QStringLiteral("customerTile"));
        card->setProperty("customerId", c.id);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        h->setSpacing(AppTheme::space::md);
        h->addWidget(kit::initialAvatar(c.name, customers_style::avatar, QStringLiteral("customerAvatar")));
        auto* middle = new QVBoxLayout;
        middle->setSpacing(AppTheme::space::xxs);
        auto* name = new ElidedLabel(c.name);
        name->setObjectName(QStringLiteral("customerName"));
        name->setFont(AppTheme::font(TextRole::BodyStrong));
        middle->addWidget(name);
        // Left-to-right islands that stay under the name at the row's start.
        const QString contact = c.phone   ? phone_text::shown(*c.phone)
                                : c.email ? QChar(0x2066) + *c.email + QChar(0x2069)
                                          : QStringLiteral("—");
        auto* contactLabel = kit::label(contact, TextRole::Meta, Tone::Muted);
        contactLabel->setObjectName(QStringLiteral("customerContact"));
        middle->addWidget(contactLabel);
        h->addLayout(middle, 1);
        auto* end = new QVBoxLayout;
        end->setSpacing(AppTheme::space::xxs);
        auto* spent = kit::label(Fmt::money(c.totalSpent, ApiClient::currency), TextRole::BodyStrong);
        spent->setObjectName(QStringLiteral("customerSpent"));
        spent->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        end->addWidget(spent);
        auto* count = kit::label(orderCount(c.ordersCount), TextRole::Meta, Tone::Muted);
        count->setObjectName(QStringLiteral("customerOrders"));
        count->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        end->addWidget(count);
        h->addLayout(end);
        const Customer copy = c;
        QObject::connect(card, &kit::TapCard::tapped, q, [this, copy] { showDetail(copy); });
        return card;
    }

    // Optional rows appear only when their value exists: phone, email, city (from cityOf) and last
    // order. Order count and total spent always show.
    void showDetail(const Customer& c) {
        auto* sheet = new QWidget;
        sheet->setObjectName(QStringLiteral("customerDetail"));
        auto* col = new QVBoxLayout(sheet);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        col->setSpacing(AppTheme::space::xs);
        auto* title = kit::label(c.name, TextRole::Title);
        title->setObjectName(QStringLiteral("customerDetailName"));
        col->addWidget(title);
        col->addSpacing(AppTheme::space::sm);
        if (c.phone) col->addWidget(detailRow(QStringLiteral("detailPhone"), QStringLiteral("phone"), QStringLiteral("الهاتف"), phone_text::shown(*c.phone), true));
        if (c.email) col->addWidget(detailRow(QStringLiteral("detailEmail"), QStringLiteral("mail"), QStringLiteral("البريد"), *c.email, true));
        if (cityOf.contains(c.id))
            col->addWidget(detailRow(QStringLiteral("detailCity"), QStringLiteral("location"), QStringLiteral("المدينة"), cityOf.value(c.id)));
        col->addWidget(detailRow(QStringLiteral("detailOrders"), QStringLiteral("shopping_bag"), QStringLiteral("عدد الطلبات"),
                                 Fmt::number(c.ordersCount)));
        col->addWidget(detailRow(QStringLiteral("detailSpent"), QStringLiteral("money"), QStringLiteral("إجمالي الإنفاق"),
                                 Fmt::money(c.totalSpent, ApiClient::currency)));
        if (c.lastOrderAt)
            col->addWidget(detailRow(QStringLiteral("detailLastOrder"), QStringLiteral("calendar"), QStringLiteral("آخر طلب"),
                                     Fmt::dateTime(*c.lastOrderAt)));
        // Takes its widgets as parameters rather than captures, so they live in the coroutine
        // frame after this method returns.
        auto show = [](QWidget* context, QWidget* content) -> QCoro::Task<> {
            auto showing = app_sheet::showAppSheet(context, content);
            (void)co_await std::move(showing);
        };
        QWidget* context = q;
        async::spawn(show(context, sheet));
    }

    // Fetches the cities each time the chip is tapped; a failed fetch shows its error as a red
    // snack and changes nothing.
    QCoro::Task<> pickCity() {
        QPointer<CustomersScreen> self(q);
        auto call = async::attempt(CustomerToolsService::cities());
        auto cities = co_await std::move(call);
        if (!self) co_return;
        if (!cities) {
            common::showAppSnack(q, cities.error(), true);
            co_return;
        }
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("citySheet"));
        menu->addAction(QStringLiteral("location"), QStringLiteral("كل المدن"), QString())->setObjectName(QStringLiteral("cityAll"));
        if (cities->empty()) {
            auto* none = kit::label(QStringLiteral("لا توجد مدن مسجّلة لزبائنك بعد"), TextRole::Meta, Tone::Muted);
            none->setObjectName(QStringLiteral("cityNone"));
            menu->addWidget(none);
        }
        for (const CityEntry& e : *cities) {
            auto* row = new TapSurface;
            row->setObjectName(QStringLiteral("cityRow"));
            row->setProperty("city", e.city);
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
            h->addWidget(kit::label(e.city, TextRole::Body), 1);
            auto* n = kit::label(customerCount(e.customers), TextRole::Meta, Tone::Muted);
            n->setObjectName(QStringLiteral("cityCount"));
            h->addWidget(n);
            const QString city = e.city;
            // Tapping a row closes the sheet with that city as the result.
            row->setOnTap([row, city] { app_sheet::close(row, QVariant(city)); });
            menu->addWidget(row);
        }
        auto showing = app_sheet::showAppSheet(q, menu);
        const app_sheet::Result chosen = co_await std::move(showing);
        // A dismissed sheet gives no result and leaves the filters as they were.
        if (!self || !chosen) co_return;
        CustomerFilters::Change c;
        // A result that converts to an empty string leaves filters.city empty, which syncChips
        // shows as all cities.
        c.city = chosen->toString();
        filters = filters.copyWith(c);
        load();
    }

    // Runs inside the import button's submit: the button pulses only while the file is
    // sent, not while the sheet and the file picker ask; a failure is the kit's red snack.
    QCoro::Task<> importFile() {
        QPointer<CustomersScreen> self(q);
        // Held while the explanation sheet and the file picker are open, and released only once a
        // path is known.
        std::optional<kit::QuietBusy> asking;
        asking.emplace();
        auto* explain = new QWidget;
        explain->setObjectName(QStringLiteral("importSheet"));
        auto* col = new QVBoxLayout(explain);
        col->setContentsMargins(AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl, AppTheme::space::xl);
        col->setSpacing(AppTheme::space::md);
        col->addWidget(kit::label(QStringLiteral("استيراد زبائن من ملف"), TextRole::Title));
        col->addWidget(kit::paragraph(
            QStringLiteral("ملف CSV (من إكسل: حفظ باسم ← CSV) وأول سطر فيه أسماء العواميد: «الاسم» و«الموبايل»، "
                           "واختياريًا «الإيميل» و«المدينة». الرقم الموجود عندك ما بينضاف مرّتين — بتنعبّى خاناته الفاضية بس."),
            TextRole::Body, Tone::Muted));
        auto* choose = new kit::BusyButton(QStringLiteral("اختر الملف"), QStringLiteral("chooseFile"));
        // The sheet's result is true only when the button is used; any other way of closing ends
        // the import quietly.
        QObject::connect(choose, &QPushButton::clicked, choose, [choose] { app_sheet::close(choose, QVariant(true)); });
        col->addWidget(choose);
        auto showing = app_sheet::showAppSheet(q, explain);
        const app_sheet::Result go = co_await std::move(showing);
        if (!self || !go || !go->toBool()) co_return;
        const QString title = QStringLiteral("استيراد زبائن");
        const QStringList filters{QStringLiteral("CSV (*.csv *.txt)")};
        auto picking = platform::filePicker().pickFiles(title, filters, false);
        const QStringList files = co_await std::move(picking);
        // No file, or an empty path, ends the import without sending anything.
        if (!self || files.isEmpty() || files.first().isEmpty()) co_return;
        const QString path = files.first();
        asking.reset();
        // Awaited without async::attempt, so a failed upload propagates to kit::submit, which
        // shows the import button's failure text.
        auto call = CustomerToolsService::importCsv(path);
        const Json reply = co_await std::move(call);
        if (!self) co_return;
        const int64_t created = formatters::asInt(json::field(reply, "created"));
        const int64_t updated = formatters::asInt(json::field(reply, "updated"));
        const int64_t errors = formatters::asInt(json::field(reply, "error_count"));
        // Created is always reported; updated and errors only when at least 1. For created 5,
        // updated 2, errors 0 the snack reads "أُضيف 5 زبونًا وتحدّث 2".
        QString text = QStringLiteral("أُضيف ") + QString::number(created) + QStringLiteral(" زبونًا");
        if (updated >= 1) text += QStringLiteral(" وتحدّث ") + QString::number(updated);
        if (errors >= 1) text += QStringLiteral(" — ") + QString::number(errors) + QStringLiteral(" سطر ما انقرا");
        common::showAppSnack(q, text);
        // The import moved the customers' notice: the list loads once, through it.
    }
};

// Order matters: the chips and the list must exist before load() is called, since load touches
// both.
CustomersScreen::CustomersScreen(QWidget* parent)
    : kit::Page(QStringLiteral("العملاء"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("customersScreen"));
    setPageKey(QStringLiteral("customers"), Aid::Help);
    d->q = this;
    d->addAppBarActions();

    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, 0);
    col->setSpacing(AppTheme::space::sm);
    col->addWidget(d->buildSearchField());
    col->addWidget(d->buildChips());
    d->matchLine = kit::label(QString(), TextRole::Caption, Tone::Muted);
    d->matchLine->setObjectName(QStringLiteral("matchCount"));
    d->matchLine->hide();
    col->addWidget(d->matchLine);
    col->addWidget(d->buildList(), 1);
    setBody(body);

    // RefreshAction::None: reloading goes through reload() with no extra refresh button.
    kit::setReload(this, [this] { reload(); }, kit::RefreshAction::None);
    // The one way a change reaches the list: the customers' notice (a debt paid or opened,
    // a wallet top-up, a manual order's new customer, an import from here). Coming back
    // from another page alone asks nothing again.
    QPointer<CustomersScreen> self(this);
    // The callback holds a QPointer, so a notice that fires after the page is gone does nothing.
    d->changes = new services::ChangeFollower(services::changes::customers(), this, [self] {
        if (self) self->d->load();
    });
    d->load();
}

// ------------------------------------------------------------------ the page's parts

// The newsletter's subscribers (when that add-on is on), the import and the export.
void CustomersScreen::Impl::addAppBarActions() {
    QPointer<CustomersScreen> self(q);
    // The subscribers button is added only for accounts whose kind is not "pos" and that have the
    // newsletter add-on on.
    if (ApiClient::accountKind != QLatin1String("pos") && ApiClient::addonOn(QStringLiteral("newsletter"))) {
        auto* subscribers = card_ui::iconButton(QStringLiteral("openNewsletter"), QStringLiteral("mail"),
                                                     QStringLiteral("مشتركو النشرة"), AppTheme::ink);
        QObject::connect(subscribers, &QToolButton::clicked, q, [self] {
            if (!self) return;
            if (Navigator* nav = Navigator::of(self)) (void)nav->push(new NewsletterScreen);
        });
        q->addAction(subscribers);
    }
    importButton = new kit::BusyButton(QStringLiteral("استيراد زبائن"), QStringLiteral("importCustomers"));
    kit::SubmitOptions importOptions;
    importOptions.failureText = QStringLiteral("لم ينجح الاستيراد");
    // kit::submit runs the task with the button in its busy state and shows
    // importOptions.failureText if it fails. The lambda re-checks self before touching Impl.
    kit::submit(
        importButton,
        [self]() -> QCoro::Task<> {
            if (!self) co_return;
            auto importing = self->d->importFile();
            co_await std::move(importing);
        },
        importOptions);
    q->addAction(importButton);
    // Nothing to export until the first rows landed.
    exportButton = new kit::BusyButton(QStringLiteral("تصدير Excel"), QStringLiteral("exportCustomers"));
    // syncExport enables it once the list reports rows.
    exportButton->setEnabled(false);
    kit::SubmitOptions exportOptions;
    exportOptions.failureText = QStringLiteral("تعذّر التصدير");
    kit::submit(
        exportButton,
        [self]() -> QCoro::Task<> {
            if (!self) co_return;
            // Uses the same filters and search as the list, through request().
            const CustomerFilters f = self->d->request();
            auto call = CustomerToolsService::exportSheet(f);
            co_await std::move(call);
        },
        exportOptions);
    q->addAction(exportButton);
}

QWidget* CustomersScreen::Impl::buildSearchField() {
    searchField = new QLineEdit;
    searchField->setObjectName(QStringLiteral("customerSearch"));
    searchField->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الهاتف أو البريد"));
    searchField->setClearButtonEnabled(true);
    searchField->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted, AppTheme::size::iconSm),
                           QLineEdit::LeadingPosition);
    searchField->setMinimumHeight(AppTheme::size::fieldHeight);
    // The search applies only on Return, trimmed. Clearing the field with its clear button does
    // not reload until Return is pressed.
    QObject::connect(searchField, &QLineEdit::returnPressed, q, [this] {
        search = searchField->text().trimmed();
        load();
    });
    return searchField;
}

// The city, "bought twice or more" and the sort orders.
QWidget* CustomersScreen::Impl::buildChips() {
    QHBoxLayout* chips = nullptr;
    QWidget* row = card_ui::chipRow(&chips);
    cityChip = new FilterChip(QStringLiteral("كل المدن"), QStringLiteral("cityChip"));
    QObject::connect(cityChip, &FilterChip::clicked, q, [this] { async::spawn(pickCity()); });
    chips->addWidget(cityChip);
    repeatChip = new FilterChip(QStringLiteral("اشتروا مرتين أو أكثر"), QStringLiteral("repeatChip"));
    // Toggles the filter: when ordersMin is 2 it is cleared; any other value, none included,
    // becomes 2.
    QObject::connect(repeatChip, &FilterChip::clicked, q, [this] {
        CustomerFilters::Change c;
        if (filters.ordersMin == 2) c.clearOrdersMin = true;
        else c.ordersMin = 2;
        filters = filters.copyWith(c);
        load();
    });
    chips->addWidget(repeatChip);
    // Clicking the sort already selected still reloads the list.
    for (const SortChip& s : kSorts) {
        auto* chip = new FilterChip(QString::fromUtf8(s.label), QStringLiteral("sort_") + QLatin1String(s.key));
        chip->setProperty("sort", QString::fromLatin1(s.key));
        const QString key = QString::fromLatin1(s.key);
        QObject::connect(chip, &FilterChip::clicked, q, [this, key] {
            CustomerFilters::Change c;
            c.sort = key;
            filters = filters.copyWith(c);
            load();
        });
        chips->addWidget(chip);
        sortChips.push_back(chip);
    }
    chips->addStretch(1);
    return row;
}

// The customers, page by page, with an empty state of their own for a filter.
QWidget* CustomersScreen::Impl::buildList() {
    // The fetch rebuilds its request on every page, so pages after the first use the filters
    // current at that time.
    ListSkeleton::Options sk;
    sk.count = 7;
    list = new kit::PagedList<Customer>(new ListSkeleton(sk));
    list->setLoadMoreEdge(timing::kLoadMoreEdge);
    list->rowsLayout()->setContentsMargins(0, 0, 0, AppTheme::space::lg);
    list->rowsLayout()->setSpacing(customers_style::rowGap);
    list->footerPulse()->setObjectName(QStringLiteral("loadingMore"));
    list->scrollArea()->setObjectName(QStringLiteral("customerList"));
    list->scrollArea()->setAlignment(Qt::AlignTop);
    list->setFetch(
        [this](int page) {
            const CustomerFilters f = request();
            return CustomerToolsService::listForScreen(f, page);
        },
        [this](const CustomerScreenPage& answer, int page) { landed(answer, page); });
    list->setRow([this](const Customer& c) { return tile(c); });
    EmptyState::Options filtered;
    filtered.mascotAsset = QStringLiteral("assets/mascot/mascot_lost.json");
    auto* emptyFiltered = new EmptyState(QStringLiteral("لا يوجد زبائن بهذا الفلتر"), filtered);
    emptyFiltered->setObjectName(QStringLiteral("emptyFiltered"));
    EmptyState::Options none;
    none.mascotAsset = QStringLiteral("assets/mascot/mascot_empty.json");
    none.hint = QStringLiteral("كل زبون بيطلب من متجرك بينحفظ هون مع طلباته ورقمه.");
    auto* emptyNone = new EmptyState(QStringLiteral("زبائنك رح يبيّنوا هون"), none);
    emptyNone->setObjectName(QStringLiteral("emptyNone"));
    list->setEmpty(emptyNone);
    list->setFilteredEmpty(emptyFiltered);
    // Picks which empty state shows: the filtered one while a chip filter is active, the general
    // one otherwise.
    list->setFilteredWhen([this] { return filters.active(); });
    // Rows arriving end the loading state, which shows the match line and may enable the export.
    QObject::connect(list, &kit::PagedListBase::rowsChanged, q, [this] {
        loading = false;
        syncMatchLine();
        syncExport();
    });
    // An error also ends the loading state so the match line is not held hidden; the export button
    // is left as it was.
    QObject::connect(list->loadView(), &kit::LoadView::stateChanged, q, [this](kit::LoadView::State state) {
        if (state == kit::LoadView::State::Error) {
            loading = false;
            syncMatchLine();
        }
    });
    return list;
}

CustomersScreen::~CustomersScreen() = default;

// Runs the same load() as any filter change, with the filters and search unchanged.
void CustomersScreen::reload() { d->load(); }
