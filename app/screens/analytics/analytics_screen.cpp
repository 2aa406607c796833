/*
 * Builds the store's summary page. refresh fetches the dashboard figures and, only if that
 * succeeds, a thirty-day counter sales report; then render rebuilds the whole body from the stored
 * results. Each section comes from a free builder function that returns a new widget, and render
 * stacks these under headings in a fixed order. A sequence counter in Impl lets only the newest
 * refresh write its results. Pages opened from the screen go through pushPage, which hands them to
 * the nearest Navigator. The first refresh runs from the constructor, and later ones run on F5.
 */
#include "screens/analytics/analytics_screen.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>
#include <optional>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "screens/analytics/achievements_card.h"
#include "screens/analytics/advice_card.h"
#include "screens/analytics/analytics_style.h"
#include "screens/analytics/merchant_reports_screen.h"
#include "screens/analytics/referral_links_screen.h"
#include "screens/analytics/traffic_screen.h"
#include "screens/common/card_ui.h"
#include "screens/common/revenue_line.h"
#include "screens/screen_registry.h"
#include "services/dashboard_service.h"
#include "services/pos_service.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/card_frame.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/list_skeleton.h"
#include "screens/accounting/accounting_routes.h"

using AppTheme::TextRole;
using AppTheme::Tone;
namespace space = AppTheme::space;

namespace {

// Finds the Navigator above from and pushes page in a detached coroutine. With no Navigator the
// page is deleted at once. The Navigator travels as a QPointer, so one destroyed before the
// coroutine runs is not touched.
void pushPage(QWidget* from, QWidget* page) {
    Navigator* nav = Navigator::of(from);
    if (!nav) {
        delete page;
        return;
    }
    async::spawn([](QPointer<Navigator> n, QWidget* p) -> QCoro::Task<> {
        if (!n) co_return;
        auto pushing = n->push(p);
        (void)co_await std::move(pushing);
    }(nav, page));
}

QWidget* heading(const QString& text) {
    // Every heading shares the object name analyticsHeading, so all of them can be matched as a
    // group.
    auto* h = kit::label(text, TextRole::Heading);
    h->setObjectName(QStringLiteral("analyticsHeading"));
    return h;
}

// A white bordered card with an icon tile, the label and the value; compact stacks them.
QWidget* statCard(const QString& name, const QString& label, const QString& value, const QString& icon,
                  const QColor& color, bool big = false, bool compact = false) {
    auto* card = new CardFrame;
    card->setObjectName(name);
    card->setBorder(AppTheme::lightDivider);
    // The formatted value is also kept as the card's "value" property, so it can be read from the
    // card itself. big switches the value to the Display font, which only the month's revenue
    // uses.
    card->setProperty("value", value);
    auto* tile = kit::iconBox(icon, AppTheme::size::iconSm, color, AppTheme::tileBg(color), analytics_style::statIcon,
                              AppTheme::radiusCard);
    auto* shown = new ElidedLabel(value);
    shown->setObjectName(QStringLiteral("statValue"));
    shown->setFont(AppTheme::font(big ? TextRole::Display : TextRole::Headline));
    shown->setColor(AppTheme::ink);
    auto* caption = kit::label(label, TextRole::Caption, Tone::Muted);
    // compact stacks icon, value and caption in one centred column. Otherwise the icon sits beside
    // a caption-over-value pair that takes the spare width.
    if (compact) {
        auto* v = new QVBoxLayout(card);
        v->setContentsMargins(space::sm, space::md, space::sm, space::md);
        v->setSpacing(space::xs);
        v->addWidget(tile, 0, Qt::AlignHCenter);
        shown->setAlignment(Qt::AlignCenter);
        v->addWidget(shown);
        caption->setAlignment(Qt::AlignCenter);
        v->addWidget(caption);
        return card;
    }
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(space::md, space::md, space::md, space::md);
    h->setSpacing(space::md);
    h->addWidget(tile, 0, Qt::AlignVCenter);
    auto* v = new QVBoxLayout;
    v->setSpacing(0);
    v->addWidget(caption);
    v->addWidget(shown);
    h->addLayout(v, 1);
    return card;
}

// A tappable row in the primary tint: an icon, the label taking the spare width, and a chevron at
// the end. The tile is the connection's context, so action runs on each tap and is dropped with
// the tile.
QWidget* entryTile(const QString& name, const QString& icon, const QString& label, std::function<void()> action) {
    auto* tile = new kit::TapCard;
    tile->setObjectName(name);
    tile->setFill(AppTheme::tileBg(AppTheme::primary));
    tile->setBorderless();
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(space::lg, space::md, space::lg, space::md);
    h->setSpacing(space::sm);
    h->addWidget(kit::icon(icon, AppTheme::size::icon, AppTheme::primary));
    h->addWidget(kit::label(label, TextRole::BodyStrong, Tone::Primary), 1);
    h->addWidget(kit::icon(QStringLiteral("chevron_left"), AppTheme::size::iconSm, AppTheme::primary));
    QObject::connect(tile, &kit::TapCard::tapped, tile, std::move(action));
    return tile;
}

QWidget* topProductRow(int rank, const TopProduct& p, const QString& currency) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("topProduct"));
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(space::md, space::sm, space::md, space::sm);
    h->setSpacing(space::md);
    // rank is 1-based, so ranks 1 to 3 are the podium. These get an amber number on a 15% amber
    // fill; later ranks get a muted number on the track colour. The flag is also stored as the
    // badge's "podium" property.
    const bool podium = rank <= 3;
    auto* badge = new CardFrame;
    badge->setObjectName(QStringLiteral("rankBadge"));
    QColor tint = analytics_palette::amber;
    tint.setAlphaF(0.15f);
    badge->setFill(podium ? tint : analytics_palette::track);
    badge->setBorderless();
    badge->setRadius(analytics_style::rankBadge / 2.0);
    badge->setFixedSize(analytics_style::rankBadge, analytics_style::rankBadge);
    badge->setProperty("podium", podium);
    auto* b = new QHBoxLayout(badge);
    b->setContentsMargins(0, 0, 0, 0);
    auto* number = kit::label(Fmt::number(rank), TextRole::MetaHeavy);
    number->setToneColor(podium ? analytics_palette::amber : AppTheme::muted);
    number->setAlignment(Qt::AlignCenter);
    b->addWidget(number);
    h->addWidget(badge);
    auto* name = new ElidedLabel(p.productName);
    name->setFont(AppTheme::font(TextRole::BodyStrong));
    name->setColor(AppTheme::ink);
    h->addWidget(name, 1);
    auto* figures = new QVBoxLayout;
    figures->setSpacing(0);
    auto* total = kit::label(Fmt::money(p.total, currency), TextRole::BodyStrong, Tone::Primary);
    total->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    // Fmt::count picks one of the four given forms of the piece word by p.qty.
    auto* qty = kit::label(Fmt::count(p.qty, QStringLiteral("قطعة واحدة"), QStringLiteral("قطعتان"), QStringLiteral("قطع"),
                                      QStringLiteral("قطعة")),
                           TextRole::Caption, Tone::Muted);
    qty->setObjectName(QStringLiteral("topProductQty"));
    qty->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    figures->addWidget(total);
    figures->addWidget(qty);
    h->addLayout(figures);
    return row;
}

}  // namespace

// data and report are replaced together, and only when the dashboard fetch succeeds, so a failed
// refresh keeps the figures shown before. loading decides whether render shows the skeleton. seq
// is the number of the newest refresh. body is the column that render fills.
struct AnalyticsScreen::Impl {
    std::optional<DashboardData> data;
    std::optional<SalesReport> report;
    bool loading = true;
    int seq = 0;
    QVBoxLayout* body = nullptr;
};

AnalyticsScreen::AnalyticsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("التقارير والتحليلات"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("analyticsScreen"));
    auto* detailed = card_ui::iconButton(QStringLiteral("detailedReports"), QStringLiteral("table"),
                                              QStringLiteral("تقارير مفصّلة"), AppTheme::ink);
    // The detailed reports always open from here on tab 0, sales.
    connect(detailed, &QToolButton::clicked, this, [this] { pushPage(this, new MerchantReportsScreen(0)); });
    addAction(detailed);

    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("analyticsBody"));
    d->body = new QVBoxLayout(body);
    d->body->setContentsMargins(0, 0, 0, 0);
    d->body->setSpacing(space::md);
    column()->addWidget(body);
    // The stretch after the body keeps the sections at the top when they are shorter than the
    // page.
    column()->addStretch(1);

    auto* f5 = new QShortcut(QKeySequence::Refresh, this);
    connect(f5, &QShortcut::activated, this, [this] { refresh(); });
    // The constructor already calls refresh, so the skeleton is in place before the screen is
    // first shown.
    refresh();
}

AnalyticsScreen::~AnalyticsScreen() = default;

bool AnalyticsScreen::isLoading() const { return d->loading; }

void AnalyticsScreen::refresh() {
    // The skeleton replaces the sections at once. The previous data stays in Impl, so a failed
    // refresh can show it again.
    d->loading = true;
    render();
    // Each refresh takes a new ticket. If a later refresh has started, seq has moved on, and this
    // one's answer is dropped at the check below.
    const int ticket = ++d->seq;
    QPointer<AnalyticsScreen> self(this);
    async::spawn([](QPointer<AnalyticsScreen> self, int ticket) -> QCoro::Task<> {
        auto fetching = DashboardService::fetch();
        auto fetched = async::attempt(std::move(fetching));
        auto data = co_await std::move(fetched);
        std::optional<SalesReport> report;
        if (data) {
            const QDateTime to = app_clock::now();
            // The report covers the 30 days ending now: 30 × 24 × 3600 = 2,592,000 seconds back.
            // It is only asked for after the dashboard succeeds, so a failed dashboard costs one
            // request, not two.
            const QDateTime from = to.addSecs(-30LL * 24 * 3600);
            auto asking = PosService::salesReport(from, to);
            auto asked = async::attempt(std::move(asking));
            auto r = co_await std::move(asked);
            // Without a counter report the best sellers are simply left out.
            if (r) report = std::move(*r);
        }
        // By now the screen may be gone, or a newer refresh may own seq. Either way this answer is
        // discarded without touching loading or the stored data.
        if (!self || ticket != self->d->seq) co_return;
        self->d->loading = false;
        // On failure, data and report keep their earlier values, and render shows them again, or
        // the empty state if there never were any. The error itself goes to a snack.
        if (data) {
            self->d->data = std::move(*data);
            self->d->report = std::move(report);
        } else {
            common::showAppSnack(self, data.error(), true);
        }
        self->render();
    }(self, ticket));
}

namespace {

// 2. The traffic and referral pages.
QWidget* entriesRow(QPointer<AnalyticsScreen> self) {
    auto* entries = new QWidget;
    entries->setObjectName(QStringLiteral("analyticsEntries"));
    auto* er = new QHBoxLayout(entries);
    er->setContentsMargins(0, 0, 0, 0);
    // The tiles share the row equally. With the referrals add-on off, the traffic tile fills it
    // alone.
    er->setSpacing(analytics_style::gridGap);
    er->addWidget(entryTile(QStringLiteral("trafficEntry"), QStringLiteral("live"), QStringLiteral("الزيارات ومصادرها"),
                            [self] {
                                // The handlers hold the screen by QPointer, so a tap after the
                                // screen is destroyed does nothing.
                                if (self) pushPage(self, new TrafficScreen);
                            }),
                  1);
    if (ApiClient::addonOn(QStringLiteral("referrals")))
        er->addWidget(entryTile(QStringLiteral("referralEntry"), QStringLiteral("link"), QStringLiteral("روابط الإحالة"),
                                [self] {
                                    if (self) pushPage(self, new ReferralLinksScreen);
                                }),
                      1);
    return entries;
}

// 3. Revenue of the day, the week and the month.
QWidget* revenueGrid(const DashboardStats& s, const QString& currency) {
    auto* revenue = new QWidget;
    auto* rg = new QGridLayout(revenue);
    rg->setContentsMargins(0, 0, 0, 0);
    rg->setSpacing(analytics_style::gridGap);
    rg->addWidget(statCard(QStringLiteral("statToday"), QStringLiteral("اليوم"), Fmt::money(s.revenueToday, currency),
                           QStringLiteral("money"), AppTheme::success),
                  0, 0);
    rg->addWidget(statCard(QStringLiteral("statWeek"), QStringLiteral("هذا الأسبوع"), Fmt::money(s.revenueWeek, currency),
                           QStringLiteral("calendar"), AppTheme::orderBlue),
                  0, 1);
    // Day and week sit side by side in row 0. The month spans both columns of row 1, in the larger
    // font.
    rg->addWidget(statCard(QStringLiteral("statMonth"), QStringLiteral("إيرادات هذا الشهر"),
                           Fmt::money(s.revenueMonth, currency), QStringLiteral("data_bar_vertical"), AppTheme::primary,
                           true),
                  1, 0, 1, 2);
    return revenue;
}

// 4. The last seven days, drawn.
QWidget* weekChart(const std::vector<ChartPoint>& points, const QString& currency) {
    // With no points, an empty-state note stands in place of the chart rather than an empty frame.
    if (points.empty()) {
        auto* none = new EmptyState(QStringLiteral("لا توجد بيانات للرسم"));
        none->setObjectName(QStringLiteral("chartEmpty"));
        return none;
    }
    auto* box = new CardFrame;
    box->setObjectName(QStringLiteral("revenueChartBox"));
    box->setBorder(AppTheme::lightDivider);
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(space::md, space::md, space::md, space::md);
    b->addWidget(new RevenueLineChart(points, currency, 130));
    return box;
}

// 5. Orders and customers.
QWidget* ordersGrid(const DashboardStats& s) {
    auto* orders = new QWidget;
    auto* og = new QGridLayout(orders);
    og->setContentsMargins(0, 0, 0, 0);
    og->setSpacing(analytics_style::gridGap);
    og->addWidget(statCard(QStringLiteral("statOrdersToday"), QStringLiteral("طلبات اليوم"), Fmt::number(s.ordersToday),
                           QStringLiteral("shopping_bag"), AppTheme::primary),
                  0, 0);
    og->addWidget(statCard(QStringLiteral("statPending"), QStringLiteral("قيد الانتظار"), Fmt::number(s.ordersPending),
                           QStringLiteral("hourglass"), AppTheme::warning),
                  0, 1);
    og->addWidget(statCard(QStringLiteral("statOrdersMonth"), QStringLiteral("طلبات الشهر"), Fmt::number(s.ordersMonth),
                           QStringLiteral("receipt"), AppTheme::orderBlue),
                  0, 2);
    og->addWidget(statCard(QStringLiteral("statCustomers"), QStringLiteral("إجمالي العملاء"),
                           Fmt::number(s.totalCustomers), QStringLiteral("people"), AppTheme::success),
                  0, 3);
    return orders;
}

// 6. Products and stock: three compact cards in a grid of six, so half the width.
QWidget* stockGrid(const DashboardStats& s) {
    auto* stock = new QWidget;
    auto* sg = new QGridLayout(stock);
    sg->setContentsMargins(0, 0, 0, 0);
    sg->setSpacing(analytics_style::gridGap);
    sg->addWidget(statCard(QStringLiteral("statProducts"), QStringLiteral("منتجات"), Fmt::number(s.totalProducts),
                           QStringLiteral("box"), AppTheme::primary, false, true),
                  0, 0);
    sg->addWidget(statCard(QStringLiteral("statLowStock"), QStringLiteral("مخزون منخفض"), Fmt::number(s.lowStock),
                           QStringLiteral("warning"), AppTheme::warning, false, true),
                  0, 1);
    sg->addWidget(statCard(QStringLiteral("statOutOfStock"), QStringLiteral("نفد"), Fmt::number(s.outOfStock),
                           QStringLiteral("dismiss"), AppTheme::danger, false, true),
                  0, 2);
    for (int c = 0; c < 6; ++c) sg->setColumnStretch(c, 1);
    return stock;
}

// 7. The counter's best sellers, ranked.
QWidget* topProductsBox(const std::vector<TopProduct>& products, const QString& currency) {
    auto* box = new CardFrame;
    box->setObjectName(QStringLiteral("topProducts"));
    box->setBorder(AppTheme::lightDivider);
    auto* b = new QVBoxLayout(box);
    b->setContentsMargins(0, space::xs, 0, space::xs);
    b->setSpacing(0);
    // rank starts at 0, so the first row gets rank 1 and no divider. Each later row gets a divider
    // above it.
    int rank = 0;
    for (const TopProduct& p : products) {
        if (rank > 0) {
            auto* line = kit::divider();
            line->setObjectName(QStringLiteral("topDivider"));
            b->addWidget(line);
        }
        b->addWidget(topProductRow(++rank, p, currency));
    }
    return box;
}

}  // namespace

void AnalyticsScreen::render() {
    QVBoxLayout* col = d->body;
    // render rebuilds the body from scratch on every call. After clearLayout, exactly one of three
    // things is added: the skeleton, the empty state or the full set of sections.
    kit::clearLayout(col);
    if (d->loading) {
        auto* skeleton = new DashboardSkeleton;
        skeleton->setObjectName(QStringLiteral("analyticsSkeleton"));
        col->addWidget(skeleton);
        return;
    }
    // The empty state shows only if no fetch has ever succeeded, because a failed refresh leaves
    // earlier data in place.
    if (!d->data) {
        auto* empty = new EmptyState(QStringLiteral("تعذّر جلب البيانات"));
        empty->setObjectName(QStringLiteral("analyticsEmpty"));
        col->addWidget(empty);
        return;
    }
    const DashboardStats& s = d->data->stats;
    // The currency is read once per render from ApiClient and passed to every money figure below.
    const QString currency = ApiClient::currency;
    // Tap handlers built below capture this QPointer rather than this, so they stay harmless after
    // the screen is gone.
    QPointer<AnalyticsScreen> self(this);

    // 1. Advice, placed anew so that it asks again after each refresh.
    col->addWidget(new AdviceCard);
    col->addWidget(entriesRow(self));
    col->addWidget(heading(QStringLiteral("الإيرادات")));
    col->addWidget(revenueGrid(s, currency));
    col->addWidget(heading(QStringLiteral("إيرادات آخر 7 أيام")));
    col->addWidget(weekChart(d->data->chartPoints, currency));
    col->addWidget(heading(QStringLiteral("الطلبات والعملاء")));
    col->addWidget(ordersGrid(s));
    col->addWidget(heading(QStringLiteral("المنتجات والمخزون")));
    col->addWidget(stockGrid(s));
    // The best sellers appear only when the counter report arrived and lists at least one product.
    // report is cleared together with data, so a refresh whose report failed hides them.
    if (d->report && !d->report->topProducts.empty()) {
        col->addWidget(heading(QStringLiteral("أفضل المنتجات مبيعاً (30 يوماً)")));
        col->addWidget(topProductsBox(d->report->topProducts, currency));
    }

    // 8. Financial reports.
    if (ApiClient::addonOn(QStringLiteral("accounting")))
        col->addWidget(kit::card({kit::navTile(QStringLiteral("accountingEntry"), QStringLiteral("document_text"),
                                               QStringLiteral("تقارير مالية مفصّلة"),
                                               QStringLiteral("الأرباح والخسائر، الضرائب، المصاريف"), [self] {
                                                   // The accounting screen is built through the route
                                                   // registry from its route value.
                                                   if (self) pushPage(self, screens::open(routes::Accounting{}));
                                               })}));

    // 9. Achievements.
    col->addWidget(new AchievementsCard);
}
