// The seeded store's figures: counted from its own orders, products and customers by its own
// clock, so what the merchant does shows in the dashboard, the analytics and the checklist.

#include "fakestore/fakestore.h"
#include "fakestore/seeded_state.h"

#include <gtest/gtest.h>
#include <httplib.h>

using fakestore::Json;
using fakestore::SeededStore;

namespace {

using namespace std::chrono_literals;

// 2026-12-15 10:30 UTC. The seeded orders are dated back from it, one every 16 hours from
// 09:00, so only the newest is today's.
std::chrono::system_clock::time_point storeNow() {
  return std::chrono::sys_days{std::chrono::year{2026} / 12 / 15} + 10h + 30min;
}

// Each test gets a fresh server with the seeded store, the store's clock pinned to storeNow and
// the owner's token, so every figure below is counted from the same seeded data at the same
// moment.
class SeededFiguresTest : public ::testing::Test {
 protected:
  // The ASSERTs here end the test before its body runs if the server cannot start or the owner
  // cannot sign in, so no test goes on with an empty token.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    // Pinning the clock fixes today, this week and this month. The figures and the stamp on a new
    // order then do not depend on when the test runs.
    store.setNow(storeNow());
    token = store.signIn(SeededStore::kOwnerEmail);
    ASSERT_FALSE(token.empty());
  }

  // Every call goes out as the signed-in owner of the demo store. A null body is sent as "{}", and
  // any method other than GET, PATCH or PUT goes as a POST.
  Json call(const std::string& method, const std::string& path, const Json& body = nullptr, int want = 200) {
    httplib::Client cli(server.origin());
    const httplib::Headers headers{{"Accept", "application/json"},
                                   {"Authorization", "Bearer " + token},
                                   {"X-Tenant-Subdomain", SeededStore::kDemoSubdomain}};
    const std::string url = "/api/v1" + path;
    const std::string text = body.is_null() ? "{}" : body.dump();
    httplib::Result res = method == "GET"     ? cli.Get(url, headers)
                          : method == "PATCH" ? cli.Patch(url, headers, text, "application/json")
                          : method == "PUT"   ? cli.Put(url, headers, text, "application/json")
                                              : cli.Post(url, headers, text, "application/json");
    // A failed connection records a failure and yields null Json. The test goes on, and its later
    // checks fail instead of stopping it.
    if (!res) {
      ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
      return {};
    }
    // A wrong status is only an EXPECT, so the body is still parsed and returned. Calls that
    // create something pass 201 as want.
    EXPECT_EQ(res->status, want) << method << " " << path << ": " << res->body;
    // Parsing with exceptions turned off keeps a body that is not JSON from throwing out of the
    // test.
    return Json::parse(res->body, nullptr, false);
  }
  Json stats() { return call("GET", "/dashboard/stats")["stats"]; }
  // Looks the step up by key among the setup's launch steps. It gives null Json when no step has
  // that key, so a renamed step fails the comparisons instead of throwing.
  Json launchStep(const std::string& key) {
    Json setup = call("GET", "/dashboard/setup");
    for (Json& s : setup["launch"]["steps"])
      if (s["key"] == key) return s;
    return {};
  }
  // A label the breakdown does not list counts as zero. A status with no orders therefore reads 0
  // whether the report leaves its row out or lists it.
  static int countOf(Json& breakdown, const std::string& label) {
    for (Json& row : breakdown)
      if (row["label"] == label) return row["count"].get<int>();
    return 0;
  }
  int listTotal(const std::string& pathAndQuery) { return call("GET", pathAndQuery)["meta"]["total"].get<int>(); }

  // Members are built in declaration order. The server must stay above the store, which is
  // constructed from it.
  fakestore::Server server;
  SeededStore store{server};
  std::string token;
};

TEST_F(SeededFiguresTest, CountsAreTheStoresOwn) {
  Json s = stats();
  // The dashboard's product count must equal the product list's own total, and the seed holds 320
  // products.
  EXPECT_EQ(s["total_products"], listTotal("/dashboard/products"));
  EXPECT_EQ(s["total_products"], 320);
  EXPECT_EQ(s["total_customers"], listTotal("/dashboard/customers"));
  EXPECT_GT(s["total_customers"].get<int>(), 0);
  EXPECT_EQ(s["orders_pending"], listTotal("/dashboard/orders?status=pending"));
  EXPECT_GT(s["orders_pending"].get<int>(), 0);
  // Seeded stock runs 0..6 a product: none on hand is out, up to three is low.
  EXPECT_GT(s["out_of_stock"].get<int>(), 0);
  EXPECT_GT(s["low_stock"].get<int>(), 0);

  // The launch step toward five products reports the full product count as current, and 320 is
  // past five, so the step is done.
  Json goal = launchStep("five_products");
  EXPECT_EQ(goal["current"], 320);
  EXPECT_EQ(goal["done"], true);
  EXPECT_EQ(launchStep("first_order")["done"], true);

  Json recent = call("GET", "/dashboard/stats")["recent_orders"];
  Json newest = call("GET", "/dashboard/orders")["data"][0];
  // The dashboard's recent orders are the seven newest. The first of them must be the first row of
  // the order list, by number and by status.
  ASSERT_EQ(recent.size(), 7u);
  EXPECT_EQ(recent[0]["number"], newest["number"]);
  EXPECT_EQ(recent[0]["status"], newest["status"]);
}

TEST_F(SeededFiguresTest, ConfirmingAnOrderLowersThePendingCount) {
  const int pending = stats()["orders_pending"].get<int>();
  Json waiting = call("GET", "/dashboard/orders?status=pending")["data"][0];
  Json advice = call("GET", "/dashboard/insights")["advice"][0];
  // The first piece of advice carries the pending count in its title, so the title has to change
  // with the count.
  EXPECT_EQ(advice["title"], std::to_string(pending) + " طلبات تنتظر التأكيد");

  // The range counts both ends: 30 days up to and including the store's today, with one daily row
  // for each day.
  Json report = call("GET", "/dashboard/reports/orders?from=2026-11-16&to=2026-12-15");
  EXPECT_EQ(report["total"], listTotal("/dashboard/orders")) << "the month holds every seeded order";
  EXPECT_EQ(report["daily"].size(), 30u);
  int days = 0;
  for (Json& d : report["daily"]) days += d["orders"].get<int>();
  // Every order in the range falls on one of its days, so the daily counts add up to the report's
  // total.
  EXPECT_EQ(days, report["total"]);
  // The count under the pending label matches the dashboard's pending figure. The count under the
  // confirmed label is kept so the test can see it rise.
  EXPECT_EQ(countOf(report["by_status"], "قيد الانتظار"), pending);
  const int confirmed = countOf(report["by_status"], "مؤكد");

  // Confirming the first pending order should move exactly one order from one label to the other.
  call("PATCH", "/dashboard/orders/" + fakestore::textOf(waiting["id"]) + "/status", {{"status", "confirmed"}});

  report = call("GET", "/dashboard/reports/orders?from=2026-11-16&to=2026-12-15");
  EXPECT_EQ(countOf(report["by_status"], "قيد الانتظار"), pending - 1);
  EXPECT_EQ(countOf(report["by_status"], "مؤكد"), confirmed + 1);
  // The same change shows in the stats, in the filtered list and in the advice title, because each
  // of them is counted from the store's live orders.
  EXPECT_EQ(stats()["orders_pending"], pending - 1);
  EXPECT_EQ(listTotal("/dashboard/orders?status=pending"), pending - 1);
  EXPECT_EQ(call("GET", "/dashboard/insights")["advice"][0]["title"], std::to_string(pending - 1) + " طلبات تنتظر التأكيد");
}

TEST_F(SeededFiguresTest, AddingAProductRaisesTheProductCounts) {
  // Adds an active product with one variant and no stock. 201 is the status expected for a
  // creation.
  call("POST", "/dashboard/products",
       {{"name", "مصباح مكتب"}, {"base_price", 9000}, {"status", "active"}, {"track_inventory", true},
        {"variants", Json::array({{{"name", "افتراضي"}, {"initial_stock", 0}, {"is_active", true}}})}},
       201);
  Json s = stats();
  // The 320 seeded products plus the new one give 321, both in the stats and in the launch step.
  EXPECT_EQ(s["total_products"], 321);
  EXPECT_EQ(launchStep("five_products")["current"], 321);
}

TEST_F(SeededFiguresTest, NewOrdersAreStampedAndCountedByTheStoresClock) {
  Json before = stats();
  EXPECT_EQ(before["orders_today"], 1) << "only the seeded order of 09:00 is today's";
  const double todayBefore = before["revenue_today"].get<double>();
  const double monthBefore = before["revenue_month"].get<double>();
  EXPECT_GT(todayBefore, 0);
  EXPECT_GE(before["revenue_week"].get<double>(), todayBefore);
  EXPECT_GE(monthBefore, before["revenue_week"].get<double>()) << "the last seven days are all in December";
  Json chart = call("GET", "/dashboard/stats")["chart_data"];
  ASSERT_EQ(chart.size(), 7u);
  // The chart holds seven daily points ending with today, and each point is stamped at noon UTC.
  // Today's point carries today's revenue.
  EXPECT_EQ(chart[6]["date"], "2026-12-15T12:00:00Z");
  EXPECT_EQ(chart[6]["revenue"], todayBefore);

  // The second product has one piece in stock.
  const std::string variant = fakestore::textOf(call("GET", "/dashboard/products?per_page=2")["data"][1]["variants"][0]["id"]);
  // Orders one piece of the second product under a phone number the seed does not hold.
  Json made = call("POST", "/dashboard/orders",
                         {{"customer", {{"name", "زبون المحل"}, {"phone", "0944555666"}}},
                          {"items", Json::array({{{"variant_id", variant}, {"quantity", 1}}})},
                          {"fulfillment", "delivery"}, {"shipping_amount", 0}, {"payment_method", "cod"},
                          {"status", "pending"}, {"payment_status", "pending"}},
                         201)["data"];
  Json detail = call("GET", "/dashboard/orders/" + fakestore::textOf(made["id"]))["data"];
  // The order is stamped with the store's pinned clock, not the machine's clock.
  EXPECT_EQ(detail["created_at"], "2026-12-15T10:30:00Z");

  Json after = stats();
  // The seeded order of 09:00 plus this one makes two orders today.
  EXPECT_EQ(after["orders_today"], 2);
  EXPECT_EQ(after["orders_pending"], before["orders_pending"].get<int>() + 1);
  // Today's revenue grows by exactly the new order's total.
  EXPECT_EQ(after["revenue_today"], todayBefore + made["total"].get<double>());
  EXPECT_EQ(after["total_customers"], before["total_customers"].get<int>() + 1) << "a new number is a new customer";
  EXPECT_EQ(call("GET", "/dashboard/stats")["recent_orders"][0]["number"], made["number"]);

  // A day later none of them is today's, and the month goes on.
  store.advanceClock(24h);
  Json tomorrow = stats();
  // One day on, neither of today's orders counts as today's and today's revenue is zero. The month
  // is unchanged because no order falls on the new day.
  EXPECT_EQ(tomorrow["orders_today"], 0);
  EXPECT_EQ(tomorrow["revenue_today"], 0.0);
  EXPECT_EQ(tomorrow["revenue_month"], after["revenue_month"]);
}

TEST_F(SeededFiguresTest, TheEffectivePriceFollowsTheBasePriceAndAnOpenSale) {
  Json product = call("GET", "/dashboard/products?per_page=2")["data"][1];
  const std::string path = "/dashboard/products/" + fakestore::textOf(product["id"]);
  // The second product sells at 2000 before any edit. Each case then sets its base price to 2500.
  ASSERT_EQ(product["effective_price"], 2000.0);
  struct Case {
    const char* name;
    Json sale;  // the sale keys sent beside the price
    double effective;
  };
  // The cases share one product and run in order. The first sends no sale keys before any sale has
  // been set; moved after a sale case, it would also test whether a PUT without sale keys keeps
  // the earlier sale. "Open now" starts the evening before now with no end, so the sale price
  // applies. "Not started" begins days after now, and "over" ended days before it, so both fall
  // back to the base price.
  const Case cases[] = {
      {"no sale", Json::object(), 2500},
      {"a sale open now", {{"sale_price", 1800}, {"sale_starts_at", "2026-12-14T21:00:00.000Z"}, {"sale_ends_at", nullptr}}, 1800},
      {"a sale not started", {{"sale_price", 1800}, {"sale_starts_at", "2026-12-20T21:00:00Z"}, {"sale_ends_at", nullptr}}, 2500},
      {"a sale over", {{"sale_price", 1800}, {"sale_starts_at", nullptr}, {"sale_ends_at", "2026-12-01T20:59:00Z"}}, 2500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Json body = {{"name", product["name"]}, {"base_price", 2500},
                 // The edit form sends the lone variant as it loaded it: without a price of its own.
                 {"variants", Json::array({{{"name", "افتراضي"}, {"initial_stock", 1}, {"is_active", true}}})}};
    // Copies the case's sale keys into the body. The empty object of the first case adds none.
    for (const auto& [key, value] : c.sale.items()) body[key] = value;
    call("PUT", path, body);
    Json row = call("GET", "/dashboard/products?per_page=2")["data"][1];
    EXPECT_EQ(row["base_price"], 2500.0);
    EXPECT_EQ(row["effective_price"], c.effective);
    EXPECT_TRUE(row["variants"][0]["price"].is_null()) << "the lone variant sells at the product's price";
  }
}

}  // namespace
