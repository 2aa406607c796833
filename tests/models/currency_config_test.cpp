/*
 * Tests for the till's currency setting: how fromJson fills defaults, that toJson writes every key
 * and reads back, the conversions between the base and another currency, and the exchange-rate
 * label.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/currency_config.h"

using model_test::parse;

namespace {
// An enabled setting with the given base and rate; alt and local keep their defaults.
PosCurrencyConfig config(const char* base, std::optional<double> rate) {
    PosCurrencyConfig c;
    c.enabled = true;
    c.base = QString::fromUtf8(base);
    c.rate = rate;
    return c;
}
}  // namespace

TEST(PosCurrencyConfigDecode, DefaultsReplaceEmptyTexts) {
    // Empty texts and a null local fall back to the defaults, and enabled given as 1 stays false.
    for (const char* json : {"{}", R"({"base": "", "alt": "", "local": null, "enabled": 1})"}) {
        const PosCurrencyConfig c = PosCurrencyConfig::fromJson(parse(json));
        EXPECT_FALSE(c.enabled) << json;
        EXPECT_EQ(c.base, "SYP");
        EXPECT_EQ(c.alt, "USD");
        EXPECT_EQ(c.local, "SYP");
        EXPECT_FALSE(c.rate || c.rateSource || c.manualRate || c.saleCurrency);
    }
}

TEST(PosCurrencyConfigDecode, ToJsonWritesEveryKeyAndReadsBack) {
    const PosCurrencyConfig empty;
    EXPECT_EQ(empty.toJson(), parse(R"({"enabled": false, "base": "SYP", "alt": "USD",
        "local": "SYP", "rate": null, "rate_source": null, "manual_rate": null, "sale_currency": null})"));

    const PosCurrencyConfig c =
        PosCurrencyConfig::fromJson(parse(R"({"enabled": true, "base": "USD",
        "alt": "SYP", "local": "TRY", "rate": "14500.5", "rate_source": "market", "manual_rate": 14000,
        "sale_currency": "SYP"})"));
    EXPECT_EQ(c.rate, 14500.5);
    const PosCurrencyConfig back = PosCurrencyConfig::fromJson(c.toJson());
    EXPECT_TRUE(back.enabled);
    EXPECT_EQ(back.base, "USD");
    EXPECT_EQ(back.alt, "SYP");
    EXPECT_EQ(back.local, "TRY");
    EXPECT_EQ(back.rate, 14500.5);
    EXPECT_EQ(back.rateSource, QString("market"));
    EXPECT_EQ(back.manualRate, 14000);
    EXPECT_EQ(back.saleCurrency, QString("SYP"));
    EXPECT_EQ(back.toJson(), c.toJson());
}

// With a base other than USD, toBase multiplies a USD amount by the rate and fromBase divides,
// rounding to cents. For example, 24000 / 14000 = 1.714 gives 1.71, while dueIn rounds up to 1.72.
// A USD base reverses the direction. A missing, zero or negative rate leaves amounts unconverted.
// The same currency is only rounded to cents, except in dueIn.
TEST(PosCurrencyConfigDerived, Conversions) {
    enum Op { ToBase, FromBase, DueIn };
    struct Case {
        const char* base;
        std::optional<double> rate;
        Op op;
        const char* currency;
        double amount;
        double expected;
    } cases[] = {
        {"SYP", 14000, ToBase, "USD", 10, 140000},
        {"SYP", 14000, FromBase, "USD", 140000, 10},
        {"SYP", 14000, FromBase, "USD", 24000, 1.71},
        {"SYP", 14000, DueIn, "USD", 24000, 1.72},  // rounded up, never short
        {"SYP", 14000, DueIn, "USD", 15400, 1.1},   // 110.00000000000001 cents stays 110
        {"SYP", 14000, DueIn, "USD", 14000, 1},
        {"USD", 14000, ToBase, "SYP", 140000, 10},
        {"USD", 14000, FromBase, "SYP", 10.5, 147000},
        {"USD", 14000, DueIn, "SYP", 0.000051, 0.72},  // 0.714 local units round up
        {"SYP", 14000, ToBase, "SYP", 1234.567, 1234.57},
        {"SYP", 14000, FromBase, "SYP", 1234.567, 1234.57},
        {"SYP", 14000, DueIn, "SYP", 1234.567, 1234.567},  // same currency: unchanged
        {"SYP", std::nullopt, ToBase, "USD", 10, 10},      // no rate: no conversion
        {"SYP", 0, ToBase, "USD", 10, 10},
        {"SYP", 0, FromBase, "USD", 10.004, 10},
        {"SYP", -3, DueIn, "USD", 24000, 24000},
        {"EUR", 14000, ToBase, "USD", 10, 140000},  // any base but USD multiplies
        {"SYP", 1, ToBase, "USD", 0.125, 0.13},     // cents round half away from zero
        {"SYP", 1, ToBase, "USD", -0.125, -0.13},
    };
    for (const auto& c : cases) {
        const PosCurrencyConfig cfg = config(c.base, c.rate);
        const QString cur = QString::fromUtf8(c.currency);
        const double got = c.op == ToBase     ? cfg.toBase(cur, c.amount)
                           : c.op == FromBase ? cfg.fromBase(cur, c.amount)
                                              : cfg.dueIn(cur, c.amount);
        // Prints the inputs, with op as its enum number, to name the failing case.
        EXPECT_DOUBLE_EQ(got, c.expected)
            << c.base << " op " << c.op << " " << c.currency << " " << c.amount;
    }
}

// The rate prints without trailing zeros next to the local currency's sign. SYP and TRY have their
// own signs and other codes are shown as they are; no rate gives a fixed text.
TEST(PosCurrencyConfigDerived, RateLabel) {
    PosCurrencyConfig c = config("SYP", 14000.0);
    EXPECT_EQ(c.rateLabel(), QStringLiteral("1$ = 14000 ل.س"));
    c.rate = 14500.5;
    EXPECT_EQ(c.rateLabel(), QStringLiteral("1$ = 14500.5 ل.س"));
    c.local = QStringLiteral("TRY");
    c.rate = 32;
    EXPECT_EQ(c.rateLabel(), QStringLiteral("1$ = 32 ₺"));
    c.local = QStringLiteral("IQD");
    EXPECT_EQ(c.rateLabel(), QStringLiteral("1$ = 32 IQD"));
    c.rate.reset();
    EXPECT_EQ(c.rateLabel(), QStringLiteral("بلا سعر صرف"));
}
