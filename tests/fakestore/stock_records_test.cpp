// What the demo store's stock routes record stays recorded: with one catalogue for the counter and
// the product list (as devstore runs), receipts, supplier returns and adjustments are still there
// after the counter and the product list were shown, and the movements name them as they were.

#include "store_client.h"

#include "fakestore/seeded_pos.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using fakestore::Json;
using fakestore::SeededStore;
using store_test::StoreClient;

namespace {

class StockRecordsTest : public ::testing::Test {
 protected:
  // The catalogue is shared before the server starts, so the very first request already sees one
  // catalogue.
  void SetUp() override {
    fakestore::pos::shareCatalogue(store.state());
    ASSERT_TRUE(server.start());
    api = std::make_unique<StoreClient>(server, store.signIn(SeededStore::kOwnerEmail));
  }

  // Scans a single page of up to 1000 stock levels for the variant and returns a null Json when it
  // is absent.
  Json level(const std::string& variantId) {
    const Json answer = api->get("/dashboard/inventory/stock/levels?per_page=1000");
    for (const Json& row : answer["data"])
      if (row["variant_id"] == variantId) return row;
    return nullptr;
  }
  // Reads only the catalogue's first page, since no page parameter is sent; −1 means the variant
  // was not on it.
  int64_t counterStock(const std::string& variantId) {
    const Json answer = api->get("/dashboard/pos/products/catalog");
    for (const Json& row : answer["data"])
      if (row["variant_id"] == variantId) return row["stock_quantity"].get<int64_t>();
    return -1;
  }
  // Looks for the variant among the variants of up to 1000 products and returns −1 when it is not
  // found.
  int64_t listStock(const std::string& variantId) {
    const Json answer = api->get("/dashboard/products?per_page=1000");
    for (const Json& p : answer["data"])
      for (const Json& v : p["variants"])
        if (fakestore::textOf(v["id"]) == variantId) return v["stock_quantity"].get<int64_t>();
    return -1;
  }
  // Looks at every screen that shows the stock, twice, as a user moving around would.
  void showEverything(const std::string& variantId) {
    // Reading twice means that a read which wrote a movement would add at least two, and the count
    // check after each step would catch it.
    for (int i = 0; i < 2; ++i) {
      counterStock(variantId);
      listStock(variantId);
      level(variantId);
      api->get("/dashboard/inventory/transactions");
    }
  }
  // Returns the types in the order the route gives them; the first is taken to be the newest.
  std::vector<std::string> movementTypes() {
    std::vector<std::string> types;
    const Json answer = api->get("/dashboard/inventory/transactions?per_page=1000");
    for (const Json& m : answer["data"]) types.push_back(m["type"]);
    return types;
  }

  fakestore::Server server;
  SeededStore store{server};
  std::unique_ptr<StoreClient> api;
};

TEST_F(StockRecordsTest, ReceiptsSupplierReturnsAndAdjustmentsAreKeptAndNamedAsTheyWere) {
  // Uses the first purchase order and its first line, and the variant on that line is the one
  // every step moves.
  const Json order = api->get("/dashboard/inventory/purchase-orders")["data"][0];
  const Json item = order["items"][0];
  const std::string variant = fakestore::textOf(item["variant_id"]);
  const std::string orderPath = "/dashboard/inventory/purchase-orders/" + fakestore::textOf(order["id"]);
  const int64_t start = level(variant)["stock_quantity"].get<int64_t>();
  const std::string supplier = fakestore::textOf(api->get("/dashboard/inventory/suppliers")["data"][0]["id"]);

  struct Step {
    const char* name;
    std::function<void()> act;
    int64_t change;
    const char* type;  // the newest movement's
  };
  // Starting from start, the steps add +10, −3, −2, +5 and −1, so expected ends at start + 9. The
  // counter sale after the loop then takes it to start + 8.
  const Step steps[] = {
      {"receipt of the order", [&] {
         // The order is sent before it is received.
         api->post(orderPath + "/send", {});
         api->post(orderPath + "/receive", {{"items", {{{"purchase_order_item_id", item["id"]}, {"received_quantity", 10}}}}});
       }, +10, "purchase"},
      {"return on the order", [&] {
         api->post(orderPath + "/return", {{"items", {{{"purchase_order_item_id", item["id"]}, {"quantity", 3}}}}});
       }, -3, "return"},
      {"return to a supplier", [&] {
         api->post("/dashboard/inventory/supplier-returns",
                   {{"supplier_id", supplier}, {"settlement", "credit"},
                    {"items", {{{"variant_id", variant}, {"quantity", 2}, {"unit_cost", 1000}}}}},
                   201);
       }, -2, "return"},
      {"adjustment up", [&] {
         api->post("/dashboard/inventory/stock/adjust", {{"variant_id", variant}, {"action", "increase"}, {"quantity", 5}});
       }, +5, "adjustment"},
      {"damage", [&] {
         api->post("/dashboard/inventory/stock/adjust", {{"variant_id", variant}, {"action", "damage"}, {"quantity", 1}});
       }, -1, "damage"},
  };
  int64_t expected = start;
  // Counts the movements already present, so each step can be checked to add exactly one.
  size_t movements = movementTypes().size();
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    step.act();
    expected += step.change;
    showEverything(variant);
    EXPECT_EQ(level(variant)["stock_quantity"], expected);
    EXPECT_EQ(counterStock(variant), expected);
    EXPECT_EQ(listStock(variant), expected);
    const std::vector<std::string> types = movementTypes();
    ASSERT_EQ(types.size(), movements + 1) << "one movement per change, none when stock is only shown";
    EXPECT_EQ(types.front(), step.type);
    // Carries the new count forward to the next step.
    movements = types.size();
  }

  // A sale at the counter is still logged as one.
  const std::string shift = api->post("/dashboard/pos/sessions", {{"opening_balance", 0}}, 201)["data"]["id"];
  // The sale is sent with an empty payments array.
  api->post("/dashboard/pos/transactions",
            {{"pos_session_id", shift}, {"items", {{{"variant_id", variant}, {"quantity", 1}}}}, {"payments", Json::array()}}, 201);
  EXPECT_EQ(level(variant)["stock_quantity"], expected - 1);
  EXPECT_EQ(movementTypes().front(), "sale");
}

}  // namespace
