/*
 * Runs table-driven checks that each listed key which accepts only one JSON shape rejects a wrong
 * shape with DecodeError while still decoding null. A second test checks that DecodeError is not
 * caught as an ApiException. withValue builds a minimal object that places one value at a flat,
 * nested or list-nested path, and decoder<T> wraps each record's fromJson in a uniform callable so
 * one loop drives all the record types.
 */
#include <gmock/gmock.h>
#include <functional>

#include "core/api_exception.h"
#include "model_test_util.h"
#include "models/category_pricing.h"
#include "models/customer_records.h"
#include "models/debt.h"
#include "models/decode_error.h"
#include "models/order.h"
#include "models/pos_records.h"
#include "models/product.h"
#include "models/purchasing.h"
#include "models/shipping.h"
#include "models/stock.h"

using model_test::parse;

namespace {

// One table row. record and path label the failure trace, decode runs the record's fromJson, and
// bad is JSON text that is parsed before it is inserted.
struct StrictKey {
    const char* record;
    std::function<void(const Json&)> decode;
    const char* path;  // "key", "outer.key" inside an object, "outer[].key" inside a list
    const char* bad;   // a value of the wrong kind
};

template <typename T>
std::function<void(const Json&)> decoder() {
    // The decoded record is discarded, since only whether fromJson throws matters.
    return [](const Json& j) { (void)T::fromJson(j); };
}

// Places value at path. "shipment.events" gives {"shipment": {"events": value}}, and
// "items[].checkout_values" strips the [] suffix to give {"items": [{"checkout_values": value}]}.
// Only the first dot splits the path, so any later dots stay inside the inner key.
Json withValue(const char* path, const Json& value) {
    Json j = Json::object();
    const std::string p = path;
    const auto dot = p.find('.');
    if (dot == std::string::npos) {
        j[p] = value;
        return j;
    }
    std::string outer = p.substr(0, dot);
    Json inner = Json::object();
    inner[p.substr(dot + 1)] = value;
    // The length must exceed 2, so an outer part that is only "[]" stays an object key instead of
    // becoming an empty one.
    if (outer.size() > 2 && outer.compare(outer.size() - 2, 2, "[]") == 0) {
        outer.resize(outer.size() - 2);
        j[outer] = Json::array({inner});
    } else {
        j[outer] = inner;
    }
    return j;
}

}  // namespace

// Every key the records accept only in one shape: a wrong shape fails the whole decode with a
// DecodeError, while null (and a missing key) is always fine.
TEST(StrictKeys, WrongKindFailsAndNullDecodes) {
    // Each bad value is a kind the key never takes, such as a string where a list is expected or a
    // number where an object or text is expected.
    const StrictKey cases[] = {
        {"Product", decoder<Product>(), "images", R"("a.png")"},
        {"Product", decoder<Product>(), "extra_categories", R"({"id": 1})"},
        {"Product", decoder<Product>(), "variants", "3"},
        {"Product", decoder<Product>(), "checkout_fields", "true"},
        {"PricingSettings", decoder<PricingSettings>(), "rounding_steps", "500"},
        {"BulkPricePreview", decoder<BulkPricePreview>(), "samples", "{}"},
        {"CountryPricing", decoder<CountryPricing>(), "rules", R"("SY")"},
        {"OrderDetail", decoder<OrderDetail>(), "items", "{}"},
        {"OrderDetail", decoder<OrderDetail>(), "deposit_amount", R"("5000")"},
        {"OrderDetail", decoder<OrderDetail>(), "remaining_cod", "true"},
        {"OrderDetail", decoder<OrderDetail>(), "items[].checkout_values", "1"},
        {"OrderItemLine", decoder<OrderItemLine>(), "checkout_values", R"("Size: L")"},
        {"Invoice", decoder<Invoice>(), "items", "7"},
        {"Invoice", decoder<Invoice>(), "order", "[]"},
        {"Invoice", decoder<Invoice>(), "store", R"("Kavrel")"},
        {"Invoice", decoder<Invoice>(), "customer", "5"},
        {"Invoice", decoder<Invoice>(), "totals", "[1]"},
        {"Customer", decoder<Customer>(), "email", "5"},
        {"Customer", decoder<Customer>(), "phone", "963912345678"},
        {"AbandonedCartRow", decoder<AbandonedCartRow>(), "items", "{}"},
        {"PosReceipt", decoder<PosReceipt>(), "items", R"("Tea")"},
        {"SalesReport", decoder<SalesReport>(), "top_products", "{}"},
        {"DebtStatement", decoder<DebtStatement>(), "entries", "0"},
        {"Shipment", decoder<Shipment>(), "proof_urls", R"("p.jpg")"},
        {"Shipment", decoder<Shipment>(), "events", "{}"},
        {"ShipmentCard", decoder<ShipmentCard>(), "shipment.events", "1"},
        {"ShippingAreaGroup", decoder<ShippingAreaGroup>(), "areas", "{}"},
        {"StockLevel", decoder<StockLevel>(), "warehouses", "{}"},
        {"Warehouse", decoder<Warehouse>(), "address", "12"},
        {"Warehouse", decoder<Warehouse>(), "manager_name", "{}"},
        {"PurchaseOrder", decoder<PurchaseOrder>(), "items", "{}"},
        {"PurchaseOrder", decoder<PurchaseOrder>(), "payments", "1"},
        {"Supplier", decoder<Supplier>(), "phone", "963"},
        {"Supplier", decoder<Supplier>(), "contact_person", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.record) + " " + c.path);
        // The wrong kind must throw DecodeError, and null at the same path must decode without any
        // exception.
        EXPECT_THROW(c.decode(withValue(c.path, parse(c.bad))), DecodeError);
        EXPECT_NO_THROW(c.decode(withValue(c.path, Json())));
    }
}

// Screens show an ApiException's own message; a reply the client cannot read must not pass as
// one, and its text names the offending key for the log.
TEST(StrictKeys, DecodeErrorIsNotAServerError) {
    // ApiException is caught before DecodeError, so the test fails if DecodeError is caught as
    // one. The message must quote the key name.
    try {
        (void)Product::fromJson(parse(R"({"images": 1})"));
        FAIL() << "expected a decode error";
    } catch (const ApiException&) {
        FAIL() << "a decode error must not be caught as a server error";
    } catch (const DecodeError& e) {
        EXPECT_THAT(e.what(), ::testing::HasSubstr("\"images\""));
    }
}
