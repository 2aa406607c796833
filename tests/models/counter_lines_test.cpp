/*
 * Tests for the counter display helpers. receiptRows turns a receipt into labelled rows, each with
 * a tone and an optional divider. shiftDifference compares a counted shift amount with the
 * expected one, and queueTimeLabel formats a queued timestamp. Most checks compare the label and
 * value pairs whole and in order.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/counter_lines.h"

using counter_lines::Row;
using counter_lines::Tone;

namespace {

// Drops tone and divider so a whole row list can be matched with ElementsAre.
std::vector<std::pair<QString, QString>> pairs(const std::vector<Row>& rows) {
    std::vector<std::pair<QString, QString>> out;
    for (const Row& r : rows) out.emplace_back(r.label, r.value);
    return out;
}

// A sale of two item lines totalling 39000, with no currency, payment or change set.
PosReceipt sale() {
    PosReceipt r;
    r.transactionNumber = "T-1";
    r.items = {{"كولا", 2, 26000}, {"خبز", 1, 13000}};
    r.total = 39000;
    return r;
}

using P = std::pair<QString, QString>;

}  // namespace

// Items show as name ×quantity with thousands separators and the currency sign. The total row is
// bold and follows a divider, and change shows in the success tone.
TEST(ReceiptRows, CashSaleWithChangeInTheStoreCurrency) {
    PosReceipt r = sale();
    r.paid = 40000;
    r.change = 1000;
    const auto rows = counter_lines::receiptRows(r, "SYP");
    EXPECT_THAT(pairs(rows), testing::ElementsAre(P{"كولا ×2", "26,000 ل.س"}, P{"خبز ×1", "13,000 ل.س"},
                                                  P{"الإجمالي", "39,000 ل.س"}, P{"الباقي للزبون", "1,000 ل.س"}));
    EXPECT_TRUE(rows[2].dividerBefore);
    EXPECT_EQ(rows[2].tone, Tone::Bold);
    EXPECT_EQ(rows[3].tone, Tone::Success);
}

TEST(ReceiptRows, TwoCurrenciesShowTheCounterpartPaymentsAndChangeTendered) {
    PosReceipt r = sale();
    r.currency = "SYP";
    r.fxCurrency = "USD";
    r.fxRate = 13000;
    r.tenders = {{1, "SYP"}, {3, "USD"}};
    r.change = 0.5;  // whatever the base change, the tendered one is shown
    r.changeCurrency = "USD";
    r.changeTendered = 0.5;
    // The receipt's own currency sets the signs, not the TRY passed in. The counterpart row after
    // the total is 39000 / 13000 = 3 dollars. It is followed by one row per tender and then the
    // change tendered, shown with two decimals.
    EXPECT_THAT(pairs(counter_lines::receiptRows(r, "TRY")),
                testing::ElementsAre(P{"كولا ×2", "26,000 ل.س"}, P{"خبز ×1", "13,000 ل.س"},
                                     P{"الإجمالي", "39,000 ل.س"}, P{"بـ$ (1$ = 13000)", "3 $"},
                                     P{"المدفوع ل.س", "1 ل.س"}, P{"المدفوع $", "3 $"},
                                     P{"الباقي للزبون", "0.50 $"}));

    // A dollar base multiplies; an fx currency without a rate shows no counterpart.
    PosReceipt usd;
    usd.total = 2;
    usd.currency = "USD";
    usd.fxCurrency = "SYP";
    usd.fxRate = 13000;
    // With a dollar base the counterpart multiplies: 2 × 13000 = 26000 pounds.
    EXPECT_THAT(pairs(counter_lines::receiptRows(usd, "SYP")),
                testing::ElementsAre(P{"الإجمالي", "2 $"}, P{"بـل.س (1$ = 13000)", "26,000 ل.س"}));
    usd.fxRate.reset();
    usd.change = 1;
    usd.changeCurrency = "SYP";  // no change tendered: the change in the display currency
    EXPECT_THAT(pairs(counter_lines::receiptRows(usd, "SYP")),
                testing::ElementsAre(P{"الإجمالي", "2 $"}, P{"الباقي للزبون", "1 $"}));
}

// Without a customer name the credit row uses a generic label. With a name it names the customer
// and takes the warning tone. It is preceded by the paid amount and followed by the customer's
// whole balance, making six rows.
TEST(ReceiptRows, OnAccount) {
    PosReceipt r = sale();
    r.creditAmount = 39000;
    r.paid = 0;
    EXPECT_THAT(pairs(counter_lines::receiptRows(r, "SYP")).back(), P("على حساب الزبون", "39,000 ل.س"));

    r.customerName = "سامر";
    r.paid = 9000;
    r.creditAmount = 30000;
    r.balance = 75000;
    const auto rows = counter_lines::receiptRows(r, "SYP");
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(pairs(rows)[3], P("المدفوع", "9,000 ل.س"));
    EXPECT_EQ(pairs(rows)[4], P("على حساب سامر", "30,000 ل.س"));
    EXPECT_EQ(rows[4].tone, Tone::Warning);
    EXPECT_EQ(pairs(rows)[5], P("رصيده الكلّي", "75,000 ل.س"));
}

// Within half a cent of the expected amount is a match. Above is a surplus in the warning tone,
// below a shortage in the danger tone. The surplus text is checked after the loop since its form
// depends on currency: 0.50 in dollars, 1 in pounds.
TEST(ShiftDifference, MatchSurplusShortage) {
    struct C {
        double counted;
        const char* text;
        Tone tone;
    } cases[] = {{1000.004, "مطابق ✓", Tone::Success},
                 {999.995, "مطابق ✓", Tone::Success},
                 {1000.5, "", Tone::Warning},
                 {990, "عجز 10 $", Tone::Danger}};
    for (const C& c : cases) {
        SCOPED_TRACE(c.counted);
        const auto d = counter_lines::shiftDifference(c.counted, 1000, "USD");
        EXPECT_EQ(d.tone, c.tone);
        if (c.tone != Tone::Warning) {
            EXPECT_EQ(d.text, QString::fromUtf8(c.text));
        }
    }
    EXPECT_EQ(counter_lines::shiftDifference(1000.5, 1000, "USD").text, QString::fromUtf8("زيادة 0.50 $"));
    EXPECT_EQ(counter_lines::shiftDifference(1000.5, 1000, "SYP").text, QString::fromUtf8("زيادة 1 ل.س"));
}

// The expected text is built from local time, so the test holds in any time zone. Fractional
// seconds are optional, and unparseable or empty input gives an empty label.
TEST(QueueTimeLabel, LocalHourMinuteAndDate) {
    const QDateTime utc(QDate(2024, 3, 7), QTime(9, 5, 30, 120), Qt::UTC);
    const QDateTime local = utc.toLocalTime();
    const QString expected = local.toString("HH:mm") + " · " + local.toString("yyyy/MM/dd");
    EXPECT_EQ(counter_lines::queueTimeLabel("2024-03-07T09:05:30.120Z"), expected);
    EXPECT_EQ(counter_lines::queueTimeLabel("2024-03-07T09:05:30Z"), expected);
    EXPECT_EQ(counter_lines::queueTimeLabel("yesterday"), "");
    EXPECT_EQ(counter_lines::queueTimeLabel(""), "");
}
