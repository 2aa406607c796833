/*
 * Checks the order models against JSON fed to them. It covers the status table in OrderStatusInfo,
 * the fromJson decoders of OrderSummary, OrderDetail, OrderItemLine, Invoice and InvoiceLine, and
 * the payment-method label derived on OrderDetail. Each decode test first passes an empty object
 * to pin down the defaults. It then passes a record with mixed types to pin down the coercions:
 * numeric texts read as numbers, numeric ids read as text, non-object array entries dropped, and
 * objects of the wrong kind replaced by defaults. Times ending in Z are compared through
 * model_test::utc, so the expectations hold in any local time zone.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/decode_error.h"
#include "models/order.h"

using model_test::parse;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Table-driven: each status maps to the statuses it may move to and to its display label. An
// unknown key gets no next statuses and is shown as itself as a label, and so does a known key in
// different case. The empty key gives an empty label.
TEST(OrderStatusMachine, NextStatusesAndLabels) {
    struct Case {
        const char* status;
        std::vector<QString> next;
        QString label;
    } cases[] = {
        {"pending", {"confirmed", "cancelled"}, QStringLiteral("قيد الانتظار")},
        {"confirmed", {"processing", "cancelled"}, QStringLiteral("مؤكد")},
        {"processing", {"shipped", "cancelled"}, QStringLiteral("قيد التجهيز")},
        {"shipped", {"delivered"}, QStringLiteral("تم الشحن")},
        {"delivered", {"refunded"}, QStringLiteral("تم التسليم")},
        {"cancelled", {}, QStringLiteral("ملغي")},
        {"refunded", {}, QStringLiteral("مسترجع")},
        {"on_hold", {}, QStringLiteral("on_hold")},
        {"Pending", {}, QStringLiteral("Pending")},  // keys are compared exactly
        {"", {}, QString()},
    };
    for (const auto& c : cases) {
        const QString status = QString::fromUtf8(c.status);
        // nextOf hands back a reference, which the address check below relies on. It is copied
        // into a std::vector only so EXPECT_EQ can compare it with the case's vector.
        const QStringList& next = OrderStatusInfo::nextOf(status);
        EXPECT_EQ(std::vector<QString>(next.begin(), next.end()), c.next) << c.status;
        EXPECT_EQ(OrderStatusInfo::label(status), c.label) << c.status;
    }
    // The lists are shared constants: asking twice gives the same list.
    EXPECT_EQ(&OrderStatusInfo::nextOf(QStringLiteral("pending")),
              &OrderStatusInfo::nextOf(QStringLiteral("pending")));
}

// An empty object gives empty texts, a zero total and no creation time. A blank or unparsable
// created_at leaves createdAt unset rather than failing. A total given as text "12500.50" reads as
// 12500.5, and a null total reads as 0. A numeric id or number becomes its decimal text, e.g. 9
// becomes "9".
TEST(OrderSummaryDecode, DefaultsTimesAndNumbers) {
    const OrderSummary s = OrderSummary::fromJson(Json::object());
    EXPECT_EQ(s.id, "");
    EXPECT_EQ(s.number, "");
    EXPECT_EQ(s.customer, "");
    EXPECT_EQ(s.total, 0);
    EXPECT_EQ(s.status, "");
    EXPECT_FALSE(s.createdAt);

    EXPECT_FALSE(OrderSummary::fromJson(parse(R"({"created_at": ""})")).createdAt);
    EXPECT_FALSE(OrderSummary::fromJson(parse(R"({"created_at": "yesterday"})")).createdAt);
    EXPECT_EQ(OrderSummary::fromJson(parse(R"({"total": "12500.50"})")).total, 12500.5);
    EXPECT_EQ(OrderSummary::fromJson(parse(R"({"total": null})")).total, 0);
    const OrderSummary t = OrderSummary::fromJson(
        parse(R"({"id": 9, "number": 1001, "created_at": "2024-03-05T12:07:00Z"})"));
    EXPECT_EQ(t.id, "9");
    EXPECT_EQ(t.number, "1001");
    // 12:07 UTC is compared after conversion to local time, the same way the decoder is expected
    // to convert a Z time.
    EXPECT_EQ(t.createdAt, model_test::utc(2024, 3, 5, 12, 7));
}

// OrderDetail holds an OrderSummary decoded from the same object, which is why id and status are
// read from summary.
TEST(OrderDetailDecode, DefaultsAndLenientObjects) {
    const OrderDetail d = OrderDetail::fromJson(Json::object());
    EXPECT_EQ(d.summary.id, "");
    EXPECT_THAT(d.items, IsEmpty());
    EXPECT_EQ(d.phone, "");
    EXPECT_EQ(d.paymentMethod, "");
    EXPECT_TRUE(d.shippingAddress.is_object() && d.shippingAddress.empty());
    EXPECT_FALSE(d.notes || d.depositAmount || d.remainingCod || d.presentment);
    EXPECT_FALSE(d.hasReceipt);
    // With neither a method nor a server label, the label is a dash.
    EXPECT_EQ(d.paymentMethodLabel(), QStringLiteral("—"));
    EXPECT_FALSE(d.isPickup());

    // Each wrongly shaped value is tolerated. A text shipping_address becomes an empty object, and
    // an array presentment is left unset. has_receipt given as 1 stays false, since only a real
    // boolean counts. The "junk" item is dropped, and the quantity text "2" becomes 2. An empty
    // notes text is kept as present rather than unset.
    const OrderDetail e = OrderDetail::fromJson(parse(R"({"id": "o1", "status": "shipped",
        "shipping_address": "Damascus", "presentment": [1], "deposit_amount": 5000,
        "remaining_cod": 2500.5, "notes": "", "has_receipt": 1, "fulfillment_type": "pickup",
        "items": [{"product_name": "Tea", "quantity": "2"}, "junk"]})"));
    EXPECT_EQ(e.summary.id, "o1");
    EXPECT_EQ(e.summary.status, "shipped");
    EXPECT_TRUE(e.shippingAddress.is_object() && e.shippingAddress.empty());
    EXPECT_FALSE(e.presentment);
    EXPECT_EQ(e.depositAmount, 5000);
    EXPECT_EQ(e.remainingCod, 2500.5);
    EXPECT_EQ(e.notes, QString(""));
    EXPECT_FALSE(e.hasReceipt);
    ASSERT_EQ(e.items.size(), 1u);
    EXPECT_EQ(e.items[0].quantity, 2);
    EXPECT_TRUE(e.isPickup());

    // Objects of the right kind are kept whole, so lookups such as ["city"] and ["rate"] reach the
    // original keys.
    const OrderDetail f = OrderDetail::fromJson(parse(
        R"({"shipping_address": {"city": "Homs"}, "presentment": {"label": "USD", "rate": 14000}})"));
    EXPECT_EQ(f.shippingAddress["city"], "Homs");
    ASSERT_TRUE(f.presentment);
    EXPECT_EQ((*f.presentment)["rate"], 14000);
}

// A non-empty serverMethodLabel wins over the built-in mapping. When it is empty, each known
// method key maps to a fixed label, an unknown key such as "crypto" is shown as itself, and an
// empty key shows a dash.
TEST(OrderDetailDerived, PaymentMethodLabel) {
    struct Case {
        const char* method;
        const char* serverLabel;
        QString expected;
    } cases[] = {
        {"cod", "كاش للمندوب", QStringLiteral("كاش للمندوب")},
        {"cod", "", QStringLiteral("الدفع عند الاستلام")},
        {"sham_cash", "", QStringLiteral("شام كاش")},
        {"syriatel_cash", "", QStringLiteral("سيرياتيل كاش")},
        {"mtn_cash", "", QStringLiteral("MTN كاش")},
        {"money_transfer", "", QStringLiteral("حوالة مالية")},
        {"paypal", "", QStringLiteral("PayPal")},
        {"card", "", QStringLiteral("بطاقة")},
        {"whatsapp", "", QStringLiteral("واتساب")},
        {"crypto", "", QStringLiteral("crypto")},
        {"", "", QStringLiteral("—")},
    };
    for (const auto& c : cases) {
        OrderDetail d;
        d.paymentMethod = QString::fromUtf8(c.method);
        d.serverMethodLabel = QString::fromUtf8(c.serverLabel);
        EXPECT_EQ(d.paymentMethodLabel(), c.expected) << c.method;
    }
}

// A quantity of 2.9 is truncated to 2, not rounded, and the unit_price text "1500" becomes 1500.
// Among checkout values, the bare 1 is dropped, a missing value reads as empty text, and the
// boolean true is written as "true".
TEST(OrderItemLineDecode, DefaultsAndCheckoutValues) {
    const OrderItemLine e = OrderItemLine::fromJson(Json::object());
    EXPECT_EQ(e.productName, "");
    EXPECT_EQ(e.quantity, 0);
    EXPECT_EQ(e.unitPrice, 0);
    EXPECT_EQ(e.totalPrice, 0);
    EXPECT_THAT(e.checkoutValues, IsEmpty());

    const OrderItemLine l = OrderItemLine::fromJson(parse(R"({"product_name": "Shirt",
        "variant_name": "XL", "quantity": 2.9, "unit_price": "1500", "total_price": 3000,
        "checkout_values": [{"label": "Name on shirt"}, 1, {"label": "Gift", "value": true}]})"));
    EXPECT_EQ(l.quantity, 2);
    EXPECT_EQ(l.unitPrice, 1500);
    ASSERT_EQ(l.checkoutValues.size(), 2u);
    EXPECT_EQ(l.checkoutValues[0].label, "Name on shirt");
    EXPECT_EQ(l.checkoutValues[0].value, "");
    EXPECT_EQ(l.checkoutValues[1].value, "true");
}

// Invoice flattens the nested order, store, customer and totals objects into top-level fields, and
// turns items into InvoiceLine entries. Without a tax_label, taxLabel falls back to the Arabic
// default; with one, the given text is used.
TEST(InvoiceDecode, DefaultsAndSubObjects) {
    const Invoice e = Invoice::fromJson(Json::object());
    EXPECT_EQ(e.invoiceNumber, "");
    EXPECT_EQ(e.orderNumber, "");
    EXPECT_FALSE(e.isPaid);
    EXPECT_EQ(e.storeName, "");
    EXPECT_EQ(e.customerName, "");
    EXPECT_THAT(e.lines, IsEmpty());
    // The five amounts are checked together through their sum.
    EXPECT_EQ(e.subtotal + e.discount + e.shipping + e.tax + e.total, 0);
    EXPECT_EQ(e.currency, "");
    EXPECT_EQ(e.taxLabel, QStringLiteral("ضريبة"));
    EXPECT_EQ(e.notes, "");

    const Invoice i = Invoice::fromJson(parse(R"({"invoice_number": "INV-7",
        "order": {"number": 1001, "payment_method": "cod", "is_paid": true},
        "store": {"name": "Kavrel", "tax_number": "T-1"},
        "customer": {"name": "Rami", "phone": "0912"},
        "items": [{"name": "Tea", "variant": "", "quantity": 2, "unit_price": 5, "total_price": 10}],
        "totals": {"subtotal": 10, "tax": "1.5", "tax_label": "VAT", "total": 11.5, "currency": "USD"},
        "notes": null})"));
    EXPECT_EQ(i.orderNumber, "1001");
    EXPECT_TRUE(i.isPaid);
    EXPECT_EQ(i.storeTaxNumber, "T-1");
    EXPECT_EQ(i.customerPhone, "0912");
    ASSERT_EQ(i.lines.size(), 1u);
    EXPECT_EQ(i.lines[0].totalPrice, 10);
    // The tax text "1.5" is read as the number 1.5.
    EXPECT_EQ(i.tax, 1.5);
    EXPECT_EQ(i.taxLabel, "VAT");
    EXPECT_EQ(i.currency, "USD");

    // An InvoiceLine decoded on its own from an empty object has the same defaults as one inside
    // an invoice.
    const InvoiceLine l = InvoiceLine::fromJson(Json::object());
    EXPECT_EQ(l.name, "");
    EXPECT_EQ(l.quantity, 0);
}
