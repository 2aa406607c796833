/*
 * Decoding tests for debt records. A debtor is read either flat or from a nested customer object.
 * A statement holds the debtor, a balance, an optional reminder and a list of entries.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/debt.h"

using model_test::parse;
using ::testing::IsEmpty;

TEST(DebtCustomerDecode, DefaultsAndIdentitySource) {
    const DebtCustomer e = DebtCustomer::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.name, "");
    EXPECT_FALSE(e.phone || e.whatsapp || e.lastAt);
    EXPECT_EQ(e.balance, 0);

    const DebtCustomer flat = DebtCustomer::fromJson(parse(R"({"id": 4, "name": "Rami",
        "phone": "0912", "whatsapp": "963912", "balance": "1500", "last_at": "2024-03-05T12:07:00Z"})"));
    EXPECT_EQ(flat.id, "4");
    EXPECT_EQ(flat.phone, QString("0912"));
    EXPECT_EQ(flat.whatsapp, QString("963912"));
    EXPECT_EQ(flat.balance, 1500);
    EXPECT_EQ(flat.lastAt, model_test::utc(2024, 3, 5, 12, 7));

    // A nested customer object supplies the identity fields in place of the outer ones, and its
    // empty phone becomes absent.
    const DebtCustomer nested = DebtCustomer::fromJson(parse(R"({"id": "outer", "balance": 700,
        "customer": {"id": "c1", "name": "Huda", "phone": "", "balance": 1}})"));
    EXPECT_EQ(nested.id, "c1");
    EXPECT_EQ(nested.name, "Huda");
    EXPECT_FALSE(nested.phone);
    EXPECT_EQ(nested.balance, 700);  // always from the outer object

    // A customer value that is not an object is ignored, and the outer fields stand.
    const DebtCustomer ignored =
        DebtCustomer::fromJson(parse(R"({"id": "outer", "name": "Sami", "customer": 5})"));
    EXPECT_EQ(ignored.id, "outer");
    EXPECT_EQ(ignored.name, "Sami");
}

TEST(DebtStatementDecode, DefaultsEntriesAndSharedBalance) {
    const DebtStatement e = DebtStatement::fromJson(Json::object());
    EXPECT_EQ(e.customer.id, "");
    EXPECT_EQ(e.balance, 0);
    EXPECT_THAT(e.entries, IsEmpty());
    EXPECT_FALSE(e.reminder);

    // The statement balance is copied into its customer, and the empty reminder and note become
    // absent. The bare 7 in entries is skipped, and a date-only occurred_at is read as local
    // midnight.
    const DebtStatement s =
        DebtStatement::fromJson(parse(R"({"customer": {"id": "c1", "name": "Huda"},
        "balance": 2500, "reminder": "",
        "entries": [{"label": "بيع", "amount": 3000, "note": "", "occurred_at": "2024-03-05"},
                    7, {"label": "دفعة", "amount": -500, "note": "cash"}]})"));
    EXPECT_EQ(s.customer.id, "c1");
    EXPECT_EQ(s.customer.balance, 2500);
    EXPECT_EQ(s.balance, 2500);
    EXPECT_FALSE(s.reminder);
    ASSERT_EQ(s.entries.size(), 2u);
    EXPECT_FALSE(s.entries[0].note);
    EXPECT_EQ(s.entries[0].occurredAt, QDateTime(QDate(2024, 3, 5), QTime(0, 0)));
    EXPECT_EQ(s.entries[1].amount, -500);
    EXPECT_EQ(s.entries[1].note, QString("cash"));

    const DebtEntry d = DebtEntry::fromJson(Json::object());
    EXPECT_EQ(d.label, "");
    EXPECT_EQ(d.amount, 0);
    EXPECT_FALSE(d.note || d.occurredAt);
}
