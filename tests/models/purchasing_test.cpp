/*
 * Checks the purchasing models: Supplier, and PurchaseOrder with its items and payments decoded
 * from JSON. It also checks the rules PurchaseOrder derives from status, amounts and item
 * quantities: which actions are allowed, how much is still owed, and how much of an item can be
 * returned. The local item helper builds a line of 10 ordered units with the given received and
 * returned counts.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/purchasing.h"

using model_test::parse;
using ::testing::IsEmpty;

namespace {
PurchaseOrderItem item(int64_t received, int64_t returned) {
    PurchaseOrderItem i;
    i.quantity = 10;
    i.receivedQuantity = received;
    i.returnedQuantity = returned;
    return i;
}
}  // namespace

// An empty phone text leaves phone unset, while a non-empty contact_person is kept.
TEST(SupplierDecode, Defaults) {
    const Supplier e = Supplier::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.name, "");
    EXPECT_FALSE(e.phone || e.contactPerson);
    const Supplier s =
        Supplier::fromJson(parse(R"({"id": 2, "phone": "", "contact_person": "Sami"})"));
    EXPECT_EQ(s.id, "2");
    EXPECT_FALSE(s.phone);
    EXPECT_EQ(s.contactPerson, QString("Sami"));
}

TEST(PurchaseOrderDecode, DefaultsNamesAndDates) {
    const PurchaseOrder e = PurchaseOrder::fromJson(Json::object());
    EXPECT_EQ(e.poNumber, "");
    EXPECT_FALSE(e.supplierName || e.warehouseName || e.orderDate);
    EXPECT_EQ(e.status, "");
    EXPECT_EQ(e.total + e.paidAmount + e.returnedAmount, 0);
    EXPECT_THAT(e.items, IsEmpty());
    EXPECT_THAT(e.payments, IsEmpty());

    // A supplier object with no name gives empty text, and a warehouse given as a string is
    // ignored. A null order_date falls back to created_at. An item's name joins the product and
    // variant names with a dash, and the received text "4" becomes 4. The bare 2 is dropped, and a
    // negative payment amount is kept as it is.
    const PurchaseOrder o = PurchaseOrder::fromJson(parse(R"({"supplier": {}, "warehouse": "Main",
        "order_date": null, "created_at": "2024-03-05T12:07:00Z",
        "items": [{"id": 1, "variant": {"name": "XL", "product": {"name": "Shirt"}},
                   "quantity": 10, "received_quantity": "4", "total": 5000}, 2],
        "payments": [{"amount": -50, "method": "cash", "note": "",
                      "created_at": "2024-03-06T08:00:00Z"}]})"));
    EXPECT_EQ(o.supplierName, QString(""));
    EXPECT_FALSE(o.warehouseName);
    EXPECT_EQ(o.orderDate, model_test::utc(2024, 3, 5, 12, 7));
    ASSERT_EQ(o.items.size(), 1u);
    EXPECT_EQ(o.items[0].name, QStringLiteral("Shirt — XL"));
    EXPECT_EQ(o.items[0].receivedQuantity, 4);
    ASSERT_EQ(o.payments.size(), 1u);
    EXPECT_EQ(o.payments[0].amount, -50);  // a refund from the supplier
    EXPECT_FALSE(o.payments[0].note);
    EXPECT_EQ(o.payments[0].paidAt, model_test::utc(2024, 3, 6, 8));

    // An empty order date is present, so the creation time is not used.
    EXPECT_FALSE(PurchaseOrder::fromJson(
                     parse(R"({"order_date": "", "created_at": "2024-03-05T12:07:00Z"})"))
                     .orderDate);
    // paid_at wins over created_at, a date without a time reads as local midnight, and a numeric
    // note becomes its text.
    const PurchaseOrderPayment p = PurchaseOrderPayment::fromJson(
        parse(R"({"paid_at": "2024-03-07", "created_at": "2024-03-06", "note": 5})"));
    EXPECT_EQ(p.paidAt, QDateTime(QDate(2024, 3, 7), QTime(0, 0)));
    EXPECT_EQ(p.note, QString("5"));
    const PurchaseOrderItem none = PurchaseOrderItem::fromJson(Json::object());
    // With no product or variant names, the item name falls back to the Arabic placeholder.
    EXPECT_EQ(none.name, QStringLiteral("منتج"));
    EXPECT_EQ(none.quantity + none.receivedQuantity + none.returnedQuantity, 0);
}

// An unknown status shows its raw key and allows neither action. Sending is allowed only from
// draft, and receiving from draft, sent or partial.
TEST(PurchaseOrderDerived, StatusActions) {
    const struct {
        const char* status;
        QString label;
        bool send, receive;
    } cases[] = {
        {"draft", QStringLiteral("مسودة"), true, true},
        {"sent", QStringLiteral("مُرسل"), false, true},
        {"partial", QStringLiteral("استلام جزئي"), false, true},
        {"received", QStringLiteral("مُستلم"), false, false},
        {"cancelled", QStringLiteral("ملغى"), false, false},
        {"archived", QStringLiteral("archived"), false, false},
    };
    for (const auto& c : cases) {
        PurchaseOrder o;
        o.status = QString::fromUtf8(c.status);
        EXPECT_EQ(o.statusLabel(), c.label);
        EXPECT_EQ(o.canSend(), c.send) << c.status;
        EXPECT_EQ(o.canReceive(), c.receive) << c.status;
    }
}

// Cancelling is allowed for draft and sent but not for partial. Any payment, even 0.01, blocks it,
// and so does any item whose received count is not 0. Returning needs some received goods and is
// refused once the order is cancelled.
TEST(PurchaseOrderDerived, CancelReturnAndPay) {
    PurchaseOrder sent;
    sent.status = QStringLiteral("sent");
    sent.total = 1000;
    sent.items = {item(0, 0), item(0, 0)};
    EXPECT_TRUE(sent.canCancel());
    EXPECT_FALSE(sent.canReturn());

    PurchaseOrder paid = sent;
    paid.paidAmount = 0.01;
    EXPECT_FALSE(paid.canCancel());

    PurchaseOrder received = sent;
    received.items[1] = item(1, 0);
    EXPECT_FALSE(received.canCancel());
    EXPECT_TRUE(received.canReturn());
    received.status = QStringLiteral("cancelled");
    EXPECT_FALSE(received.canReturn());

    PurchaseOrder draft = sent;
    draft.status = QStringLiteral("draft");
    EXPECT_TRUE(draft.canCancel());
    draft.items[0] = item(-1, 0);  // any received figure other than 0 blocks it
    EXPECT_FALSE(draft.canCancel());

    PurchaseOrder partial = sent;
    partial.status = QStringLiteral("partial");
    EXPECT_FALSE(partial.canCancel());
}

// remainingToPay is total − returned − paid, rounded to the cent. So 1000 − 999.996 leaves 0.004,
// which gives 0, while 1000 − 200 − 900 gives −100 unchanged. canPay is true only in the cases
// that leave a positive remainder on a sent or draft order.
TEST(PurchaseOrderDerived, RemainingToPay) {
    const struct {
        double total, returned, paid, remaining;
        const char* status;
        bool canPay;
    } cases[] = {
        {1000, 0, 999.996, 0, "sent", false},  // 0.004 is below half a cent
        {1000, 0, 1000.004, 0, "sent", false},     {1000, 0, 990, 10, "sent", true},
        {1000, 200, 900, -100, "received", false},  // overpaid passes through
        {1000, 0, 0, 1000, "cancelled", false},    {1000, 0, 999.99, 0.01, "draft", true},
    };
    for (const auto& c : cases) {
        PurchaseOrder o;
        o.status = QString::fromUtf8(c.status);
        o.total = c.total;
        o.returnedAmount = c.returned;
        o.paidAmount = c.paid;
        EXPECT_NEAR(o.remainingToPay(), c.remaining, 1e-9) << c.paid;
        EXPECT_EQ(o.canPay(), c.canPay) << c.paid;
    }
    // Compared exactly, not within a tolerance, to show that the rounding gives 0 itself.
    PurchaseOrder exact;
    exact.total = 1000;
    exact.paidAmount = 999.996;
    EXPECT_EQ(exact.remainingToPay(), 0.0);
}

// returnable is received minus returned, kept between 0 and the received count: 10/3 gives 7,
// 10/12 gives 0, 10/−4 gives 10 and −3/0 gives 0. In the last case a plain INT64_MAX − INT64_MIN
// would overflow, yet the expected result is INT64_MAX.
TEST(PurchaseOrderItemDerived, Returnable) {
    const struct {
        int64_t received, returned, expected;
    } cases[] = {
        {10, 3, 7},
        {10, 12, 0},
        {0, 0, 0},
        {0, 2, 0},
        {10, 0, 10},
        {10, -4, 10},  // a negative returned figure cannot raise it above what was received
        {-3, 0, 0},    // a negative received figure leaves nothing to return
        {INT64_MAX, INT64_MIN, INT64_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(item(c.received, c.returned).returnable(), c.expected)
            << c.received << "/" << c.returned;
}
