/*
 * Checks the pure helpers behind per-country pricing: the price a rule previews, which currency it
 * is shown in, how the rule list grows one free country at a time up to twelve, how choosing a
 * country treats the currency, and how per-product price text is kept in a JSON object. Each test
 * builds rules with the rule helper and compares the helper results directly, with no widgets
 * involved.
 */
#include <gtest/gtest.h>

#include "models/country_table.h"
#include "screens/settings/country_pricing_editor.h"

namespace country_table_test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Builds a rule where every optional left out stays unset, so cases can tell an absent currency,
// rate or step from a zero one.
CountryPricingRule rule(const char* country, double percent, std::optional<QString> currency = std::nullopt,
                        std::optional<double> rate = std::nullopt, std::optional<double> roundTo = std::nullopt) {
    CountryPricingRule r;
    r.country = QString::fromLatin1(country);
    r.adjustPercent = percent;
    r.currency = std::move(currency);
    r.rate = rate;
    r.roundTo = roundTo;
    return r;
}

TEST(CountryPreview, PercentRateAndRoundingStep) {
    struct Case {
        const char* name;
        CountryPricingRule rule;
        double expected;
        const char* currency;  // shown in
    };
    // The editor's preview starts from 10000 in the store currency, as the zero-percent cases
    // show. In the lira case, 10000 less 20% is 8000, times 0.0026 is 20.8, and rounding to a step
    // of 1 gives 21. In the halves case, 10000 over 32 is 312.5, which rounds up to 313, and 313
    // times 32 is 10016.
    const std::vector<Case> cases = {
        {"15% up", rule("SY", 15), 11500, "SYP"},
        {"20% down in lira, step 1", rule("TR", -20, "TRY", 0.0026, 1), 21, "TRY"},
        {"step at least twice the price gives the step", rule("TR", -20, "TRY", 0.0025, 50), 50, "TRY"},
        {"-100% is 0", rule("SA", -100), 0, "SYP"},
        {"-150% is 0", rule("SA", -150), 0, "SYP"},
        {"-150% with a step stays 0", rule("SA", -150, std::nullopt, std::nullopt, 100), 0, "SYP"},
        {"a currency without a rate keeps the store currency", rule("TR", 0, "TRY"), 10000, "SYP"},
        {"a rate of 0 counts as none", rule("TR", 10, "TRY", 0.0), 11000, "SYP"},
        {"a rate without a currency is not used", rule("SY", 0, std::nullopt, 2.0), 10000, "SYP"},
        {"halves round away from zero", rule("SY", 0, std::nullopt, std::nullopt, 32), 10016, "SYP"},
        {"a step of 0 is no rounding", rule("SY", 0.5, std::nullopt, std::nullopt, 0.0), 10050, "SYP"},
        {"a fractional step", rule("AE", 0, "AED", 0.000123, 0.5), 1.0, "AED"},
        {"a negative step is no rounding", rule("US", 0, "USD", 0.0001, -5), 1.0, "USD"},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CountryPricingEditor::preview(c.rule), c.expected, 1e-9) << c.name;
        EXPECT_EQ(country_table::displayCurrency(c.rule, QStringLiteral("SYP")), QString::fromLatin1(c.currency)) << c.name;
    }
    // The same rule math applied to a given base price: 250 plus 10% is 275.
    EXPECT_NEAR(country_table::preview(rule("SY", 10), 250), 275, 1e-9);
}

TEST(CountryTable, AddingTakesTheFirstFreeCountryUntilAllTwelveAreUsed) {
    CountryPricing p;
    p.enabled = true;
    p.rules = {rule("SY", 5), rule("SA", 0)};
    CountryPricing next = country_table::withNextCountry(p);
    ASSERT_EQ(next.rules.size(), 3u);
    EXPECT_EQ(next.rules[2].country, QStringLiteral("TR"));
    EXPECT_EQ(next.rules[2].currency.value_or(QString()), QStringLiteral("TRY"));
    EXPECT_FALSE(next.rules[2].rate);
    EXPECT_FALSE(next.rules[2].roundTo);
    EXPECT_EQ(next.rules[2].adjustPercent, 0);
    EXPECT_TRUE(country_table::missingRate(next.rules[2]));
    EXPECT_TRUE(next.enabled);

    // Twenty calls are more than needed: once all twelve countries are used, further calls add
    // nothing, so the size stops at twelve.
    for (int i = 0; i < 20; ++i) next = country_table::withNextCountry(next);
    ASSERT_EQ(next.rules.size(), 12u);
    EXPECT_EQ(next.rules.back().country, QStringLiteral("US"));
    EXPECT_EQ(next.rules.back().currency.value_or(QString()), QStringLiteral("USD"));
    EXPECT_EQ(country_table::currencies().size(), 12);
    EXPECT_EQ(country_table::nameOf(QStringLiteral("DE")), u("ألمانيا"));
    // A code outside the table is returned as its own name.
    EXPECT_EQ(country_table::nameOf(QStringLiteral("FR")), QStringLiteral("FR"));
}

TEST(CountryTable, ChoosingACountryKeepsACurrencyOrTakesTheCountrys) {
    const CountryPricingRule kept = country_table::withCountry(rule("TR", 5, "USD", 0.1), QStringLiteral("EG"));
    EXPECT_EQ(kept.country, QStringLiteral("EG"));
    EXPECT_EQ(kept.currency.value_or(QString()), QStringLiteral("USD"));
    EXPECT_EQ(kept.rate.value_or(0), 0.1);
    const CountryPricingRule taken = country_table::withCountry(rule("TR", 5), QStringLiteral("EG"));
    EXPECT_EQ(taken.currency.value_or(QString()), QStringLiteral("EGP"));
    EXPECT_EQ(taken.adjustPercent, 5);
}

TEST(CountryTable, PerProductPricesKeepTypedTextAndDropBlanks) {
    // Numbers and strings are both read back as text, and a country with no entry gives empty
    // text.
    Json prices = Json::parse(R"({"TR": 300, "SA": "45.5"})");
    EXPECT_EQ(country_table::priceText(prices, QStringLiteral("TR")), QStringLiteral("300"));
    EXPECT_EQ(country_table::priceText(prices, QStringLiteral("SA")), QStringLiteral("45.5"));
    EXPECT_EQ(country_table::priceText(prices, QStringLiteral("AE")), QString());

    // Typed text is trimmed and its Arabic-Indic digits and separator become 12.5, while blank
    // text removes the country's entry, as the dump below shows.
    prices = country_table::withPrice(prices, QStringLiteral("AE"), u(" ١٢٫٥ "));
    prices = country_table::withPrice(prices, QStringLiteral("TR"), QStringLiteral("   "));
    prices = country_table::withPrice(prices, QStringLiteral("SA"), QStringLiteral("46"));
    EXPECT_EQ(prices.dump(), R"({"SA":"46","AE":"12.5"})");
    EXPECT_EQ(country_table::withPrice(Json(), QStringLiteral("SY"), QString()).dump(), "{}");
}

}  // namespace
}  // namespace country_table_test
