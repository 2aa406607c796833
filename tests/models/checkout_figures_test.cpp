/*
 * Tests for the checkout arithmetic, where compute turns an Input into the figures shown at the
 * till and an optional blocker message. The Input holds cart lines, a discount, a payment method,
 * amounts paid in the base and second currency, an optional currency setting, a change currency
 * and a debtor name. A table of cases checks the main figures of compute together. Further tests
 * cover the second-currency figures, the cent rounding in round2, and the texts that trimZeros and
 * prefill put into the paid fields.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/checkout_figures.h"

using checkout::Figures;
using checkout::Input;
using checkout::Line;

namespace {

// Builds an enabled two-currency setting; local is alt when base is USD and base otherwise, so it
// is SYP in both orders used here.
PosCurrencyConfig twoCurrencies(const char* base, const char* alt, double rate) {
    PosCurrencyConfig c;
    c.enabled = true;
    c.base = QString::fromUtf8(base);
    c.alt = QString::fromUtf8(alt);
    c.local = c.base == QLatin1String("USD") ? c.alt : c.base;
    c.rate = rate;
    return c;
}

// Each line reads as price, quantity and tax percent in the cases below: here 100 taxed at 10 %
// plus 300 untaxed.
const std::vector<Line> kTaxedPair{{100, 1, 10}, {300, 1, 0}};  // subtotal 400
const std::vector<Line> kThreeTaxed{{19.99, 3, 15}, {5.5, 2, 5}, {100, 1, 0}};
// One untaxed 26000 line, exactly 2 dollars at the rate of 13000 used with it.
const std::vector<Line> kOne26000{{26000, 1, 0}};

// Builds an Input; the trailing arguments default to nothing paid in the second currency, no
// currency setting, no change currency and no debtor.
Input make(std::vector<Line> lines, double discount, const char* method, double basePaid, double altPaid = 0,
           std::optional<PosCurrencyConfig> fx = {}, QString changeCurrency = {}, std::optional<QString> debtor = {}) {
    Input in;
    in.lines = std::move(lines);
    in.discount = discount;
    in.method = QString::fromLatin1(method);
    in.basePaid = basePaid;
    in.altPaid = altPaid;
    in.fx = std::move(fx);
    in.changeCurrency = std::move(changeCurrency);
    in.debtorName = std::move(debtor);
    return in;
}

struct Case {
    const char* name;
    Input in;
    double subtotal, discount, tax, total, paid, change, credit, missing;
    std::optional<QString> blocker;
};

// Expected blockers come from the checkout constants, so the test follows their wording.
const std::optional<QString> kNone;
const std::optional<QString> kShort = checkout::kShortMessage;
const std::optional<QString> kNoDebtor = checkout::kNoDebtorMessage;
const std::optional<QString> kOverpaid = checkout::kOverpaidOnAccountMessage;

// Worked figures: with 40 off 400, the 100 line bears 10 of the discount and 90 × 10 % gives tax
// 9, so the total is 400 - 40 + 9 = 369. Paying 400 in cash leaves 31 change, while the same
// payment by card leaves none. On account the unpaid rest becomes credit, 369 - 100 = 269. In two
// currencies, 6500 plus 1 dollar × 13000 is 19500 paid, leaving 6500 missing.
std::vector<Case> cases() {
    const QString ali = QStringLiteral("علي");
    const auto fxSyp = twoCurrencies("SYP", "USD", 13000);
    return {
        // Tax is shared out over the lines by their share of the subtotal, rounded per line.
        {"tax on two lines after discount", make(kTaxedPair, 40, "cash", 369), 400, 40, 9, 369, 369, 0, 0, 0, kNone},
        // 59.97 - 3.5076 taxed 15 % gives 8.47; 11 - 0.6434 taxed 5 % gives 0.52.
        {"tax on three lines after discount", make(kThreeTaxed, 10, "card", 169.96), 170.97, 10, 8.99, 169.96, 169.96, 0, 0, 0,
         kNone},
        {"discount above the subtotal counts as the subtotal", make({{50, 1, 10}}, 80, "cash", 0), 50, 50, 0, 0, 0, 0, 0, 0,
         kNone},
        {"negative discount counts as none", make(kTaxedPair, -5, "cash", 410), 400, 0, 10, 410, 410, 0, 0, 0, kNone},
        {"empty cart", make({}, 0, "cash", 0), 0, 0, 0, 0, 0, 0, 0, 0, kNone},
        // Tolerances: short by less than half a cent is paid; over by 0.004 gives no change.
        {"short within tolerance", make(kTaxedPair, 40, "cash", 368.996), 400, 40, 9, 369, 369, 0, 0, 0, kNone},
        {"short beyond tolerance", make(kTaxedPair, 40, "cash", 368.994), 400, 40, 9, 369, 368.99, 0, 0, 0.01, kShort},
        {"over by 0.004 gives no change", make(kTaxedPair, 40, "cash", 369.004), 400, 40, 9, 369, 369, 0, 0, 0, kNone},
        {"over by half a cent gives a cent", make(kTaxedPair, 40, "cash", 369.005), 400, 40, 9, 369, 369.01, 0.01, 0, 0,
         kNone},
        {"cash change", make(kTaxedPair, 40, "cash", 400), 400, 40, 9, 369, 400, 31, 0, 0, kNone},
        {"card gives no change", make(kTaxedPair, 40, "card", 400), 400, 40, 9, 369, 400, 0, 0, 0, kNone},
        {"transfer short", make(kTaxedPair, 40, "bank_transfer", 300), 400, 40, 9, 369, 300, 0, 0, 69, kShort},
        {"cash short", make(kTaxedPair, 0, "cash", 0), 400, 0, 10, 410, 0, 0, 0, 410, kShort},
        // On account: the rest is credit, never missing; the debt needs a named person.
        {"account partly paid", make(kTaxedPair, 40, "account", 100, 0, {}, {}, ali), 400, 40, 9, 369, 100, 0, 269, 0, kNone},
        {"account nothing paid", make(kTaxedPair, 40, "account", 0, 0, {}, {}, ali), 400, 40, 9, 369, 0, 0, 369, 0, kNone},
        {"account without debtor", make(kTaxedPair, 40, "account", 0), 400, 40, 9, 369, 0, 0, 369, 0, kNoDebtor},
        {"account with a blank name", make(kTaxedPair, 40, "account", 0, 0, {}, {}, QStringLiteral("  ")), 400, 40, 9, 369, 0, 0,
         369, 0, kNoDebtor},
        {"account overpaid", make(kTaxedPair, 40, "account", 369.01, 0, {}, {}, ali), 400, 40, 9, 369, 369.01, 0, 0, 0,
         kOverpaid},
        {"account overpaid within tolerance", make(kTaxedPair, 40, "account", 369.004, 0, {}, {}, ali), 400, 40, 9, 369, 369,
         0, 0, 0, kNone},
        {"account ignores the second currency", make(kOne26000, 0, "account", 0, 5, fxSyp, {}, ali), 26000, 0, 0, 26000, 0,
         0, 26000, 0, kNone},
        // Two currencies: the alternate amount comes back to the base at the rate.
        {"two currencies paid in dollars", make(kOne26000, 0, "cash", 0, 2, fxSyp), 26000, 0, 0, 26000, 26000, 0, 0, 0, kNone},
        {"two currencies mixed, short", make(kOne26000, 0, "cash", 6500, 1, fxSyp), 26000, 0, 0, 26000, 19500, 0, 0, 6500,
         kShort},
        {"two currencies change", make(kOne26000, 0, "cash", 0, 3, fxSyp, "USD"), 26000, 0, 0, 26000, 39000, 13000, 0, 0,
         kNone},
        {"rate of zero is one currency", make(kOne26000, 0, "cash", 26000, 3, twoCurrencies("SYP", "USD", 0)), 26000, 0, 0,
         26000, 26000, 0, 0, 0, kNone},
        {"base in dollars", make({{2, 1, 0}}, 0, "cash", 1, 13000, twoCurrencies("USD", "SYP", 13000)), 2, 0, 0, 2, 2, 0, 0, 0,
         kNone},
    };
}

}  // namespace

// SCOPED_TRACE tags each failure with its case name, and blocker is compared as an optional, so an
// unexpected message also fails.
TEST(CheckoutFigures, Table) {
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        const Figures f = checkout::compute(c.in);
        EXPECT_DOUBLE_EQ(f.subtotal, c.subtotal);
        EXPECT_DOUBLE_EQ(f.discount, c.discount);
        EXPECT_DOUBLE_EQ(f.tax, c.tax);
        EXPECT_DOUBLE_EQ(f.total, c.total);
        EXPECT_DOUBLE_EQ(f.paid, c.paid);
        EXPECT_DOUBLE_EQ(f.change, c.change);
        EXPECT_DOUBLE_EQ(f.credit, c.credit);
        EXPECT_DOUBLE_EQ(f.missing, c.missing);
        EXPECT_EQ(f.blocker, c.blocker);
    }
}

TEST(CheckoutFigures, SecondCurrencyFigures) {
    const auto fx = twoCurrencies("SYP", "USD", 13000);
    // The total due in dollars is rounded up to the cent, never down.
    Figures f = checkout::compute(make({{26001, 1, 0}}, 0, "cash", 0, 0, fx));
    // 26001 / 13000 ≈ 2.00008, so both dollar figures come to 2.01. With nothing paid there is no
    // change, and changeInChangeCurrency stays empty.
    ASSERT_TRUE(f.twoCurrencies);
    EXPECT_EQ(f.totalDueAlt, 2.01);
    EXPECT_EQ(f.missingDueAlt, 2.01);
    EXPECT_FALSE(f.changeInChangeCurrency);

    // Change given in either currency.
    f = checkout::compute(make(kOne26000, 0, "cash", 0, 3, fx, "USD"));
    EXPECT_EQ(f.changeInChangeCurrency, 1);
    f = checkout::compute(make(kOne26000, 0, "cash", 0, 3, fx, "SYP"));
    EXPECT_EQ(f.changeInChangeCurrency, 13000);
    f = checkout::compute(make(kOne26000, 0, "cash", 0, 3, fx));  // the base when none chosen
    EXPECT_EQ(f.changeInChangeCurrency, 13000);

    // A base in dollars: change in Syrian pounds multiplies by the rate.
    f = checkout::compute(make({{2, 1, 0}}, 0, "cash", 0, 39000, twoCurrencies("USD", "SYP", 13000), "SYP"));
    EXPECT_EQ(f.change, 1);
    EXPECT_EQ(f.changeInChangeCurrency, 13000);

    // A disabled setting turns the second-currency figures off even though its rate is set.
    f = checkout::compute(make(kOne26000, 0, "card", 0, 0, [] {
                               auto c = twoCurrencies("SYP", "USD", 13000);
                               c.enabled = false;
                               return c;
                           }()));
    EXPECT_FALSE(f.twoCurrencies);
    EXPECT_FALSE(f.totalDueAlt);
}

// round2 rounds to cents, halves away from zero, and lands on the decimal half even where binary
// stores it just below. So 1.005 and 2.675 round up, while 1.004999 still rounds down and 0.1 +
// 0.2 settles at 0.3.
TEST(CheckoutFigures, RoundsHalfCentsAwayFromZero) {
    EXPECT_EQ(checkout::round2(1.005), 1.01);
    EXPECT_EQ(checkout::round2(2.675), 2.68);
    EXPECT_EQ(checkout::round2(-1.005), -1.01);
    EXPECT_EQ(checkout::round2(1.004999), 1.0);
    EXPECT_EQ(checkout::round2(0.1 + 0.2), 0.3);
    EXPECT_EQ(checkout::round2(123456789.125), 123456789.13);
}

TEST(CheckoutFigures, PaidFieldTexts) {
    // trimZeros drops the decimals of a whole amount and otherwise writes two, after rounding to
    // cents.
    EXPECT_EQ(checkout::trimZeros(369), "369");
    EXPECT_EQ(checkout::trimZeros(12.5), "12.50");
    EXPECT_EQ(checkout::trimZeros(0), "0");
    EXPECT_EQ(checkout::trimZeros(1.005), "1.01");

    const auto fx = twoCurrencies("SYP", "USD", 13000);
    const Figures two = checkout::compute(make({{26001, 1, 0}}, 0, "cash", 0, 0, fx));
    // With the second currency shown the cashier is asked for dollars, rounded up.
    auto texts = checkout::prefill(two, fx, true);
    EXPECT_EQ(texts.base, "");
    EXPECT_EQ(texts.alt, "2.01");
    // Without the second currency shown, the base field gets the total in its trimmed form and the
    // dollar field stays empty.
    texts = checkout::prefill(two, fx, false);
    EXPECT_EQ(texts.base, "26001");
    EXPECT_EQ(texts.alt, "");
    // On account the base field is filled even with the second currency shown.
    const Figures account = checkout::compute(make({{26001, 1, 0}}, 0, "account", 0, 0, fx));
    texts = checkout::prefill(account, fx, true);
    EXPECT_EQ(texts.base, "26001");
    EXPECT_EQ(texts.alt, "");
}
