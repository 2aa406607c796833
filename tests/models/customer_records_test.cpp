/*
 * Decoding tests for the customer-facing records: customers, coupons, review requests,
 * abandoned-cart reminders and rows, and wallet top-ups. Each starts from an empty object to pin
 * the defaults. It then checks how numeric strings, empty texts, nulls and non-boolean flags are
 * read, plus the derived methods isPercentage, reminded and methodLabel.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/customer_records.h"

using model_test::parse;
using ::testing::IsEmpty;

TEST(CustomerDecode, DefaultsAndEmptyContacts) {
    const Customer e = Customer::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.name, "");
    EXPECT_FALSE(e.email || e.phone || e.lastOrderAt);
    EXPECT_EQ(e.ordersCount, 0);
    EXPECT_EQ(e.totalSpent, 0);

    // An empty email and a null phone both become absent, and numeric strings parse. A date-only
    // last_order_at is read as local midnight.
    const Customer c = Customer::fromJson(parse(R"({"id": 5, "email": "", "phone": null,
        "orders_count": "3", "total_spent": "125000.5", "last_order_at": "2024-03-05"})"));
    EXPECT_FALSE(c.email);
    EXPECT_FALSE(c.phone);
    EXPECT_EQ(c.ordersCount, 3);
    EXPECT_EQ(c.totalSpent, 125000.5);
    EXPECT_EQ(c.lastOrderAt, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));

    const Customer d = Customer::fromJson(parse(R"({"email": "a@b.sy", "phone": "0912345678"})"));
    EXPECT_EQ(d.email, QString("a@b.sy"));
    EXPECT_EQ(d.phone, QString("0912345678"));
}

TEST(CouponDecode, DefaultsLimitsAndFlags) {
    const Coupon e = Coupon::fromJson(Json::object());
    EXPECT_EQ(e.code, "");
    EXPECT_EQ(e.type, "");
    EXPECT_EQ(e.value, 0);
    EXPECT_FALSE(e.maxUses);
    EXPECT_EQ(e.usedCount, 0);
    EXPECT_FALSE(e.isActive || e.isValid || e.isPercentage());

    // max_uses keeps absent apart from zero: null leaves it absent while 0 is kept as 0.
    EXPECT_FALSE(Coupon::fromJson(parse(R"({"max_uses": null})")).maxUses);
    EXPECT_EQ(Coupon::fromJson(parse(R"({"max_uses": 0})")).maxUses, 0);
    EXPECT_EQ(Coupon::fromJson(parse(R"({"max_uses": "50"})")).maxUses, 50);

    // isPercentage holds only for the type percentage, and the value text "15" parses to 15.
    const Coupon c = Coupon::fromJson(
        parse(R"({"type": "percentage", "value": "15", "is_active": 1, "is_valid": true})"));
    EXPECT_TRUE(c.isPercentage());
    EXPECT_EQ(c.value, 15);
    EXPECT_FALSE(c.isActive);  // only the boolean true switches it on
    EXPECT_TRUE(c.isValid);
    EXPECT_FALSE(Coupon::fromJson(parse(R"({"type": "fixed"})")).isPercentage());
}

TEST(ReviewAndReminderDecode, Defaults) {
    const ReviewRequest r = ReviewRequest::fromJson(Json::object());
    EXPECT_FALSE(r.can);
    EXPECT_EQ(r.hint, "");
    EXPECT_EQ(r.message, "");
    EXPECT_EQ(r.waLink, "");
    const ReviewRequest s = ReviewRequest::fromJson(
        parse(R"({"can": true, "message": "شكراً", "wa_link": "http://127.0.0.1/wa"})"));
    EXPECT_TRUE(s.can);
    EXPECT_EQ(s.message, QStringLiteral("شكراً"));

    const AbandonedCartReminder a = AbandonedCartReminder::fromJson(Json::object());
    EXPECT_FALSE(a.can);
    EXPECT_EQ(a.hint, "");
    EXPECT_EQ(a.waLink, "");
    // can set by the string "true" stays false, so only a JSON boolean counts.
    EXPECT_FALSE(AbandonedCartReminder::fromJson(parse(R"({"can": "true"})")).can);
}

TEST(AbandonedCartDecode, DefaultsItemsAndReminded) {
    const AbandonedCartRow e = AbandonedCartRow::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_THAT(e.items, IsEmpty());
    EXPECT_EQ(e.itemsCount, 0);
    EXPECT_EQ(e.total, 0);
    EXPECT_EQ(e.hoursIdle, 0);
    EXPECT_EQ(e.remindedAt, "");
    EXPECT_FALSE(e.reminded());

    // items keeps only objects, dropping 3 and null, and hours_idle 26.5 truncates to 26.
    // reminded() holds for any non-empty reminded_at, parseable or not.
    const AbandonedCartRow c =
        AbandonedCartRow::fromJson(parse(R"({"items": [{"name": "Tea"}, 3, null],
        "items_count": 1, "total": "9.5", "hours_idle": 26.5, "reminded_at": "2024-03-05T10:00:00Z"})"));
    ASSERT_EQ(c.items.size(), 1u);
    EXPECT_EQ(c.items[0]["name"], "Tea");
    EXPECT_EQ(c.hoursIdle, 26);
    EXPECT_TRUE(c.reminded());
    EXPECT_TRUE(AbandonedCartRow::fromJson(parse(R"({"reminded_at": "x"})")).reminded());
}

TEST(WalletTopupDecode, DefaultsAndMethodLabel) {
    const WalletTopup e = WalletTopup::fromJson(Json::object());
    EXPECT_EQ(e.customer, "");
    EXPECT_EQ(e.amount, 0);
    EXPECT_EQ(e.status, "");
    EXPECT_FALSE(e.hasReceipt);
    EXPECT_EQ(e.balance, 0);
    EXPECT_EQ(e.methodLabel(), "");

    // methodLabel maps the known method keys to display names and returns any other key unchanged;
    // no method gives an empty text.
    const struct {
        const char* method;
        QString label;
    } cases[] = {
        {"syriatel_cash", QStringLiteral("سيرياتيل كاش")},
        {"mtn_cash", QStringLiteral("MTN كاش")},
        {"money_transfer", QStringLiteral("حوالة مالية")},
        {"sham_cash", QStringLiteral("شام كاش")},
        {"paypal", QStringLiteral("paypal")},  // the wallet's table has four entries only
    };
    for (const auto& c : cases) {
        Json j = Json::object();
        j["method"] = c.method;
        EXPECT_EQ(WalletTopup::fromJson(j).methodLabel(), c.label) << c.method;
    }
}
