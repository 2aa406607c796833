// The order edit's records, the estimate the merchant sees, the body that is saved, the
// texts of the outcome and the invoice as text.

#include <gtest/gtest.h>

#include "core/json.h"
#include "models/order.h"
#include "models/order_edit.h"

namespace {

// Converts UTF-8 literals, so the non-ASCII texts compare as QString.
QString u(const char* s) { return QString::fromUtf8(s); }

// An id marks a line already on the order and a variant alone marks an added one. available
// defaults to no limit.
OrderEditLine line(std::optional<QString> id, std::optional<QString> variant, int64_t qty, double price,
                   std::optional<int64_t> available = std::nullopt) {
    OrderEditLine l;
    l.id = std::move(id);
    l.variantId = std::move(variant);
    l.quantity = qty;
    l.unitPrice = price;
    l.available = available;
    return l;
}

TEST(OrderEditRecords, SnapshotReadsOnlyTrueFlagsAndSkipsBadItems) {
    struct Case {
        const char* name;
        const char* json;
        bool editable;
        bool paid;
        std::optional<QString> coupon;
        std::optional<QString> blocked;
        size_t items;
    };
    // Only a JSON true sets editable and paid, so "true" and 1 leave them false. Items that are
    // not objects (3, "x") are skipped, so four entries give two. An empty coupon is none and a
    // numeric one becomes its text. shippingAddress is an object in every case, even when absent.
    const Case cases[] = {
        {"true booleans", R"({"editable": true, "paid": true, "coupon_code": "EID", "items": [{}, 3, "x", {}]})", true,
         true, QStringLiteral("EID"), std::nullopt, 2},
        {"text and number are not true", R"({"editable": "true", "paid": 1, "blocked_reason": "مشحون"})", false,
         false, std::nullopt, u("مشحون"), 0},
        {"empty coupon is none, a numeric one its text", R"({"coupon_code": 55, "items": null})", false, false,
         QStringLiteral("55"), std::nullopt, 0},
        {"empty coupon", R"({"coupon_code": "", "blocked_reason": null})", false, false, std::nullopt, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        const OrderEditState s = OrderEditState::fromJson(json::parse(c.json));
        EXPECT_EQ(s.editable, c.editable) << c.name;
        EXPECT_EQ(s.paid, c.paid) << c.name;
        EXPECT_EQ(s.couponCode, c.coupon) << c.name;
        EXPECT_EQ(s.blockedReason, c.blocked) << c.name;
        EXPECT_EQ(s.items.size(), c.items) << c.name;
        EXPECT_TRUE(s.shippingAddress.is_object()) << c.name;
    }
}

TEST(OrderEditRecords, AvailableAbsentIsNoLimitAndZeroIsALimit) {
    // An absent or null available means no limit, while 0 is a real limit of zero. The text "4"
    // becomes 4, and a numeric variant id becomes text.
    EXPECT_EQ(OrderEditItem::fromJson(json::parse(R"({})")).available, std::nullopt);
    EXPECT_EQ(OrderEditItem::fromJson(json::parse(R"({"available": null})")).available, std::nullopt);
    EXPECT_EQ(OrderEditItem::fromJson(json::parse(R"({"available": 0})")).available, 0);
    EXPECT_EQ(OrderEditPick::fromJson(json::parse(R"({"available": "4", "image_url": null})")).available, 4);
    EXPECT_EQ(OrderEditItem::fromJson(json::parse(R"({"variant_id": 12})")).variantId, QStringLiteral("12"));
}

TEST(OrderEditRecords, ResultReadsDifferenceAndWhatsappFromTheWholeReply) {
    // The result is read from "data". Change entries become text (2 becomes "2"), a difference of
    // 0 stays present, and the order and whatsapp objects are read from inside it.
    const OrderEditResult full = OrderEditResult::fromJson(json::parse(R"({"data": {
        "changed": true, "changes": ["a", 2], "total_before": 100, "total_after": 150, "difference": 0,
        "order": {"currency": "USD"}, "whatsapp": {"phone": "+963933", "text": "hi"}}})"));
    EXPECT_TRUE(full.changed);
    EXPECT_EQ(full.changes, (std::vector<QString>{QStringLiteral("a"), QStringLiteral("2")}));
    ASSERT_TRUE(full.difference.has_value());  // zero, not none
    EXPECT_EQ(*full.difference, 0.0);
    EXPECT_EQ(full.whatsappPhone, QStringLiteral("+963933"));
    EXPECT_EQ(full.order.currency, QStringLiteral("USD"));

    const OrderEditResult noPhone =
        OrderEditResult::fromJson(json::parse(R"({"data": {"changed": "true", "whatsapp": {"phone": "", "text": "x"}}})"));
    EXPECT_FALSE(noPhone.changed);
    EXPECT_EQ(noPhone.whatsappPhone, std::nullopt);
    EXPECT_EQ(noPhone.whatsappText, QStringLiteral("x"));
    EXPECT_EQ(noPhone.difference, std::nullopt);

    // When data is not an object, every field keeps its default.
    const OrderEditResult notObject = OrderEditResult::fromJson(json::parse(R"({"data": [1, 2]})"));
    EXPECT_FALSE(notObject.changed);
    EXPECT_TRUE(notObject.changes.empty());
    EXPECT_EQ(notObject.totalAfter, 0.0);
}

TEST(OrderEditSave, BodyNamesKnownLinesByIdAndNewOnesByVariant) {
    struct Case {
        const char* name;
        std::vector<OrderEditLine> lines;
        std::optional<OrderEditDiscount> discount;
        const char* expected;
    };
    // Lines that have an id are sent by id only and their variant is dropped, while lines without
    // one are sent by variant_id. Prices are written as floats. The discount keys are appended
    // only when a discount is given: a percent of 150 is sent as is, and a cleared discount is
    // sent as an amount of 0.
    const Case cases[] = {
        {"changed quantity and price, no discount",
         {line(QStringLiteral("L1"), QStringLiteral("V1"), 3, 7500.5)},
         std::nullopt,
         R"({"items":[{"id":"L1","quantity":3,"unit_price":7500.5}],"shipping_amount":2000.0,)"
         R"("shipping_address":{"name":"سارة","phone":"+963933","city":"دمشق","address_line1":"المزة"},"notes":"بسرعة"})"},
        {"an added line and a percent discount kept uncapped",
         {line(QStringLiteral("L1"), std::nullopt, 1, 10), line(std::nullopt, QStringLiteral("V9"), 1, 5)},
         OrderEditDiscount{true, 150},
         R"({"items":[{"id":"L1","quantity":1,"unit_price":10.0},{"variant_id":"V9","quantity":1,"unit_price":5.0}],)"
         R"("shipping_amount":2000.0,"shipping_address":{"name":"سارة","phone":"+963933","city":"دمشق",)"
         R"("address_line1":"المزة"},"notes":"بسرعة","discount_type":"percent","discount_value":150.0})"},
        {"a cleared discount is an amount of zero",
         {line(QStringLiteral("L2"), std::nullopt, 2, 0)},
         OrderEditDiscount{false, 0},
         R"({"items":[{"id":"L2","quantity":2,"unit_price":0.0}],"shipping_amount":2000.0,)"
         R"("shipping_address":{"name":"سارة","phone":"+963933","city":"دمشق","address_line1":"المزة"},)"
         R"("notes":"بسرعة","discount_type":"amount","discount_value":0.0})"},
    };
    const std::vector<std::pair<QString, QString>> address = {{QStringLiteral("name"), u("سارة")},
                                                              {QStringLiteral("phone"), QStringLiteral("+963933")},
                                                              {QStringLiteral("city"), u("دمشق")},
                                                              {QStringLiteral("address_line1"), u("المزة")}};
    for (const Case& c : cases) {
        // Shipping 2000 and the address pairs are written in the given order, before notes.
        const Json body = order_edit::saveBody(c.lines, 2000, address, u("بسرعة"), c.discount);
        EXPECT_EQ(body, json::parse(c.expected)) << c.name;
        // Key order is part of the contract.
        EXPECT_EQ(body.dump(), json::parse(c.expected).dump()) << c.name;
    }
}

TEST(OrderEditEstimate, DiscountCouponAndShippingRules) {
    struct Case {
        const char* name;
        double subtotal;
        const char* shipping;
        bool touched;
        const char* typed;
        bool percent;
        double orderDiscount;
        bool coupon;
        double expected;
    };
    // An untouched discount uses the order's discount capped at the subtotal (5000 against 3000
    // gives 0). With a coupon it is left out entirely (3000+500). A touched field uses the typed
    // value: a percent is capped at 100, so 150% takes all 3000. 10% of 3000 is 300, so
    // 3000-300+100 gives 2800, with the shipping typed in Arabic-Indic digits. A cleared field
    // subtracts nothing, even with a coupon. Non-numbers and negatives count as 0. As an amount,
    // 3000-1000+250.5 gives 2250.5.
    const Case cases[] = {
        {"untouched discount stands, capped at the subtotal", 3000, "0", false, "5000", false, 5000, false, 0},
        {"untouched coupon is left for the server", 3000, "500", false, "", false, 400, true, 3500},
        {"percent above 100 takes the whole subtotal", 3000, "0", true, "150", true, 0, false, 0},
        {"percent", 3000, "١٠٠", true, "10", true, 0, false, 2800},
        {"cleared field subtracts nothing", 3000, "0", true, "", false, 700, true, 3000},
        {"amount", 3000, "250.5", true, "1000", false, 0, false, 2250.5},
        {"text that is not a number counts as 0", 3000, "abc", true, "x", false, 0, false, 3000},
        {"negative shipping counts as 0", 3000, "-20", true, "-5", false, 0, false, 3000},
    };
    for (const Case& c : cases) {
        order_edit::EstimateInput in;
        in.subtotal = c.subtotal;
        in.shipping = order_edit::typedAmount(QString::fromUtf8(c.shipping));
        in.discountTouched = c.touched;
        in.manualDiscount = order_edit::manualDiscount(QString::fromUtf8(c.typed), c.percent, c.subtotal);
        in.orderDiscount = c.orderDiscount;
        in.hasCoupon = c.coupon;
        EXPECT_DOUBLE_EQ(order_edit::estimate(in), c.expected) << c.name;
    }
    // subtotal sums quantity times price: 2×7500 + 1×12000 = 27000.
    EXPECT_DOUBLE_EQ(order_edit::subtotal({line(std::nullopt, std::nullopt, 2, 7500), line(std::nullopt, std::nullopt, 1, 12000)}),
                     27000);
}

TEST(OrderEditEstimate, QuantityStaysWithinOneAndTheLimit) {
    struct Case {
        int64_t value;
        std::optional<int64_t> limit;
        int64_t expected;
    };
    // Values below 1 become 1, and a limit caps higher ones (9 becomes 5). A limit of 0 still
    // yields 1, and with no limit 100 is kept.
    const Case cases[] = {{0, std::nullopt, 1}, {-3, 5, 1}, {9, 5, 5}, {4, 5, 4}, {3, 0, 1}, {100, std::nullopt, 100}};
    for (const Case& c : cases)
        EXPECT_EQ(order_edit::clampQuantity(c.value, c.limit), c.expected) << c.value << " limit " << c.limit.value_or(-1);
}

TEST(OrderEditTexts, LineNamesResultTitlesAndPickSubtitles) {
    // A default variant name, even with padding, is hidden, and any other name is added in
    // parentheses.
    EXPECT_EQ(order_edit::lineName(u("قميص"), u(" افتراضي ")), u("قميص"));
    EXPECT_EQ(order_edit::lineName(u("قميص"), QStringLiteral("Default")), u("قميص"));
    EXPECT_EQ(order_edit::lineName(u("قميص"), u("أحمر / L")), u("قميص (أحمر / L)"));

    EXPECT_EQ(order_edit::resultTitle(true), u("حُفظ التعديل"));
    EXPECT_EQ(order_edit::resultTitle(false), u("لم يتغيّر شيء"));
    // A positive difference gives the collect text, while zero or a negative difference gives the
    // refund text with the absolute amount. SYP is formatted with thousands separators and no
    // decimals, and USD with two decimals.
    EXPECT_EQ(order_edit::differenceTitle(1500, QStringLiteral("SYP")), u("الطلب مدفوع — تحصّل من الزبون 1,500 ل.س إضافية"));
    EXPECT_EQ(order_edit::differenceTitle(-2.5, QStringLiteral("USD")), u("الطلب مدفوع — تعيد للزبون 2.50 $"));
    EXPECT_EQ(order_edit::differenceTitle(0, QStringLiteral("SYP")), u("الطلب مدفوع — تعيد للزبون 0 ل.س"));
    // changesBody puts each change on its own bulleted line, with no trailing break.
    EXPECT_EQ(order_edit::changesBody({u("أ"), u("ب")}), u("• أ\n• ب"));

    OrderEditPick pick;
    pick.sku = QStringLiteral("SH-1");
    pick.available = 5;
    // The subtitle shows the stock left after what is already requested: 5 minus 2 gives 3. When
    // nothing is left, or available is negative, it shows the sold-out text. With no SKU and no
    // limit it is empty.
    EXPECT_EQ(order_edit::pickSubtitle(pick, 2), u("SKU: SH-1 · متوفّر 3"));
    EXPECT_EQ(order_edit::pickSubtitle(pick, 9), u("SKU: SH-1 · نفد"));
    pick.available = -2;
    EXPECT_EQ(order_edit::pickSubtitle(pick, 0), u("SKU: SH-1 · نفد"));
    pick.sku.clear();
    pick.available.reset();
    EXPECT_EQ(order_edit::pickSubtitle(pick, 4), QString());
}

TEST(OrderInvoiceText, LinesAndTotalsInOrderWithoutTrailingBreak) {
    Invoice inv;
    inv.invoiceNumber = QStringLiteral("INV-1045");
    inv.orderNumber = QStringLiteral("ORD-1045");
    inv.storeName = u("متجر الورد");
    inv.storePhone = QStringLiteral("+963 11 222");
    inv.storeTaxNumber = QStringLiteral("300-1");
    inv.customerName = u("سارة");
    inv.customerPhone = QStringLiteral("+963933");  // not part of the text
    inv.lines = {{u("قميص"), u("أحمر"), 2, 7500, 15000}, {u("حقيبة"), QString(), 1, 12000, 12000}};
    inv.subtotal = 27000;
    inv.discount = 1000;
    inv.shipping = 0;
    inv.tax = 500;
    inv.taxLabel = u("ضريبة");
    inv.total = 26500;
    inv.currency = QStringLiteral("SYP");
    // The header lines, a blank line, then order and customer, a blank line, one bullet per line
    // with the variant after a dash and the quantity, a blank line, and finally the totals. The
    // zero shipping line is omitted and the customer phone does not appear.
    EXPECT_EQ(order_edit::invoiceText(inv), u("فاتورة رقم INV-1045\n"
                                              "متجر الورد\n"
                                              "+963 11 222\n"
                                              "الرقم الضريبي: 300-1\n"
                                              "\n"
                                              "الطلب: ORD-1045\n"
                                              "الزبون: سارة\n"
                                              "\n"
                                              "• قميص — أحمر ×2   15,000 ل.س\n"
                                              "• حقيبة ×1   12,000 ل.س\n"
                                              "\n"
                                              "المجموع الفرعي: 27,000 ل.س\n"
                                              "الخصم: 1,000 ل.س\n"
                                              "ضريبة: 500 ل.س\n"
                                              "الإجمالي: 26,500 ل.س"));

    Invoice bare;
    bare.invoiceNumber = QStringLiteral("1");
    bare.orderNumber = QStringLiteral("2");
    bare.currency = QStringLiteral("USD");
    bare.total = 3.5;
    // Empty store fields and no lines still leave the section breaks, which gives the triple
    // break. A zero subtotal is printed as "0 $", while zero discount and tax lines are omitted.
    EXPECT_EQ(order_edit::invoiceText(bare),
              u("فاتورة رقم 1\n\nالطلب: 2\n\n\nالمجموع الفرعي: 0 $\nالإجمالي: 3.50 $"));
}

TEST(OrderInvoiceText, EmptyTaxLabelReadsAsTax) {
    // An empty tax_label from the JSON falls back to the default tax label, and the non-zero tax
    // is printed on its own line.
    const Invoice inv = Invoice::fromJson(json::parse(R"({"totals": {"tax": 10, "tax_label": "", "currency": "SYP"}})"));
    EXPECT_TRUE(order_edit::invoiceText(inv).contains(u("\nضريبة: 10 ل.س\n")));
}

}  // namespace
