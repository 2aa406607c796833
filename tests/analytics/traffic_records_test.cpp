// The traffic records read leniently, the link addresses, the first day of a period, and
// the bar heights of the charts.

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/formatters.h"
#include "models/traffic_records.h"
#include "screens/analytics/analytics_charts.h"
#include "screens/analytics/merchant_reports_screen.h"
#include "screens/analytics/store_links_list.h"
#include "services/traffic_service.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// A report built from an empty object reads every count as 0, the conversion and the busiest day
// and hour as absent, and the lists as empty. The weekday and hour series still have 7 and 24 zero
// entries.
TEST(TrafficRecords, AnEmptyReportReadsAsNothing) {
    const TrafficReport r(Json::object());
    EXPECT_EQ(r.visits(), 0);
    EXPECT_EQ(r.visitors(), 0);
    EXPECT_EQ(r.orders(), 0);
    EXPECT_EQ(r.revenue(), 0);
    EXPECT_EQ(r.searchTotal(), 0);
    EXPECT_FALSE(r.conversion().has_value());
    EXPECT_TRUE(r.sources().empty());
    EXPECT_TRUE(r.funnel().is_object() && r.funnel().empty());
    EXPECT_TRUE(r.terms().empty());
    EXPECT_FALSE(r.busiestDay().has_value());
    EXPECT_FALSE(r.busiestHour().has_value());
    EXPECT_EQ(r.weekdays(), std::vector<int64_t>(7, 0));
    EXPECT_EQ(r.hours(), std::vector<int64_t>(24, 0));
}

TEST(TrafficRecords, LenientFieldsAndSkippedElements) {
    const TrafficReport r(Json::parse(R"({
        "totals": {"conversion": "2.5", "visits": "12"},
        "sources": [{"source": "instagram", "visits": 3}, "text", {"source": "x", "revenue": "1500.5"}],
        "searches": {"missing": [{"term": "عطر", "n": 2}, 7]},
        "peak": {"busiest_hour": 21, "busiest_day": null}})"));
    // Numbers sent as strings ("2.5", "12", "1500.5") are read as numbers.
    ASSERT_TRUE(r.conversion().has_value());
    EXPECT_DOUBLE_EQ(*r.conversion(), 2.5);
    EXPECT_EQ(r.visits(), 12);
    // Of the three sources, the "text" element is skipped; the same goes for the 7 among the
    // missing search terms.
    ASSERT_EQ(r.sources().size(), 2u);
    EXPECT_EQ(r.sources()[1].source, QStringLiteral("x"));
    EXPECT_DOUBLE_EQ(r.sources()[1].revenue, 1500.5);
    ASSERT_EQ(r.terms().size(), 1u);
    EXPECT_EQ(r.terms()[0].term, u("عطر"));
    EXPECT_EQ(r.busiestHour(), 21);
    // A null busiest day reads as absent, while an hour of 21 is kept. A null conversion is absent
    // too, not 0.
    EXPECT_FALSE(r.busiestDay().has_value());
    EXPECT_FALSE(TrafficReport(Json::parse(R"({"totals": {"conversion": null}})")).conversion().has_value());

    const LiveVisitors live = LiveVisitors::fromJson(Json::parse(R"({
        "count": 4, "in_cart": "1", "pages": [{"n": 2}, {"path": "/cart", "n": 1}], "sources": ["instagram"]})"));
    EXPECT_EQ(live.count, 4);
    EXPECT_EQ(live.inCart, 1);
    ASSERT_EQ(live.pages.size(), 2u);
    // A live page without a path reads as the root path "/". Sources given as an array instead of
    // an object are dropped.
    EXPECT_EQ(live.pages[0].path, QStringLiteral("/"));
    EXPECT_TRUE(live.sources.empty());
    const LiveVisitors ordered = LiveVisitors::fromJson(Json::parse(R"({"sources": {"whatsapp": 2, "direct": 1}})"));
    ASSERT_EQ(ordered.sources.size(), 2u);
    // Sources given as an object come out with whatsapp, the larger count, first.
    EXPECT_EQ(ordered.sources[0].first, QStringLiteral("whatsapp"));
}

TEST(TrafficRecords, ReferralProgramReadsStrictly) {
    const ReferralProgram p =
        ReferralProgram::fromJson(Json::parse(R"({"welcome_enabled": "true", "type": "FIXED", "value": "12.5"})"));
    // The program's fields are read strictly. The string "true" does not turn the discount on, and
    // "FIXED" is not matched, so the type stays "percent". The value still reads from its string.
    EXPECT_FALSE(p.welcomeEnabled);
    EXPECT_EQ(p.type, QStringLiteral("percent"));
    EXPECT_DOUBLE_EQ(p.value, 12.5);
    const ReferralProgram fixed = ReferralProgram::fromJson(Json::parse(R"({"welcome_enabled": true, "type": "fixed"})"));
    EXPECT_TRUE(fixed.welcomeEnabled);
    EXPECT_EQ(fixed.type, QStringLiteral("fixed"));
    const Json out = fixed.toJson();
    // When written back, `value` and `min_order` are always floats, even when the answer gave
    // none.
    EXPECT_TRUE(out["value"].is_number_float());
    EXPECT_TRUE(out["min_order"].is_number_float());
    EXPECT_EQ(out["type"], "fixed");
}

TEST(TrafficRecords, LinkAddresses) {
    struct Case {
        const char* storeUrl;
        Json link;
        const char* expected;
    };
    // The cases show: extra trailing slashes on the store address collapse to one; a space in the
    // code becomes '+'; a target path without a leading slash is ignored; a path with a query gets
    // `&l=` appended; a null path gives the root; non-ASCII characters and '&' in the code are
    // percent-encoded.
    const Case cases[] = {
        {"https://shop.test//", {{"code", "ab 1"}}, "https://shop.test/?l=ab+1"},
        {"https://shop.test", {{"code", "x"}, {"target_path", "products"}}, "https://shop.test/?l=x"},
        {"https://shop.test/", {{"code", "x"}, {"target_path", "/products?sort=new"}}, "https://shop.test/products?sort=new&l=x"},
        {"https://shop.test", {{"code", "سارة&1"}, {"target_path", nullptr}}, "https://shop.test/?l=%D8%B3%D8%A7%D8%B1%D8%A9%261"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StoreLink(c.link).url(QString::fromUtf8(c.storeUrl)), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(TrafficRecords, NewLinkBodies) {
    StoreLinksList::Draft blank;
    blank.name = QStringLiteral("  ");
    // A name of only spaces gives no body at all.
    EXPECT_FALSE(StoreLinksList::createBody(QStringLiteral("tracked"), blank).has_value());
    const Json tracked = *StoreLinksList::createBody(
        QStringLiteral("tracked"), {.name = QStringLiteral(" Eid "), .code = QStringLiteral(" "), .channel = {},
                                    .targetPath = QStringLiteral(" /products "), .expiresAt = QStringLiteral("2027-01-01"),
                                    .maxUses = QStringLiteral("5")});
    // For the tracked kind, the name and target path are trimmed and the blank code is left out.
    // The expiry and max uses are not sent even though both are filled.
    EXPECT_EQ(tracked, Json::parse(R"({"kind": "tracked", "name": "Eid", "target_path": "/products"})"));
    const Json referral = *StoreLinksList::createBody(
        QStringLiteral("referral"), {.name = QStringLiteral("Sara"), .code = QStringLiteral("sara"),
                                     .channel = QStringLiteral("instagram"), .targetPath = QStringLiteral("/x"),
                                     .expiresAt = QStringLiteral("2027-01-31"), .maxUses = QStringLiteral("2.5")});
    // For the referral kind, the code, channel and expiry are sent but the target path is not; a
    // max uses of 2.5 is not sent either.
    EXPECT_EQ(referral, Json::parse(R"({"kind": "referral", "name": "Sara", "code": "sara", "channel": "instagram",
                                        "expires_at": "2027-01-31"})"));
}

TEST(TrafficRecords, FirstDayOfAPeriodEndsToday) {
    // The clock is pinned at 10:30. `firstDay(n)` counts today as one of the n days: 7 goes back 6
    // days, 30 goes back 29 across the month boundary, and 1 gives today.
    app_clock::setNowForTest([] { return QDateTime(QDate(2026, 3, 9), QTime(10, 30)); });
    EXPECT_EQ(TrafficService::firstDay(7), QStringLiteral("2026-03-03"));
    EXPECT_EQ(TrafficService::firstDay(30), QStringLiteral("2026-02-08"));
    EXPECT_EQ(TrafficService::firstDay(1), QStringLiteral("2026-03-09"));
    // Unpinning restores the real clock for the tests that follow.
    app_clock::setNowForTest(nullptr);
}

TEST(AnalyticsCharts, BarHeights) {
    // Hour bars run from a floor of 4 to 90, scaled to the largest value: 5 of a maximum 10 gives
    // 4 + 86 × 0.5 = 47. With all hours at zero, every bar sits at the floor.
    EXPECT_EQ(analytics_charts::hourHeights(std::vector<int64_t>(24, 0)), std::vector<double>(24, 4.0));
    EXPECT_EQ(analytics_charts::hourHeights({0, 5, 10}), (std::vector<double>{4, 47, 90}));
    EXPECT_EQ(analytics_charts::dailyShares({0, 0}), (std::vector<double>{0.01, 0.01}));
    // Daily shares are each value over the largest, with 0.01 as a floor. So −5 and 0.5 of 100
    // (−0.05 and 0.005) both become 0.01, and all-zero days give 0.01 each rather than dividing by
    // zero.
    EXPECT_EQ(analytics_charts::dailyShares({-5, 50, 100, 0.5}), (std::vector<double>{0.01, 0.5, 1.0, 0.01}));
    EXPECT_TRUE(analytics_charts::dailyShares({}).empty());
}

TEST(AnalyticsCharts, CountedPieces) {
    // One and two have their own words; 3 and 103 take the plural; 11 takes the form used from
    // eleven up; 0 takes the plural.
    const std::pair<int, const char*> cases[] = {{1, "قطعة واحدة"}, {2, "قطعتان"}, {3, "3 قطع"},
                                                 {11, "11 قطعة"},   {103, "103 قطع"}, {0, "0 قطع"}};
    for (const auto& [n, text] : cases) EXPECT_EQ(MerchantReportsScreen::pieces(n), u(text)) << n;
}

}  // namespace
