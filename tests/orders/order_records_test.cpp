// The readers of the order tools' records, the courier message, the exchange-rate line and
// the date range of the order export.

#include <gtest/gtest.h>

#include <array>

#include "core/api_client.h"
#include "core/json.h"
#include "models/order.h"
#include "screens/common/order_contact.h"
#include "screens/orders/order_digital_section.h"
#include "screens/orders/order_ui.h"
#include "services/digital_service.h"
#include "services/merchant_tools_service.h"
#include "support/harness.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

class OrderRecordsTest : public harness::AppTest {
protected:
    // ApiClient::currency is static and outlives a single test, so it is set after the harness
    // setup in every test, whatever an earlier test left there.
    void SetUp() override {
        harness::AppTest::SetUp();
        ApiClient::currency = QStringLiteral("SYP");
    }
};

// The cases check what OrderExtras falls back to. A non-object body and JSON nulls both give the
// delivery fulfilment and the online source, with no author and no pickup address. A pickup value
// that is a string gives no address. In the manual case the notes array holds four entries, and
// only the two objects become notes.
TEST_F(OrderRecordsTest, ExtrasTakeDefaultsAndSkipWhatIsNotANote) {
    struct Case {
        const char* name;
        const char* json;
        const char* fulfilment;
        const char* source;
        bool createdBy;
        bool pickupAddress;
        size_t notes;
    };
    const Case cases[] = {
        {"not an object", "[]", "delivery", "online", false, false, 0},
        {"nulls take the defaults", R"({"fulfillment_type": null, "source": null, "created_by": null})", "delivery",
         "online", false, false, 0},
        {"pickup that is no object", R"({"fulfillment_type": "pickup", "pickup": "shop"})", "pickup", "online", false,
         false, 0},
        {"manual with its author and notes",
         R"({"source": "manual", "created_by": "رامي", "pickup": {"address": "الحمرا"},
             "internal_notes": [{"id": 1, "body": "a"}, 5, null, {"id": "2", "body": "b"}]})",
         "delivery", "manual", true, true, 2},
    };
    for (const Case& c : cases) {
        const OrderExtras e = OrderExtras::fromJson(json::parse(c.json));
        EXPECT_EQ(e.fulfillmentType, QLatin1String(c.fulfilment)) << c.name;
        EXPECT_EQ(e.source, QLatin1String(c.source)) << c.name;
        EXPECT_EQ(e.createdBy.has_value(), c.createdBy) << c.name;
        EXPECT_EQ(e.pickupAddress.has_value(), c.pickupAddress) << c.name;
        EXPECT_EQ(e.notes.size(), c.notes) << c.name;
    }
    // Case index 3 is the manual one. It is parsed again to check the two flags that follow from
    // source and fulfilment type: manual, and not pickup.
    const OrderExtras manual = OrderExtras::fromJson(json::parse(cases[3].json));
    EXPECT_TRUE(manual.isManual());
    EXPECT_FALSE(manual.isPickup());
    EXPECT_EQ(manual.notes[0].id, QStringLiteral("1"));  // a numeric id reads as text
}

// A note's time is set only from a non-empty ISO text. An empty text, a number or free words all
// leave it unset instead of producing some time.
TEST_F(OrderRecordsTest, NoteTimeOnlyFromANonEmptyIsoText) {
    EXPECT_FALSE(OrderNote::fromJson(json::parse(R"({"created_at": ""})")).createdAt);
    EXPECT_FALSE(OrderNote::fromJson(json::parse(R"({"created_at": 1700000000})")).createdAt);
    EXPECT_FALSE(OrderNote::fromJson(json::parse(R"({"created_at": "yesterday"})")).createdAt);
    const OrderNote n = OrderNote::fromJson(json::parse(R"({"id": 9, "body": "x", "author_name": "ريم",
                                                            "created_at": "2026-12-14T09:00:00Z"})"));
    ASSERT_TRUE(n.createdAt);
    // Reading the time back in UTC shows the trailing Z is honoured, so the value is not shifted
    // into the local zone.
    EXPECT_EQ(n.createdAt->toUTC().toString(Qt::ISODate), QStringLiteral("2026-12-14T09:00:00Z"));
    EXPECT_EQ(n.authorName, u("ريم"));
}

// List entries that are not objects are dropped, so an entitlement list holding only a number and
// a string leaves no entitlements and counts as empty. ready stays false when absent.
TEST_F(OrderRecordsTest, DigitalStateReadsLeniently) {
    const OrderDigital none = OrderDigital::fromJson(json::parse(R"({"entitlements": [3, "x"]})"));
    EXPECT_TRUE(none.isEmpty());
    EXPECT_FALSE(none.ready);
    const OrderDigital d = OrderDigital::fromJson(json::parse(R"({
        "ready": true, "has_digital_items": "yes",
        "entitlements": [{"entitlement_id": 7, "kind": "codes", "status": "active", "codes_count": "3",
                          "codes_revealed": true, "download_limit": null,
                          "checkout_values": {"الحساب": "p1", "المنصة": null}}]})"));
    EXPECT_TRUE(d.ready);
    EXPECT_FALSE(d.hasDigitalItems);  // only the JSON value true counts
    EXPECT_FALSE(d.isEmpty());        // it has an entitlement
    const DigitalEntitlement& e = d.entitlements.front();
    EXPECT_EQ(e.entitlementId, QStringLiteral("7"));
    // codes_count sent as the text "3" still reads as 3. A null download_limit leaves the limit
    // unset rather than zero.
    EXPECT_EQ(e.codesCount, 3);
    EXPECT_FALSE(e.downloadLimit);
    ASSERT_EQ(e.checkoutValues.size(), 2u);
    EXPECT_EQ(e.checkoutValues[0].first, u("الحساب"));  // in the answer's order
    EXPECT_EQ(e.checkoutValues[1].second, QString());   // null reads as empty
}

// The detail line starts with the kind's label, and further parts are joined by a middle dot. For
// codes it adds the count and the revealed state. For files it adds downloads as "n من limit" when
// a limit exists, else just the count. A manual item adds its delivery promise only while awaiting
// delivery. A revoked item adds its reason. A kind with no label, such as seat, shows as sent.
TEST_F(OrderRecordsTest, EntitlementDetailLine) {
    struct Case {
        const char* json;
        const char* line;
    };
    const Case cases[] = {
        {R"({"kind": "codes", "status": "active", "codes_count": 3, "codes_revealed": true})", "كود · 3 كود · انشاف"},
        {R"({"kind": "file", "download_count": 2, "download_limit": 5})", "ملف · نزّل 2 من 5"},
        {R"({"kind": "file", "download_count": 2})", "ملف · نزّل 2"},
        {R"({"kind": "manual", "status": "awaiting_delivery", "delivery_eta": "ساعة"})", "خدمة يدوية · الوعد: ساعة"},
        {R"({"kind": "manual", "status": "active", "delivery_eta": "ساعة"})", "خدمة يدوية"},
        {R"({"kind": "seat", "status": "revoked", "revoke_reason": "أوقفه المتجر"})", "seat · أوقفه المتجر"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order_digital::detailLine(DigitalEntitlement::fromJson(json::parse(c.json))), u(c.line)) << c.json;
}

// The range has n days and includes today, so its start lies n − 1 days back. 1 gives today at
// both ends and 30 goes back 29 days. 365 days across a year with no 29 February starts on the day
// after today's calendar date a year earlier, and the time of day is dropped.
TEST_F(OrderRecordsTest, OrderExportCoversTheDaysEndingToday) {
    const QDateTime now(QDate(2026, 3, 5), QTime(10, 30));
    EXPECT_EQ(ExportService::orderRange(1, now), std::make_pair(QStringLiteral("2026-03-05"), QStringLiteral("2026-03-05")));
    EXPECT_EQ(ExportService::orderRange(30, now), std::make_pair(QStringLiteral("2026-02-04"), QStringLiteral("2026-03-05")));
    EXPECT_EQ(ExportService::orderRange(365, now).first, QStringLiteral("2025-03-06"));
}

// The line is written from the side that makes the number at least 1. A rate of 2 reads as one
// unit of the first currency, while 0.0001 is turned round to 1 / 0.0001 = 10000 units of the
// first per one unit of the second.
TEST_F(OrderRecordsTest, ExchangeLine) {
    EXPECT_EQ(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), 0.0001), u("1 $ = 10000 ل.س"));
    EXPECT_EQ(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), 2), u("1 ل.س = 2 $"));
    EXPECT_EQ(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), 2.5), u("1 ل.س = 2.5 $"));
    EXPECT_EQ(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), 0.4), u("1 $ = 2.5 ل.س"));
    // The expected texts show the rounding: 1 / 1.5e-5 ≈ 66666.67 shows as a whole 66667, 1 / 0.3
    // ≈ 3.333 as 3.33, and 1 / 0.4 = 2.5 keeps its single decimal.
    EXPECT_EQ(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), 1.5e-5), u("1 $ = 66667 ل.س"));
    EXPECT_EQ(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), 0.3), u("1 $ = 3.33 ل.س"));
    // No rate, no line: never "infinity".
    EXPECT_FALSE(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), 0));
    // A negative rate gets the same empty result as zero.
    EXPECT_FALSE(order_ui::describeRate(u("ل.س"), QStringLiteral("$"), -3));
}

// Parses an order detail straight from a JSON literal, which keeps the courier cases short.
OrderDetail detail(const char* json) { return OrderDetail::fromJson(json::parse(json)); }

// The message runs number, customer, phone, address and pin lines, then a blank line, the items, a
// blank line, the payment line and an optional note. Per the cases, the variant name "Default" is
// dropped but "افتراضي" is printed. Counts and amounts use thousands separators (1200 → 1,200).
// With no total, the remaining_cod of 4000 is the amount to collect. A paid status wins over cash
// on delivery. Blank notes are left out and others are trimmed. A blank address falls back to
// address_line1, and an empty city is left out.
TEST_F(OrderRecordsTest, CourierMessage) {
    struct Case {
        const char* name;
        const char* order;
        const char* message;
    };
    const Case cases[] = {
        {"unpaid cash on delivery",
         R"({"number": "ORD-7", "customer": "سارة", "phone": "0933 111 222", "total": 27000,
             "payment_method": "cod", "payment_status": "pending",
             "shipping_address": {"address": "المزة", "city": "دمشق"},
             "items": [{"product_name": "قميص", "variant_name": "أحمر", "quantity": 2},
                       {"product_name": "حقيبة", "variant_name": "Default", "quantity": 1}]})",
         "📦 طلب ORD-7\n👤 سارة\n📞 0933 111 222\n📍 المزة، دمشق\n\n• قميص (أحمر) × 2\n• حقيبة × 1\n\n"
         "💵 حصّل من الزبون: 27,000 ل.س"},
        {"no items: one empty line before the payment",
         R"({"number": "ORD-8", "payment_method": "cod", "remaining_cod": 4000, "notes": "  "})",
         "📦 طلب ORD-8\n\n💵 حصّل من الزبون: 4,000 ل.س"},
        {"paid wins over cash on delivery",
         R"({"number": "ORD-9", "payment_method": "cod", "payment_status": "paid",
             "items": [{"product_name": "كتاب", "variant_name": "افتراضي", "quantity": 1200}], "notes": " اتصل أولًا "})",
         "📦 طلب ORD-9\n\n• كتاب (افتراضي) × 1,200\n\n✅ مدفوع — ما في تحصيل\n📝 اتصل أولًا"},
        {"another method with no label, address line 1 and a map pin",
         R"({"number": "ORD-10", "payment_method": "sham_cash",
             "shipping_address": {"address": "   ", "address_line1": "شارع بغداد", "city": "", "lat": 33.5, "lng": "36.2 E"}})",
         "📦 طلب ORD-10\n📍 شارع بغداد\n🗺️ https://www.google.com/maps/search/?api=1&query=33.5,36.2%20E\n\n"
         "💳 شام كاش — ما في تحصيل نقدي"},
        {"a pin needs both coordinates",
         R"({"number": "ORD-11", "payment_method": "card", "shipping_address": {"lat": 33.5, "lng": null}})",
         "📦 طلب ORD-11\n\n💳 بطاقة — ما في تحصيل نقدي"},
    };
    // The pin case passes "36.2 E" through as text, encoding its space as %20, while a null lng
    // removes the whole map line.
    for (const Case& c : cases) EXPECT_EQ(order_contact::courierMessage(detail(c.order)), u(c.message)) << c.name;
}

// Each coordinate is percent-encoded on its own, and only the joining comma stays literal. So "+"
// becomes %2B, "&", "=", "#", "," and "/" are escaped, and "-" is kept. A coordinate can then
// never add a parameter or split the query.
TEST_F(OrderRecordsTest, MapLinkEncodesEachCoordinateWhole) {
    // Characters that mean something in a link stay part of the coordinate they came in.
    const std::array<std::array<const char*, 3>, 4> cases = {{
        {"33.5011", "36.2465", "33.5011,36.2465"},
        {"+33.5", "-36.2", "%2B33.5,-36.2"},
        {"33.5&z=1", "36#x", "33.5%26z%3D1,36%23x"},
        {"33,5", "36/2", "33%2C5,36%2F2"},
    }};
    for (const auto& [lat, lng, query] : cases)
        EXPECT_EQ(order_contact::mapLink(u(lat), u(lng)),
                  u("https://www.google.com/maps/search/?api=1&query=") + QString::fromLatin1(query))
            << lat << " " << lng;
}

}  // namespace

namespace {

// Each active variant becomes its own pick. A product without variants gives none, and a
// non-object entry is skipped, so the entries here give 3 + 1 + 1 + 0 + 0 = 5 picks. A variant
// named Default or افتراضي takes the product name alone. A null variant price takes the base
// price, and "abc" with no base price gives 0. Digital or back-order products carry no stock limit
// even when inventory is tracked.
TEST_F(OrderRecordsTest, ProductPicksFromTheProductSearch) {
    const Json answer = json::parse(R"({"data": [
        {"name": "قميص", "sku": " SH ", "base_price": "1500.5", "track_inventory": true, "is_coming_soon": true,
         "images": [{"url": "a.png"}, {"url": "b.png", "is_primary": true}],
         "variants": [{"id": 1, "name": "Default", "stock_quantity": 4},
                      {"id": 2, "name": " أحمر ", "sku": "SH-R", "price": 1800, "stock_quantity": "7"},
                      {"id": 3, "name": "أزرق", "is_active": false},
                      {"id": 4, "name": "افتراضي", "price": null}]},
        {"name": "كتاب", "track_inventory": true, "is_digital": true, "images": [{"url": "c.png"}],
         "variants": [{"id": 5, "price": "abc"}]},
        {"name": "حقيبة", "track_inventory": true, "allow_backorder": true, "variants": [{"id": 6}]},
        {"name": "بلا أصناف"},
        "not a product"]})");
    const std::vector<ProductPick> picks = ProductPick::listFromJson(answer);
    ASSERT_EQ(picks.size(), 5u);
    EXPECT_EQ(picks[0].name, u("قميص"));          // "Default" is the product itself
    EXPECT_EQ(picks[0].price, 1500.5);              // base price from a text
    EXPECT_EQ(picks[0].sku, QStringLiteral("SH"));  // the product's code, trimmed
    EXPECT_EQ(picks[0].stockQuantity, 4);
    EXPECT_EQ(picks[0].imageUrl, QStringLiteral("b.png"));  // the primary picture
    EXPECT_TRUE(picks[0].comingSoon);
    EXPECT_EQ(picks[1].name, u("قميص (أحمر)"));
    EXPECT_EQ(picks[1].price, 1800);
    EXPECT_EQ(picks[1].sku, QStringLiteral("SH-R"));
    EXPECT_EQ(picks[1].stockQuantity, 7);
    EXPECT_EQ(picks[2].variantId, QStringLiteral("4"));  // the inactive one is skipped
    EXPECT_EQ(picks[2].name, u("قميص"));
    EXPECT_EQ(picks[2].price, 1500.5);                    // a null price takes the base price
    EXPECT_EQ(picks[3].price, 0);                         // an unreadable price
    EXPECT_FALSE(picks[3].stockQuantity);                 // digital: not limited
    EXPECT_FALSE(picks[3].sku);
    EXPECT_EQ(picks[3].imageUrl, QStringLiteral("c.png"));  // the first picture without a primary one
    EXPECT_FALSE(picks[4].stockQuantity);                   // back-orders allowed
    EXPECT_FALSE(picks[4].imageUrl);
}

// Zone entries that are not objects are dropped, and a missing fee reads as 0. The shipping mode
// "carrier" sets carrierShipping. pickup_enabled needs a JSON true, so the text "true" leaves it
// off. A numeric pickup_address reads as text, and null payment methods give an empty list. A
// status's value becomes its key.
TEST_F(OrderRecordsTest, ManualOrderOptionsAndPickupSettings) {
    const ManualOrderOptions o = ManualOrderOptions::fromJson(json::parse(R"({
        "shipping_zones": [{"name": "دمشق", "fee": "2000"}, 3, {"name": "حلب"}],
        "shipping_mode": "carrier", "shipping_carriers": [{"key": "mirsal", "label": "مرسال"}],
        "shipping_cost": 1500, "pickup_enabled": "true", "pickup_address": 12,
        "payment_methods": null, "statuses": [{"value": "pending", "label": "قيد الانتظار"}]})"));
    ASSERT_EQ(o.shippingZones.size(), 2u);
    EXPECT_EQ(o.shippingZones[0].fee, 2000);
    EXPECT_EQ(o.shippingZones[1].fee, 0);
    EXPECT_TRUE(o.carrierShipping);
    EXPECT_EQ(o.carriers.at(0).key, QStringLiteral("mirsal"));
    EXPECT_FALSE(o.pickupEnabled);  // only the JSON value true
    EXPECT_EQ(o.pickupAddress, QStringLiteral("12"));
    EXPECT_TRUE(o.paymentMethods.empty());
    EXPECT_EQ(o.statuses.at(0).key, QStringLiteral("pending"));

    // The pickup keys from "data" when it is an object, else from the top level.
    EXPECT_TRUE(PickupSettings::fromJson(json::parse(R"({"data": {"pickup_enabled": true}})")).pickupEnabled);
    // Here data is an array, not an object, so pickup_enabled and pickup_hours are taken from the
    // top level instead.
    const PickupSettings top = PickupSettings::fromJson(json::parse(R"({"data": [], "pickup_enabled": true, "pickup_hours": "9-5"})"));
    EXPECT_TRUE(top.pickupEnabled);
    EXPECT_EQ(top.pickupHours, QStringLiteral("9-5"));
    EXPECT_EQ(ReportsService::d(QDate(987, 3, 5)), QStringLiteral("0987-03-05"));
}

}  // namespace
