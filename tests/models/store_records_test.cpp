/*
 * Checks decoding of store-level records: the domain state with its DNS records, team users and
 * the owner check, dashboard counters and chart points, and accounting totals. Each case calls
 * fromJson and asserts the defaults, how numeric text is parsed and the derived predicates.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/store_records.h"

using model_test::parse;
using ::testing::IsEmpty;

TEST(DomainStateDecode, DefaultsAndEnvelope) {
    const DomainState e = DomainState::fromJson(Json::object());
    // An empty reply has no domain, status or error, and neither hasDomain nor isLive holds.
    EXPECT_FALSE(e.domain || e.status || e.error);
    EXPECT_EQ(e.subdomainUrl, "");
    EXPECT_THAT(e.records, IsEmpty());
    EXPECT_FALSE(e.hasDomain());
    EXPECT_FALSE(e.isLive());

    // The "x" record is skipped and a record holding only a type keeps an empty name, so two
    // records remain. The empty error string reads as no error.
    const Json fields = parse(R"({"domain": "shop.sy", "status": "live", "error": "",
        "subdomain_url": "http://127.0.0.1/shop",
        "dns": {"records": [{"name": "@", "type": "A", "value": "127.0.0.1"}, "x", {"type": "CNAME"}]}})");
    Json wrapped = Json::object();
    wrapped["data"] = fields;
    // The same fields are accepted either directly or wrapped under "data".
    for (const Json& reply : {fields, wrapped}) {
        const DomainState d = DomainState::fromJson(reply);
        EXPECT_EQ(d.domain, QString("shop.sy"));
        EXPECT_TRUE(d.hasDomain());
        EXPECT_TRUE(d.isLive());
        EXPECT_FALSE(d.error);
        EXPECT_EQ(d.subdomainUrl, "http://127.0.0.1/shop");
        ASSERT_EQ(d.records.size(), 2u);
        EXPECT_EQ(d.records[0].value, "127.0.0.1");
        EXPECT_EQ(d.records[1].name, "");
        EXPECT_EQ(d.records[1].type, "CNAME");
    }

    const DomainState empty =
        DomainState::fromJson(parse(R"({"domain": "", "status": "pending_dns"})"));
    EXPECT_FALSE(empty.hasDomain());
    EXPECT_FALSE(empty.isLive());
    // Odd shapes under "dns" are ignored rather than errors.
    EXPECT_THAT(DomainState::fromJson(parse(R"({"dns": [1, 2]})")).records, IsEmpty());
    EXPECT_THAT(DomainState::fromJson(parse(R"({"dns": {"records": {"name": "@"}}})")).records,
                IsEmpty());
}

TEST(TeamUserDecode, DefaultsAndOwner) {
    const TeamUser e = TeamUser::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.role, "");
    EXPECT_FALSE(e.isActive);
    EXPECT_FALSE(e.isOwner());
    // is_active must be a JSON true, so the number 1 leaves it false.
    EXPECT_FALSE(TeamUser::fromJson(parse(R"({"is_active": 1})")).isActive);
    const TeamUser o =
        TeamUser::fromJson(parse(R"({"id": 1, "role": "owner", "is_active": true})"));
    EXPECT_TRUE(o.isOwner());
    EXPECT_TRUE(o.isActive);
    // isOwner compares the role case-sensitively, so "Owner" does not count.
    EXPECT_FALSE(TeamUser::fromJson(parse(R"({"role": "Owner"})")).isOwner());
}

TEST(DashboardRecordsDecode, DefaultsAndNumericTexts) {
    const DashboardStats e = DashboardStats::fromJson(Json::object());
    EXPECT_EQ(e.revenueToday + e.revenueWeek + e.revenueMonth, 0);
    EXPECT_EQ(e.ordersToday + e.ordersPending + e.ordersMonth + e.totalProducts + e.lowStock +
                  e.outOfStock + e.totalCustomers + e.storeVisits + e.visitsToday,
              0);
    // The texts "1500.5" and "4" and the float 12.0 become numbers, while the unparseable "x"
    // gives 0.
    const DashboardStats s = DashboardStats::fromJson(parse(R"({"revenue_today": "1500.5",
        "orders_pending": "4", "visits_today": 12.0, "total_customers": "x"})"));
    EXPECT_EQ(s.revenueToday, 1500.5);
    EXPECT_EQ(s.ordersPending, 4);
    EXPECT_EQ(s.visitsToday, 12);
    EXPECT_EQ(s.totalCustomers, 0);

    const ChartPoint c = ChartPoint::fromJson(parse(R"({"date": "2024-03-05", "revenue": "99"})"));
    EXPECT_EQ(c.date, "2024-03-05");
    EXPECT_EQ(c.revenue, 99);
    EXPECT_EQ(ChartPoint::fromJson(Json::object()).date, "");
}

TEST(AccountingReportsDecode, TotalsAsSent) {
    const PnlReport p =
        PnlReport::fromJson(parse(R"({"revenue": 1000, "cogs": 400, "expenses": 100})"));
    EXPECT_EQ(p.revenue, 1000);
    EXPECT_EQ(p.netProfit, 0);  // never computed from the other totals
    // An empty tax report holds zeros, and tax_payable_balance given as the text "12.5" is parsed.
    const TaxReport t = TaxReport::fromJson(Json::object());
    EXPECT_EQ(t.totalCollected, 0);
    EXPECT_EQ(t.taxPayableBalance, 0);
    EXPECT_EQ(TaxReport::fromJson(parse(R"({"tax_payable_balance": "12.5"})")).taxPayableBalance,
              12.5);
}
