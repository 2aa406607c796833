/*
 * Checks the point-of-sale records: the decoders of PosProduct, PosSessionInfo, PosReceipt,
 * PosToday and SalesReport, the display name built from product and variant names, and
 * PosReceipt::withPayment, which merges payment details given at the till into a receipt. Decode
 * tests use the same pattern as the other model tests: an empty object for the defaults, then
 * mixed types for the coercions. The withPayment tests fix the clock through
 * app_clock::setNowForTest using FixedClock. This lets a receipt stamped with the current time be
 * compared exactly. The guard must stay alive across every call in its test that reads the clock.
 */
#include <gmock/gmock.h>

#include "core/clock.h"
#include "model_test_util.h"
#include "models/pos_records.h"

using model_test::parse;
using ::testing::IsEmpty;

// A barcode given as a JSON number comes back as its digit text, and a price or stock given as
// text becomes a number. allow_backorder set to 1 stays false, because only a boolean sets it. An
// empty image_url leaves imageUrl unset; only a non-empty one is kept.
TEST(PosProductDecode, DefaultsPictureAndBackorder) {
    const PosProduct e = PosProduct::fromJson(Json::object());
    EXPECT_EQ(e.variantId, "");
    EXPECT_EQ(e.productName, "");
    EXPECT_EQ(e.barcode, "");
    EXPECT_EQ(e.price, 0);
    EXPECT_EQ(e.stockQuantity, 0);
    EXPECT_FALSE(e.allowBackorder);
    EXPECT_EQ(e.taxRate, 0);
    EXPECT_FALSE(e.imageUrl);

    const PosProduct p = PosProduct::fromJson(parse(R"({"variant_id": 77, "barcode": 6291041500213,
        "price": "2500", "stock_quantity": "4", "allow_backorder": 1, "image_url": ""})"));
    EXPECT_EQ(p.variantId, "77");
    EXPECT_EQ(p.barcode, "6291041500213");
    EXPECT_EQ(p.price, 2500);
    EXPECT_EQ(p.stockQuantity, 4);
    EXPECT_FALSE(p.allowBackorder);
    EXPECT_FALSE(p.imageUrl);
    EXPECT_EQ(PosProduct::fromJson(parse(R"({"image_url": "a.png"})")).imageUrl, QString("a.png"));
}

// The variant is added in parentheses unless it is empty or exactly "Default". The comparison is
// case-sensitive, so "default" is still shown.
TEST(PosProductDerived, DisplayName) {
    const struct {
        const char* variant;
        const char* expected;
    } cases[] = {
        {"Default", "Cola"}, {"1 L", "Cola (1 L)"}, {"", "Cola"}, {"default", "Cola (default)"}};
    for (const auto& c : cases) {
        PosProduct p;
        p.productName = QStringLiteral("Cola");
        p.variantName = QString::fromUtf8(c.variant);
        EXPECT_EQ(p.displayName(), QString::fromUtf8(c.expected)) << c.variant;
    }
}

// warehouseName is set only when warehouse is an object. An object without a name gives empty
// text, while a plain string is ignored and leaves it unset.
TEST(PosSessionInfoDecode, DefaultsAndWarehouse) {
    const PosSessionInfo e = PosSessionInfo::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.sessionNumber, "");
    EXPECT_FALSE(e.warehouseName);
    EXPECT_EQ(PosSessionInfo::fromJson(parse(R"({"warehouse": {}})")).warehouseName, QString(""));
    EXPECT_EQ(PosSessionInfo::fromJson(parse(R"({"warehouse": {"name": "Main"}})")).warehouseName,
              QString("Main"));
    EXPECT_FALSE(PosSessionInfo::fromJson(parse(R"({"warehouse": "Main"})")).warehouseName);
}

// A receipt decoded from the server carries no payment data. Method, paid, change and the other
// payment optionals stay unset, tenders stay empty, and creditAmount is 0. Only withPayment fills
// them in.
TEST(PosReceiptDecode, ServerReceiptCarriesNoPayment) {
    const PosReceipt e = PosReceipt::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_EQ(e.total, 0);
    EXPECT_THAT(e.items, IsEmpty());
    EXPECT_FALSE(e.offline);
    EXPECT_FALSE(e.method || e.paid || e.change || e.customerName || e.soldAt || e.currency ||
                 e.fxCurrency || e.fxRate || e.changeCurrency || e.changeTendered || e.balance);
    EXPECT_THAT(e.tenders, IsEmpty());
    EXPECT_EQ(e.creditAmount, 0);

    // Items are read from product_name, quantity and total into name and qty, and the non-object
    // "x" is dropped. The discount text "100" and the fx_rate text "14500" read as numbers. An
    // empty customer_name leaves customerName unset. A decoded receipt is never marked offline.
    const PosReceipt r = PosReceipt::fromJson(parse(R"({"id": "t1", "transaction_number": "POS-12",
        "subtotal": 2000, "discount_amount": "100", "tax_amount": 0, "total": 1900,
        "items": [{"product_name": "Tea", "quantity": 2, "total": 1900}, "x"],
        "customer_name": "", "currency": "SYP", "fx_currency": "USD", "fx_rate": "14500",
        "credit_amount": 400})"));
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.items[0].name, "Tea");
    EXPECT_EQ(r.items[0].qty, 2);
    EXPECT_EQ(r.discountAmount, 100);
    EXPECT_FALSE(r.customerName);
    EXPECT_EQ(r.fxRate, 14500);
    EXPECT_EQ(r.creditAmount, 400);
    EXPECT_FALSE(r.offline || r.method || r.paid);
}

TEST(PosReceiptDecode, SoldLinesKeepTheirVariantLikeTheCart) {
    // Two sizes of one product must not print as the same line.
    const PosReceipt r = PosReceipt::fromJson(parse(R"({"items": [
        {"product_name": "Water", "variant_name": "1.5 L", "quantity": 2, "total": 5000},
        {"product_name": "Water", "variant_name": "0.5 L", "quantity": 1, "total": 1200},
        {"product_name": "Bread", "variant_name": "Default", "quantity": 1, "total": 3000},
        {"product_name": "Tea", "quantity": 1, "total": 900}]})"));
    ASSERT_EQ(r.items.size(), 4u);
    EXPECT_EQ(r.items[0].name, "Water (1.5 L)");
    EXPECT_EQ(r.items[1].name, "Water (0.5 L)");
    EXPECT_EQ(r.items[2].name, "Bread");
    EXPECT_EQ(r.items[3].name, "Tea");
}

// soldAt takes sold_at, and falls back to created_at only when sold_at is empty or null. A
// non-empty sold_at that does not parse gives no time at all, not the fallback. A time with no
// zone, such as "2024-03-05 14:30", is read as local time.
TEST(PosReceiptDecode, TimeOfSale) {
    struct Case {
        const char* json;
        std::optional<QDateTime> expected;
    } cases[] = {
        {R"({"sold_at": "2024-03-05T12:07:00Z", "created_at": "2024-01-01T00:00:00Z"})",
         model_test::utc(2024, 3, 5, 12, 7)},
        {R"({"sold_at": "", "created_at": "2024-03-05T12:07:00Z"})",
         model_test::utc(2024, 3, 5, 12, 7)},
        {R"({"sold_at": null, "created_at": "2024-03-05 14:30"})",
         QDateTime(QDate(2024, 3, 5), QTime(14, 30))},
        {R"({"sold_at": "soon", "created_at": "2024-03-05T12:07:00Z"})", std::nullopt},
        {R"({})", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PosReceipt::fromJson(parse(c.json)).soldAt, c.expected) << c.json;
}

namespace {
// RAII guard. It installs a clock that returns the captured instant and clears the override on
// destruction by passing an empty function. This way a failing assertion cannot leave the fixed
// time in place for later tests.
struct FixedClock {
    explicit FixedClock(QDateTime t) {
        app_clock::setNowForTest([t] { return t; });
    }
    ~FixedClock() { app_clock::setNowForTest({}); }
};
}  // namespace

// withPayment returns a new receipt and leaves the const source as it was. Values the server
// already sent are kept, and the payment arguments only fill fields the server left unset. The
// server's SYP and 14500 therefore win over the given USD and 14000. fxCurrency, changeCurrency
// and changeTendered, absent from the server, come from the arguments.
TEST(PosReceiptDerived, WithPaymentKeepsWhatTheServerSent) {
    const QDateTime now(QDate(2025, 6, 1), QTime(9, 30));
    FixedClock clock(now);
    const PosReceipt server = PosReceipt::fromJson(parse(R"({"id": "t1", "total": 29000,
        "items": [{"product_name": "Tea", "quantity": 1, "total": 29000}],
        "customer_name": "Rami", "currency": "SYP", "fx_rate": 14500})"));

    // Designated initialisers: any member not named keeps its default, which is why balance comes
    // out unset.
    const PosReceipt r = server.withPayment({.method = QStringLiteral("cash"),
                                             .paid = 30000,
                                             .change = 1000,
                                             .creditAmount = 0,
                                             .tenders = {{2, QStringLiteral("USD")}},
                                             .customerName = QString(),
                                             .currency = QStringLiteral("USD"),
                                             .fxCurrency = QStringLiteral("USD"),
                                             .fxRate = 14000,
                                             .changeCurrency = QStringLiteral("SYP"),
                                             .changeTendered = 1000});
    EXPECT_EQ(r.id, "t1");
    EXPECT_EQ(r.total, 29000);
    ASSERT_EQ(r.items.size(), 1u);
    EXPECT_EQ(r.method, QString("cash"));
    EXPECT_EQ(r.paid, 30000);
    EXPECT_EQ(r.change, 1000);
    ASSERT_EQ(r.tenders.size(), 1u);
    EXPECT_EQ(r.tenders[0].currency, "USD");
    EXPECT_EQ(r.customerName, QString("Rami"));  // an empty given name keeps the server's
    EXPECT_EQ(r.soldAt, now);                    // no time from the server: stamped now
    EXPECT_EQ(r.currency, QString("SYP"));       // the server's values win...
    EXPECT_EQ(r.fxRate, 14500);
    EXPECT_EQ(r.fxCurrency, QString("USD"));  // ...and fill in only what it left out
    EXPECT_EQ(r.changeCurrency, QString("SYP"));
    EXPECT_EQ(r.changeTendered, 1000);
    EXPECT_FALSE(r.balance);  // absent given, absent decoded
    EXPECT_FALSE(r.offline);

    // The original receipt is untouched.
    EXPECT_FALSE(server.method || server.paid || server.soldAt);
}

// An offline receipt keeps its offline flag and its own soldAt, even though the fixed clock reads
// a later time. With no server values, the given customer name, balance, credit and fxRate all
// apply. method and currency were not given, so they stay unset.
TEST(PosReceiptDerived, WithPaymentOnAnOfflineReceipt) {
    FixedClock clock(QDateTime(QDate(2025, 6, 1), QTime(9, 30)));
    const QDateTime soldAt(QDate(2025, 5, 31), QTime(23, 59));
    PosReceipt offline;
    offline.offline = true;
    offline.id = QStringLiteral("7c9e6679-7425-40de-944b-e07fc1f90ae7");
    offline.transactionNumber = QStringLiteral("OFF-235900");
    offline.total = 500;
    offline.soldAt = soldAt;

    // The paid 300 plus the credit of 200 makes up the receipt total of 500.
    const PosReceipt r = offline.withPayment({.paid = 300,
                                              .change = 0,
                                              .creditAmount = 200,
                                              .customerName = QStringLiteral("Huda"),
                                              .balance = 1200,
                                              .fxRate = 14000});
    EXPECT_TRUE(r.offline);
    EXPECT_FALSE(r.method);
    EXPECT_EQ(r.creditAmount, 200);
    EXPECT_EQ(r.customerName, QString("Huda"));
    EXPECT_EQ(r.balance, 1200);
    EXPECT_EQ(r.soldAt, soldAt);  // its own time stays
    EXPECT_EQ(r.fxRate, 14000);   // nothing from a server: the given rate applies
    EXPECT_FALSE(r.currency);
}

// hasOpenSession depends only on open_session being present and not null. An empty object and even
// false both count as an open session.
TEST(PosTodayDecode, DefaultsAndOpenSession) {
    const PosToday e = PosToday::fromJson(Json::object());
    EXPECT_EQ(e.todaySales, 0);
    EXPECT_EQ(e.todayTxCount, 0);
    EXPECT_EQ(e.todayItems, 0);
    EXPECT_FALSE(e.hasOpenSession);
    EXPECT_TRUE(PosToday::fromJson(parse(R"({"open_session": {}})")).hasOpenSession);
    EXPECT_TRUE(PosToday::fromJson(parse(R"({"open_session": false})")).hasOpenSession);
    EXPECT_FALSE(PosToday::fromJson(parse(R"({"open_session": null})")).hasOpenSession);
    // The today_sales text "1500.5" is read as a number.
    EXPECT_EQ(
        PosToday::fromJson(parse(R"({"today_sales": "1500.5", "today_tx_count": 3})")).todaySales,
        1500.5);
}

// top_products rows decode like the other lists: the bare 1 is dropped and the qty text "12"
// becomes 12.
TEST(SalesReportDecode, DefaultsAndRows) {
    EXPECT_THAT(SalesReport::fromJson(Json::object()).topProducts, IsEmpty());
    const TopProduct t = TopProduct::fromJson(Json::object());
    EXPECT_EQ(t.productName, "");
    EXPECT_EQ(t.qty, 0);
    EXPECT_EQ(t.total, 0);
    const SalesReport r = SalesReport::fromJson(
        parse(R"({"top_products": [{"product_name": "Tea", "qty": "12", "total": 6000}, 1]})"));
    ASSERT_EQ(r.topProducts.size(), 1u);
    EXPECT_EQ(r.topProducts[0].qty, 12);
}
