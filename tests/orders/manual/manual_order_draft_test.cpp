/*
 * Checks ManualOrderDraft as plain data, with no screen. Each test builds a draft through the
 * helpers below, usually applyOptions followed by one line. It then changes the typed fields and
 * reads the derived values (discountAmount, shippingEstimate, total, refusal, isDirty) or the JSON
 * that body() builds. applyOptions has to run first because it sets the defaults the later checks
 * rely on, such as the first shipping zone as the region and the first payment method.
 */
#include <gtest/gtest.h>

#include "core/formatters.h"
#include "screens/orders/manual_order_draft.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Builds a pick whose name is "P" followed by its id. A stock of nullopt means the quantity is not
// limited, as the "free" lines in LinesKeepWithinTheStock show.
ProductPick pick(const char* id, double price, std::optional<int64_t> stock) {
    ProductPick p;
    p.variantId = QString::fromLatin1(id);
    p.name = QStringLiteral("P") + p.variantId;
    p.price = price;
    p.stockQuantity = stock;
    return p;
}

// A store priced by zones: two zones at 5000 and 8000, a flat cost of 7000 that applies once the
// zones are cleared, and one payment method. A threshold of 0 leaves free shipping off, as the
// 7000 estimate for a 3000 order in ShippingEstimateFollowsTheStoreSetup shows.
ManualOrderOptions zones(double threshold = 0) {
    ManualOrderOptions o;
    o.shippingZones = {{5000, u("دمشق")}, {8000, u("ريف دمشق")}};
    o.shippingCost = 7000;
    o.freeShippingThreshold = threshold;
    o.paymentMethods = {{QStringLiteral("cod"), u("عند الاستلام")}};
    return o;
}

// A store that ships by courier, with count carriers taken in order from keys, so count must stay
// within 0 to 2. Both fields of each carrier get the key.
ManualOrderOptions carriers(int count) {
    ManualOrderOptions o;
    o.carrierShipping = true;
    const char* keys[] = {"mirsal", "babel"};
    for (int i = 0; i < count; ++i) o.carriers.push_back({QString::fromLatin1(keys[i]), QString::fromLatin1(keys[i])});
    return o;
}

// A draft that is complete apart from shipping. The options are applied first, a name and phone
// are typed, and there is one line priced at subtotal, so the order's subtotal is exactly that
// value.
ManualOrderDraft withLines(ManualOrderOptions options, double subtotal) {
    ManualOrderDraft d;
    d.applyOptions(std::move(options));
    d.name = u("سامي");
    d.phone = QStringLiteral("0933000000");
    d.lines.push_back({pick("v1", subtotal, std::nullopt), 1, subtotal, false});
    return d;
}

// City, village and label all read city, so body()'s city can be checked against the area's.
ShippingArea area(int64_t village, const QString& city) {
    ShippingArea a;
    a.villageId = village;
    a.city = city;
    a.village = city;
    a.label = city;
    return a;
}

TEST(ManualOrderDraft, DiscountIsCappedRoundedAndSentAsTyped) {
    struct Case {
        const char* typed;
        bool percent;
        double amount;
        bool sent;
    };
    // Every case has a subtotal of 10000. Percent 10 gives 1000, and 150 is capped at the whole
    // 10000. Amount 20000 is capped at 10000, and 12.345 rounds to 12.35. Arabic-Indic digits
    // parse like Latin ones. Zero, negative, non-numeric and empty input give 0 and leave both
    // discount keys out of the body.
    const Case cases[] = {
        {"10", true, 1000, true},     {"150", true, 10000, true},  {"20000", false, 10000, true},
        {"12.345", false, 12.35, true}, {"٢٥٠", false, 250, true},  {"0", false, 0, false},
        {"-5", false, 0, false},      {"abc", true, 0, false},     {"", false, 0, false},
    };
    for (const Case& c : cases) {
        ManualOrderDraft d = withLines(zones(), 10000);
        d.discount = QString::fromUtf8(c.typed);
        d.discountPercent = c.percent;
        EXPECT_DOUBLE_EQ(d.discountAmount(), c.amount) << c.typed;
        const Json body = d.body();
        EXPECT_EQ(body.contains("discount_type"), c.sent) << c.typed;
        if (c.sent) {
            EXPECT_EQ(body["discount_type"], c.percent ? "percent" : "amount") << c.typed;
            // The value sent is the number as typed, not the capped or rounded amount. For
            // example, 150 percent goes out as 150 and 20000 as 20000, while discountAmount
            // reported 10000 for both.
            EXPECT_DOUBLE_EQ(body["discount_value"].get<double>(), *formatters::parseTypedNumber(QString::fromUtf8(c.typed))) << c.typed;
        }
    }
}

TEST(ManualOrderDraft, ShippingEstimateFollowsTheStoreSetup) {
    // Threshold and subtotal are both 100000, so shipping is free at equality. At 99999 the order
    // pays 5000, the first zone's fee, because applyOptions chose that zone as the region.
    ManualOrderDraft zone = withLines(zones(100000), 100000);
    EXPECT_EQ(zone.region, u("دمشق"));
    EXPECT_EQ(zone.shippingEstimate(), 0.0) << "free from the threshold on";
    zone.lines[0].price = 99999;
    EXPECT_EQ(zone.shippingEstimate(), 5000.0);
    zone.region = u("ريف دمشق");
    EXPECT_EQ(zone.shippingEstimate(), 8000.0);
    // A region that matches no zone has no estimate at all, which is not the same as a fee of 0.
    zone.region = u("حلب");
    EXPECT_EQ(zone.shippingEstimate(), std::nullopt);
    // A typed fee overrides the zone table once its spaces are trimmed. Pickup then overrides even
    // the typed fee with 0.
    zone.shippingFee = QStringLiteral(" 1500 ");
    EXPECT_EQ(zone.shippingEstimate(), 1500.0);
    zone.pickup = true;
    EXPECT_EQ(zone.shippingEstimate(), 0.0);

    ManualOrderOptions flat = zones();
    flat.shippingZones.clear();
    ManualOrderDraft noZones = withLines(flat, 3000);
    // With no zones the flat 7000 applies and no shipping_region is sent, so the total is 3000 +
    // 7000 = 10000.
    EXPECT_EQ(noZones.shippingEstimate(), 7000.0);
    EXPECT_FALSE(noZones.body().contains("shipping_region"));
    EXPECT_DOUBLE_EQ(noZones.total(), 10000);

    ManualOrderDraft courier = withLines(carriers(2), 3000);
    // With courier shipping and nothing typed, the draft has no estimate to show.
    EXPECT_EQ(courier.shippingEstimate(), std::nullopt);
    courier.shippingFee = QStringLiteral("x");
    EXPECT_EQ(courier.shippingEstimate(), 0.0) << "a typed charge that is not a number counts as 0";
}

TEST(ManualOrderDraft, StartsWithTheStoresPaymentAndAlwaysConfirmed) {
    // The listed statuses hold only pending, yet the draft still starts as confirmed. The payment
    // method defaults to the first one offered, or to cod when the store lists none.
    ManualOrderOptions o = zones();
    o.paymentMethods = {{QStringLiteral("sham_cash"), u("شام كاش")}, {QStringLiteral("transfer"), u("حوالة")}};
    o.statuses = {{QStringLiteral("pending"), u("قيد الانتظار")}};
    ManualOrderDraft d;
    d.applyOptions(o);
    EXPECT_EQ(d.paymentMethod, QStringLiteral("sham_cash"));
    EXPECT_EQ(d.status, QStringLiteral("confirmed"));
    o.paymentMethods.clear();
    ManualOrderDraft none;
    none.applyOptions(o);
    EXPECT_EQ(none.paymentMethod, QStringLiteral("cod"));
}

TEST(ManualOrderDraft, LinesKeepWithinTheStock) {
    ManualOrderDraft d;
    // A second pick of the same variant merges into the existing line, and its stock of 1 keeps
    // the quantity at 1.
    d.addPick(pick("one", 100, 1));
    d.addPick(pick("one", 100, 1));
    ASSERT_EQ(d.lines.size(), 1u);
    EXPECT_EQ(d.lines[0].quantity, 1) << "a stock of one takes one";
    EXPECT_FALSE(d.canIncrease(0));
    d.addPick(pick("free", 50, std::nullopt));
    d.addPick(pick("free", 50, std::nullopt));
    EXPECT_EQ(d.lines[1].quantity, 2);
    // inOrder reports the quantity the order holds for a variant id, here 2 for the unlimited
    // product.
    EXPECT_EQ(d.inOrder(QStringLiteral("free")), 2);
    // decrease lowers the quantity by one. On a quantity of 1 it removes the line, leaving only
    // the first line.
    d.decrease(1);
    EXPECT_EQ(d.lines[1].quantity, 1);
    d.decrease(1);
    EXPECT_EQ(d.lines.size(), 1u) << "minus on one removes the line";

    // A negative price followed by nullopt leaves the line unedited. Zero is accepted as a price:
    // it marks the line edited and is sent as unit_price 0.
    d.editPrice(0, -1);
    d.editPrice(0, std::nullopt);
    EXPECT_FALSE(d.lines[0].priceEdited);
    d.editPrice(0, 0);
    EXPECT_TRUE(d.lines[0].priceEdited);
    EXPECT_EQ(d.body()["items"][0]["unit_price"], 0.0);

    // priceText prints a whole number with no decimals and any other number with two.
    EXPECT_EQ(ManualOrderDraft::priceText(1500), QStringLiteral("1500"));
    EXPECT_EQ(ManualOrderDraft::priceText(12.5), QStringLiteral("12.50"));
}

TEST(ManualOrderDraft, CarrierAndAreaRules) {
    // With a single carrier, pickerCarrier is nullopt and no carrier key is sent. The order is
    // refused until an area is chosen; after that, village_id and the area's city go into the
    // body.
    ManualOrderDraft one = withLines(carriers(1), 1000);
    EXPECT_EQ(one.pickerCarrier(), std::nullopt) << "one courier: the server picks the list";
    EXPECT_EQ(one.refusal(), u("يشحن المتجر مع شركة — اختر منطقة الزبون (أو اكتب أجور الشحن)."));
    one.chooseArea(area(7, u("حمص")));
    EXPECT_EQ(one.refusal(), std::nullopt);
    Json body = one.body();
    EXPECT_EQ(body["village_id"], 7);
    EXPECT_FALSE(body.contains("carrier"));
    EXPECT_EQ(body["city"], "حمص");

    ManualOrderDraft two = withLines(carriers(2), 1000);
    // With two carriers, the area picker reads the first carrier's list. A city already typed
    // survives chooseArea, and carrier is only sent once it has been chosen explicitly.
    EXPECT_EQ(two.pickerCarrier(), QStringLiteral("mirsal"));
    two.city = u("دمشق");
    two.chooseArea(area(5, u("حلب")));
    EXPECT_EQ(two.city, u("دمشق")) << "a typed city is never overwritten";
    EXPECT_FALSE(two.body().contains("carrier")) << "no chip tapped yet";
    two.chooseCarrier(QStringLiteral("mirsal"));
    // Choosing the carrier whose list the picker already used keeps the chosen area; switching to
    // the other carrier drops it.
    EXPECT_TRUE(two.area.has_value()) << "the carrier already shown keeps the area";
    EXPECT_EQ(two.body()["carrier"], "mirsal");
    two.chooseCarrier(QStringLiteral("babel"));
    EXPECT_FALSE(two.area.has_value());
    two.shippingFee = QStringLiteral("2000");
    EXPECT_EQ(two.refusal(), std::nullopt) << "a typed charge needs no area";
}

TEST(ManualOrderDraft, BodyKeysInOrderAndDirtyRule) {
    // body() writes its keys in a fixed order. The blank customer note is left out, the team note
    // is sent trimmed, paid becomes payment_status "paid", and the line whose price was never
    // edited sends unit_price as null.
    ManualOrderDraft d = withLines(zones(), 1000);
    d.customerNote = QStringLiteral("  ");
    d.teamNote = u(" اتصل قبل ");
    d.paid = true;
    const Json body = d.body();
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"customer", "items", "fulfillment", "shipping_region", "payment_method",
                                              "payment_status", "status", "internal_note"}));
    EXPECT_EQ(body["customer"], (Json{{"name", "سامي"}, {"phone", "0933000000"}}));
    EXPECT_TRUE(body["items"][0]["unit_price"].is_null());
    EXPECT_EQ(body["payment_status"], "paid");
    EXPECT_EQ(body["internal_note"], "اتصل قبل");

    // A city, a fee and a picked customer do not make the draft dirty, but typing a name does.
    // Refusals come in a fixed order: a customer first, then at least one product.
    ManualOrderDraft clean;
    clean.city = u("دمشق");
    clean.shippingFee = QStringLiteral("100");
    clean.customer = ToolCustomer{QStringLiteral("9"), u("ريم"), std::nullopt, 2};
    EXPECT_FALSE(clean.isDirty());
    EXPECT_EQ(clean.refusal(), u("أضف منتجًا واحدًا على الأقل."));
    // A picked customer is sent by its id under customer_id.
    EXPECT_EQ(clean.body()["customer_id"], "9");
    clean.name = u("س");
    EXPECT_TRUE(clean.isDirty());
    EXPECT_EQ(ManualOrderDraft{}.refusal(), u("اختر زبونًا أو اكتب اسمًا ورقمًا."));
}

}  // namespace
