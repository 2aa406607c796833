// The demo store's detailed reports are counted from its own orders, counter sales and
// catalogue, so they move with every sale, void and brand the merchant sets.

#include "store_client.h"

#include "fakestore/seeded_pos.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <set>

using fakestore::Json;
using fakestore::SeededStore;
using store_test::StoreClient;

namespace {

class ReportsTest : public ::testing::Test {
 protected:
  // Every test calls start first. The shared catalogue is set before the server starts, and a
  // shift is opened with 0 so that sell has a session.
  void start(bool sharedCatalogue) {
    if (sharedCatalogue) fakestore::pos::shareCatalogue(store.state());
    ASSERT_TRUE(server.start());
    api = std::make_unique<StoreClient>(server, store.signIn(SeededStore::kOwnerEmail));
    shift = api->post("/dashboard/pos/sessions", {{"opening_balance", 0}}, 201)["data"]["id"];
  }
  // No unit price is sent, so the counter's own price is used.
  Json sell(const std::string& variantId, int quantity) {
    return api->post("/dashboard/pos/transactions",
                     {{"pos_session_id", shift}, {"items", {{{"variant_id", variantId}, {"quantity", quantity}}}},
                      {"payments", Json::array()}},
                     201)["data"];
  }
  static Json rowNamed(const Json& rows, const std::string& name) {
    for (const Json& r : rows)
      if (r["name"] == name) return r;
    // A null Json comes back when no row has the name, which callers test with is_null or
    // is_object.
    return nullptr;
  }
  // The counter's first product that the catalogue also lists, with its name.
  std::pair<std::string, std::string> counterProduct(size_t index) {
    // Index picks a row of the counter's catalogue; the pair is its variant id and product name.
    const Json row = api->get("/dashboard/pos/products/catalog")["data"][index];
    return {row["variant_id"], row["product_name"]};
  }

  fakestore::Server server;
  SeededStore store{server};
  std::unique_ptr<StoreClient> api;
  std::string shift;
};

TEST_F(ReportsTest, SalesFiguresMoveWithTheCountersSalesAndVoids) {
  start(false);
  const auto [variant, name] = counterProduct(0);
  const Json before = api->get("/dashboard/reports/sales");
  const Json orders = api->get("/dashboard/reports/orders");

  const Json first = sell(variant, 2);
  sell(variant, 3);
  Json after = api->get("/dashboard/reports/sales");
  // The unit price is the first sale's total over its 2 pieces, and 5 pieces are sold in all; at a
  // unit price of 1500, for example, the first total is 3000 and sold is 7500.
  const double sold = first["total"].get<double>() / 2 * 5;
  EXPECT_EQ(after["summary"]["pos_count"], before["summary"]["pos_count"].get<int>() + 2);
  EXPECT_EQ(after["summary"]["pos_total"], before["summary"]["pos_total"].get<double>() + sold);
  EXPECT_EQ(after["summary"]["total"], before["summary"]["total"].get<double>() + sold);
  EXPECT_EQ(after["summary"]["items"], before["summary"]["items"].get<int>() + 5);
  EXPECT_EQ(after["summary"]["orders"], before["summary"]["orders"]) << "the counter's sales are not online orders";
  EXPECT_EQ(after["daily"].back()["total"], before["daily"].back()["total"].get<double>() + sold) << "today's bar";
  EXPECT_EQ(rowNamed(after["top_products"], name)["quantity"], 5);
  EXPECT_EQ(rowNamed(after["top_products"], name)["revenue"], sold);

  // Voiding the 2-piece sale leaves one counter sale and 3 pieces of the product.
  api->post("/dashboard/pos/transactions/" + first["id"].get<std::string>() + "/void", {});
  after = api->get("/dashboard/reports/sales");
  EXPECT_EQ(after["summary"]["pos_count"], before["summary"]["pos_count"].get<int>() + 1);
  EXPECT_EQ(rowNamed(after["top_products"], name)["quantity"], 3);

  // The online side counts the store's own orders of the period, as the orders report does.
  int open = 0;
  // Online orders in the period are the orders report's delivered and open orders summed over its
  // days, taken before the counter sales.
  for (const Json& d : orders["daily"]) open += d["delivered"].get<int>() + d["open"].get<int>();
  EXPECT_EQ(after["summary"]["orders"], open);
  EXPECT_GT(open, 0);
}

TEST_F(ReportsTest, WithOneCatalogueEveryReportNamesTheStoresProducts) {
  start(true);
  std::set<std::string> products;
  const Json list = api->get("/dashboard/products?per_page=1000");
  // This is the set of every product name, against which each report row is checked.
  for (const Json& p : list["data"]) products.insert(p["name"]);
  const auto [variant, name] = counterProduct(1);
  const Json viewsBefore = rowNamed(api->get("/dashboard/reports/product-views")["products"], name);
  // A brand set on the product groups its sales, online and at the counter.
  EXPECT_TRUE(rowNamed(api->get("/dashboard/reports/by-source?by=brand")["rows"], "نسيج").is_null());
  std::string productId;
  for (const Json& p : list["data"])
    if (p["name"] == name) productId = fakestore::textOf(p["id"]);
  api->post("/dashboard/products/bulk", {{"action", "set_brand"}, {"value", "نسيج"}, {"product_ids", {productId}}});
  const Json brandBefore = rowNamed(api->get("/dashboard/reports/by-source?by=brand")["rows"], "نسيج");
  // Once the brand is set, its row may be absent when nothing has sold yet, so its earlier
  // quantity counts as 0.
  const int64_t soldBefore = brandBefore.is_object() ? brandBefore["quantity"].get<int64_t>() : 0;
  sell(variant, 4);

  const Json sales = api->get("/dashboard/reports/sales");
  ASSERT_FALSE(sales["top_products"].empty());
  for (const Json& top : sales["top_products"]) EXPECT_TRUE(products.count(top["name"])) << top.dump();

  const Json views = api->get("/dashboard/reports/product-views");
  for (const Json& row : views["products"]) EXPECT_TRUE(products.count(row["name"])) << row.dump();
  const Json mine = rowNamed(views["products"], name);
  ASSERT_TRUE(mine.is_object()) << "a product that sold is listed";
  // The sale of 4 adds one order to the product's views row, which starts at 0 if the product was
  // not listed before.
  EXPECT_EQ(mine["orders"], (viewsBefore.is_object() ? viewsBefore["orders"].get<int>() : 0) + 1);

  const Json bySource = api->get("/dashboard/reports/by-source?by=brand");
  const Json brand = rowNamed(bySource["rows"], "نسيج");
  ASSERT_TRUE(brand.is_object()) << bySource.dump();
  EXPECT_EQ(brand["quantity"], soldBefore + 4);
  EXPECT_EQ(brand["products"], 1);
  double shares = 0, revenue = 0;
  for (const Json& r : bySource["rows"]) {
    shares += r["share"].get<double>();
    revenue += r["revenue"].get<double>();
  }
  // The shares are rounded, so their sum only has to come within 0.5 of 100.
  EXPECT_NEAR(shares, 100, 0.5);
  EXPECT_NEAR(revenue, bySource["total"].get<double>(), 0.01);
  EXPECT_NEAR(bySource["total"].get<double>(), sales["summary"]["total"].get<double>(), 0.01);
  // A brand name does not show up as a supplier.
  EXPECT_TRUE(rowNamed(api->get("/dashboard/reports/by-source?by=supplier")["rows"], "نسيج").is_null());
}

}  // namespace

namespace {

TEST_F(ReportsTest, ExportsAreWorkbooksOfThePeriod) {
  start(false);
  for (const char* name : {"sales", "orders", "product-views"}) {
    SCOPED_TRACE(name);
    const store_test::Reply r = api->raw("GET", std::string("/dashboard/reports/") + name + "/export?from=2026-12-01&to=2026-12-15&format=xlsx");
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
    // An xlsx file is a zip archive: it starts with the zip local-file signature, and entry names
    // such as the first worksheet's path appear in the bytes.
    EXPECT_EQ(r.body.rfind("PK\x03\x04", 0), 0u) << "a zip archive";
    EXPECT_NE(r.body.find("xl/worksheets/sheet1.xml"), std::string::npos) << "with a worksheet";
  }
}

}  // namespace

namespace {

std::string daysBack(int days) {
  // The day is now, floored to a UTC day, minus the given number of days; the first ten characters
  // of its ISO text are the date.
  const auto day = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now()) - std::chrono::days(days);
  return fakestore::isoUtc(day).substr(0, 10);
}

TEST_F(ReportsTest, TheWeeksPraiseFollowsTheStoresTakings) {
  start(false);
  // The praise is the insight advice with this title, or null when there is none.
  auto praise = [&]() -> Json {
    const Json insights = api->get("/dashboard/insights");
    for (const Json& a : insights["advice"])
      if (a["title"] == "أداء ممتاز هذا الأسبوع") return a;
    return nullptr;
  };
  auto takings = [&](int from, int to) {
    return api->get("/dashboard/reports/sales?from=" + daysBack(from) + "&to=" + daysBack(to))["summary"]["total"].get<double>();
  };
  auto expected = [&]() -> Json {
    // This week is days 6 to 0 and last week days 13 to 7. There is no praise when last week took
    // nothing or this week did not take more; for example, 15000 against 10000 gives 50.
    const double now = takings(6, 0), before = takings(13, 7);
    if (before <= 0 || now <= before) return nullptr;
    return "مبيعاتك أعلى بـ " + std::to_string(std::llround(100.0 * (now - before) / before)) + "٪ من الأسبوع الماضي.";
  };
  const Json first = praise();
  // Before any sale the praise must already match what the sales report implies, whether it is
  // present or absent.
  EXPECT_EQ(first.is_null() ? Json(nullptr) : first["body"], expected());

  // One piece sold at 5,000,000 lifts this week far above the last, so praise must appear, with a
  // percentage recomputed from the new totals.
  api->post("/dashboard/pos/transactions",
            {{"pos_session_id", shift},
             {"items", {{{"variant_id", counterProduct(0).first}, {"quantity", 1}, {"unit_price", 5000000}}}},
             {"payments", Json::array()}},
            201);
  const Json after = praise();
  ASSERT_TRUE(after.is_object()) << "a week that sold far more is praised";
  EXPECT_EQ(after["body"], expected());
}

}  // namespace
