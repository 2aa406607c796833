// Pictures of the analytics, traffic, reports and referral screens against the seeded
// store, to look at (KAVREL_SCREENSHOT_DIR).

#include "analytics/analytics_fixture.h"
#include "screens/analytics/analytics_screen.h"
#include "screens/analytics/merchant_reports_screen.h"
#include "screens/analytics/referral_links_screen.h"
#include "screens/analytics/traffic_screen.h"
#include "widgets/kpi_card.h"

namespace analytics_test {
namespace {

class AnalyticsScreenshotTest : public AnalyticsTest {
protected:
    // Resizes the window and sets the root to the window's rect, since the root does not follow
    // the resize by itself. It drains events so loads and layout settle, then saves the picture;
    // an empty path from the save fails the test.
    void shoot(const QString& name, int height) {
        window->resize(1000, height);
        root->setGeometry(window->rect());
        harness::drainEvents(400);
        EXPECT_FALSE(harness::saveScreenshot(window.get(), name).isEmpty());
    }
};

TEST_F(AnalyticsScreenshotTest, Screens) {
    // Gives the screens a storefront address to build link addresses from for the traffic and
    // referral pictures.
    ApiClient::storefrontUrl = QStringLiteral("https://demo.kavrel.test/");
    auto* analytics = open<AnalyticsScreen>();
    ASSERT_TRUE(until([&] { return !analytics->isLoading() && find("adviceTitle") != nullptr; }));
    shoot(QStringLiteral("analytics"), 2000);

    auto* traffic = open<TrafficScreen>();
    // Waits for the visits KPI, the seeded store's live count of 6 and a link row, so the picture
    // shows loaded data rather than placeholders.
    ASSERT_TRUE(until([&] { return find<KpiCard>("kpiVisits") && textOf("liveCount") == QStringLiteral("6") &&
                                   find("linkName") != nullptr; }));
    shoot(QStringLiteral("traffic"), 2300);
    // Closing traffic and reports keeps their widgets from satisfying the later finds for
    // `figureTile` and `linkName`.
    closePage(traffic);

    auto* reports = open<MerchantReportsScreen>(0);
    ASSERT_TRUE(until([&] { return !visible<QWidget>("figureTile").empty(); }));
    shoot(QStringLiteral("reports_sales"), 1200);
    // The tab 1 button switches to the orders segment; its four tiles and status breakdown mark
    // that segment as loaded.
    click(visible<QWidget>("reportTab1").front());
    ASSERT_TRUE(until([&] { return visible<QWidget>("figureTile").size() == 4 && find("breakdown_by_status"); }));
    shoot(QStringLiteral("reports_orders"), 1400);
    closePage(reports);

    open<ReferralLinksScreen>();
    ASSERT_TRUE(until([&] { return find("welcomeSwitch") != nullptr && find("linkName") != nullptr; }));
    shoot(QStringLiteral("referral"), 1000);
}

}  // namespace
}  // namespace analytics_test
