// The home dashboard against the programmable fake store: its two layouts driven by the
// setup card, the sales figures, the reload on a sale, its roads to other screens.

#include <QLabel>
#include "services/change_notices.h"
#include <QPushButton>

#include "core/formatters.h"
#include "core/prefs.h"
#include "screens/home/feedback_prompt.h"
#include "screens/common/setup_assistant.h"
#include "screens/home/dashboard_screen.h"
#include "screens/screen_registry.h"
#include "services/platform_news.h"
#include "services/service_common.h"
#include "shell/shell_fixture.h"
#include "kit/load_view.h"
#include "kit/page.h"
#include "widgets/kpi_card.h"
#include "screens/coupons/coupons_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/products/products_routes.h"

namespace shell_test {
namespace {

// Builds a recent order. For example, i = 3 gives id "503" and number ORD-103; an empty customer
// tests the nameless case.
Json order(int i, const std::string& customer = "سارة") {
    return {{"id", std::to_string(500 + i)}, {"number", "ORD-" + std::to_string(100 + i)}, {"customer", customer},
            {"total", 2500}, {"status", "pending"}};
}

class DashboardTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        FeedbackPrompt::resetForTest();
        // A 1 ms delay makes the start-up feedback prompt run almost at once, so tests can count
        // its request.
        FeedbackPrompt::delay = std::chrono::milliseconds(1);
        ApiClient::currency = QStringLiteral("SYP");
        ApiClient::storefrontUrl = QStringLiteral("https://demo.kavrel.test/");
        ApiClient::permissions.reset();
        server.on("GET", api("/dashboard/feedback"), [](const Request&) { return Response::json({{"testimonial", false}}); });
        // By default the setup card has nothing left to do, which gives the full layout.
        setupDone();
    }
    void TearDown() override {
        FeedbackPrompt::resetForTest();
        ShellTest::TearDown();
    }
    // The setup card with nothing left to do: the full layout.
    void setupDone() {
        server.on("GET", api("/dashboard/setup"),
                  [](const Request&) { return Response::json({{"published", true}, {"steps", Json::array()}}); });
    }
    // A store not yet published: the launch layout.
    void setupOpen() {
        server.on("GET", api("/dashboard/setup"), [](const Request&) { return Response::json({{"published", false}}); });
    }
    // Each call replaces the stats handler. body is captured by value, so later calls change what
    // the next load receives.
    void stats(Json s, Json chart = Json::array(), Json recent = Json::array()) {
        const Json body = {{"stats", std::move(s)}, {"chart_data", std::move(chart)}, {"recent_orders", std::move(recent)}};
        server.on("GET", api("/dashboard/stats"), [body](const Request&) { return Response::json(body); });
    }
    // Waits for the setup card and its first request, since the layout depends on that report.
    DashboardScreen* open() {
        auto* screen = show(new DashboardScreen);
        waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("setupProgressCard")) != nullptr; });
        waitUntil([&] { return !requestsTo("/dashboard/setup").empty(); });
        harness::drainEvents(30);
        return screen;
    }
    // Both layouts keep widgets that are hidden, so this returns the first match actually visible
    // under root, or nullptr.
    static QWidget* visible(QWidget* root, const QString& name) {
        for (QWidget* w : root->findChildren<QWidget*>(name))
            if (w->isVisibleTo(root)) return w;
        return nullptr;
    }
    static QString text(QWidget* root, const QString& name) {
        auto* l = qobject_cast<QLabel*>(visible(root, name));
        return l ? l->text() : QString();
    }
};

TEST_F(DashboardTest, SetupCardReportMovesTheSameCardBetweenLayouts) {
    setupOpen();
    stats({{"revenue_today", 50}, {"revenue_week", 50}, {"revenue_month", 80}, {"orders_month", 3}});
    DashboardScreen* screen = open();
    waitUntil([&] { return screen->launchLayout() && visible(screen, QStringLiteral("lessonsCard")); });
    QWidget* card = screen->findChild<QWidget*>(QStringLiteral("setupProgressCard"));
    // The store has sales, yet the launch layout holds only the launch cards.
    EXPECT_EQ(visible(screen, QStringLiteral("salesHero")), nullptr);
    EXPECT_EQ(visible(screen, QStringLiteral("quickActions")), nullptr);
    EXPECT_EQ(visible(screen, QStringLiteral("storeLinkCard")), nullptr);  // not published

    // The same card must move to the full layout without being rebuilt.
    setupDone();
    setup_assistant::setupAssistantClosed().bump();  // the card loads its state again
    waitUntil([&] { return !screen->launchLayout() && visible(screen, QStringLiteral("salesHero")); });
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("setupProgressCard")), card);
    EXPECT_NE(visible(screen, QStringLiteral("quickActions")), nullptr);
    EXPECT_NE(visible(screen, QStringLiteral("storeLinkCard")), nullptr);
    // Only one stats request: switching layout reuses the figures already loaded.
    EXPECT_EQ(requestsTo("/dashboard/stats").size(), 1u);  // a layout change is no reload

    setupOpen();
    setup_assistant::setupAssistantClosed().bump();
    waitUntil([&] { return screen->launchLayout() && !visible(screen, QStringLiteral("salesHero")); });
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("setupProgressCard")), card);
}

TEST_F(DashboardTest, SalesHeadlineAndSecondaryFigures) {
    struct Case {
        double today, week, month;
        QString headline;
        double amount;
        QStringList minis;
    };
    // The headline takes the first non-zero of today, week and month. A longer period is added as
    // a mini figure only when its value differs from the one before it. Row 1 traced: today 50
    // equals week 50, so only the month figure (80) follows.
    const std::vector<Case> cases = {
        {50, 50, 80, QStringLiteral("مبيعات اليوم"), 50, {QStringLiteral("هذا الشهر")}},
        {0, 0, 30, QStringLiteral("مبيعات هذا الشهر"), 30, {}},
        {10, 40, 90, QStringLiteral("مبيعات اليوم"), 10, {QStringLiteral("هذا الأسبوع"), QStringLiteral("هذا الشهر")}},
        {0, 40, 40, QStringLiteral("مبيعات هذا الأسبوع"), 40, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.headline.toStdString() + " " + std::to_string(c.month));
        stats({{"revenue_today", c.today}, {"revenue_week", c.week}, {"revenue_month", c.month}});
        DashboardScreen* screen = open();
        waitUntil([&] { return visible(screen, QStringLiteral("salesHero")) != nullptr; });
        EXPECT_EQ(text(screen, QStringLiteral("salesHeadline")), c.headline);
        EXPECT_EQ(text(screen, QStringLiteral("salesAmount")), Fmt::money(c.amount, QStringLiteral("SYP")));
        QStringList minis;
        for (QLabel* l : screen->findChildren<QLabel*>(QStringLiteral("miniStatLabel")))
            if (l->isVisibleTo(screen)) minis << l->text();
        EXPECT_EQ(minis, c.minis);
        EXPECT_EQ(visible(screen, QStringLiteral("firstSaleCard")), nullptr);
        // Popping the screen lets the next row open a new one against the new stats.
        root_->pop();
        harness::drainEvents(20);
    }
}

// No revenue this month replaces the sales hero with the first-sale card, and the visits card
// stays hidden even with 5 visits.
TEST_F(DashboardTest, NoMonthRevenueShowsTheFirstSaleCardAndNeverTheVisitsCard) {
    stats({{"revenue_month", 0}, {"store_visits", 5}});
    DashboardScreen* screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("firstSaleCard")) != nullptr; });
    EXPECT_EQ(visible(screen, QStringLiteral("salesHero")), nullptr);
    EXPECT_EQ(visible(screen, QStringLiteral("visitsCard")), nullptr);
    EXPECT_EQ(visible(screen, QStringLiteral("counterGrid")), nullptr);  // all counters zero
    EXPECT_EQ(visible(screen, QStringLiteral("revenueSection")), nullptr);
    // Published: the link card below answers, so the card offers no button.
    EXPECT_EQ(visible(visible(screen, QStringLiteral("firstSaleCard")), QStringLiteral("encourageAction")), nullptr);
}

TEST_F(DashboardTest, CountersFollowTheirThresholds) {
    // 19 visits is below the tile threshold, so a visits card shows instead. The orders progress
    // is 7 against 10, which gives 0.7. Restock adds low stock and out of stock: 2 + 1 = 3.
    stats({{"revenue_month", 10}, {"store_visits", 19}, {"orders_month", 7}, {"low_stock", 2}, {"out_of_stock", 1}});
    DashboardScreen* screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("counterGrid")) != nullptr; });
    EXPECT_EQ(visible(screen, QStringLiteral("kpiVisits")), nullptr);
    EXPECT_NE(visible(screen, QStringLiteral("visitsCard")), nullptr);
    auto* orders = qobject_cast<KpiCard*>(visible(screen, QStringLiteral("kpiOrdersMonth")));
    ASSERT_NE(orders, nullptr);
    EXPECT_EQ(orders->value(), QStringLiteral("7"));
    EXPECT_NEAR(orders->shownProgress().value_or(-1), 0.7, 1e-9);
    EXPECT_EQ(qobject_cast<KpiCard*>(visible(screen, QStringLiteral("kpiRestock")))->value(), QStringLiteral("3"));
    root_->pop();
    harness::drainEvents(20);

    // At 20 visits the counter tile shows and the card goes.
    stats({{"revenue_month", 10}, {"store_visits", 20}, {"visits_today", 0}});
    screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("kpiVisits")) != nullptr; });
    EXPECT_EQ(visible(screen, QStringLiteral("visitsCard")), nullptr);
}

TEST_F(DashboardTest, ASaleReloadsTheFigures) {
    stats({{"revenue_today", 100}, {"revenue_week", 100}, {"revenue_month", 100}});
    DashboardScreen* screen = open();
    waitUntil([&] { return text(screen, QStringLiteral("salesAmount")) == Fmt::money(100.0, QStringLiteral("SYP")); });
    stats({{"revenue_today", 250}, {"revenue_week", 250}, {"revenue_month", 250}});
    // A sale notice reloads the figures. The second stats request confirms the reload.
    services::changes::sales().bump();
    waitUntil([&] { return text(screen, QStringLiteral("salesAmount")) == Fmt::money(250.0, QStringLiteral("SYP")); });
    EXPECT_EQ(requestsTo("/dashboard/stats").size(), 2u);
    // The start-up pop-ups follow the first load only.
    EXPECT_EQ(requestsTo("/dashboard/feedback").size(), 1u);
}

TEST_F(DashboardTest, FailedLoadShowsTheErrorAndNoPopup) {
    // A 503 reply with a message shows that message in the load view.
    server.on("GET", api("/dashboard/stats"),
              [](const Request&) { return Response::json({{"message", "الخادم مشغول"}}, 503); });
    auto* screen = show(new DashboardScreen);
    auto* view = screen->findChild<kit::LoadView*>(QStringLiteral("dashboardLoad"));
    ASSERT_NE(view, nullptr);
    waitUntil([&] { return view->state() == kit::LoadView::State::Error; });
    EXPECT_EQ(view->errorText(), QStringLiteral("الخادم مشغول"));
    harness::drainEvents(50);
    // No feedback request: the start-up pop-ups wait for a successful first load.
    EXPECT_TRUE(requestsTo("/dashboard/feedback").empty());
}

TEST_F(DashboardTest, PendingStripCountsAndOpensThePendingOrders) {
    // For 0 there is no text to read, 1 takes the singular, and 3 takes the plural with the count.
    const std::vector<std::pair<int, QString>> cases = {
        {0, QString()}, {1, QStringLiteral("طلب بانتظارك")}, {3, QStringLiteral("3 طلبات بانتظارك")}};
    for (const auto& [n, expected] : cases) {
        stats({{"orders_pending", n}});
        DashboardScreen* screen = open();
        // The figures come after the setup report; a loaded machine may take longer than a few
        // event-loop turns.
        waitUntil([&] {
            auto* view = screen->findChild<kit::LoadView*>(QStringLiteral("dashboardLoad"));
            return view && view->state() == kit::LoadView::State::Content &&
                   text(screen, QStringLiteral("pendingOrdersText")) == expected;
        });
        EXPECT_EQ(text(screen, QStringLiteral("pendingOrdersText")), expected) << n;
        if (n == 3) {
            click(screen, QStringLiteral("pendingOrdersStrip"));
            waitUntil([&] { return root_->currentPage() != screen; });
            // Pages are identified by their objectName containing the route name.
            EXPECT_TRUE(root_->currentPage()->objectName().contains(routes::nameOf(routes::Orders{}), Qt::CaseInsensitive));
            root_->pop();
            harness::drainEvents(20);
        }
        root_->pop();
        harness::drainEvents(20);
    }
}

TEST_F(DashboardTest, QuickActionsOpenTheirScreens) {
    stats({{"revenue_month", 10}});
    DashboardScreen* screen = open();
    // Each quick tile and the route its click must open.
    const std::vector<std::pair<QString, routes::Route>> cases = {
        {QStringLiteral("quick_product"), routes::AddProduct{}},
        {QStringLiteral("quick_coupon"), routes::Coupons{}},
        {QStringLiteral("quick_manualOrder"), routes::ManualOrder{}},
    };
    for (const auto& [tile, route] : cases) {
        waitUntil([&] { return visible(screen, tile) != nullptr; });
        // The tile is clicked by name within its parent widget.
        click(visible(screen, tile)->parentWidget(), tile);
        waitUntil([&] { return root_->currentPage() != screen; });
        EXPECT_TRUE(root_->currentPage()->objectName().contains(routes::nameOf(route), Qt::CaseInsensitive))
            << tile.toStdString() << " opened " << root_->currentPage()->objectName().toStdString();
        root_->pop();
        waitUntil([&] { return root_->currentPage() == screen; });
    }
    // With a storefront the fourth tile opens it through the safe launcher.
    click(visible(screen, QStringLiteral("quick_storefront"))->parentWidget(), QStringLiteral("quick_storefront"));
    waitUntil([&] { return !fakes().urlLauncher->opened.empty(); });
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), QStringLiteral("https://demo.kavrel.test/"));
}

TEST_F(DashboardTest, SearchIconOpensTheGlobalSearch) {
    stats({{"revenue_month", 10}});
    DashboardScreen* screen = open();
    click(screen, QStringLiteral("dashboardSearch"));
    waitUntil([&] { return root_->currentPage() != screen; });
    // The search itself, not a placeholder standing in for it.
    EXPECT_EQ(root_->currentPage()->objectName(), QStringLiteral("globalSearchScreen"));
    // No placeholder route: the real search screen was built.
    EXPECT_EQ(screens::placeholderRoute(root_->currentPage()), nullptr);
}

TEST_F(DashboardTest, WithoutStorefrontThreeTilesAndNoLinkCard) {
    // Without a storefront, the fourth tile and the link card are both absent.
    ApiClient::storefrontUrl.reset();
    stats({{"revenue_month", 10}});
    DashboardScreen* screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("quick_coupon")) != nullptr; });
    EXPECT_EQ(visible(screen, QStringLiteral("quick_storefront")), nullptr);
    EXPECT_EQ(visible(screen, QStringLiteral("storeLinkCard")), nullptr);
}

TEST_F(DashboardTest, RecentOrdersShowSixAndTheNumberForANamelessOrder) {
    Json recent = Json::array();
    // A nameless first order and nine more, ten in all; only six are drawn.
    recent.push_back(order(0, ""));
    for (int i = 1; i < 10; ++i) recent.push_back(order(i));
    stats({{"revenue_month", 10}}, Json::array(), recent);
    DashboardScreen* screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("recentOrders")) != nullptr; });
    QWidget* section = visible(screen, QStringLiteral("recentOrders"));
    EXPECT_EQ(section->findChildren<QLabel*>(QStringLiteral("recentOrderTitle")).size(), 6);
    QWidget* first = section->findChild<QWidget*>(QStringLiteral("recentOrder_500"));
    ASSERT_NE(first, nullptr);
    // For the nameless order, the number is used as the title too.
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("recentOrderTitle"))->text(), QStringLiteral("ORD-100"));
    EXPECT_EQ(first->findChild<QLabel*>(QStringLiteral("recentOrderNumber"))->text(), QStringLiteral("ORD-100"));
    // recentOrder_503 is order(3); a click on it opens the order detail.
    click(section, QStringLiteral("recentOrder_503"));
    waitUntil([&] { return root_->currentPage() != screen; });
    EXPECT_TRUE(root_->currentPage()->objectName().contains(routes::nameOf(routes::OrderDetail{}), Qt::CaseInsensitive));
}

TEST_F(DashboardTest, ChartOnlyWithSalesInTheWeek) {
    // Every day is zero, so there is no chart section even with monthly revenue.
    const Json zero = Json::array({{{"date", "2026-03-01"}, {"revenue", 0}}, {{"date", "2026-03-02"}, {"revenue", 0}}});
    stats({{"revenue_month", 10}}, zero);
    DashboardScreen* screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("salesHero")) != nullptr; });
    EXPECT_EQ(visible(screen, QStringLiteral("revenueSection")), nullptr);
    root_->pop();
    harness::drainEvents(20);
    // A single non-zero day is enough to bring the chart back.
    const Json some = Json::array({{{"date", "2026-03-01"}, {"revenue", 0}}, {{"date", "2026-03-02"}, {"revenue", 5}}});
    stats({{"revenue_month", 10}}, some);
    screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("revenueSection")) != nullptr; });
}

TEST_F(DashboardTest, AssistantOnlyForUsersWithoutARightsList) {
    stats({{"revenue_month", 10}});
    auto* owner = open();
    EXPECT_NE(owner->findChild<QPushButton*>(QStringLiteral("dashboardAssistant")), nullptr);
    root_->pop();
    harness::drainEvents(20);
    // Any rights list, even one holding a single right, hides the assistant button. It is reset
    // afterwards because the list is static.
    ApiClient::permissions = QStringList{QStringLiteral("orders.view")};
    auto* staff = open();
    EXPECT_EQ(staff->findChild<QPushButton*>(QStringLiteral("dashboardAssistant")), nullptr);
    ApiClient::permissions.reset();
}

TEST_F(DashboardTest, SupportAndStoreLinkGoThroughTheSafeLauncher) {
    ApiClient::userName = QStringLiteral("سامر");
    stats({{"revenue_month", 10}});
    DashboardScreen* screen = open();
    waitUntil([&] { return visible(screen, QStringLiteral("supportCard")) != nullptr; });
    click(screen, QStringLiteral("supportCard"));
    waitUntil([&] { return !fakes().urlLauncher->opened.empty(); });
    const QUrl wa = fakes().urlLauncher->opened.back();
    EXPECT_EQ(wa.host(), QStringLiteral("wa.me"));
    // mid(5) removes the "text=" prefix of the query before decoding the message.
    const QString message = QUrl::fromPercentEncoding(wa.query(QUrl::FullyEncoded).mid(5).toUtf8());
    EXPECT_EQ(message, QStringLiteral("مرحباً، أنا سامر من متجر «متجر التجربة»\nhttps://demo.kavrel.test/\nبحاجة مساعدة بـ:"));

    // Copy places the bare store link on the clipboard and confirms with a snack.
    click(screen, QStringLiteral("storeLinkCopy"));
    waitForSnack(QStringLiteral("تم نسخ رابط المتجر ✓"));
    EXPECT_EQ(fakes().clipboard->value, QStringLiteral("https://demo.kavrel.test/"));
    click(screen, QStringLiteral("storeLinkReply"));
    // Reply copies a longer text whose last line is the store link followed by an ask path.
    EXPECT_TRUE(fakes().clipboard->value.endsWith(QStringLiteral("\nhttps://demo.kavrel.test/ask")));
}

TEST_F(DashboardTest, StoreLinksThatAreNotWebLinksAreNeverOpened) {
    // Non-web schemes, web links with no host, and plain http are all refused.
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x", "http://demo.kavrel.test/"};
    stats({{"revenue_month", 10}});
    for (const char* link : links) {
        SCOPED_TRACE(link);
        ApiClient::storefrontUrl = QString::fromUtf8(link);
        fakes().urlLauncher->opened.clear();
        // Both records are cleared each round so that checks only see this link's outcome.
        shownSnacks_.clear();
        DashboardScreen* screen = open();
        waitUntil([&] { return visible(screen, QStringLiteral("storeLinkOpen")) != nullptr; });
        // The store card's button says so; the quick tile stays quiet.
        click(screen, QStringLiteral("storeLinkOpen"));
        waitForSnack(QStringLiteral("تعذّر فتح الرابط."));
        // The quick tile opens nothing either, and no snack is checked for it.
        click(visible(screen, QStringLiteral("quick_storefront"))->parentWidget(), QStringLiteral("quick_storefront"));
        harness::drainEvents(50);
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
        root_->pop();
        harness::drainEvents(20);
    }
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

TEST_F(DashboardTest, NewsBadgeFollowsUnseenAndTheNewsPageClearsIt) {
    // PlatformNews keeps its state across tests, so it is reset at both ends.
    PlatformNews::resetForTest();
    // The stored seen date is older than the feed's only item, so the item counts as unseen and
    // the dot shows.
    harness::runTask(Prefs::instance().setString(PlatformNews::seenKey, QStringLiteral("2026-01-01")));
    server.on("GET", "/news/feed.json", [](const Request&) {
        return Response::json({{"items", Json::array({{{"date", "2026-05-01"}, {"title", "جديد"}}})}});
    });
    stats({{"revenue_month", 10}});
    DashboardScreen* screen = open();
    QWidget* dot = screen->findChild<QWidget*>(QStringLiteral("dashboardNewsDot"));
    ASSERT_NE(dot, nullptr);
    waitUntil([&] { return dot->isVisibleTo(screen); });
    click(screen, QStringLiteral("dashboardNews"));
    waitUntil([&] { return root_->currentPage() && root_->currentPage()->objectName() == QStringLiteral("platformNewsScreen"); });
    waitUntil([&] { return !dot->isVisibleTo(screen); });
    // Opening the news page saves the newest item's date as seen, which hides the dot.
    EXPECT_EQ(Prefs::instance().getString(PlatformNews::seenKey), QStringLiteral("2026-05-01"));
    PlatformNews::resetForTest();
}

}  // namespace
}  // namespace shell_test
