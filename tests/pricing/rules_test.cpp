/*
 * Tests the pure pricing helpers with tables of cases: the example price on the settings sheet,
 * the sale price the purchase-price field suggests, that field's validation, one-decimal
 * formatting of rates and the fallback list of rounding steps. Each failing case prints its
 * inputs.
 */
#include <gtest/gtest.h>

#include "models/category_pricing.h"
#include "models/pricing_rules.h"
#include "screens/common/purchase_pricing_card.h"

namespace {

// Decodes the UTF-8 literals into QString so the Arabic text compares correctly.
QString u(const char* s) { return QString::fromUtf8(s); }

// Each case prices a cost of 100: the markup is applied, then the result is rounded to the nearest
// step. A nonzero result that rounds to 0 becomes one whole step, as 125 at step 500 shows.
TEST(PricingRules, ExamplePriceOfTheSettingsSheet) {
    struct Case {
        double markup, step, expected;
    };
    const Case cases[] = {
        {25, 500, 500},    // 125 rounds to no step at all, so one step is used
        {25, 0, 125},      // no rounding
        {12.5, 1, 113},    // 112.5 rounds half away from zero
        {25, 5, 125},
        {20, 50, 100},     // 120 is nearer 100 than 150
        {30, 50, 150},     // 130 is nearer 150
        {33.333, 0, 133.33},
        {-10, 0, 90},      // the example is shown for a negative markup too
        {-100, 10, 0},     // nothing to sell: no step is forced on a zero price
        {0.185, 0, 100.19},  // 100.185 lies a hair below the half in binary
        {0.375, 0, 100.38},
    };
    // EXPECT_DOUBLE_EQ allows a few ULPs of difference, enough for 133.33 and 100.19 without an
    // exact binary match.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(pricing_rules::examplePrice(c.markup, c.step), c.expected)
            << c.markup << " step " << c.step;
}

// store is 20% with steps of 5, and unrounded is 12.5% with no step. noMarkup leaves the markup
// unset, and negative sets it below zero.
TEST(PricingRules, PurchasePriceFillsTheSalePrice) {
    PricingSettings store;
    store.markup = 20;
    store.rounding = 5;
    PricingSettings unrounded;
    unrounded.markup = 12.5;
    PricingSettings noMarkup;
    PricingSettings negative;
    negative.markup = -5;
    struct Case {
        const char* name;
        std::optional<PricingSettings> settings;
        const char* cost;
        const char* expected;  // "-": nothing is filled
    };
    const Case cases[] = {
        {"43 at 20% to steps of 5", store, "43", "50"},
        {"2 rounds to no step, so one step", store, "2", "5"},
        {"zero cost", store, "0", "-"},
        {"cleared cost", store, "", "-"},
        {"blank cost", store, "   ", "-"},
        {"unreadable cost", store, "abc", "-"},
        {"negative cost", store, "-4", "-"},
        {"Arabic-Indic digits", store, "٤٣", "50"},
        {"Arabic decimal separator", unrounded, "١٠٫٥", "11.81"},  // 11.8125 to cents
        {"half a cent rounds up", unrounded, "1", "1.13"},       // 1.125
        {"no markup never fills", noMarkup, "100", "-"},
        {"negative markup never fills", negative, "100", "-"},
        {"no settings", std::nullopt, "100", "-"},
    };
    for (const Case& c : cases) {
        // A nullopt result means no suggestion and is mapped to "-" to match the table.
        const std::optional<QString> got = PurchasePriceField::suggestedText(c.settings, u(c.cost));
        EXPECT_EQ(got.value_or(QStringLiteral("-")), u(c.expected)) << c.name;
    }
}

// validate returns nullopt for acceptable input, including blank and zero, and an error text
// otherwise. A minus sign, letters and a comma decimal are all refused.
TEST(PricingRules, PurchasePriceValidation) {
    const std::pair<const char*, const char*> cases[] = {
        {"", ""}, {"  ", ""}, {"0", ""}, {"12.5", ""}, {"١٢", ""},
        {"-1", "قيمة غير صالحة"}, {"abc", "قيمة غير صالحة"}, {"1,5", "قيمة غير صالحة"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(PurchasePriceField::validate(u(text)).value_or(QString()), u(expected)) << text;
}

TEST(PricingRules, RatesWithOneDecimal) {
    const std::pair<double, const char*> cases[] = {
        {3.46, "3.5"}, {5, "5"}, {-2.5, "-2.5"}, {-2.04, "-2"}, {-0.04, "0"}, {13650, "13650"}, {0.05, "0.1"},
    };
    for (const auto& [value, expected] : cases) EXPECT_EQ(pricing_rules::oneDecimal(value), u(expected)) << value;
}

// An empty roundingSteps falls back to the default list, while a list sent by the server is used
// as given.
TEST(PricingRules, RoundingStepsFallBackWhenTheServerSendsNone) {
    PricingSettings s;
    EXPECT_EQ(pricing_rules::roundingSteps(s), (std::vector<double>{0, 1, 5, 10, 50, 100, 500, 1000}));
    s.roundingSteps = {0, 25, 250};
    EXPECT_EQ(pricing_rules::roundingSteps(s), (std::vector<double>{0, 25, 250}));
}

}  // namespace
