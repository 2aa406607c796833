// What every service call puts on the wire: method, path, query and body, with the
// optional keys left out, the fixed page sizes and the body orders the server expects.

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include "services/ai_import_service.h"
#include "services/customers_service.h"
#include "services/dashboard_service.h"
#include "services/debt_service.h"
#include "services/domain_service.h"
#include "services/insights_service.h"
#include "services/inventory_service.h"
#include "services/onboarding_service.h"
#include "services/orders_service.h"
#include "services/products_service.h"
#include "services/settings_service.h"
#include "services/shipping_service.h"
#include "shape_table.h"
#include "services/text_util.h"

using namespace services_test;

namespace {

// Builds the one-variant array the product bodies use. For example, variantsOf("A", 3) gives
// [{"name":"A","initial_stock":3,"is_active":true}], which appears word for word in the expected
// JSON below.
Json variantsOf(const char* name, int stock) {
    return Json::array({{{"name", name}, {"initial_stock", stock}, {"is_active", true}}});
}

// Product and category calls: default paging of page 1 with per_page 20, which filters and
// optional keys are left out, and the exact key order of the create, update and bulk bodies.
TEST_F(ServiceShapes, Products) {
    // Each row gives a label, a call, the expected method, path and query string, the expected
    // body text, and optionally a reply. The expected bodies are exact JSON text, so key order and
    // number forms such as 1500.0 are part of what is expected.
    check({
        {"list: nothing optional", [] () -> QCoro::Task<> { (void)co_await ProductsService::list(); },
         "GET", "/dashboard/products", "page=1&per_page=20", std::nullopt},
        {"list: empty filters are left out", [] () -> QCoro::Task<> {
             (void)co_await ProductsService::list(QString(), QString(), QString(), 2);
         }, "GET", "/dashboard/products", "page=2&per_page=20", std::nullopt},
        {"list: every filter", [] () -> QCoro::Task<> {
             (void)co_await ProductsService::list(s("shirt"), s("draft"), s("7"), 3);
         }, "GET", "/dashboard/products", "search=shirt&status=draft&category_id=7&page=3&per_page=20", std::nullopt},
        {"detail", [] () -> QCoro::Task<> { (void)co_await ProductsService::detail(s("41")); },
         "GET", "/dashboard/products/41", "", std::nullopt, Json{{"id", 41}}},
        {"create as JSON: further keys first, optional keys left out, auto_price false",
         [] () -> QCoro::Task<> {
             // The extra keys lead the body, and the name argument overrides the clashing "name"
             // entry, so "Shirt" is sent, not "replaced". The blank description "  " is left out,
             // and auto_price is false with these extras.
             ProductBodyExtras extras;
             extras.extra = {{"sku", "A-1"}, {"name", "replaced"}};
             const QStringList none;
             (void)co_await ProductsService::createProduct(true, s("Shirt"), s("  "), 1500, true,
                                                           variantsOf("A", 3), none, extras);
         }, "POST", "/dashboard/products", "",
         R"({"sku":"A-1","name":"Shirt","base_price":1500.0,"auto_price":false,"status":"active","track_inventory":true,"variants":[{"name":"A","initial_stock":3,"is_active":true}]})",
         Json{{"id", 9}}},
        {"create with every optional value", [] () -> QCoro::Task<> {
             // Every optional extra is set. cost_price and compare_at_price appear as doubles
             // (900.0, 2000.0), category_id stays a string, and " Warm " is trimmed to "Warm". The
             // false first and fifth arguments give status draft and track_inventory false.
             ProductBodyExtras extras;
             extras.costPrice = 900;
             extras.compareAtPrice = 2000;
             extras.categoryId = s("5");
             extras.checkoutFields = Json::array({{{"label", "Size"}, {"type", "text"}, {"required", true}}});
             extras.countryPrices = {{"TR", 10}};
             const QStringList none;
             (void)co_await ProductsService::createProduct(false, s("Hat"), s(" Warm "), 10, false, Json::array(), none,
                                                           extras);
         }, "POST", "/dashboard/products", "",
         R"({"name":"Hat","base_price":10.0,"cost_price":900.0,"auto_price":false,"compare_at_price":2000.0,"category_id":"5","description":"Warm","status":"draft","track_inventory":false,"variants":[],"checkout_fields":[{"label":"Size","type":"text","required":true}],"country_prices":{"TR":10}})",
         Json{{"id", 9}}},
        {"update: compare-at, description and lists always; no auto_price without a flag",
         [] () -> QCoro::Task<> {
             // Unlike create, update always sends compare_at_price (null here), description (an
             // empty string) and the checkout_fields and country_prices lists. It omits auto_price
             // when no flag is passed.
             const QStringList none;
             co_await ProductsService::updateProduct(s("12"), true, s("Shirt"), QString(), 1500, true, Json::array(), none);
         }, "PUT", "/dashboard/products/12", "",
         R"({"name":"Shirt","base_price":1500.0,"compare_at_price":null,"description":"","status":"active","track_inventory":true,"variants":[],"checkout_fields":[],"country_prices":{}})"},
        {"update with an automatic-pricing flag sends markup_percent null", [] () -> QCoro::Task<> {
             // The trailing true gives auto_price true and adds markup_percent as null. The
             // description "d" is sent as given, and the false first argument gives status draft.
             const QStringList none;
             const ProductBodyExtras extras;
             co_await ProductsService::updateProduct(s("12"), false, s("Shirt"), s("d"), 1, true, Json::array(), none,
                                                     extras, true);
         }, "PUT", "/dashboard/products/12", "",
         R"({"name":"Shirt","base_price":1.0,"auto_price":true,"markup_percent":null,"compare_at_price":null,"description":"d","status":"draft","track_inventory":true,"variants":[],"checkout_fields":[],"country_prices":{}})"},
        {"delete", [] () -> QCoro::Task<> { co_await ProductsService::del(s("3")); },
         "DELETE", "/dashboard/products/3", "", std::nullopt},
        {"delete image", [] () -> QCoro::Task<> { co_await ProductsService::deleteImage(s("3"), s("8")); },
         "DELETE", "/dashboard/products/3/images/8", "", std::nullopt},
        {"hide", [] () -> QCoro::Task<> { co_await ProductsService::toggleStatus(s("3"), false); },
         "PATCH", "/dashboard/products/3/status", "", R"({"status":"draft"})"},
        {"duplicate sends the empty object", [] () -> QCoro::Task<> { (void)co_await ProductsService::duplicate(s("3")); },
         "POST", "/dashboard/products/3/duplicate", "", "{}"},
        {"bulk show", [] () -> QCoro::Task<> {
             // set_status carries its status after the ids.
             const QStringList ids{s("1"), s("2")};
             (void)co_await ProductsService::bulk(s("set_status"), ids, s("active"));
         }, "POST", "/dashboard/products/bulk", "", R"({"action":"set_status","product_ids":["1","2"],"status":"active"})"},
        {"bulk move without a category sends category_id null", [] () -> QCoro::Task<> {
             // move_category with no category still sends category_id, as null.
             const QStringList ids{s("1")};
             (void)co_await ProductsService::bulk(s("move_category"), ids);
         }, "POST", "/dashboard/products/bulk", "", R"({"action":"move_category","product_ids":["1"],"category_id":null})"},
        {"bulk brand: category_id only for a move", [] () -> QCoro::Task<> {
             // For set_brand the category argument "9" is dropped and the brand goes as value.
             const QStringList ids{s("1")};
             (void)co_await ProductsService::bulk(s("set_brand"), ids, std::nullopt, s("9"), s("Acme"));
         }, "POST", "/dashboard/products/bulk", "", R"({"action":"set_brand","product_ids":["1"],"value":"Acme"})"},
        {"categories", [] () -> QCoro::Task<> { (void)co_await ProductsService::categories(); },
         "GET", "/dashboard/categories-manage", "", std::nullopt, Json{{"data", Json::array()}}},
        {"create category", [] () -> QCoro::Task<> { (void)co_await ProductsService::createCategory(s("Hats")); },
         "POST", "/dashboard/categories-manage", "", R"({"name":"Hats"})"},
        {"create category: empty parent left out", [] () -> QCoro::Task<> {
             (void)co_await ProductsService::createCategoryFull(std::nullopt, s("Hats"), QString());
         }, "POST", "/dashboard/categories-manage", "", R"({"name":"Hats"})"},
        {"update category without parent sends null", [] () -> QCoro::Task<> {
             // An update with no parent sends parent_id null, where the create above leaves an
             // empty parent out.
             co_await ProductsService::updateCategoryFull(s("4"), std::nullopt, s("Hats"), std::nullopt);
         }, "PUT", "/dashboard/categories-manage/4", "", R"({"name":"Hats","parent_id":null})"},
        {"feature category", [] () -> QCoro::Task<> { co_await ProductsService::setCategoryFeatured(s("4"), true); },
         "POST", "/dashboard/categories-manage/4/featured", "", R"({"is_featured":true})"},
    });
}

// Bulk pricing bodies and pricing settings. In the settings rows the third argument becomes
// enabled and the fourth reprice_auto: (nullopt, 0, false, true) gives markup null, rounding 0.0,
// reprice_auto true and enabled false, and with no third argument enabled is left out. The
// sale-currency body puts the currency before the rate, the reverse of the argument order.
TEST_F(ServiceShapes, Pricing) {
    // A markup over one category with automatic pricing on, rounding to 500 and a value of 20.
    // compare_at and cost stay unset and are sent as false.
    BulkPriceValues byCategory;
    byCategory.mode = s("markup");
    byCategory.scope = s("category");
    byCategory.categoryId = s("5");
    byCategory.setAuto = true;
    byCategory.rounding = 500;
    byCategory.value = 20;
    // A percent change across everything. rounding is never set and goes out as 0.0, and
    // compare_at is sent as true.
    BulkPriceValues everything;
    everything.mode = s("percent");
    everything.scope = s("all");
    everything.categoryId = s("5");  // chosen earlier, but the scope is the whole catalogue
    everything.compareAt = true;
    // Preview and application differ only in the last key.
    const std::string body = R"({"mode":"markup","value":20.0,"rounding":500.0,"scope":"category","category_id":"5","compare_at":false,"cost":false,"set_auto":true,"preview":)";
    // Both rows post to the same endpoint and close the shared text themselves, so every key up to
    // preview must keep the same order in both.
    check({
        {"preview", [byCategory] () -> QCoro::Task<> { (void)co_await ProductsService::previewBulkPrices(byCategory); },
         "POST", "/dashboard/pricing/bulk", "", body + "true}"},
        {"apply", [byCategory] () -> QCoro::Task<> { (void)co_await ProductsService::applyBulkPrices(byCategory); },
         "POST", "/dashboard/pricing/bulk", "", body + "false}"},
        {"scope all has no category_id; percent has no set_auto; a missing value is null",
         [everything] () -> QCoro::Task<> {
             // Copy, then clear the value. A missing value is sent as null rather than left out,
             // while category_id and set_auto disappear because of the scope and the mode.
             BulkPriceValues v = everything;
             v.value.reset();
             (void)co_await ProductsService::previewBulkPrices(v);
         }, "POST", "/dashboard/pricing/bulk", "",
         R"({"mode":"percent","value":null,"rounding":0.0,"scope":"all","compare_at":true,"cost":false,"preview":true})"},
        {"settings without enabled", [] () -> QCoro::Task<> {
             (void)co_await ProductsService::updatePricingSettings(25.0, 100);
         }, "PUT", "/dashboard/pricing/settings", "", R"({"markup":25.0,"rounding":100.0,"reprice_auto":false})"},
        {"settings with enabled and no markup", [] () -> QCoro::Task<> {
             (void)co_await ProductsService::updatePricingSettings(std::nullopt, 0, false, true);
         }, "PUT", "/dashboard/pricing/settings", "", R"({"markup":null,"rounding":0.0,"reprice_auto":true,"enabled":false})"},
        {"sale currency", [] () -> QCoro::Task<> { (void)co_await ProductsService::updateSaleCurrency(14500.0, s("USD")); },
         "PUT", "/dashboard/pricing/sale-currency", "", R"({"sale_currency":"USD","rate":14500.0})"},
        {"history", [] () -> QCoro::Task<> { (void)co_await ProductsService::priceHistory(); },
         "GET", "/dashboard/pricing/history", "", std::nullopt, Json{{"data", Json::array()}}},
        {"undo", [] () -> QCoro::Task<> { (void)co_await ProductsService::undoPriceAdjustment(s("6")); },
         "POST", "/dashboard/pricing/history/6/undo", "", "{}"},
    });
}

// Order list queries. An empty search or status is left out, status comes before search, the
// search keeps its trailing space (encoded as %20), and per_page is fixed at 20 after the page.
// Sending a confirmation posts {}.
TEST_F(ServiceShapes, Orders) {
    check({
        {"list: no search, no status", [] () -> QCoro::Task<> { (void)co_await OrdersService::list(QString()); },
         "GET", "/dashboard/orders", "page=1&per_page=20", std::nullopt},
        {"list: empty status is left out", [] () -> QCoro::Task<> {
             (void)co_await OrdersService::list(QString(), QString(), 2);
         }, "GET", "/dashboard/orders", "page=2&per_page=20", std::nullopt},
        {"list: status before search, search untrimmed", [] () -> QCoro::Task<> {
             (void)co_await OrdersService::list(s("ORD "), s("pending"));
         }, "GET", "/dashboard/orders", "status=pending&search=ORD%20&page=1&per_page=20", std::nullopt},
        {"status change", [] () -> QCoro::Task<> { (void)co_await OrdersService::updateStatus(s("77"), s("shipped")); },
         "PATCH", "/dashboard/orders/77/status", "", R"({"status":"shipped"})"},
        {"invoice", [] () -> QCoro::Task<> { (void)co_await OrdersService::invoice(s("77")); },
         "GET", "/dashboard/orders/77/invoice", "", std::nullopt},
        {"confirmation", [] () -> QCoro::Task<> { (void)co_await OrdersService::sendConfirmation(s("77")); },
         "POST", "/dashboard/orders/77/send-confirmation", "", "{}"},
        {"review request", [] () -> QCoro::Task<> { (void)co_await OrdersService::reviewRequest(s("77")); },
         "GET", "/dashboard/orders/77/review-request", "", std::nullopt},
    });
}

// Customers, coupons, reviews, abandoned carts, newsletter and wallet calls. Paging differs by
// list: customers send page with per_page 20, reviews send page alone plus a filter even when it
// is empty, abandoned carts send per_page 50 with no page, the newsletter sends page 1 with
// per_page 50, and top-ups always send status.
TEST_F(ServiceShapes, CustomersCouponsReviewsCartsNewsletterWallet) {
    // A coupon's is_active goes as the integer 1 and its value as a double. A max_uses of 0 or a
    // missing minimum order amount is left out.
    check({
        {"customers without search", [] () -> QCoro::Task<> { (void)co_await CustomersService::list(QString()); },
         "GET", "/dashboard/customers", "page=1&per_page=20", std::nullopt},
        {"customers with search", [] () -> QCoro::Task<> { (void)co_await CustomersService::list(s("sara")); },
         "GET", "/dashboard/customers", "search=sara&page=1&per_page=20", std::nullopt},
        {"coupon: minimal, is_active the integer 1", [] () -> QCoro::Task<> {
             (void)co_await CouponsService::create(s("EID"), s("percentage"), 10, std::nullopt, 0);
         }, "POST", "/dashboard/coupons", "", R"({"code":"EID","type":"percentage","value":10.0,"is_active":1})"},
        {"coupon: every value", [] () -> QCoro::Task<> {
             // Only the date part of the expiry is sent; the 23:59 time of day is dropped from
             // expires_at.
             const QDateTime expires(QDate(2027, 1, 5), QTime(23, 59));
             (void)co_await CouponsService::create(s("EID"), s("fixed"), 500, 2000.0, 5, expires);
         }, "POST", "/dashboard/coupons", "",
         R"({"code":"EID","type":"fixed","value":500.0,"min_order_amount":2000.0,"max_uses":5,"expires_at":"2027-01-05","is_active":1})"},
        {"coupon toggle", [] () -> QCoro::Task<> { co_await CouponsService::toggle(s("2")); },
         "PATCH", "/dashboard/coupons/2/toggle", "", "{}"},
        {"coupon delete", [] () -> QCoro::Task<> { co_await CouponsService::del(s("2")); },
         "DELETE", "/dashboard/coupons/2", "", std::nullopt},
        {"reviews: an empty filter is still sent", [] () -> QCoro::Task<> { (void)co_await ReviewsService::list(QString()); },
         "GET", "/dashboard/reviews", "filter=&page=1", std::nullopt},
        {"review reply", [] () -> QCoro::Task<> { (void)co_await ReviewsService::reply(s("5"), s("thanks")); },
         "POST", "/dashboard/reviews/5/reply", "", R"({"reply":"thanks"})"},
        {"review reply removal sends {}", [] () -> QCoro::Task<> { (void)co_await ReviewsService::deleteReply(s("5")); },
         "DELETE", "/dashboard/reviews/5/reply", "", "{}"},
        {"review visibility", [] () -> QCoro::Task<> { (void)co_await ReviewsService::setVisible(s("5"), false); },
         "POST", "/dashboard/reviews/5/visibility", "", R"({"is_approved":false})"},
        {"review removal sends {}", [] () -> QCoro::Task<> { (void)co_await ReviewsService::destroy(s("5")); },
         "DELETE", "/dashboard/reviews/5", "", "{}"},
        {"abandoned carts: 50, no page", [] () -> QCoro::Task<> { (void)co_await AbandonedCartsService::list(); },
         "GET", "/dashboard/abandoned-carts", "per_page=50", std::nullopt},
        {"cart reminder", [] () -> QCoro::Task<> { (void)co_await AbandonedCartsService::reminder(s("8")); },
         "GET", "/dashboard/abandoned-carts/8/reminder", "", std::nullopt},
        {"cart reminded", [] () -> QCoro::Task<> { co_await AbandonedCartsService::markReminded(s("8")); },
         "POST", "/dashboard/abandoned-carts/8/remind", "", "{}"},
        {"newsletter", [] () -> QCoro::Task<> { (void)co_await NewsletterService::fetch(); },
         "GET", "/dashboard/newsletter", "page=1&per_page=50", std::nullopt},
        {"wallet top-ups: status always", [] () -> QCoro::Task<> { (void)co_await WalletMerchantService::topups(QString()); },
         "GET", "/dashboard/wallet/topups", "status=", std::nullopt},
        {"wallet approve", [] () -> QCoro::Task<> { co_await WalletMerchantService::approve(s("3")); },
         "POST", "/dashboard/wallet/topups/3/approve", "", "{}"},
        {"wallet reject", [] () -> QCoro::Task<> { co_await WalletMerchantService::reject(s("3")); },
         "POST", "/dashboard/wallet/topups/3/reject", "", "{}"},
    });
}

// Shipping areas, shipment calls and Babel settings. areas() with no argument sends no query, but
// an explicit empty carrier is still sent as carrier=. Cancel always sends reason null. Babel
// verifyAccount puts the username, its second argument, first in the body, and an update with no
// arguments sends {}.
TEST_F(ServiceShapes, ShippingAndCouriers) {
    // The reply given to dispatch and cancel: a shipment object with an id.
    const Json shipment = {{"shipment", {{"id", 4}}}};
    check({
        {"areas without a carrier: no query", [] () -> QCoro::Task<> { (void)co_await ShippingService::areas(); },
         "GET", "/dashboard/shipping/areas", "", std::nullopt},
        {"areas with an empty carrier still send it", [] () -> QCoro::Task<> {
             (void)co_await ShippingService::areas(QString());
         }, "GET", "/dashboard/shipping/areas", "carrier=", std::nullopt},
        {"Mirsal account", [] () -> QCoro::Task<> { (void)co_await ShippingService::verifyAccount(s("a@b.c"), s("pw")); },
         "POST", "/dashboard/shipping/mirsal/account", "", R"({"email":"a@b.c","password":"pw"})"},
        {"shipment card", [] () -> QCoro::Task<> { (void)co_await ShippingService::card(s("9")); },
         "GET", "/dashboard/orders/9/shipment", "", std::nullopt},
        {"dispatch", [] () -> QCoro::Task<> { (void)co_await ShippingService::dispatchOrder(s("9")); },
         "POST", "/dashboard/orders/9/shipment", "", "{}", shipment},
        {"cancel always sends reason null", [] () -> QCoro::Task<> { (void)co_await ShippingService::cancel(s("4")); },
         "DELETE", "/dashboard/shipments/4", "", R"({"reason":null})", shipment},
        {"waybills", [] () -> QCoro::Task<> {
             // Waybill ids are posted as strings, in the order given.
             const QStringList ids{s("4"), s("5")};
             (void)co_await ShippingService::waybillUrls(ids);
         },
         "POST", "/dashboard/shipments/waybills", "", R"({"shipment_ids":["4","5"]})"},
        {"Babel state", [] () -> QCoro::Task<> { (void)co_await BabelService::get(); },
         "GET", "/dashboard/shipping/babel", "", std::nullopt},
        {"Babel update with nothing sends {}", [] () -> QCoro::Task<> { (void)co_await BabelService::update(); },
         "PUT", "/dashboard/shipping/babel", "", "{}"},
        {"Babel update", [] () -> QCoro::Task<> { (void)co_await BabelService::update(true, s("branch")); },
         "PUT", "/dashboard/shipping/babel", "", R"({"enabled":true,"pickup_type":"branch"})"},
        {"Babel account: username first", [] () -> QCoro::Task<> {
             (void)co_await BabelService::verifyAccount(s("pw"), s("me"));
         }, "POST", "/dashboard/shipping/babel/account", "", R"({"username":"me","password":"pw"})"},
        {"Babel webhook", [] () -> QCoro::Task<> { (void)co_await BabelService::rewireWebhook(); },
         "POST", "/dashboard/shipping/babel/webhook", "", "{}"},
    });
}

// Stock levels, adjustments, warehouses, suppliers and purchase orders. Argument order and body
// order differ. adjust(action, notes, quantity, variant, warehouse) sends variant_id, action and
// quantity, then notes and warehouse_id only when given. transfer(from, quantity, to, variant)
// sends variant, from, to, quantity.
TEST_F(ServiceShapes, InventoryAndPurchasing) {
    // Four lines whose third and fourth values decide what receiveAll sends. The amount sent is
    // the third value less the fourth, with a fourth value below zero counted as zero. Lines with
    // nothing outstanding are left out. So 10/10 and 4/9 are skipped, 5/2 sends 3, and 3/-2 sends
    // 3.
    PurchaseOrder partly;
    partly.id = s("50");
    partly.items = {{s("1"), s("a"), 10, 10, 0, 0}, {s("2"), s("b"), 5, 2, 0, 0}, {s("3"), s("c"), 4, 9, 0, 0},
                    {s("4"), s("d"), 3, -2, 0, 0}};
    // Level queries put search, status and warehouse_id before the page, and send the page alone
    // when the filters are empty. Purchase orders and movements send only the page.
    // warehouses(true) adds all=1.
    check({
        {"levels: only the page", [] () -> QCoro::Task<> {
             (void)co_await InventoryService::levels(QString(), QString(), std::nullopt);
         }, "GET", "/dashboard/inventory/stock/levels", "page=1", std::nullopt},
        {"levels: every filter", [] () -> QCoro::Task<> {
             (void)co_await InventoryService::levels(s("shirt"), s("low"), s("3"), 2);
         }, "GET", "/dashboard/inventory/stock/levels", "search=shirt&status=low&warehouse_id=3&page=2", std::nullopt},
        {"adjust without notes or warehouse", [] () -> QCoro::Task<> {
             (void)co_await InventoryService::adjust(s("set"), QString(), 7, s("21"));
         }, "POST", "/dashboard/inventory/stock/adjust", "", R"({"variant_id":"21","action":"set","quantity":7})"},
        {"adjust with notes and warehouse", [] () -> QCoro::Task<> {
             (void)co_await InventoryService::adjust(s("damage"), s("wet"), 2, s("21"), s("3"));
         }, "POST", "/dashboard/inventory/stock/adjust", "",
         R"({"variant_id":"21","action":"damage","quantity":2,"notes":"wet","warehouse_id":"3"})"},
        {"transfer", [] () -> QCoro::Task<> { (void)co_await InventoryService::transfer(s("1"), 4, s("2"), s("21")); },
         "POST", "/dashboard/inventory/stock/transfer", "",
         R"({"variant_id":"21","from_warehouse_id":"1","to_warehouse_id":"2","quantity":4})"},
        {"warehouses without all: no query", [] () -> QCoro::Task<> { (void)co_await InventoryAdminService::warehouses(); },
         "GET", "/dashboard/inventory/warehouses", "", std::nullopt},
        {"warehouses with all", [] () -> QCoro::Task<> { (void)co_await InventoryAdminService::warehouses(true); },
         "GET", "/dashboard/inventory/warehouses", "all=1", std::nullopt},
        {"create warehouse: blanks left out", [] () -> QCoro::Task<> {
             // The blank first and third strings are left out. The name, phone and default flag
             // follow in that order.
             co_await InventoryAdminService::createWarehouse(QString(), true, QString(), s("Main"), s("0933"));
         }, "POST", "/dashboard/inventory/warehouses", "", R"({"name":"Main","phone":"0933","is_default":true})"},
        {"make default", [] () -> QCoro::Task<> { co_await InventoryAdminService::updateWarehouse(s("3"), true); },
         "PUT", "/dashboard/inventory/warehouses/3", "", R"({"is_default":true})"},
        {"create supplier", [] () -> QCoro::Task<> {
             // The first argument is sent as contact_person and the third as name. The blank ones
             // are left out.
             co_await InventoryAdminService::createSupplier(s("Ali"), QString(), s("Cloth Co"), QString());
         }, "POST", "/dashboard/inventory/suppliers", "", R"({"name":"Cloth Co","contact_person":"Ali"})"},
        {"purchase orders", [] () -> QCoro::Task<> { (void)co_await InventoryAdminService::purchaseOrders(); },
         "GET", "/dashboard/inventory/purchase-orders", "page=1", std::nullopt},
        {"send", [] () -> QCoro::Task<> { co_await InventoryAdminService::sendPO(s("50")); },
         "POST", "/dashboard/inventory/purchase-orders/50/send", "", "{}"},
        {"cancel", [] () -> QCoro::Task<> { co_await InventoryAdminService::cancelPO(s("50")); },
         "POST", "/dashboard/inventory/purchase-orders/50/cancel", "", "{}"},
        {"pay", [] () -> QCoro::Task<> { co_await InventoryAdminService::payPO(s("50"), s("cash"), QString(), 2500); },
         "POST", "/dashboard/inventory/purchase-orders/50/pay", "", R"({"amount":2500.0,"method":"cash"})"},
        {"refund with a note", [] () -> QCoro::Task<> {
             // Refund body: the amount as a double, then the method, then the note when given. The
             // pay row above leaves a blank note out.
             co_await InventoryAdminService::refundPO(s("50"), s("card"), s("late"), 100);
         }, "POST", "/dashboard/inventory/purchase-orders/50/refund", "",
         R"({"amount":100.0,"method":"card","note":"late"})"},
        {"return nothing without a note", [] () -> QCoro::Task<> {
             // With no lines and no note the body still holds an empty items array, and no note
             // key.
             const std::vector<PurchaseReturnLine> lines;
             co_await InventoryAdminService::returnPO(s("50"), lines, QString());
         }, "POST", "/dashboard/inventory/purchase-orders/50/return", "", R"({"items":[]})"},
        {"return lines in order", [] () -> QCoro::Task<> {
             // Return lines keep the order given, item 2 before item 1, and the note follows the
             // items.
             const std::vector<PurchaseReturnLine> lines{{s("2"), 1}, {s("1"), 3}};
             co_await InventoryAdminService::returnPO(s("50"), lines, s("torn"));
         }, "POST", "/dashboard/inventory/purchase-orders/50/return", "",
         R"({"items":[{"purchase_order_item_id":"2","quantity":1},{"purchase_order_item_id":"1","quantity":3}],"note":"torn"})"},
        {"receive only what is outstanding", [partly] () -> QCoro::Task<> {
             // Only the two outstanding lines of partly appear, each with its remaining quantity,
             // in their original order.
             co_await InventoryAdminService::receiveAll(partly);
         }, "POST", "/dashboard/inventory/purchase-orders/50/receive", "",
         R"({"items":[{"purchase_order_item_id":"2","received_quantity":3},{"purchase_order_item_id":"4","received_quantity":3}]})"},
        {"supplier return", [] () -> QCoro::Task<> {
             // A supplier return with a blank second argument and no final value. supplier_id and
             // settlement come before the items, unit_cost 750 goes as 750.0, and the blank and
             // missing values are left out.
             const std::vector<SupplierReturnLine> lines{{s("21"), 2, 750}};
             co_await InventoryAdminService::createSupplierReturn(lines, QString(), s("credit"), s("6"), std::nullopt);
         }, "POST", "/dashboard/inventory/supplier-returns", "",
         R"({"supplier_id":"6","settlement":"credit","items":[{"variant_id":"21","quantity":2,"unit_cost":750.0}]})"},
        {"movements", [] () -> QCoro::Task<> { (void)co_await InventoryAdminService::movements(3); },
         "GET", "/dashboard/inventory/transactions", "page=3", std::nullopt},
        {"warehouse search: empty q still sent", [] () -> QCoro::Task<> {
             (void)co_await InventoryAdminService::searchInWarehouse(QString(), std::nullopt);
         }, "GET", "/dashboard/pos/products/search", "q=", std::nullopt},
    });
}

// When every line is fully received (10 of 10, and 7 against 5), receiveAll makes no request at
// all.
TEST_F(ServiceShapes, ReceiveAllSendsNothingWhenEverythingIsReceived) {
    PurchaseOrder done;
    done.id = s("50");
    done.items = {{s("1"), s("a"), 10, 10, 0, 0}, {s("2"), s("b"), 5, 7, 0, 0}};
    harness::runTask(InventoryAdminService::receiveAll(done));
    EXPECT_TRUE(server.requests().empty());
}

// Debt book calls. Strings are trimmed and blank ones dropped: a debtor search of "  " sends no q,
// " sam " sends q=sam, a note of " " is left out and " partly " becomes "partly". A payment gets
// pos_session_id only for a real shift; kOfflineShift and no shift both leave it out. Payments and
// openings carry their client_reference, and forgive with an empty reason sends only the amount.
TEST_F(ServiceShapes, DebtBook) {
    // The reply for the write rows: a balance together with the customer it belongs to.
    const Json balance = {{"balance", 100}, {"customer", {{"id", 1}}}};
    check({
        {"debtors: blank query sends no q", [] () -> QCoro::Task<> { (void)co_await DebtService::debtors(s("  ")); },
         "GET", "/dashboard/pos/debts", "", std::nullopt},
        {"debtors: q trimmed", [] () -> QCoro::Task<> { (void)co_await DebtService::debtors(s(" sam ")); },
         "GET", "/dashboard/pos/debts", "q=sam", std::nullopt},
        {"statement", [] () -> QCoro::Task<> { (void)co_await DebtService::statement(s("14")); },
         "GET", "/dashboard/pos/debts/14", "", std::nullopt},
        {"pay in the offline shift: no pos_session_id", [] () -> QCoro::Task<> {
             (void)co_await DebtService::pay(s("14"), s("cash"), s(" "), DebtService::kOfflineShift, 500, s("ref-1"));
         }, "POST", "/dashboard/pos/debts/14/payments", "",
         R"({"amount":500.0,"method":"cash","client_reference":"ref-1"})", balance},
        {"pay without a shift", [] () -> QCoro::Task<> {
             (void)co_await DebtService::pay(s("14"), s("cash"), QString(), std::nullopt, 500, s("ref-2"));
         }, "POST", "/dashboard/pos/debts/14/payments", "",
         R"({"amount":500.0,"method":"cash","client_reference":"ref-2"})", balance},
        {"pay in a shift with a note", [] () -> QCoro::Task<> {
             (void)co_await DebtService::pay(s("14"), s("card"), s(" partly "), s("33"), 20, s("ref-3"));
         }, "POST", "/dashboard/pos/debts/14/payments", "",
         R"({"amount":20.0,"method":"card","pos_session_id":"33","note":"partly","client_reference":"ref-3"})", balance},
        {"opening for a new customer with a blank phone", [] () -> QCoro::Task<> {
             (void)co_await DebtService::opening(std::nullopt, s(" Sam "), QString(), s("  "), 900, s("ref-4"));
         }, "POST", "/dashboard/pos/debts/opening", "", R"({"name":"Sam","amount":900.0,"client_reference":"ref-4"})",
         balance},
        {"opening for a known customer", [] () -> QCoro::Task<> {
             (void)co_await DebtService::opening(s("14"), std::nullopt, s("old"), std::nullopt, 900, s("ref-5"));
         }, "POST", "/dashboard/pos/debts/opening", "",
         R"({"customer_id":"14","amount":900.0,"note":"old","client_reference":"ref-5"})", balance},
        {"forgive carries no client reference", [] () -> QCoro::Task<> {
             (void)co_await DebtService::forgive(s("14"), QString(), 50);
         }, "POST", "/dashboard/pos/debts/14/forgive", "", R"({"amount":50.0})", balance},
        {"customer pick", [] () -> QCoro::Task<> { (void)co_await DebtService::pick(QString()); },
         "GET", "/dashboard/pos/debts/customers", "", std::nullopt},
    });
}

// Dashboard, accounting reports and onboarding. Report ranges go as from and to dates in
// year-month-day form, with no time.
TEST_F(ServiceShapes, DashboardReportsOnboarding) {
    // The start carries a time of day that the query drops, so only the calendar date of each end
    // is sent.
    const QDateTime from(QDate(2026, 12, 1), QTime(13, 45));
    const QDateTime to(QDate(2026, 12, 31), QTime(23, 59));
    check({
        {"dashboard", [] () -> QCoro::Task<> { (void)co_await DashboardService::fetch(); },
         "GET", "/dashboard/stats", "", std::nullopt},
        {"profit and loss: dates only", [from, to] () -> QCoro::Task<> {
             (void)co_await AccountingService::profitLoss(from, to);
         }, "GET", "/dashboard/accounting/reports/profit-loss", "from=2026-12-01&to=2026-12-31", std::nullopt},
        {"tax", [from, to] () -> QCoro::Task<> { (void)co_await AccountingService::taxReport(from, to); },
         "GET", "/dashboard/accounting/reports/tax", "from=2026-12-01&to=2026-12-31", std::nullopt},
        {"onboarding", [] () -> QCoro::Task<> { (void)co_await OnboardingService::fetch(); },
         "GET", "/dashboard/onboarding", "", std::nullopt},
    });
}

// Assistant and insights calls. ask sends its second argument as mode and its third as page,
// places mentions before both and gives each mention the type "product"; missing optional parts
// are left out. An empty overrides object makes confirmWrite send {} instead of an overrides key.
// The DELETEs for skills and memory carry a body.
TEST_F(ServiceShapes, AssistantAndInsights) {
    check({
        {"ask with only messages", [] () -> QCoro::Task<> {
             // A single user turn. With no mode, page or mentions, the body holds messages alone.
             const std::vector<AssistantMessage> turns{{s("user"), s("hi")}};
             (void)co_await InsightsService::ask(turns, std::nullopt, std::nullopt);
         }, "POST", "/dashboard/assistant", "", R"({"messages":[{"role":"user","text":"hi"}]})"},
        {"ask with everything", [] () -> QCoro::Task<> {
             // One mention of product 3, sent with its id, the fixed type and its name.
             const std::vector<AssistantMessage> turns{{s("user"), s("hi")}};
             const std::vector<AssistantMention> mentions{{s("3"), s("Hat")}};
             (void)co_await InsightsService::ask(turns, s("setup"), s("products"), mentions);
         }, "POST", "/dashboard/assistant", "",
         R"({"messages":[{"role":"user","text":"hi"}],"mentions":[{"id":"3","type":"product","name":"Hat"}],"page":"products","mode":"setup"})"},
        {"confirm with empty overrides sends {}", [] () -> QCoro::Task<> {
             (void)co_await InsightsService::confirmWrite(s("w1"), Json::object());
         }, "POST", "/dashboard/assistant/writes/w1/confirm", "", "{}"},
        {"confirm with overrides", [] () -> QCoro::Task<> {
             // A non-empty overrides object is wrapped under the overrides key.
             const Json overrides = {{"price", 5}};
             (void)co_await InsightsService::confirmWrite(s("w1"), overrides);
         }, "POST", "/dashboard/assistant/writes/w1/confirm", "", R"({"overrides":{"price":5}})"},
        {"reject", [] () -> QCoro::Task<> { (void)co_await InsightsService::rejectWrite(s("w1")); },
         "POST", "/dashboard/assistant/writes/w1/reject", "", "{}"},
        {"confirm all", [] () -> QCoro::Task<> {
             // Ids for confirm-all are sent as a string array, in order.
             const QStringList ids{s("a"), s("b")};
             (void)co_await InsightsService::confirmAllWrites(ids);
         },
         "POST", "/dashboard/assistant/writes/confirm-all", "", R"({"ids":["a","b"]})"},
        {"delete automation", [] () -> QCoro::Task<> { co_await InsightsService::deleteAutomation(s("7")); },
         "DELETE", "/dashboard/assistant/automations/7", "", std::nullopt},
        {"delete skill", [] () -> QCoro::Task<> { co_await InsightsService::deleteSkill(s("pricing")); },
         "DELETE", "/dashboard/assistant/skills", "", R"({"name":"pricing"})"},
        {"forget", [] () -> QCoro::Task<> { co_await InsightsService::forgetFact(s("x")); },
         "DELETE", "/dashboard/assistant/memory", "", R"({"text":"x"})"},
        {"setup colour", [] () -> QCoro::Task<> { (void)co_await InsightsService::setSetupColor(s("#112233")); },
         "POST", "/dashboard/assistant/setup/color", "", R"({"color":"#112233"})"},
        {"mention search: empty search still sent", [] () -> QCoro::Task<> {
             (void)co_await InsightsService::mentionProducts(QString());
         }, "GET", "/dashboard/products", "search=&per_page=20", std::nullopt},
        {"insights", [] () -> QCoro::Task<> { (void)co_await InsightsService::insights(); },
         "GET", "/dashboard/insights", "", std::nullopt},
    });
}

// Settings, domain and team calls. The settings map is posted as given. Team create takes email,
// name, password and role but sends name first, and an empty role becomes cashier.
TEST_F(ServiceShapes, SettingsDomainTeam) {
    check({
        {"settings fetch", [] () -> QCoro::Task<> { (void)co_await SettingsService::fetch(); },
         "GET", "/dashboard/settings", "", std::nullopt},
        {"settings update sends the map unchanged", [] () -> QCoro::Task<> {
             // Null values in the map stay as null in the body rather than being dropped.
             const Json map = {{"business_lat", nullptr}, {"business_lng", nullptr}};
             co_await SettingsService::update(map);
         }, "PUT", "/dashboard/settings", "", R"({"business_lat":null,"business_lng":null})"},
        {"logo removal", [] () -> QCoro::Task<> { co_await SettingsService::removeLogo(); },
         "DELETE", "/dashboard/settings/logo", "", std::nullopt},
        {"subdomain", [] () -> QCoro::Task<> { (void)co_await SettingsService::changeSubdomain(s("shop")); },
         "POST", "/dashboard/settings/subdomain", "", R"({"subdomain":"shop"})"},
        {"domain save", [] () -> QCoro::Task<> { (void)co_await DomainService::save(s("shop.example")); },
         "POST", "/dashboard/settings/domain", "", R"({"domain":"shop.example"})"},
        {"domain verify", [] () -> QCoro::Task<> { (void)co_await DomainService::verify(); },
         "POST", "/dashboard/settings/domain/verify", "", "{}"},
        {"domain removal", [] () -> QCoro::Task<> { (void)co_await DomainService::remove(); },
         "DELETE", "/dashboard/settings/domain", "", std::nullopt},
        {"team member without a role is a cashier", [] () -> QCoro::Task<> {
             // The role argument is empty, so the body's role is cashier.
             co_await TeamService::create(s("a@b.c"), s("Rana"), s("secret1"), QString());
         }, "POST", "/dashboard/users", "", R"({"name":"Rana","email":"a@b.c","password":"secret1","role":"cashier"})"},
        {"team password", [] () -> QCoro::Task<> { co_await TeamService::setPassword(s("8"), s("newpass")); },
         "PATCH", "/dashboard/users/8/password", "", R"({"password":"newpass"})"},
        {"team toggle", [] () -> QCoro::Task<> { co_await TeamService::toggle(s("8")); },
         "PATCH", "/dashboard/users/8/status", "", "{}"},
        {"team delete", [] () -> QCoro::Task<> { co_await TeamService::del(s("8")); },
         "DELETE", "/dashboard/users/8", "", std::nullopt},
    });
}

// AI import, the product writer, the WhatsApp draft and the outside-AI pending queue. A blank hint
// is left out, and decideAll always sends approved. productContent with no image, no product id
// and a price of 0 goes as JSON with the default tone simple. whatsappDraft takes the intent
// before the order number but sends order_number first. McpService::decideAll picks the confirm or
// reject path from its flag and posts {}.
TEST_F(ServiceShapes, AiImportWriterAndOutsideAi) {
    check({
        {"import from text without hint", [] () -> QCoro::Task<> { (void)co_await AiImportService::startText(s("list"), QString()); },
         "POST", "/dashboard/ai-import", "", R"({"source_type":"text","text":"list"})"},
        {"import from text with hint", [] () -> QCoro::Task<> { (void)co_await AiImportService::startText(s("list"), s("shoes")); },
         "POST", "/dashboard/ai-import", "", R"({"source_type":"text","text":"list","hint":"shoes"})"},
        {"decide item", [] () -> QCoro::Task<> { (void)co_await AiImportService::decideItem(s("i1"), s("pending")); },
         "POST", "/dashboard/ai-import/items/i1/decide", "", R"({"decision":"pending"})"},
        {"decide all is always approved", [] () -> QCoro::Task<> { (void)co_await AiImportService::decideAll(s("j1")); },
         "POST", "/dashboard/ai-import/j1/decide-all", "", R"({"decision":"approved"})"},
        {"run", [] () -> QCoro::Task<> { (void)co_await AiImportService::run(s("j1")); },
         "POST", "/dashboard/ai-import/j1/run", "", "{}"},
        {"destroy", [] () -> QCoro::Task<> { co_await AiImportService::destroy(s("j1")); },
         "DELETE", "/dashboard/ai-import/j1", "", std::nullopt},
        {"product text as JSON; a price of 0 left out", [] () -> QCoro::Task<> {
             (void)co_await AiWriterService::productContent(std::nullopt, s("Hat"), 0.0, std::nullopt);
         }, "POST", "/dashboard/ai/product-content", "", R"({"name":"Hat","tone":"simple"})"},
        {"WhatsApp draft without phone", [] () -> QCoro::Task<> {
             (void)co_await AiWriterService::whatsappDraft(s("confirm"), s("ORD-1"), QString());
         }, "POST", "/dashboard/ai/whatsapp-draft", "", R"({"order_number":"ORD-1","intent":"confirm"})"},
        {"outside AI: reject all", [] () -> QCoro::Task<> { (void)co_await McpService::decideAll(false); },
         "POST", "/dashboard/mcp/pending/reject", "", "{}"},
        {"outside AI: confirm all", [] () -> QCoro::Task<> { (void)co_await McpService::decideAll(true); },
         "POST", "/dashboard/mcp/pending/confirm", "", "{}"},
        {"outside AI: new key", [] () -> QCoro::Task<> { (void)co_await McpService::createToken(); },
         "POST", "/dashboard/mcp/token", "", "{}"},
        {"outside AI: revoke", [] () -> QCoro::Task<> { (void)co_await McpService::revoke(); },
         "DELETE", "/dashboard/mcp/token", "", std::nullopt},
    });
}

// ---- uploads: the same keys as form fields, files under their field names

class ServiceUploads : public ServiceShapes {
protected:
    // Writes a short fixed content to a file of the given name inside dir and returns its path. A
    // failed open is reported through EXPECT_TRUE, but the path is still returned. The file is
    // flushed and closed when f is destroyed on return.
    QString photo(const char* name) {
        const QString path = dir.filePath(QString::fromUtf8(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("\x89PNG fake");
        return path;
    }
    // The text of a form field, none when the form has no such field.
    static std::optional<std::string> field(const Request& r, const std::string& name) {
        // A part header holds name="...", and the value follows the blank line that ends the
        // headers, up to the next CRLF. Only the first part with that name is read.
        const std::string marker = "name=\"" + name + "\"";
        const size_t at = r.body.find(marker);
        if (at == std::string::npos) return std::nullopt;
        // If no header end follows the name, there is no value to read.
        const size_t start = r.body.find("\r\n\r\n", at);
        if (start == std::string::npos) return std::nullopt;
        // If no CRLF follows, end is npos and substr takes the rest of the body.
        const size_t end = r.body.find("\r\n", start + 4);
        return r.body.substr(start + 4, end - start - 4);
    }
    // Counts the parts that carry a file under the given field name. A plain field of the same
    // name has no filename and is not counted.
    static size_t fileParts(const Request& r, const std::string& name) {
        size_t count = 0;
        const std::string marker = "name=\"" + name + "\"; filename=";
        // Searching again from one past each hit counts every occurrence.
        for (size_t at = r.body.find(marker); at != std::string::npos; at = r.body.find(marker, at + 1)) ++count;
        return count;
    }
    // Holds the photos. QTemporaryDir removes the directory and its files when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

// A product with images goes as a multipart form. Booleans become "1" and "0", base_price keeps
// its double form 1500.0, and nested arrays are flattened into bracket keys such as
// variants[0][name]. The blank description is left out, and each image is its own images[] file
// part.
TEST_F(ServiceUploads, ProductWithImagesGoesAsAFlattenedForm) {
    // Every request gets a reply whose id is the number 0.
    server.on("*", ".*", [](const Request&) { return Response::json({{"data", {{"id", 0}}}}); });
    ProductBodyExtras extras;
    extras.checkoutFields = Json::array({{{"label", "Size"}, {"required", false}}});
    const auto id = harness::runTask(ProductsService::createProduct(
        true, s("Shirt"), QString(), 1500, true, variantsOf("A", 3), {photo("a.png"), photo("b.png")}, extras));
    EXPECT_EQ(id, s("0"));  // a numeric 0 is still an id
    const Request r = only();
    EXPECT_EQ(r.path, api_test::api("/dashboard/products"));
    EXPECT_EQ(field(r, "name"), "Shirt");
    EXPECT_EQ(field(r, "base_price"), "1500.0");
    // Both auto_price false and checkout_fields[0][required] false come out as "0" in the form.
    EXPECT_EQ(field(r, "auto_price"), "0");
    EXPECT_EQ(field(r, "track_inventory"), "1");
    EXPECT_EQ(field(r, "variants[0][name]"), "A");
    EXPECT_EQ(field(r, "variants[0][initial_stock]"), "3");
    EXPECT_EQ(field(r, "checkout_fields[0][required]"), "0");
    // A blank description is absent from the form, just as it is from the JSON body.
    EXPECT_EQ(field(r, "description"), std::nullopt);
    EXPECT_EQ(fileParts(r, "images[]"), 2u);
}

// productContent sends a form when a product id or an image is present. The first call has id 12
// and price 1500 but no file part. The second has a photo, and its price of 0 and missing id are
// left out.
TEST_F(ServiceUploads, ProductTextWithAProductIdAndNoPhotoIsAFormWithoutFiles) {
    server.on("*", ".*", [](const Request&) { return Response::json({{"data", Json::object()}}); });
    // The fifth argument sets the tone, here formal instead of the default.
    harness::runTask(AiWriterService::productContent(std::nullopt, s("Hat"), 1500.0, s("12"), s("formal")));
    Request r = only();
    EXPECT_EQ(field(r, "price"), "1500.0");
    EXPECT_EQ(field(r, "product_id"), "12");
    EXPECT_EQ(field(r, "tone"), "formal");
    EXPECT_EQ(fileParts(r, "image"), 0u);

    // Forget the first request so that the next only() sees the second call alone.
    server.clearRequests();
    harness::runTask(AiWriterService::productContent(photo("p.png"), s("Hat"), 0.0, std::nullopt));
    r = only();
    EXPECT_EQ(field(r, "price"), std::nullopt);
    EXPECT_EQ(field(r, "product_id"), std::nullopt);
    EXPECT_EQ(fileParts(r, "image"), 1u);
}

// The fields go out by PUT first, and new images follow by POST only after that PUT succeeds. A
// 422 on the PUT raises ApiException, and no image upload is attempted.
TEST_F(ServiceUploads, UpdateUploadsNewImagesOnlyAfterTheFieldsWereSaved) {
    server.on("*", ".*", [](const Request& r) {
        // Only the PUT is refused; any other request would be accepted. So the missing upload
        // shows the order of the steps, not a refusal by the server.
        if (r.method == "PUT") return Response::json({{"message", "refused"}}, 422);
        return Response::json({{"data", Json::object()}});
    });
    EXPECT_THROW(harness::runTask(ProductsService::updateProduct(s("5"), true, s("a"), QString(), 1, true,
                                                                 Json::array(), {photo("n.png")})),
                 ApiException);
    EXPECT_EQ(server.requestCount("POST", api_test::api("/dashboard/products/5/images")), 0u);

    // Now the PUT is accepted too. The second pass must make exactly two requests, with the single
    // new image in the second.
    server.on("PUT", ".*", [](const Request&) { return Response::json({{"data", Json::object()}}); });
    server.clearRequests();
    harness::runTask(ProductsService::updateProduct(s("5"), true, s("a"), QString(), 1, true, Json::array(),
                                                    {photo("n.png")}));
    // ASSERT stops the test before requests()[1] is read when fewer than two requests were made.
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(fileParts(server.requests()[1], "images[]"), 1u);
}

// First pass: no parent, and a reply holding only a name, which gives an empty id and a single
// request. Second pass: parent "2" and a reply with id 31, which gives "31" and a second request
// that uploads the image to categories-manage/31/image.
TEST_F(ServiceUploads, CategoryImageFollowsOnlyANamedCategory) {
    server.on("*", ".*", [](const Request&) { return Response::json({{"data", {{"name", "x"}}}}); });
    EXPECT_EQ(harness::runTask(ProductsService::createCategoryFull(photo("c.png"), s("Hats"), std::nullopt)), QString());
    EXPECT_EQ(server.requests().size(), 1u);

    server.on("*", ".*", [](const Request&) { return Response::json({{"data", {{"id", 31}}}}); });
    server.clearRequests();
    EXPECT_EQ(harness::runTask(ProductsService::createCategoryFull(photo("c.png"), s("Hats"), s("2"))), s("31"));
    ASSERT_EQ(server.requests().size(), 2u);
    EXPECT_EQ(server.requests()[1].path, api_test::api("/dashboard/categories-manage/31/image"));
    EXPECT_EQ(fileParts(server.requests()[1], "image"), 1u);
}

// An order id holding slashes and dot segments must stay inside the order path. The request path
// still starts with /dashboard/orders/, and no request reaches the settings path.
TEST_F(ServiceShapes, IdsFromOutsideCannotReachAnotherEndpoint) {
    server.on("*", ".*", [](const Request&) { return Response::json({{"data", Json::object()}}); });
    harness::runTask(OrdersService::detail(s("5/../../settings")));
    const Request r = only();
    // One path segment, whatever the id holds.
    EXPECT_EQ(r.path.rfind(api_test::api("/dashboard/orders/"), 0), 0u) << r.path;
    EXPECT_EQ(server.requestCount("*", api_test::api("/dashboard/settings")), 0u);
}

}  // namespace
