// One catalogue for the demo store: with the switch on, the counter, the product list and the
// label list show the same products, barcodes and stock; with it off each keeps its own seeds.

#include "fakestore/fakestore.h"
#include "fakestore/seeded_pos.h"
#include "fakestore/seeded_state.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <set>

using fakestore::Json;
using fakestore::SeededStore;

namespace {

class SharedCatalogueTest : public ::testing::Test {
 protected:
  // Starts the server before signing in and stops the test if either fails, so every helper below
  // can count on a live server and a non-empty bearer token.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    token = store.signIn(SeededStore::kOwnerEmail);
    ASSERT_FALSE(token.empty());
  }

  // Sends one request to the versioned API as the demo tenant's owner. Any method other than GET
  // or PUT goes out as POST, and a null body is sent as an empty JSON object. The status must
  // equal want, which is 200 unless given.
  Json call(const std::string& method, const std::string& path, const Json& body = nullptr, int want = 200) {
    httplib::Client cli(server.origin());
    const httplib::Headers headers{{"Accept", "application/json"},
                                   {"Authorization", "Bearer " + token},
                                   {"X-Tenant-Subdomain", SeededStore::kDemoSubdomain}};
    const std::string url = "/api/v1" + path;
    const std::string text = body.is_null() ? "{}" : body.dump();
    httplib::Result res = method == "GET"   ? cli.Get(url, headers)
                          : method == "PUT" ? cli.Put(url, headers, text, "application/json")
                                            : cli.Post(url, headers, text, "application/json");
    // When the connection itself fails, the failure is recorded and an empty Json comes back, so
    // callers go on to index an empty value.
    if (!res) {
      ADD_FAILURE() << method << " " << path << ": " << httplib::to_string(res.error());
      return {};
    }
    EXPECT_EQ(res->status, want) << method << " " << path << ": " << res->body;
    return Json::parse(res->body, nullptr, false);
  }

  // What a screen names for a variant: its product, its barcode and its price.
  struct Seen {
    std::string product, barcode;
    double price = 0;
    // The defaulted comparison checks product, barcode and price, so two SeenById maps are equal
    // only when they hold the same ids with all three fields matching.
    bool operator==(const Seen&) const = default;
  };
  using SeenById = std::map<std::string, Seen>;

  // Walks the counter's catalogue page by page from 1 and stops once the page reaches last_page,
  // so a one-page answer takes a single request. Rows are keyed by variant id, so a variant
  // repeated across pages keeps its last row.
  SeenById counterCatalogue() {
    SeenById out;
    for (int page = 1;; ++page) {
      const Json answer = call("GET", "/dashboard/pos/products/catalog?page=" + std::to_string(page));
      for (const Json& row : answer["data"])
        out[row["variant_id"].get<std::string>()] = {row["product_name"], row["barcode"], row["price"].get<double>()};
      if (page >= answer["last_page"].get<int>()) break;
    }
    return out;
  }
  // Reads the label list in one request of up to 1000 rows. A barcode that is not a string, such
  // as null, is stored as "" so that variants without one can still be compared.
  SeenById labels() {
    SeenById out;
    const Json answer = call("GET", "/dashboard/product-labels?per_page=1000");
    for (const Json& row : answer["data"])
      out[row["variant_id"].get<std::string>()] = {row["product_name"], row["barcode"].is_string() ? row["barcode"].get<std::string>() : "",
                                                   row["price"].get<double>()};
    return out;
  }
  // The product list's active products, by variant id.
  SeenById productList() {
    SeenById out;
    for (int page = 1;; ++page) {
      const Json answer = call("GET", "/dashboard/products?status=active&per_page=100&page=" + std::to_string(page));
      for (const Json& p : answer["data"]) {
        for (const Json& v : p["variants"]) {
          // A variant with no price of its own, or a null one, is recorded at the product's
          // effective_price.
          const Json price = v.contains("price") && !v["price"].is_null() ? v["price"] : p["effective_price"];
          out[fakestore::textOf(v["id"])] = {p["name"], v.value("barcode", ""), price.get<double>()};
        }
      }
      // The product list keeps its page count under meta, while the counter's catalogue has it at
      // the top level.
      if (page >= answer["meta"]["last_page"].get<int>()) break;
    }
    return out;
  }
  Json productRow(const std::string& productId) { return call("GET", "/dashboard/products/" + productId)["data"]; }
  // Opening a shift answers 201, and its id is what sell ties each sale to.
  std::string openShift() { return call("POST", "/dashboard/pos/sessions", {{"opening_balance", 0}}, 201)["data"]["id"]; }
  Json sell(const std::string& shift, const std::string& variantId, int quantity) {
    return call("POST", "/dashboard/pos/transactions",
                {{"pos_session_id", shift}, {"items", {{{"variant_id", variantId}, {"quantity", quantity}}}}}, 201)["data"];
  }

  // Accepts only 13 digits that start with 2 and end in the check digit. Positions 0, 2, 4 and so
  // on weigh 1, positions 1, 3, 5 and so on weigh 3, and the check is (10 − sum mod 10) mod 10.
  // For 200000000000 the sum is 2, so the full code must be 2000000000008.
  static bool validInternalEan13(const std::string& code) {
    if (code.size() != 13 || code[0] != '2' || code.find_first_not_of("0123456789") != std::string::npos) return false;
    int sum = 0;
    for (size_t i = 0; i < 12; ++i) sum += (code[i] - '0') * (i % 2 ? 3 : 1);
    return code[12] - '0' == (10 - sum % 10) % 10;
  }

  fakestore::Server server;
  SeededStore store{server};
  std::string token;
};

TEST_F(SharedCatalogueTest, CounterProductListAndLabelsNameTheSameProductsAndBarcodes) {
  // Turns the shared catalogue on in the store's state before any request, so all three screens
  // read from it.
  fakestore::pos::shareCatalogue(store.state());
  const SeenById list = productList();
  const SeenById counter = counterCatalogue();
  ASSERT_GT(list.size(), 200u);  // the clothing catalogue, not the counter's own ten seeds
  // Compares whole maps: both screens must hold the same variant ids with the same product name,
  // barcode and price.
  EXPECT_EQ(counter, list);
  EXPECT_EQ(labels(), list);

  // Putting the barcodes in a set and comparing its size with the variant count shows that no two
  // variants share a code.
  std::set<std::string> codes;
  for (const auto& [id, seen] : counter) {
    EXPECT_TRUE(validInternalEan13(seen.barcode)) << id << " " << seen.barcode;
    codes.insert(seen.barcode);
  }
  EXPECT_EQ(codes.size(), counter.size());  // one code, one variant

  // A code printed on a label finds its variant at the counter, and only it.
  const SeenById labelList = labels();
  // std::map orders its keys, so this takes the label with the smallest variant id.
  const auto& [id, seen] = *labelList.begin();
  const Json found = call("GET", "/dashboard/pos/products/search?q=" + seen.barcode)["data"];
  ASSERT_EQ(found.size(), 1u) << found.dump();
  EXPECT_EQ(found[0]["variant_id"], id);
  EXPECT_EQ(found[0]["product_name"], seen.product);
  // The orders sell the same goods.
  std::set<std::string> names;
  // Gathers every product name on the list, so each order line can be checked against it.
  for (const auto& [variant, item] : list) names.insert(item.product);
  const Json orders = call("GET", "/dashboard/orders")["data"];
  ASSERT_FALSE(orders.empty());
  // The order list supplies only an id; the items come from that single order's own route.
  const Json order = call("GET", "/dashboard/orders/" + fakestore::textOf(orders[0]["id"]))["data"];
  ASSERT_FALSE(order["items"].empty());
  for (const Json& item : order["items"]) EXPECT_EQ(names.count(item["product_name"].get<std::string>()), 1u) << item.dump();

  // Asking the label list for barcodes makes none: each variant already has its own.
  const Json made = call("POST", "/dashboard/product-labels/barcodes", {{"variant_ids", {id}}});
  EXPECT_EQ(made["made"], 0);
  EXPECT_EQ(made["data"][0]["barcode"], seen.barcode);
}

TEST_F(SharedCatalogueTest, CounterSalesVoidsReturnsAndReplacementsMoveTheProductListsStock) {
  fakestore::pos::shareCatalogue(store.state());
  // Two separate searches with an empty query, taking the first and the second row; both must
  // answer in the same order.
  const Json first = call("GET", "/dashboard/pos/products/search?q=")["data"][0];
  const Json second = call("GET", "/dashboard/pos/products/search?q=")["data"][1];
  const std::string a = first["variant_id"], b = second["variant_id"];
  const std::string productA = first["product_id"], productB = second["product_id"];
  // These starting totals from the product list are what every later step is measured against.
  const int64_t stockA = productRow(productA)["total_stock"], stockB = productRow(productB)["total_stock"];
  // Reads a product's total and checks that it equals its first variant's stock, so these products
  // must carry all their stock in that variant.
  auto listed = [&](const std::string& productId) {
    const Json row = productRow(productId);
    EXPECT_EQ(row["total_stock"], row["variants"][0]["stock_quantity"]);
    return row["total_stock"].get<int64_t>();
  };
  const std::string shift = openShift();

  // On product A, selling 3 gives stockA − 3. Returning 1 with restock gives −2, and selling 2
  // more gives −4. Replacing that sale with one unit of B puts the 2 back (−2) and takes 1 from B.
  // A sale of B that is then voided leaves B at −1.
  const Json sale = sell(shift, a, 3);
  EXPECT_EQ(listed(productA), stockA - 3);
  // stockOf reads the counter's figure straight from the store state, so both sides are checked
  // after the sale.
  EXPECT_EQ(fakestore::pos::stockOf(store.state(), SeededStore::kDemoSubdomain, a), stockA - 3);

  // The return names the sold line by its item id and restocks one unit; it must answer the
  // default 200.
  call("POST", "/dashboard/pos/transactions/" + sale["id"].get<std::string>() + "/return",
       {{"refund_method", "cash"}, {"items", {{{"transaction_item_id", sale["items"][0]["id"]}, {"quantity", 1}, {"restock", true}}}}});
  EXPECT_EQ(listed(productA), stockA - 2);

  const Json other = sell(shift, a, 2);
  EXPECT_EQ(listed(productA), stockA - 4);
  call("POST", "/dashboard/pos/transactions/" + other["id"].get<std::string>() + "/replace",
       {{"pos_session_id", shift}, {"items", {{{"variant_id", b}, {"quantity", 1}}}}}, 201);
  EXPECT_EQ(listed(productA), stockA - 2);
  EXPECT_EQ(listed(productB), stockB - 1);

  const Json third = sell(shift, b, 1);
  // The void has to give the unit back, which leaves B where the replacement put it.
  call("POST", "/dashboard/pos/transactions/" + third["id"].get<std::string>() + "/void");
  EXPECT_EQ(listed(productB), stockB - 1);
}

TEST_F(SharedCatalogueTest, WhatTheProductListAddsOrEditsSellsAtTheCounterAndQuickProductsStay) {
  fakestore::pos::shareCatalogue(store.state());
  // The product is created at base_price 45000. The black variant has no price of its own and must
  // show 45000 at the counter, while the grey one keeps its own 47000.
  const Json created = call("POST", "/dashboard/products",
                            {{"name", "معطف مطر"}, {"status", "active"}, {"base_price", 45000},
                             {"variants", {{{"name", "أسود"}, {"initial_stock", 4}, {"sku", "RC-B"}},
                                           {{"name", "رمادي"}, {"initial_stock", 2}, {"price", 47000}}}}},
                            201)["data"];
  const Json quick = call("POST", "/dashboard/pos/products/quick", {{"name", "كيس"}, {"price", 500}, {"quantity", 10}}, 201)["data"];

  // The search matches both variants of the new product by part of its name, and the results are
  // checked in the order the variants were created.
  Json found = call("GET", "/dashboard/pos/products/search?q=" + std::string("معطف"))["data"];
  ASSERT_EQ(found.size(), 2u) << found.dump();
  EXPECT_EQ(found[0]["variant_name"], "أسود");
  EXPECT_EQ(found[0]["sku"], "RC-B");
  EXPECT_EQ(found[0]["price"], 45000.0);
  EXPECT_EQ(found[0]["stock_quantity"], 4);
  EXPECT_EQ(found[1]["price"], 47000.0);
  // The new variant must also show up on the label list.
  EXPECT_EQ(labels().count(found[1]["variant_id"].get<std::string>()), 1u);

  // The edit sends the variants again by name but with no stock. Black's price must follow the new
  // base_price of 50000 while its stock of 4 stays.
  Json edit = created;
  edit["base_price"] = 50000;
  edit["variants"] = {{{"name", "أسود"}}, {{"name", "رمادي"}, {"price", 47000}}};
  call("PUT", "/dashboard/products/" + fakestore::textOf(created["id"]), edit);
  found = call("GET", "/dashboard/pos/products/search?q=" + std::string("معطف"))["data"];
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0]["price"], 50000.0);
  EXPECT_EQ(found[0]["stock_quantity"], 4);  // an edit keeps a known variant's stock

  // Taken back to draft, it leaves the counter; the quick product stays there.
  call("PUT", "/dashboard/products/" + fakestore::textOf(created["id"]), {{"name", "معطف مطر"}, {"status", "draft"}});
  // After the draft edit, the product's variants no longer come up at the counter.
  EXPECT_TRUE(call("GET", "/dashboard/pos/products/search?q=" + std::string("معطف"))["data"].empty());
  found = call("GET", "/dashboard/pos/products/search?q=" + std::string("كيس"))["data"];
  ASSERT_EQ(found.size(), 1u);
  // The quick product, made directly at the counter, is still found under its own variant id.
  EXPECT_EQ(found[0]["variant_id"], quick["variant_id"]);
}

TEST_F(SharedCatalogueTest, WithTheSwitchOffEachKeepsItsOwnSeedsAndTheCounterLeavesTheListAlone) {
  // shareCatalogue is not called here, so the counter, the product list and the labels each run on
  // their own seeds.
  const SeenById listBefore = productList();
  const SeenById counter = counterCatalogue();
  ASSERT_EQ(counter.count("v1"), 1u);
  EXPECT_EQ(counter.at("v1").product, "مياه معدنية");
  EXPECT_EQ(counter.at("v1").barcode, "012345678905");
  const SeenById labelList = labels();
  ASSERT_EQ(labelList.count("lv2"), 1u);
  EXPECT_EQ(labelList.at("lv2").barcode, "");  // made only when asked

  sell(openShift(), "v1", 5);
  // Selling 5 leaves 115, so the counter's seed holds 120 of v1.
  EXPECT_EQ(fakestore::pos::stockOf(store.state(), SeededStore::kDemoSubdomain, "v1"), 115);
  // The counter sale leaves the product list unchanged, and none of the list's variants carries a
  // barcode.
  EXPECT_EQ(productList(), listBefore);
  for (const auto& [id, seen] : listBefore) EXPECT_EQ(seen.barcode, "") << id;
}

}  // namespace
