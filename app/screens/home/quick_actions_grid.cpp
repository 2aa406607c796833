/*
 * Builds the dashboard's quick-action tiles. Each QuickAction describes one tile: its key, icon,
 * label, colour and tap handler. quickTile turns that into a TapCard, and BalancedGrid arranges
 * the tiles in the given number of columns. Three actions open app routes through openRoute. A
 * fourth, which opens the storefront outside the app, is added only when the store's address is
 * known.
 */
#include "screens/home/quick_actions_grid.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>
#include <functional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/platform_env.h"
#include "screens/home/home_style.h"
#include "screens/home/home_widgets.h"
#include "screens/screen_registry.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "widgets/elided_label.h"
#include "screens/coupons/coupons_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/products/products_routes.h"

namespace {

struct QuickAction {
    // Used in the tile's object name, e.g. "coupon" gives "quick_coupon".
    QString key;
    QString icon;
    QString label;
    QColor color;
    // Receives the tapped tile, so route actions can find the Navigator that holds it.
    std::function<void(QWidget*)> action;
};

// Does nothing when the widget is not inside a Navigator.
void openRoute(QWidget* from, routes::Route route) {
    Navigator* nav = Navigator::of(from);
    if (!nav) return;
    // The page is built at once, before the push is scheduled.
    QWidget* page = screens::open(route);
    // The coroutine lambda captures nothing and takes the navigator and page as parameters, so
    // both live in the coroutine frame rather than in a closure that ends after this call; the
    // QPointer check skips the push if the navigator is gone.
    async::spawn([](QPointer<Navigator> n, QWidget* p) -> QCoro::Task<> {
        if (!n) co_return;
        auto pushing = n->push(p);
        (void)co_await std::move(pushing);
    }(nav, page));
}

// Builds one tile: a 30 px tinted icon box in the action's colour, then a label that takes all
// remaining width.
QWidget* quickTile(const QuickAction& a) {
    auto* tile = new kit::TapCard;
    tile->setObjectName(QStringLiteral("quick_") + a.key);
    auto* row = new QHBoxLayout(tile);
    row->setContentsMargins(AppTheme::space::md, AppTheme::space::xs, AppTheme::space::md, AppTheme::space::xs);
    row->setSpacing(AppTheme::space::sm);
    row->addWidget(kit::iconBox(a.icon, AppTheme::size::iconXs, a.color, AppTheme::tileBg(a.color), 30,
                                AppTheme::radiusCard));
    auto* label = kit::label(a.label, AppTheme::TextRole::BodyStrong);
    // Ignored width with a 1 px minimum lets the label shrink below its text, so the grid's column
    // width sets the tile's width rather than the label.
    label->setMinimumWidth(1);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(label, 1);
    QPointer<QWidget> self(tile);
    // The handler is copied out of the QuickAction because `a` refers to an entry of a list that
    // ends with the constructor.
    auto action = a.action;
    // The tap passes the tile itself, guarded by a QPointer, as the widget the action starts from.
    tile->setOnTap([self, action] {
        if (self) action(self);
    });
    return tile;
}

}  // namespace

QuickActionsGrid::QuickActionsGrid(int columns, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("quickActions"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::sm);
    col->addWidget(kit::label(QStringLiteral("إجراءات سريعة"), AppTheme::TextRole::BodyStrong));
    QList<QuickAction> actions = {
        {QStringLiteral("product"), QStringLiteral("add"), QStringLiteral("منتج جديد"), AppTheme::primary,
         [](QWidget* w) { openRoute(w, routes::AddProduct{}); }},
        {QStringLiteral("coupon"), QStringLiteral("tag"), QStringLiteral("كوبون خصم"), AppTheme::success,
         [](QWidget* w) { openRoute(w, routes::Coupons{}); }},
        {QStringLiteral("manualOrder"), QStringLiteral("edit"), QStringLiteral("طلب يدوي"), AppTheme::warning,
         [](QWidget* w) { openRoute(w, routes::ManualOrder{}); }},
    };
    // A store with no storefront address gets no storefront tile, leaving three tiles.
    const QString url = ApiClient::storefrontUrl.value_or(QString());
    if (!url.isEmpty()) {
        actions.push_back({QStringLiteral("storefront"), QStringLiteral("building_shop"), QStringLiteral("شوف متجرك"),
                           AppTheme::orderBlue, [url](QWidget*) {
                               // A failure reaches only the application's error log.
                               async::spawn(platform_env::launchExternalSafe(url));
                           }});
    }
    QList<QWidget*> tiles;
    for (const QuickAction& a : actions) tiles << quickTile(a);
    // With the default four columns, all four tiles fill one row; three tiles form a short row,
    // which BalancedGrid spreads across the full width.
    auto* grid = new BalancedGrid(tiles, columns, home_style::gridSpacing, home_style::quickAspect);
    grid->setObjectName(QStringLiteral("quickGrid"));
    col->addWidget(grid);
}
