// The analytics screen: the add-on rules for its entries, its first load failing, the
// counter's best sellers, an answer without chart points; and the advice card's rules.

#include <QPushButton>

#include "analytics/analytics_fixture.h"
#include "screens/analytics/advice_card.h"
#include "screens/analytics/analytics_screen.h"

namespace analytics_test {
namespace {

// Fixture for the analytics screen tests; `topProducts` and `openLoaded` set up the answer and the
// screen that most cases here need.
class AnalyticsScreenTest : public AnalyticsTest {
protected:
    // Answers the counter's sales report with `n` products. The quantities come from `qty` taken
    // modulo 5, so the first three rows carry 2, 11 and 3. The best-seller test checks these three
    // against the dual, the 11-and-up and the plural wording.
    void topProducts(int n) {
        Json top = Json::array();
        const int qty[] = {2, 11, 3, 1, 5};
        for (int i = 0; i < n; ++i)
            top.push_back({{"product_name", "منتج " + std::to_string(i + 1)}, {"qty", qty[i % 5]}, {"total", 1000 * (5 - i)}});
        answer("GET", "/dashboard/pos/reports/sales", {{"data", {{"top_products", top}}}});
    }
    // Waits until the first load has finished, then drains the pending events. This lets rows
    // added after loading ends show up before the caller's finds run.
    AnalyticsScreen* openLoaded() {
        auto* s = open<AnalyticsScreen>();
        EXPECT_TRUE(until([&] { return !s->isLoading(); }));
        harness::drainEvents(20);
        return s;
    }
};

// In "off" mode the add-on list is not applied: both entries show even though both add-ons are
// listed. In "simple" mode, each listed add-on removes its own entry.
TEST_F(AnalyticsScreenTest, EntriesFollowTheAddOns) {
    struct Case {
        const char* mode;
        QStringList off;
        bool referral;
        bool accounting;
    };
    const Case cases[] = {
        {"off", {QStringLiteral("referrals"), QStringLiteral("accounting")}, true, true},  // add-ons not in force
        {"simple", {QStringLiteral("referrals")}, false, true},
        {"simple", {QStringLiteral("accounting")}, true, false},
    };
    for (const Case& c : cases) {
        ApiClient::addonsMode = QString::fromUtf8(c.mode);
        ApiClient::addonsOff = c.off;
        auto* screen = openLoaded();
        // The trace labels any failure with the mode and the add-ons that are off, because all
        // three cases share one test body.
        SCOPED_TRACE(std::string(c.mode) + " " + c.off.join(',').toStdString());
        ASSERT_NE(find("trafficEntry"), nullptr);
        EXPECT_EQ(find("referralEntry") != nullptr, c.referral);
        EXPECT_EQ(find("accountingEntry") != nullptr, c.accounting);
        QWidget* entries = find("analyticsEntries");
        // Without the referral entry, traffic fills the row. With it, traffic takes at most half
        // the width; the `+ 1` allows for rounding an odd width.
        if (!c.referral) EXPECT_EQ(find("trafficEntry")->width(), entries->width());  // alone: the whole width
        else EXPECT_LT(find("trafficEntry")->width(), entries->width() / 2 + 1);
        // Closing the screen before the next case keeps the next case's finds from reaching this
        // screen's entries.
        closePage(screen);
    }
}

TEST_F(AnalyticsScreenTest, AFailedFirstLoadShowsItsErrorAndSnack) {
    server.on("GET", api("/dashboard/stats"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"message", u("الخادم مشغول").toStdString()}}, 503);
        r.delayMs = 1500;  // long enough that a busy machine still sees the skeleton first
        return r;
    });
    auto* screen = open<AnalyticsScreen>();
    // The 1500 ms delay keeps the skeleton on screen long enough for these two checks to run
    // before the 503 arrives.
    EXPECT_TRUE(screen->isLoading());
    EXPECT_NE(find("analyticsSkeleton"), nullptr);
    ASSERT_TRUE(until([&] { return find("analyticsEmpty") != nullptr; }));
    EXPECT_TRUE(sawSnack(u("الخادم مشغول")));
    // The failed load leaves the empty state and a snack with the server's message, and shows no
    // figures at all.
    EXPECT_EQ(find("statMonth"), nullptr);

    // A refresh that works brings the figures; one that fails keeps them.
    answer("GET", "/dashboard/stats", {{"stats", {{"revenue_month", 1000}}}});
    screen->refresh();
    ASSERT_TRUE(until([&] { return find("statMonth") != nullptr; }));
    answer("GET", "/dashboard/stats", {{"message", "x"}}, 500);
    screen->refresh();
    // Waiting only for `statMonth` would pass at once on the old tile. Waiting for loading to end
    // as well makes the check land after the 500.
    ASSERT_TRUE(until([&] { return !screen->isLoading() && find("statMonth") != nullptr; }));
    // The value is still the 1000 from the earlier good answer, shown with a thousands separator
    // and the currency.
    EXPECT_EQ(find("statMonth")->property("value").toString(), u("1,000 ل.س"));
}

TEST_F(AnalyticsScreenTest, BestSellersAreRankedWithPodiumBadges) {
    topProducts(5);
    openLoaded();
    ASSERT_TRUE(until([&] { return visible<QWidget>("topProduct").size() == 5; }));
    int podium = 0;
    for (QWidget* b : visible<QWidget>("rankBadge")) podium += b->property("podium").toBool() ? 1 : 0;
    // Of the five ranks, exactly three badges carry the podium property: the first three.
    EXPECT_EQ(podium, 3);
    // Dividers sit between rows only, so five products give four.
    EXPECT_EQ(visible<QWidget>("topDivider").size(), 4u);
    EXPECT_EQ(texts(visible<QLabel>("topProductQty")).mid(0, 3), QStringList({u("قطعتان"), u("11 قطعة"), u("3 قطع")}));
}

// A 403 on the counter report and an empty `chart_data` leave the chart's empty placeholder and no
// best sellers. No snack is raised either, so a refused counter report stays silent.
TEST_F(AnalyticsScreenTest, NoCounterReportAndNoChartPoints) {
    answer("GET", "/dashboard/pos/reports/sales", {{"message", "no"}}, 403);
    answer("GET", "/dashboard/stats", {{"stats", Json::object()}, {"chart_data", Json::array()}});
    openLoaded();
    ASSERT_NE(find("chartEmpty"), nullptr);
    EXPECT_TRUE(visible<QWidget>("topProduct").empty());
    EXPECT_TRUE(snacks.empty());
}

TEST(AdviceCardRules, SeverityColoursAndIcons) {
    // A missing (null) severity gets the same colour as "medium".
    EXPECT_EQ(AdviceCard::severityColor(Json()), QColor::fromRgba(0xFFFFA000));
    EXPECT_EQ(AdviceCard::severityColor("medium"), QColor::fromRgba(0xFFFFA000));
    EXPECT_EQ(AdviceCard::severityColor("high"), QColor::fromRgba(0xFFF44336));
    EXPECT_EQ(AdviceCard::severityColor("low"), QColor::fromRgba(0xFF43A047));
    EXPECT_EQ(AdviceCard::iconFor(QStringLiteral("trophy")), QStringLiteral("ribbon"));
    // An unknown icon name, and an empty one, both fall back to the lightbulb.
    EXPECT_EQ(AdviceCard::iconFor(QStringLiteral("rocket")), QStringLiteral("lightbulb"));
    EXPECT_EQ(AdviceCard::iconFor(QString()), QStringLiteral("lightbulb"));
}

TEST_F(AnalyticsScreenTest, AdviceCardShowsOnlyObjectsAndNothingWhenEmpty) {
    // The advice array mixes a string, an object, a number and an object. Only the two objects
    // become cards, in their array order.
    answer("GET", "/dashboard/insights", {{"advice", Json::array({"text", {{"title", "أ"}}, 3, {{"title", "ب"}, {"severity", "low"}}})}});
    openLoaded();
    ASSERT_TRUE(until([&] { return visible<QLabel>("adviceTitle").size() == 2; }));
    EXPECT_EQ(texts(visible<QLabel>("adviceTitle")), QStringList({u("أ"), u("ب")}));

    // A card used on its own: an answer with no advice, an empty array, or advice that is not an
    // array each leaves it hidden.
    AdviceCard card;
    for (const Json& answerBody : {Json::object(), Json{{"advice", Json::array()}}, Json{{"advice", "x"}}}) {
        card.showAnswer(answerBody);
        EXPECT_TRUE(card.isHidden());
    }
}

}  // namespace
}  // namespace analytics_test
