// The demo store agrees with itself: a granted membership is one membership that later calls
// find, the delivery queue opens orders that can deliver, keys and codes are not taken twice,
// secrets stay masked, the assistant's colour is the design's, its pictures are served, the
// store has one storefront address and a gateway's sandbox is a test link.

#include "store_client.h"

#include "fakestore/seeded_pos.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

using fakestore::Json;
using fakestore::SeededStore;
using fakestore::textOf;
using store_test::StoreClient;

namespace {

class DemoConsistencyTest : public ::testing::Test {
 protected:
  // Sign-in needs a running server, so a failed start stops the test before the client is made.
  void SetUp() override {
    ASSERT_TRUE(server.start());
    api = std::make_unique<StoreClient>(server, store.signIn(SeededStore::kOwnerEmail));
  }

  // A membership product of the catalogue, made as the digital product screen makes one.
  std::string membershipPlan() {
    // A membership plan is made in two steps: an ordinary active product first, then its digital
    // settings of kind membership with 30 days.
    const Json product = api->post("/dashboard/products", {{"name", "عضوية النادي"}, {"base_price", 5000}, {"status", "active"}}, 201)["data"];
    const std::string id = textOf(product["id"]);
    api->call("PUT", "/dashboard/products/" + id + "/digital", {{"digital_kind", "membership"}, {"membership_days", 30}});
    return id;
  }

  fakestore::Server server;
  SeededStore store{server};
  std::unique_ptr<StoreClient> api;
};

TEST_F(DemoConsistencyTest, AGrantedMembershipIsListedAndCanBeExtendedCancelledAndItsPointsMoved) {
  const std::string plan = membershipPlan();
  const Json customer = api->get("/dashboard/customers")["data"][0];
  const std::string customerId = textOf(customer["id"]);
  // Memberships are counted before the grant, so the check afterwards is independent of how many
  // the seed holds.
  const size_t before = api->get("/dashboard/memberships?status=all")["data"].size();

  api->post("/dashboard/memberships", {{"customer_id", customer["id"]}, {"product_id", plan}, {"days", 10}}, 201);
  const Json listed = api->get("/dashboard/memberships?status=all")["data"];
  ASSERT_EQ(listed.size(), before + 1);
  // The new grant is expected first in the list, that is, newest first.
  const Json granted = listed[0];
  ASSERT_TRUE(granted.is_object()) << granted.dump();
  EXPECT_EQ(granted["customer_name"], customer["name"]);
  EXPECT_EQ(granted["plan_name"], "عضوية النادي");
  EXPECT_EQ(granted["status"], "active");

  const std::string id = textOf(granted["id"]);
  api->post("/dashboard/memberships/" + id + "/extend", {{"days", 5}});
  const Json loyalty = api->get("/dashboard/customers/" + customerId + "/loyalty")["data"];
  ASSERT_FALSE(loyalty["memberships"].empty());
  api->post("/dashboard/customers/" + customerId + "/loyalty", {{"points", 40}, {"note", "هدية"}});
  // Adding 40 points and then 15 off moves the balance by 25. The history lists the newest entry
  // first, so index 0 is the -15 and index 1 is the noted +40.
  api->post("/dashboard/customers/" + customerId + "/loyalty", {{"points", -15}});
  const Json moved = api->get("/dashboard/customers/" + customerId + "/loyalty")["data"];
  EXPECT_EQ(moved["balance"], loyalty["balance"].get<int>() + 25);
  EXPECT_EQ(moved["history"][0]["points"], -15);
  EXPECT_EQ(moved["history"][1]["note"], "هدية");

  api->post("/dashboard/memberships/" + id + "/cancel", {});
  // The cancelled membership stays listed, first, with its status changed.
  EXPECT_EQ(api->get("/dashboard/memberships?status=all")["data"][0]["status"], "cancelled");
}

TEST_F(DemoConsistencyTest, TheDeliveryQueueOpensOrdersThatCanDeliverWhatWaits) {
  const Json overview = api->get("/dashboard/digital/overview")["data"];
  ASSERT_FALSE(overview["queue"].empty());
  // Every queue row is either awaiting delivery or awaiting stock, so the two counts add up to the
  // queue's length.
  EXPECT_EQ(overview["awaiting_delivery"].get<size_t>() + overview["awaiting_stock"].get<size_t>(), overview["queue"].size());
  for (const Json& row : overview["queue"]) {
    SCOPED_TRACE(row.dump());
    const std::string order = textOf(row["order_id"]);
    EXPECT_EQ(api->get("/dashboard/orders/" + order)["data"]["number"], row["order_number"]);
    const Json digital = api->get("/dashboard/orders/" + order + "/digital")["data"];
    ASSERT_EQ(digital["has_digital_items"], true);
    Json waiting;
    for (const Json& e : digital["entitlements"])
      if (e["product_name"] == row["product_name"] && e["status"] == row["status"]) waiting = e;
    ASSERT_TRUE(waiting.is_object());
    // Rows awaiting stock are only checked that they open their order; only rows awaiting delivery
    // are delivered here.
    if (row["status"] != "awaiting_delivery") continue;
    // Delivered from the order it opens, it leaves the queue.
    httplib::Client cli(server.origin());
    // The delivery is sent as a multipart form with a text field, so a separate httplib client
    // builds the request, with the owner's token and tenant header set by hand; the boundary "b"
    // matches the content type.
    const std::string body = "--b\r\nContent-Disposition: form-data; name=\"text\"\r\n\r\nCODE-123\r\n--b--\r\n";
    const auto delivered = cli.Post("/api/v1/dashboard/orders/" + order + "/digital/" + textOf(waiting["entitlement_id"]) + "/deliver",
                                    {{"Authorization", "Bearer " + store.signIn(SeededStore::kOwnerEmail)},
                                     {"X-Tenant-Subdomain", SeededStore::kDemoSubdomain}},
                                    body, "multipart/form-data; boundary=b");
    ASSERT_TRUE(delivered);
    EXPECT_EQ(delivered->status, 200) << delivered->body;
  }
  // Once every awaiting row has been delivered, nothing is left awaiting delivery.
  EXPECT_EQ(api->get("/dashboard/digital/overview")["data"]["awaiting_delivery"], 0);
}

// A row of the delivery queue opens the order that sold it: the waiting goods are one of the
// order's lines, also when the demo's orders name the shared catalogue's products.
TEST(DemoDeliveryQueue, EveryWaitingRowIsALineOfTheOrderItOpens) {
  // The check runs twice, each time with its own server and store; the shared catalogue has to be
  // set up before the server starts.
  for (const bool shared : {false, true}) {
    SCOPED_TRACE(shared ? "one shared catalogue" : "own seeds");
    fakestore::Server server;
    SeededStore store{server};
    if (shared) fakestore::pos::shareCatalogue(store.state());
    ASSERT_TRUE(server.start());
    const StoreClient api(server, store.signIn(SeededStore::kOwnerEmail));
    const Json queue = api.get("/dashboard/digital/overview")["data"]["queue"];
    ASSERT_FALSE(queue.empty());
    for (const Json& row : queue) {
      SCOPED_TRACE(row.dump());
      const Json order = api.get("/dashboard/orders/" + textOf(row["order_id"]))["data"];
      std::set<std::string> lines;
      // The order's lines are gathered by product name, and the row's product must be one of them.
      for (const Json& item : order["items"]) lines.insert(textOf(item["product_name"]));
      EXPECT_EQ(lines.count(textOf(row["product_name"])), 1u) << order["items"].dump();
      ASSERT_TRUE(row.contains("checkout_values")) << "the buyer's answers come from the order's line";
      EXPECT_FALSE(row["checkout_values"].empty());
    }
  }
}

TEST_F(DemoConsistencyTest, AnOrdersPaymentReceiptIsServedToTheStore) {
  const Json orders = api->get("/dashboard/orders?per_page=50")["data"];
  std::string receipt;
  // Up to 50 orders are scanned, and the last one with a receipt provides the URL.
  for (const Json& o : orders) {
    const Json detail = api->get("/dashboard/orders/" + textOf(o["id"]))["data"];
    if (detail.value("has_receipt", false)) receipt = detail["receipt_url"];
  }
  ASSERT_FALSE(receipt.empty());
  // The receipt must live under this server's API root; cutting off the origin lets the signed-in
  // client fetch it.
  ASSERT_EQ(receipt.rfind(server.origin() + "/api/v1/", 0), 0u) << receipt;
  const store_test::Reply picture = api->raw("GET", receipt.substr(server.origin().size()));
  EXPECT_EQ(picture.status, 200);
  EXPECT_EQ(picture.contentType.rfind("image/", 0), 0u);
  EXPECT_FALSE(picture.body.empty());
}

TEST_F(DemoConsistencyTest, KeysAndCodesAreNotTakenTwice) {
  api->post("/dashboard/integrations/api-keys", {{"name", "المحاسبة"}}, 201);
  // The same name with spaces around it counts as taken: it is refused with a name error, and only
  // one key exists.
  const Json again = api->post("/dashboard/integrations/api-keys", {{"name", " المحاسبة "}}, 422);
  EXPECT_TRUE(again["errors"].contains("name"));
  EXPECT_EQ(api->get("/dashboard/integrations")["data"]["api_keys"].size(), 1u);

  const std::string product = textOf(api->get("/dashboard/products")["data"][0]["id"]);
  api->call("PUT", "/dashboard/products/" + product + "/digital", {{"digital_kind", "codes"}});
  struct Case {
    const char* pasted;
    int status;
    size_t stock;
  };
  // The cases run in order on one product, each on the stock the previous one left: A-1, A-2, A-1
  // gives 2; A-2, A-3 adds only A-3, giving 3; A-3 and a trimmed A-1 are both already in stock, so
  // the paste is refused and stock stays 3.
  const Case cases[] = {
      {"A-1\nA-2\nA-1\n", 200, 2},  // a code pasted twice is added once
      {"A-2\nA-3", 200, 3},         // one already in stock is left out
      {"A-3\n A-1 ", 422, 3},       // nothing new: refused, stock unchanged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pasted);
    api->post("/dashboard/products/" + product + "/digital/codes", {{"codes", c.pasted}}, c.status);
    EXPECT_EQ(api->get("/dashboard/products/" + product + "/digital")["data"]["codes"]["available"], c.stock);
  }
}

TEST_F(DemoConsistencyTest, GatewaySecretsStayMaskedAndTheSandboxIsATestLink) {
  struct Case {
    const char* gateway;
    Json credentials;
    bool test;
    const char* secretKey;
    std::string secret;
  };
  const Case cases[] = {
      {"paypal", {{"client_id", "AbC123"}, {"client_secret", "s3cr3tXYZ"}, {"mode", "sandbox"}}, true, "client_secret", "s3cr3tXYZ"},
      {"paypal", {{"client_id", "AbC123"}, {"client_secret", "s3cr3tXYZ"}, {"mode", "live"}}, false, "client_secret", "s3cr3tXYZ"},
      {"stripe", {{"publishable_key", "pk_live_1"}, {"secret_key", "sk_live_51HqLyjWDarjtT1zdp7dcQ"}}, false, "secret_key",
       "sk_live_51HqLyjWDarjtT1zdp7dcQ"},
      {"payzone", {{"merchant_id", "77"}, {"api_key", "key"}}, false, "api_key", "key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.gateway) + " " + c.credentials.dump());
    const Json account = api->call("PUT", "/dashboard/payment-gateways/" + std::string(c.gateway), {{"credentials", c.credentials}})["data"];
    EXPECT_EQ(account["is_test"], c.test);
    const std::string shown = account["values"][c.secretKey];
    size_t clear = 0;  // characters of the secret shown as they are
    // This counts the ASCII characters of the shown value that appear anywhere in the secret.
    for (char ch : shown) clear += c.secret.find(ch) != std::string::npos && static_cast<unsigned char>(ch) < 0x80;
    // At most a quarter of the secret may show in the clear; for a nine-character secret that is
    // two characters.
    EXPECT_LE(clear * 4, c.secret.size()) << shown;
    // The first half of the secret must not appear anywhere in the shown value as one run.
    EXPECT_EQ(shown.find(c.secret.substr(0, c.secret.size() / 2)), std::string::npos) << shown;
  }
}

TEST_F(DemoConsistencyTest, TheAssistantsColourIsTheDesignsAndItsPicturesAreServed) {
  api->post("/dashboard/assistant/setup/color", {{"color", "#0F766E"}});
  // A colour set through the assistant's setup is the store's primary colour.
  EXPECT_EQ(api->get("/dashboard/settings")["data"]["primary_color"], "#0F766E");

  const Json reply = api->post("/dashboard/assistant", {{"messages", {{{"role", "user"}, {"text", "غيّر لون المتجر"}}}}});
  // The chat's reply proposes writes that apply only once confirmed: the first here is the colour,
  // the second the announcement text.
  const Json write = reply["pending_writes"][0];
  api->post("/dashboard/assistant/writes/" + textOf(write["id"]) + "/confirm", {});
  EXPECT_EQ(api->get("/dashboard/settings")["data"]["primary_color"], "#166534");
  const Json banner = reply["pending_writes"][1];
  api->post("/dashboard/assistant/writes/" + textOf(banner["id"]) + "/confirm", {});
  EXPECT_EQ(api->get("/dashboard/settings")["data"]["announcement_text"], "شحن مجاني على الطلبات فوق ٥٠٠٠٠");

  const Json setup = api->post("/dashboard/assistant", {{"mode", "setup"}, {"messages", {{{"role", "user"}, {"text", "لنبدأ"}}}}});
  // Setup mode reports the colour just confirmed, not the one set at its start.
  EXPECT_EQ(setup["ui"]["current"], "#166534");

  const Json post = api->post("/dashboard/assistant", {{"messages", {{{"role", "user"}, {"text", "اعملي منشور"}}}}});
  ASSERT_FALSE(post["images"].empty());
  const std::string picture = post["images"][0];
  // The picture must be served from this server's origin, and is fetched without credentials.
  ASSERT_EQ(picture.rfind(server.origin() + "/", 0), 0u) << picture;
  httplib::Client cli(server.origin());
  const auto got = cli.Get(picture.substr(server.origin().size()));
  ASSERT_TRUE(got);
  EXPECT_EQ(got->status, 200);
  EXPECT_EQ(got->get_header_value("Content-Type").rfind("image/", 0), 0u);
}

TEST_F(DemoConsistencyTest, TheStoreHasOneStorefrontAddressAndItIsServed) {
  const std::string storefront = server.origin() + "/storefront/" + SeededStore::kDemoSubdomain;
  const std::string product = textOf(api->get("/dashboard/products")["data"][0]["id"]);
  struct Case {
    const char* where;
    std::string address;
  };
  // Every address comes from a different dashboard endpoint. Building the last one posts a chat
  // message to the assistant, which leaves a pending write behind.
  const Case cases[] = {
      {"setup", api->get("/dashboard/setup")["store_url"]},
      {"setup preview", api->get("/dashboard/setup/preview-link")["url"]},
      {"store links", api->get("/dashboard/store-links")["store_url"]},
      {"domain", api->get("/dashboard/settings/domain")["data"]["subdomain_url"]},
      {"product preview", api->get("/dashboard/products/" + product + "/preview-link")["url"]},
      {"assistant preview", api->post("/dashboard/assistant", {{"messages", {{{"role", "user"}, {"text", "لون"}}}}})["pending_writes"][0]["preview_url"]},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    EXPECT_EQ(c.address.rfind(storefront, 0), 0u) << c.address;
    httplib::Client cli(server.origin());
    const std::string path = c.address.substr(server.origin().size());
    // The query is cut off before the page is fetched.
    const auto page = cli.Get(path.substr(0, path.find('?')));
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200) << path;
  }
}

// The design editor previews the product page and the listing at the storefront's address
// with its path replaced ("/products/<slug>", "/products") and the preview's query: the demo
// serves them as the pages of the merchant's store, and a slug no store sells is not found.
TEST_F(DemoConsistencyTest, TheStorefrontsProductPageAndListingAreServedAtTheRoot) {
  const Json product = api->get("/dashboard/products")["data"][0];
  const std::string slug = textOf(product["slug"]);
  ASSERT_FALSE(slug.empty());
  struct Case {
    const char* name;
    std::string path;
    int status;
    std::string shows;  // a text the page holds
  };
  // The product page carries both preview parameters. An unknown slug must be 404, and only pages
  // that answer 200 are checked for the store name and their text.
  const Case cases[] = {
      {"product page", "/products/" + slug + "?preview_theme=nova&preview_pages=%7B%7D", 200, textOf(product["name"])},
      {"listing", "/products?preview_theme=nova", 200, "المنتجات"},
      {"unknown slug", "/products/no-such-product", 404, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    httplib::Client cli(server.origin());
    const auto page = cli.Get(c.path);
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, c.status) << page->body;
    if (c.status != 200) continue;
    EXPECT_NE(page->body.find(SeededStore::kDemoStoreName), std::string::npos) << page->body;
    EXPECT_NE(page->body.find(c.shows), std::string::npos) << page->body;
  }
}

// An order typed in at the shop records where it goes only for a delivery: one collected at
// the shop carries no address (the order's page would show an empty address line).
TEST_F(DemoConsistencyTest, AManualOrderCollectedAtTheShopRecordsNoAddress) {
  // A variant with stock for both orders.
  std::string variant;
  // The first variant with at least 2 in stock is used, since each of the two cases sells one
  // piece of it.
  const Json products = api->get("/dashboard/products?per_page=50")["data"];
  for (const Json& p : products)
    for (const Json& v : p["variants"])
      if (variant.empty() && v.value("stock_quantity", 0) >= 2) variant = textOf(v["id"]);
  ASSERT_FALSE(variant.empty());
  struct Case {
    const char* fulfillment;
    Json extra;
    Json address;
  } cases[] = {
      {"pickup", Json::object(), Json::object()},
      {"delivery", {{"shipping_amount", 0}, {"city", "حلب"}, {"address", " شارع النيل "}},
       {{"address", "شارع النيل"}, {"city", "حلب"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fulfillment);
    Json body = {{"customer", {{"name", "زبون المحل"}, {"phone", "0944555666"}}},
                 {"items", Json::array({{{"variant_id", variant}, {"quantity", 1}}})},
                 {"fulfillment", c.fulfillment}};
    // The case's extra fields are merged into the body; the delivery address is sent with spaces
    // around it and expected back trimmed.
    for (auto it = c.extra.begin(); it != c.extra.end(); ++it) body[it.key()] = it.value();
    body["payment_method"] = "cod";
    body["payment_status"] = "pending";
    body["status"] = "pending";
    const Json made = api->post("/dashboard/orders", body, 201)["data"];
    const Json detail = api->get("/dashboard/orders/" + textOf(made["id"]))["data"];
    // A pickup order's address is expected as an empty object.
    EXPECT_EQ(detail["shipping_address"], c.address) << detail["shipping_address"].dump();
  }
}

}  // namespace
