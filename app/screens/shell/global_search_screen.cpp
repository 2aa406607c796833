/*
 * Builds the search page: a field in the title bar whose edits restart a single-shot timer, and
 * whose timeout or Enter runs one search. A run whose trimmed query is under two characters clears
 * the hits. Otherwise it marks the page as loading and starts the order, product and customer
 * requests together. Only the answer of the newest run is kept, cut to kHitsPerGroup of each kind.
 * After each state change rebuildBody replaces the whole body with a skeleton, the hint, an empty
 * state or the grouped hits, and tapping a hit pushes its page on the screen's navigator or offers
 * a customer's phone actions.
 */
#include "screens/shell/global_search_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <functional>
#include <vector>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/phone_text.h"
#include "models/customer_records.h"
#include "models/order.h"
#include "models/product.h"
#include "screens/common/order_contact.h"
#include "screens/screen_registry.h"
#include "services/customers_service.h"
#include "services/orders_service.h"
#include "services/products_service.h"
#include "ui/app_icon.h"
#include "kit/controls.h"
#include "kit/latest.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/card_frame.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"
#include "screens/orders/orders_routes.h"
#include "screens/products/products_routes.h"

namespace {

// A hit: a card that is one tap surface (hover, keyboard focus), or a plain card when the
// hit leads nowhere.
QWidget* hitTile(const QString& objectName, const QString& icon, const QColor& color, const QString& title,
                 const QString& subtitle, std::function<void()> action) {
    auto* tile = new kit::TapCard;
    // Without an action the tile keeps the card look but gets an arrow cursor and no keyboard
    // focus, so tabbing skips it.
    if (action) {
        QObject::connect(tile, &kit::TapCard::tapped, tile, [action] {
            auto run = action;
            run();
        });
    } else {
        tile->setCursor(Qt::ArrowCursor);
        tile->setFocusPolicy(Qt::NoFocus);
    }
    tile->setObjectName(objectName);
    tile->setProperty("title", title);
    tile->setProperty("subtitle", subtitle);
    // Title, subtitle and whether the hit acts are also kept as properties, so they can be read by
    // name from outside the layout.
    tile->setProperty("tappable", bool(action));
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm + AppTheme::space::xxs, AppTheme::space::gutter, AppTheme::space::sm + AppTheme::space::xxs);
    h->setSpacing(AppTheme::space::md);
    h->addWidget(kit::icon(icon, 22, color));
    auto* col = new QVBoxLayout;
    col->setSpacing(AppTheme::space::xxs);
    col->addWidget(kit::label(title, kit::TextRole::BodyStrong));
    col->addWidget(kit::label(subtitle, kit::TextRole::Meta, kit::Tone::Muted));
    h->addLayout(col, 1);
    return tile;
}

// Group heading: muted text with a gutter of space above it and less below, so each group starts
// clearly apart from the one before.
QLabel* head(const QString& text) {
    QLabel* l = kit::label(text, kit::TextRole::MetaHeavy, kit::Tone::Muted);
    l->setContentsMargins(AppTheme::space::xs, AppTheme::space::gutter, AppTheme::space::xs, AppTheme::space::xs + AppTheme::space::xxs);
    return l;
}

// Turns a failed request into an empty list: when the attempt yields nothing, this kind simply
// shows no hits, while the other two groups still fill and the run still finishes.
template <typename T>
QCoro::Task<std::vector<T>> guarded(QCoro::Task<std::vector<T>> task) {
    auto searching = async::attempt(std::move(task));
    auto found = co_await std::move(searching);
    if (!found) co_return std::vector<T>{};
    co_return std::move(*found);
}

// Each search keeps only the items of the page the service returns for the query; the rest of the
// page is dropped.
QCoro::Task<std::vector<OrderSummary>> searchOrders(QString q) {
    const OrdersPage page = co_await OrdersService::list(q);
    co_return page.items;
}
QCoro::Task<std::vector<Product>> searchProducts(QString q) {
    const auto page = co_await ProductsService::list(q, std::nullopt, std::nullopt, 1);
    co_return page.items;
}
QCoro::Task<std::vector<Customer>> searchCustomers(QString q) {
    const auto page = co_await CustomersService::list(q);
    co_return page.items;
}

// Cuts a list to kHitsPerGroup: with 8, an answer of 20 keeps its first 8, and one of 5 comes back
// whole.
template <typename T>
std::vector<T> firstOf(std::vector<T> items) {
    if (items.size() > static_cast<size_t>(GlobalSearchScreen::kHitsPerGroup))
        items.resize(static_cast<size_t>(GlobalSearchScreen::kHitsPerGroup));
    return items;
}


using Push = std::function<void(QWidget*)>;

// The hint sits above a stretch, so it stays at the top of the body instead of being centred
// vertically.
QWidget* searchHint() {
    kit::Label* hint = kit::paragraph(QStringLiteral("اكتب حرفين أو أكتر — منبحث بالطلبات والمنتجات والزبائن سوا."),
                                      kit::TextRole::Label, kit::Tone::Muted);
    hint->setObjectName(QStringLiteral("searchHint"));
    hint->setLogicalAlignment(Qt::AlignCenter);
    hint->setContentsMargins(AppTheme::space::xl + AppTheme::space::xs, AppTheme::space::xl + AppTheme::space::xs, AppTheme::space::xl + AppTheme::space::xs, AppTheme::space::xl + AppTheme::space::xs);
    auto* holder = new QWidget;
    auto* col = new QVBoxLayout(holder);
    col->addWidget(hint);
    col->addStretch();
    return holder;
}

void addOrderHits(QVBoxLayout* col, const std::vector<OrderSummary>& orders, const Push& push) {
    // No hits means no heading either, so empty groups leave no trace.
    if (orders.empty()) return;
    col->addWidget(head(QStringLiteral("الطلبات")));
    for (const OrderSummary& o : orders) {
        // The title is the order number and the customer, with a dash standing in for a blank
        // customer; the tile's colour follows the order status.
        const QString title = o.number + QStringLiteral(" · ") + (o.customer.isEmpty() ? QStringLiteral("—") : o.customer);
        col->addWidget(hitTile(QStringLiteral("hit_order"), QStringLiteral("document_text"), common::orderStatusColor(o.status),
                               title, Fmt::money(o.total, ApiClient::currency),
                               [push, id = o.id] { push(screens::open(routes::OrderDetail{id})); }));
    }
}

void addProductHits(QVBoxLayout* col, const std::vector<Product>& products, const Push& push) {
    if (products.empty()) return;
    col->addWidget(head(QStringLiteral("المنتجات")));
    for (const Product& p : products) {
        // A product counts as active only when its status is exactly "active"; any other status
        // gets the muted colour and the hidden mark.
        const bool active = p.status == QStringLiteral("active");
        QStringList parts{Fmt::money(p.effectivePrice, ApiClient::currency)};
        // Stock is shown only for tracked inventory; an untracked active product's subtitle is
        // just its price, while a tracked inactive one gets price, stock and the hidden mark
        // joined by dots.
        if (p.trackInventory) parts << QStringLiteral("المخزون ") + Fmt::number(p.totalStock);
        if (!active) parts << QStringLiteral("مخفي");
        col->addWidget(hitTile(QStringLiteral("hit_product"), QStringLiteral("box"), active ? AppTheme::primary : AppTheme::muted,
                               p.name, parts.join(QStringLiteral(" · ")),
                               [push, id = p.id] { push(screens::open(routes::EditProduct{id, false})); }));
    }
}

// A customer with a number offers to call or write; one without is only shown.
void addCustomerHits(QVBoxLayout* col, const std::vector<Customer>& customers,
                     const std::function<void(const QString&)>& callPhone) {
    if (customers.empty()) return;
    col->addWidget(head(QStringLiteral("الزبائن")));
    for (const Customer& c : customers) {
        const QString phone = c.phone.value_or(QString());
        // The title falls back from name to formatted phone to a dash; the phone also appears in
        // the subtitle whenever there is one.
        const QString title = !c.name.isEmpty() ? c.name : (!phone.isEmpty() ? phone_text::shown(phone) : QStringLiteral("—"));
        QStringList parts;
        if (!phone.isEmpty()) parts << phone_text::shown(phone);
        parts << Fmt::number(c.ordersCount) + QStringLiteral(" طلب");
        std::function<void()> action;
        // With no phone the action stays empty, so hitTile builds a plain card that cannot be
        // tapped.
        if (!phone.isEmpty()) action = [callPhone, phone] { callPhone(phone); };
        col->addWidget(hitTile(QStringLiteral("hit_customer"), QStringLiteral("person"), AppTheme::orderBlue, title,
                               parts.join(QStringLiteral(" · ")), action));
    }
}

// The hits in their three groups, in one scroll.
QWidget* searchResults(const std::vector<OrderSummary>& orders, const std::vector<Product>& products,
                       const std::vector<Customer>& customers, const Push& push,
                       const std::function<void(const QString&)>& callPhone) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("searchResults"));
    // A resizable widget keeps the inner column as wide as the scroll area; groups always come in
    // the order orders, products, customers.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::xs + AppTheme::space::xxs, AppTheme::space::gutter, AppTheme::space::xl);
    col->setSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    addOrderHits(col, orders, push);
    addProductHits(col, products, push);
    addCustomerHits(col, customers, callPhone);
    // The trailing stretch keeps short result lists packed at the top.
    col->addStretch();
    scroll->setWidget(inner);
    return scroll;
}

}  // namespace

// runs hands out a sequence number per search, used to tell the newest one; body is the widget
// currently shown in bodyColumn and is replaced on each rebuild.
struct GlobalSearchScreen::State {
    QLineEdit* query = nullptr;
    QTimer* debounce = nullptr;
    kit::Latest runs;
    bool loading = false;
    std::vector<OrderSummary> orders;
    std::vector<Product> products;
    std::vector<Customer> customers;
    QVBoxLayout* bodyColumn = nullptr;
    QWidget* body = nullptr;
};

GlobalSearchScreen::GlobalSearchScreen(QWidget* parent)
    : kit::Page(QString(), Body::Fill, parent), d(std::make_unique<State>()) {
    setObjectName(QStringLiteral("globalSearchScreen"));
    d->query = new QLineEdit;
    d->query->setObjectName(QStringLiteral("searchField"));
    d->query->setFrame(false);
    d->query->setProperty("kind", "search");
    d->query->setPlaceholderText(QStringLiteral("رقم طلب، اسم منتج، زبون، رقم موبايل…"));
    setTitleWidget(d->query);
    auto* body = new QWidget;
    d->bodyColumn = new QVBoxLayout(body);
    d->bodyColumn->setContentsMargins(0, 0, 0, 0);
    setBody(body);

    d->debounce = new QTimer(this);
    // Single-shot and restarted on each edit, so only the last keystroke's countdown fires.
    d->debounce->setSingleShot(true);
    connect(d->debounce, &QTimer::timeout, this, [this] { run(); });
    connect(d->query, &QLineEdit::textChanged, this, [this] { changed(); });
    connect(d->query, &QLineEdit::returnPressed, this, [this] { run(); });
    // Focus is given after control returns to the event loop; with the field as context the call
    // is dropped if the field is already gone.
    QTimer::singleShot(0, d->query, [q = QPointer<QLineEdit>(d->query)] {
        if (q) q->setFocus();
    });
    // The first build has an empty query and no loading, so it shows the hint.
    rebuildBody();
}

GlobalSearchScreen::~GlobalSearchScreen() = default;

void GlobalSearchScreen::changed() {
    // Restarting the countdown on each change: typing three letters quickly gives one run, 400 ms
    // after the last one.
    d->debounce->stop();
    d->debounce->start(debounce);
}

void GlobalSearchScreen::run() {
    const QString q = d->query->text().trimmed();
    // The number is taken before the length check, so even a short query makes any search still in
    // flight stale and its answer is dropped.
    const int seq = d->runs.ask();
    // Trimming comes first: "a " becomes "a", size 1, so the hits are cleared and the hint
    // returns.
    if (q.size() < 2) {
        d->loading = false;
        d->orders.clear();
        d->products.clear();
        d->customers.clear();
        rebuildBody();
        return;
    }
    d->loading = true;
    // The skeleton appears only while there are no hits, so hits from an earlier search stay
    // visible while a new one loads.
    rebuildBody();
    // The coroutine may outlive the screen; the guarded pointer is checked before any state is
    // touched.
    QPointer<GlobalSearchScreen> self(this);
    async::run([self, q, seq]() -> QCoro::Task<> {
        // The three requests are outstanding together.
        auto orders = guarded(searchOrders(q));
        auto products = guarded(searchProducts(q));
        auto customers = guarded(searchCustomers(q));
        std::vector<OrderSummary> o = co_await std::move(orders);
        std::vector<Product> p = co_await std::move(products);
        std::vector<Customer> c = co_await std::move(customers);
        // Only the newest search reaches the screen.
        if (!self || !self->d->runs.isNewest(seq)) co_return;
        // Loading is cleared only by the newest run, so a stale answer cannot end the skeleton
        // early.
        self->d->loading = false;
        self->d->orders = firstOf(std::move(o));
        self->d->products = firstOf(std::move(p));
        self->d->customers = firstOf(std::move(c));
        self->rebuildBody();
    });
}

void GlobalSearchScreen::rebuildBody() {
    // The old body leaves the layout at once but is deleted only later, once events already queued
    // for it have been handled.
    if (d->body) {
        d->bodyColumn->removeWidget(d->body);
        d->body->deleteLater();
    }
    // The query is read afresh from the field, not taken from the run that produced the hits.
    const QString q = d->query->text().trimmed();
    const bool noHits = d->orders.empty() && d->products.empty() && d->customers.empty();
    QWidget* body = nullptr;
    // The branch order matters: loading without hits shows the skeleton, a short query shows the
    // hint, no hits shows the empty state, and anything else shows the results.
    if (d->loading && noHits) {
        ListSkeleton::Options options;
        options.count = 6;
        options.thumbnail = 46;
        options.trailing = true;
        body = new ListSkeleton(options);
        body->setObjectName(QStringLiteral("searchSkeleton"));
    } else if (q.size() < 2) {
        body = searchHint();
    } else if (noHits) {
        EmptyState::Options options;
        options.icon = QStringLiteral("search");
        body = new EmptyState(QStringLiteral("ما لقينا شي لـ«") + q + QStringLiteral("»"), options);
        body->setObjectName(QStringLiteral("searchEmpty"));
    } else {
        QPointer<GlobalSearchScreen> self(this);
        // The navigator is looked up from the screen at tap time; nothing happens if the screen is
        // gone or has no navigator.
        const Push push = [self](QWidget* page) {
            if (!self) return;
            if (Navigator* nav = Navigator::of(self)) async::spawn(nav->push(page));
        };
        const auto callPhone = [self](const QString& phone) {
            if (self) async::spawn(order_contact::showPhoneActions(self, phone));
        };
        body = searchResults(d->orders, d->products, d->customers, push, callPhone);
    }
    // The new body is remembered so the next rebuild can remove it, and it takes the column's full
    // stretch.
    d->body = body;
    d->bodyColumn->addWidget(body, 1);
}
