/*
 * Decoding and derived-value tests for the category and pricing records. Each decode test first
 * reads an empty object to pin the defaults. It then reads a payload mixing numbers, numeric
 * strings and nulls to show how fields are coerced. Table tests set a few fields on a
 * default-built record and check priceFrom and label case by case. The last test pins that list
 * keys holding another kind of value throw DecodeError, while null counts as absent.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/category_pricing.h"
#include "models/decode_error.h"

using model_test::parse;
using ::testing::ElementsAre;

TEST(ManageCategoryDecode, DefaultsAndCopyWith) {
    const ManageCategory c = ManageCategory::fromJson(Json::object());
    EXPECT_EQ(c.id, "");
    EXPECT_EQ(c.slug, "");
    EXPECT_EQ(c.productsCount, 0);
    EXPECT_TRUE(c.isActive);
    EXPECT_FALSE(c.isFeatured);
    EXPECT_FALSE(c.parentId || c.imageUrl);

    // The numeric id and parent_id come back as the texts "3" and "1", and "12" parses to 12.
    // is_featured given as 1 stays false, so only a JSON boolean sets it.
    const ManageCategory d = ManageCategory::fromJson(parse(R"({"id": 3, "name": "Tea",
        "products_count": "12", "is_active": false, "is_featured": 1, "parent_id": 1})"));
    EXPECT_FALSE(d.isActive);
    EXPECT_FALSE(d.isFeatured);
    EXPECT_EQ(d.productsCount, 12);
    EXPECT_EQ(d.parentId, QString("1"));

    // copyWith returns a new record with isFeatured replaced and id and parentId carried over.
    const ManageCategory featured = d.copyWith(true);
    EXPECT_TRUE(featured.isFeatured);
    EXPECT_EQ(featured.id, "3");
    EXPECT_EQ(featured.parentId, d.parentId);
    EXPECT_FALSE(d.isFeatured);  // the original stays as it was
}

TEST(PricingSettingsDecode, DefaultsAndSteps) {
    const PricingSettings s = PricingSettings::fromJson(Json::object());
    EXPECT_FALSE(s.baseCurrency || s.saleCurrency || s.saleRate || s.markup);
    EXPECT_EQ(s.rounding, 0);
    EXPECT_TRUE(s.roundingSteps.empty());
    EXPECT_EQ(s.autoCount, 0);
    EXPECT_EQ(s.autoFollowing, 0);
    EXPECT_FALSE(s.enabled);

    // markup comes as text, and rounding_steps mixes numbers with a numeric string; each step is
    // read as a number in list order.
    const PricingSettings t = PricingSettings::fromJson(parse(R"({"markup": "25", "rounding": 500,
        "rounding_steps": [0, 0.5, "100", 1000], "enabled": true, "sale_currency": "USD"})"));
    EXPECT_EQ(t.markup, 25);
    EXPECT_THAT(t.roundingSteps, ElementsAre(0, 0.5, 100, 1000));
    EXPECT_TRUE(t.enabled);
    EXPECT_EQ(t.saleCurrency, QString("USD"));
}

// priceFrom takes cost × (1 + markup / 100), then snaps to a multiple of rounding when rounding is
// positive and otherwise rounds to cents. It gives nothing for a missing or non-positive cost or a
// missing or negative markup; a zero markup is allowed. Example: 1.15 × 1.10 is 1.265, held just
// below the half in binary, yet 1.27 is expected.
TEST(PricingSettingsDerived, PriceFrom) {
    struct Case {
        std::optional<double> cost;
        std::optional<double> markup;
        double rounding;
        std::optional<double> expected;
    } cases[] = {
        {100, 25, 0, 125},
        {100, 25, 500, 500},     // 0.25 steps round to 0; a positive price keeps one step
        {1000, 25, 500, 1500},   // 2.5 steps round away from zero to 3
        {1000, 25, 1000, 1000},  // 1.25 steps round to 1
        {80, 0, 0, 80},          // no markup: the cost itself
        {80, 0, 50, 100},        // 1.6 steps round to 2
        {10.125, 0, 0, 10.13},   // two decimals, halves away from zero
        // Halves of a cent that the product brings a hair below .5 in binary.
        {1.15, 10, 0, 1.27},     // 1.265
        {7.56, 12.5, 0, 8.51},   // 8.505
        {1.005, 0, 0, 1.01},
        {0, 25, 0, std::nullopt},
        {-5, 25, 0, std::nullopt},
        {100, -1, 0, std::nullopt},
        {100, std::nullopt, 0, std::nullopt},
        {std::nullopt, 25, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        PricingSettings s;
        s.markup = c.markup;
        s.rounding = c.rounding;
        const auto got = s.priceFrom(c.cost);
        // ASSERT ends the case when presence differs, so *got is never read from an empty
        // optional; the cost, or -1 when absent, names the failing case.
        ASSERT_EQ(got.has_value(), c.expected.has_value()) << c.cost.value_or(-1);
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.expected) << c.cost.value_or(-1);
        }
    }
}

// A positive step is printed in its plain shortest form, keeping 0.5 and writing 1000000 without
// an exponent; zero and negative steps share one fixed text.
TEST(PricingSettingsDerived, RoundingLabel) {
    EXPECT_EQ(PricingSettings::roundingLabel(500), QStringLiteral("لأقرب 500"));
    EXPECT_EQ(PricingSettings::roundingLabel(0.5), QStringLiteral("لأقرب 0.5"));
    EXPECT_EQ(PricingSettings::roundingLabel(1000000), QStringLiteral("لأقرب 1000000"));
    EXPECT_EQ(PricingSettings::roundingLabel(0), QStringLiteral("بلا تقريب"));
    EXPECT_EQ(PricingSettings::roundingLabel(-5), QStringLiteral("بلا تقريب"));
}

TEST(PriceAdjustmentDecode, DefaultsUndoneAndTime) {
    const PriceAdjustment a = PriceAdjustment::fromJson(Json::object());
    EXPECT_EQ(a.id, "");
    EXPECT_EQ(a.mode, "");
    EXPECT_FALSE(a.value || a.scope || a.createdAt);
    EXPECT_EQ(a.productsCount, 0);
    EXPECT_FALSE(a.undone);

    // scope is read from inside the options object, and created_at is parsed as a UTC instant.
    const PriceAdjustment b = PriceAdjustment::fromJson(parse(R"({"undone_at": "",
        "options": {"scope": "category"}, "created_at": "2024-03-05T12:07:00Z"})"));
    EXPECT_TRUE(b.undone);  // present and not null, even empty
    EXPECT_EQ(b.scope, QString("category"));
    EXPECT_EQ(b.createdAt, model_test::utc(2024, 3, 5, 12, 7));

    EXPECT_FALSE(PriceAdjustment::fromJson(parse(R"({"undone_at": null})")).undone);
    // scope needs options to be an object holding a non-null scope; a plain string or a null scope
    // leaves it absent.
    EXPECT_FALSE(PriceAdjustment::fromJson(parse(R"({"options": "category"})")).scope);
    EXPECT_FALSE(PriceAdjustment::fromJson(parse(R"({"options": {"scope": null}})")).scope);
}

// label words percent as a decrease for a negative value and an increase otherwise, printing the
// magnitude, or 0 when absent. multiply prints the factor after ×, or nothing when absent. cost
// and an empty mode share one wording, with an absent value printed as nothing. Scopes category,
// selected and auto add a suffix in brackets; all and a missing scope add nothing.
TEST(PriceAdjustmentDerived, Label) {
    struct Case {
        const char* mode;
        std::optional<double> value;
        std::optional<QString> scope;
        QString expected;
    } cases[] = {
        {"percent", -10, QStringLiteral("category"), QStringLiteral("تخفيض 10٪ (فئة)")},
        {"percent", 10.0, std::nullopt, QStringLiteral("زيادة 10٪")},
        {"percent", std::nullopt, std::nullopt, QStringLiteral("زيادة 0٪")},
        {"percent", 2.5, QStringLiteral("selected"), QStringLiteral("زيادة 2.5٪ (منتجات محدّدة)")},
        {"multiply", 1.1, QStringLiteral("auto"),
         QStringLiteral("ضرب الأسعار × 1.1 (المسعّرة آلياً)")},
        {"multiply", std::nullopt, QStringLiteral("all"), QStringLiteral("ضرب الأسعار × ")},
        {"cost", 30, std::nullopt, QStringLiteral("من سعر الشراء + 30٪ ربح")},
        {"", std::nullopt, QStringLiteral("category"),
         QStringLiteral("من سعر الشراء + ٪ ربح (فئة)")},
    };
    for (const auto& c : cases) {
        PriceAdjustment a;
        a.mode = QString::fromUtf8(c.mode);
        a.value = c.value;
        a.scope = c.scope;
        EXPECT_EQ(a.label(), c.expected);
    }
}

TEST(BulkPricePreviewDecode, DefaultsAndSamples) {
    const BulkPricePreview e = BulkPricePreview::fromJson(Json::object());
    EXPECT_EQ(e.products + e.changed + e.skippedNoCost + e.skippedAuto, 0);
    EXPECT_TRUE(e.samples.empty());

    // Samples keep only objects, so "x" is dropped while {} stays with default numbers; counts and
    // amounts accept numeric strings.
    const BulkPricePreview b = BulkPricePreview::fromJson(parse(R"({"products": 10, "changed": "8",
        "skipped_no_cost": 1, "skipped_auto": 1,
        "samples": [{"name": "Tea", "before": 100, "after": "110"}, "x", {}]})"));
    EXPECT_EQ(b.changed, 8);
    ASSERT_EQ(b.samples.size(), 2u);
    EXPECT_EQ(b.samples[0].name, "Tea");
    EXPECT_EQ(b.samples[0].after, 110);
    EXPECT_EQ(b.samples[1].before, 0);
}

// Codes are upper-cased and an empty currency becomes absent. toJson writes all five keys, with
// null for each missing optional, so its output decodes back to the same rule.
TEST(CountryPricingDecode, RuleNormalisesCodesAndEncodesNulls) {
    const CountryPricingRule r =
        CountryPricingRule::fromJson(parse(R"({"country": "sy", "currency": ""})"));
    EXPECT_EQ(r.country, "SY");
    EXPECT_FALSE(r.currency);
    EXPECT_EQ(r.adjustPercent, 0);
    EXPECT_FALSE(r.rate || r.roundTo);
    EXPECT_EQ(r.toJson(), parse(R"({"country": "SY", "adjust_percent": 0.0, "currency": null,
                                    "rate": null, "round_to": null})"));

    const CountryPricingRule full = CountryPricingRule::fromJson(parse(
        R"({"country": "sa", "adjust_percent": "-5", "currency": "sar", "rate": 3.75, "round_to": 1})"));
    EXPECT_EQ(full.currency, QString("SAR"));
    EXPECT_EQ(full.adjustPercent, -5);
    const CountryPricingRule again = CountryPricingRule::fromJson(full.toJson());
    EXPECT_EQ(again.country, "SA");
    EXPECT_EQ(again.currency, QString("SAR"));
    EXPECT_EQ(again.adjustPercent, -5);
    EXPECT_EQ(again.rate, 3.75);
    EXPECT_EQ(again.roundTo, 1);
}

TEST(CountryPricingDecode, AbsentSetAndRoundTrip) {
    for (const Json& absent : {Json(), Json::object()}) {
        const CountryPricing c = CountryPricing::fromJson(absent);
        EXPECT_FALSE(c.enabled);
        EXPECT_TRUE(c.rules.empty());
    }
    // The bare 3 in rules is skipped, leaving only the object entry.
    const CountryPricing c = CountryPricing::fromJson(
        parse(R"({"enabled": true, "rules": [{"country": "tr", "adjust_percent": 10}, 3]})"));
    ASSERT_EQ(c.rules.size(), 1u);
    const Json out = c.toJson();
    EXPECT_EQ(out["enabled"], true);
    ASSERT_EQ(out["rules"].size(), 1u);
    EXPECT_EQ(out["rules"][0]["country"], "TR");
    // enabled must be the first written key, and decoding then re-encoding must reproduce the
    // output exactly.
    EXPECT_EQ(out.begin().key(), "enabled");
    EXPECT_EQ(CountryPricing::fromJson(out).toJson(), out);
}

TEST(PricingRecordsDecode, ListKeysOfAnotherKindFail) {
    EXPECT_THROW(PricingSettings::fromJson(parse(R"({"rounding_steps": 500})")), DecodeError);
    EXPECT_THROW(BulkPricePreview::fromJson(parse(R"({"samples": {}})")), DecodeError);
    EXPECT_THROW(CountryPricing::fromJson(parse(R"({"rules": "SY"})")), DecodeError);
    // An explicit null for a list key is read as absent rather than throwing.
    EXPECT_NO_THROW(PricingSettings::fromJson(parse(R"({"rounding_steps": null})")));
}
