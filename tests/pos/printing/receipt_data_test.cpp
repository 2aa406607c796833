// The receipt built from a counter receipt and from a stored transaction, its derived
// labels and its plain-text copy.

#include <gtest/gtest.h>

#include "core/api_client.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "services/receipt_data.h"
#include "support/harness.h"
#include "pos/printing/text_util.h"

namespace {


// Each test starts from a reset API client and a clock pinned to `now`, so any receipt whose sale
// time cannot be read takes a known date that the expectations can compare against.
class ReceiptDataTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        ApiClient::resetForTest();
        now = QDateTime(QDate(2026, 3, 5), QTime(15, 7));
        // The lambda reads the member on each call, so a test that changes `now` after SetUp moves
        // the clock along with it.
        app_clock::setNowForTest([this] { return now; });
    }
    void TearDown() override {
        // An empty function drops the pinned clock before the base teardown runs, so no later test
        // sees this fixture's time.
        app_clock::setNowForTest({});
        ApiClient::resetForTest();
        harness::AppTest::TearDown();
    }
    QDateTime now;
    // Only the first two fields are set; PlainTextCopy shows that the third and fourth fields
    // never reach the plain text copy, even when they are filled.
    StoreHeader header{t("دكان سامر"), "0999", "", ""};
};

// A counter receipt takes its currency and cashier from the logged-in session, not from the
// receipt itself, and copies its payment, change and balance figures across unchanged.
TEST_F(ReceiptDataTest, FromCounterReceiptTakesSessionCurrencyAndCashier) {
    ApiClient::currency = "USD";
    ApiClient::userName = t("رامي");
    PosReceipt r;
    r.transactionNumber = "OFF-7";
    // Each item is name, quantity and line total; the unit price is derived as total ÷ quantity,
    // so the first line gives 10 ÷ 2 = 5.
    r.items = {{t("شاي"), 2, 10}, {t("هدية"), 0, 500}};
    r.subtotal = 510;
    r.total = 510;
    r.offline = true;
    r.currency = "SYP";  // the session's currency wins
    r.method = "cash";
    r.paid = 600;
    r.change = 90;
    // The second-currency figures: 90 of change in dollars is handed back in the local currency as
    // 90 × 15000 = 1,350,000.
    r.fxCurrency = "SYP";
    r.fxRate = 15000;
    r.tenders = {{5, "USD"}, {20000, "SYP"}};
    r.changeCurrency = "SYP";
    r.changeTendered = 1350000;
    r.creditAmount = 0;
    r.balance = 12;

    const ReceiptData d = ReceiptData::fromPosReceipt(r, header);
    EXPECT_EQ(d.number, "OFF-7");
    EXPECT_EQ(d.date, now);  // no time of sale
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_DOUBLE_EQ(d.lines[0].unitPrice, 5);
    EXPECT_DOUBLE_EQ(d.lines[1].unitPrice, 500);  // quantity 0: the line total
    EXPECT_TRUE(d.lines[0].variant.isEmpty());
    EXPECT_EQ(d.currency, "USD");
    EXPECT_EQ(d.cashier, t("رامي"));
    EXPECT_TRUE(d.offline);
    // A counter receipt has no status of its own and always reads as completed.
    EXPECT_EQ(d.status, "completed");
    EXPECT_EQ(d.method, "cash");
    EXPECT_DOUBLE_EQ(d.paid, 600);
    EXPECT_DOUBLE_EQ(d.change, 90);
    ASSERT_EQ(d.tendered.size(), 2u);
    EXPECT_EQ(d.tendered[1].currency, "SYP");
    // With both the change currency and the tendered change known, the label uses them instead of
    // `change`, grouped in thousands.
    EXPECT_EQ(d.changeLabel(), "1,350,000 " + t("ل.س"));
    EXPECT_EQ(d.balance, 12);
    EXPECT_EQ(d.fxTotal(), 7650000);  // a receipt in dollars: total × rate
}

// With nothing set but the number and the sale time, the date comes from `soldAt` and every
// payment and person field stays empty.
TEST_F(ReceiptDataTest, FromCounterReceiptWithoutPaymentOrUser) {
    PosReceipt r;
    r.transactionNumber = "T-1";
    r.soldAt = QDateTime(QDate(2025, 1, 2), QTime(9, 0));
    const ReceiptData d = ReceiptData::fromPosReceipt(r, header);
    EXPECT_EQ(d.date, *r.soldAt);
    EXPECT_TRUE(d.method.isEmpty());
    EXPECT_TRUE(d.cashier.isEmpty());
    EXPECT_TRUE(d.customer.isEmpty());
    // After the client reset, with no session currency set, the currency falls back to SYP.
    EXPECT_EQ(d.currency, "SYP");
    EXPECT_DOUBLE_EQ(d.paid, 0);
    // An unset balance stays absent rather than becoming 0, so a receipt can tell "no balance"
    // apart from "balance of zero".
    EXPECT_FALSE(d.balance.has_value());
}

TEST_F(ReceiptDataTest, FromStoredTransaction) {
    // Almost every field here is awkward: numbers sent as strings, a null tax, an empty `sold_at`
    // and currency, a non-object item and a non-object payment. Each one shows how the parser
    // tolerates bad input.
    const Json j = Json::parse(R"({
      "transaction_number": "POS-00042", "sold_at": "", "created_at": "2025-06-01T10:30:00Z",
      "status": "partial_refund", "currency": "", "subtotal": "1500", "discount_amount": 100,
      "tax_amount": null, "total": 1400, "credit_amount": "300",
      "customer_name": "", "customer": {"name": "Huda"},
      "fx_currency": "USD", "fx_rate": "14000", "change_currency": "SYP", "change_tendered": 200,
      "items": [
        {"product_name": "Cola", "variant_name": "Default", "quantity": 2.6, "unit_price": "500", "total": 1500},
        "junk",
        {"product_name": "Shirt", "variant_name": "Red", "quantity": "1", "unit_price": 0, "total": "x"}
      ],
      "payments": [
        {"method": "card", "amount": 20, "currency": "USD", "tendered_amount": 20, "change_amount": 5},
        7,
        {"method": "cash", "amount": "1000", "change_amount": "200"}
      ]})");
    ApiClient::currency = "SYP";
    const ReceiptData d = ReceiptData::fromTransactionJson(j, header);
    EXPECT_EQ(d.number, "POS-00042");
    // An empty `sold_at` falls back to `created_at`, read as UTC and shown in local time.
    EXPECT_EQ(d.date, QDateTime(QDate(2025, 6, 1), QTime(10, 30), Qt::UTC).toLocalTime());
    EXPECT_EQ(d.status, "partial_refund");
    EXPECT_EQ(d.currency, "SYP");  // empty "currency": the session's
    EXPECT_DOUBLE_EQ(d.subtotal, 1500);
    EXPECT_DOUBLE_EQ(d.discount, 100);
    EXPECT_DOUBLE_EQ(d.tax, 0);
    EXPECT_DOUBLE_EQ(d.creditAmount, 300);
    // An empty `customer_name` gives way to the nested customer object's name.
    EXPECT_EQ(d.customer, "Huda");
    ASSERT_EQ(d.lines.size(), 2u);
    // The variant name "Default" is treated as no variant.
    EXPECT_TRUE(d.lines[0].variant.isEmpty());
    // The quantity 2.6 is rounded to 3. The "junk" item is skipped, which is why only two lines
    // remain.
    EXPECT_EQ(d.lines[0].qty, 3);
    EXPECT_DOUBLE_EQ(d.lines[0].unitPrice, 500);
    EXPECT_EQ(d.lines[1].variant, "Red");
    EXPECT_DOUBLE_EQ(d.lines[1].total, 0);  // unreadable
    EXPECT_EQ(d.method, "card");
    // Paid is the sum of all object payments, 20 + 1000 = 1020, and change sums the same way, 5 +
    // 200 = 205. The method comes from the first payment; the bare 7 is ignored.
    EXPECT_DOUBLE_EQ(d.paid, 1020);
    EXPECT_DOUBLE_EQ(d.change, 205);
    ASSERT_EQ(d.tendered.size(), 1u);  // the payment without a currency adds none
    EXPECT_DOUBLE_EQ(d.tendered[0].amount, 20);
    EXPECT_EQ(d.tendered[0].currency, "USD");
    EXPECT_EQ(d.fxCurrency, "USD");
    EXPECT_EQ(d.fxRate, 14000);
    EXPECT_EQ(d.changeCurrency, "SYP");
    EXPECT_EQ(d.changeAmount, 200);
    EXPECT_TRUE(d.cashier.isEmpty());
    EXPECT_FALSE(d.offline);
    EXPECT_FALSE(d.balance.has_value());
    // A credit amount above zero appends the credit part to the card label.
    EXPECT_EQ(d.methodLabel(), t("بطاقة + على الحساب"));
}

// Parsed through PosReceipt, each line names its variant in parentheses. Stored transactions below
// get their variant joined after a dash instead.
TEST_F(ReceiptDataTest, ACounterReceiptKeepsTheVariantOfEachLine) {
    const PosReceipt r = PosReceipt::fromJson(Json::parse(R"({"transaction_number": "POS-3", "total": 6200,
        "items": [{"product_name": "مياه معدنية", "variant_name": "1.5 لتر", "quantity": 2, "total": 5000},
                  {"product_name": "مياه معدنية", "variant_name": "0.5 لتر", "quantity": 1, "total": 1200}]})"));
    const ReceiptData d = ReceiptData::fromPosReceipt(r, header);
    ASSERT_EQ(d.lines.size(), 2u);
    EXPECT_EQ(ReceiptData::lineName(d.lines[0]), t("مياه معدنية (1.5 لتر)"));
    EXPECT_EQ(ReceiptData::lineName(d.lines[1]), t("مياه معدنية (0.5 لتر)"));
    // In the plain text, each line is a bullet, then the name, then × and the quantity.
    EXPECT_TRUE(d.toText().contains(t("• مياه معدنية (0.5 لتر) ×1")));
}

// Each return is matched to invoice lines through `original_item_id`. The refund is subtracted
// from the total, and the text copy lists each return, its lines and the net.
TEST_F(ReceiptDataTest, AReprintAfterAReturnSaysWhatCameBackTheRefundAndTheNet) {
    ApiClient::currency = "SYP";
    Json j = Json::parse(R"({"transaction_number": "POS-7", "status": "partial_refund", "total": 6200,
      "items": [
        {"id": "ti-1", "product_name": "مياه معدنية", "variant_name": "1.5 لتر", "quantity": 2, "unit_price": 2500, "total": 5000},
        {"id": "ti-2", "product_name": "مياه معدنية", "variant_name": "0.5 لتر", "quantity": 1, "unit_price": 1200, "total": 1200}],
      "returns": [
        {"return_number": "RET-000001", "total": "2500", "items": [{"original_item_id": "ti-1", "quantity": 1}]},
        "junk",
        {"return_number": "RET-000002", "total": 1200, "items": [{"original_item_id": "ti-2", "quantity": 1},
                                                                {"original_item_id": "ti-9", "quantity": 4}]}],
      "pos_return": {"return_number": "RET-OLD", "total": 99}})");
    const ReceiptData d = ReceiptData::fromTransactionJson(j, header);
    ASSERT_EQ(d.returns.size(), 2u);  // the list wins over the single record
    EXPECT_EQ(d.returns[0].number, "RET-000001");
    EXPECT_DOUBLE_EQ(d.returns[0].refund, 2500);
    ASSERT_EQ(d.returns[0].lines.size(), 1u);
    EXPECT_EQ(ReceiptData::lineName(d.returns[0].lines[0]), t("مياه معدنية — 1.5 لتر"));
    EXPECT_EQ(d.returns[0].lines[0].qty, 1);
    ASSERT_EQ(d.returns[1].lines.size(), 1u);  // a line the invoice does not have is left out
    // Net is the total less every refund: 6200 − 2500 − 1200 = 2500.
    EXPECT_DOUBLE_EQ(d.netTotal(), 2500);
    const QString text = d.toText();
    // Each return gives a header line with the refunded amount, then one indented line per
    // returned item, and a single net line closes the block.
    for (const QString& line : {t("مرتجع RET-000001: - 2,500 ل.س"), t("  ↩ مياه معدنية — 1.5 لتر ×1"),
                                t("مرتجع RET-000002: - 1,200 ل.س"), t("  ↩ مياه معدنية — 0.5 لتر ×1"),
                                t("الصافي بعد المرتجع: 2,500 ل.س")})
        EXPECT_TRUE(text.split('\n').contains(line)) << line.toStdString() << "\n" << text.toStdString();

    // Without a list, the single record is the return; without either, nothing is said.
    j.erase("returns");
    const ReceiptData single = ReceiptData::fromTransactionJson(j, header);
    ASSERT_EQ(single.returns.size(), 1u);
    EXPECT_EQ(single.returns[0].number, "RET-OLD");
    // The single record carries no items, so its return has no lines.
    EXPECT_TRUE(single.returns[0].lines.empty());
    j.erase("pos_return");
    const ReceiptData none = ReceiptData::fromTransactionJson(j, header);
    EXPECT_TRUE(none.returns.empty());
    // With no returns at all, the net line is left out of the text.
    EXPECT_FALSE(none.toText().contains(t("الصافي")));
}

// These cases show the fallbacks for stored transactions. The status defaults to completed, a
// missing or null `sold_at` falls back to `created_at`, but a non-empty unreadable `sold_at` takes
// the clock's `now`. An unknown method is shown by its raw key, and a non-object document gives
// all defaults.
TEST_F(ReceiptDataTest, StoredTransactionDefaults) {
    struct Case {
        const char* json;
        QString method;
        QString status;
        QDateTime date;
        QString label;
    };
    const QDateTime created = QDateTime(QDate(2025, 2, 1), QTime(8, 0), Qt::UTC).toLocalTime();
    const std::vector<Case> cases = {
        {R"({})", "", "completed", now, ""},
        {R"({"credit_amount": 50, "sold_at": "nonsense", "created_at": "2025-02-01T08:00:00Z"})", "",
         "completed", now, t("على الحساب")},
        {R"({"sold_at": null, "created_at": "2025-02-01T08:00:00Z", "status": ""})", "", "completed", created, ""},
        {R"({"payments": [{"method": "bank_transfer", "amount": 5}], "items": "none"})", "bank_transfer",
         "completed", now, t("حوالة")},
        {R"({"payments": [{"method": "sham_cash", "amount": 5}], "status": "voided"})", "sham_cash", "voided", now,
         "sham_cash"},
        {R"([1, 2])", "", "completed", now, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        const ReceiptData d = ReceiptData::fromTransactionJson(Json::parse(c.json), header);
        EXPECT_EQ(d.method, c.method);
        EXPECT_EQ(d.status, c.status);
        // The second case expects `now` despite having a valid `created_at`, because its `sold_at`
        // is present but unparseable.
        EXPECT_EQ(d.date, c.date);
        EXPECT_EQ(d.methodLabel(), c.label);
        EXPECT_TRUE(d.tendered.empty());
    }
}

// With credit only (paid 0), the label is the credit label alone and the method is dropped. With
// both paid and credit, the two labels are joined with " + ". Unknown methods come back unchanged.
TEST_F(ReceiptDataTest, MethodLabels) {
    struct Case {
        QString method;
        double paid;
        double credit;
        QString label;
    };
    const std::vector<Case> cases = {
        {"cash", 100, 0, t("نقدي")},
        {"card", 100, 0, t("بطاقة")},
        {"other", 0, 0, t("غير ذلك")},
        {"cash", 0, 500, t("على الحساب")},
        {"cash", 200, 300, t("نقدي + على الحساب")},
        {"mtn_cash", 200, 0, "mtn_cash"},
    };
    for (const Case& c : cases) {
        ReceiptData d;
        d.method = c.method;
        d.paid = c.paid;
        d.creditAmount = c.credit;
        EXPECT_EQ(d.methodLabel(), c.label) << c.method.toStdString();
    }
}

// A receipt in USD multiplies the total by the rate, so 2 × 150 = 300. One in SYP divides, so 300
// ÷ 150 = 2, and 1000 ÷ 15000 ≈ 0.0667 rounds to 0.07. A zero or missing rate, a missing second
// currency, or a second currency equal to the receipt's own gives no figure.
TEST_F(ReceiptDataTest, SecondCurrencyTotal) {
    struct Case {
        QString currency;
        std::optional<QString> fx;
        std::optional<double> rate;
        double total;
        std::optional<double> expected;
    };
    const std::vector<Case> cases = {
        {"USD", "SYP", 150, 2, 300},
        {"SYP", "USD", 150, 300, 2},
        {"SYP", "USD", 15000, 1000, 0.07},  // rounded to hundredths
        {"SYP", "USD", 0, 300, std::nullopt},
        {"SYP", "USD", std::nullopt, 300, std::nullopt},
        {"SYP", std::nullopt, 150, 300, std::nullopt},
        {"SYP", "SYP", 150, 300, std::nullopt},
    };
    for (const Case& c : cases) {
        ReceiptData d;
        d.currency = c.currency;
        d.fxCurrency = c.fx;
        d.fxRate = c.rate;
        d.total = c.total;
        EXPECT_EQ(d.fxTotal(), c.expected) << c.currency.toStdString() << " " << c.total;
    }
}

// Setting the change currency alone leaves the label in the receipt currency. Only once
// `changeAmount` is also set does the label switch, here to 0.50 with two decimals and the symbol
// after.
TEST_F(ReceiptDataTest, ChangeLabelUsesTheChangeCurrencyOnlyWhenBothAreKnown) {
    ReceiptData d;
    d.currency = "SYP";
    d.change = 2500;
    EXPECT_EQ(d.changeLabel(), "2,500 " + t("ل.س"));
    d.changeCurrency = "USD";
    EXPECT_EQ(d.changeLabel(), "2,500 " + t("ل.س"));
    d.changeAmount = 0.5;
    EXPECT_EQ(d.changeLabel(), "0.50 $");
}

// The first copy has only the header, number, date, lines and total: a blank line after the date
// and after the lines, and no discount, tax or payment lines while those are zero.
TEST_F(ReceiptDataTest, PlainTextCopy) {
    ReceiptData d;
    d.header = StoreHeader{t("دكان سامر"), "0999", t("دمشق"), "TX-1"};
    d.number = "POS-9";
    d.date = now;
    d.currency = "SYP";
    d.lines = {{t("شاي"), "", 2, 500, 1000}, {t("قميص"), t("أحمر"), 1, 2500, 2500}};
    d.total = 3500;
    const QString simple = d.toText();
    EXPECT_EQ(simple, t("دكان سامر\n0999\nفاتورة رقم POS-9\n") + Fmt::dateTime(now) +
                          t("\n\n• شاي ×2   1,000 ل.س\n• قميص — أحمر ×1   2,500 ل.س\n\nالإجمالي: 3,500 ل.س"));

    // Clearing the phone drops its line entirely, which is why the number moves up to index 1 and
    // the customer line sits at index 3.
    d.header.phone.clear();
    d.customer = t("هدى");
    d.discount = 100;
    d.tax = 50;
    d.fxCurrency = "USD";
    d.fxRate = 14000;
    d.creditAmount = 2000;
    d.paid = 1500;
    d.balance = 9000;
    const QStringList lines = d.toText().split('\n');
    EXPECT_EQ(lines[0], t("دكان سامر"));
    EXPECT_EQ(lines[1], t("فاتورة رقم POS-9"));
    EXPECT_EQ(lines[3], t("الزبون: هدى"));
    // The last seven lines run in this order: discount, tax, total, the dollar figure (3500 ÷
    // 14000 = 0.25) with its rate, paid, credit and balance.
    const QStringList tail = lines.mid(lines.size() - 7);
    EXPECT_EQ(tail, (QStringList{t("الخصم: 100 ل.س"), t("الضريبة: 50 ل.س"), t("الإجمالي: 3,500 ل.س"),
                                 t("بـ$: 0.25 $ (1$ = 14000)"), t("المدفوع: 1,500 ل.س"),
                                 t("على الحساب: 2,000 ل.س"), t("رصيدك الكلّي: 9,000 ل.س")}));
}

}  // namespace
