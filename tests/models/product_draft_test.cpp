/*
 * Checks product_draft, the validation and request-body helpers behind a product form. check reads
 * the form texts and returns an Errors record with one optional message per field, each taken from
 * the Texts passed in. ok() holds only when all four messages are unset. updateKeys, skuValue,
 * extraCategoryIds and isStockCount shape what an update request sends.
 */
#include <gtest/gtest.h>

#include "models/product_draft.h"

namespace {

// Each message is just the name of its rule, so a failing case shows which rule fired. "not above"
// is the message for a compare-at price that is not above the price.
const product_draft::Texts kTexts{QStringLiteral("name"), QStringLiteral("price"), QStringLiteral("compare"),
                                  QStringLiteral("not above"), QStringLiteral("cost")};

TEST(ProductDraft, ChecksEachFieldWithTheFormsOwnTexts) {
    struct Case {
        const char* what;
        product_draft::Fields fields;
        std::optional<QString> name, price, compareAt, cost;
    };
    const auto fields = [](QString name, QString price, QString compare, QString cost, bool costShown) {
        return product_draft::Fields{std::move(name), std::move(price), std::move(compare), std::move(cost), costShown};
    };
    // Arabic-Indic digits and the Arabic decimal separator are read as numbers. A blank name and a
    // price of 0 are both rejected. A compare-at equal to the price gets "not above", and a
    // negative one gets the general compare text. When the price does not parse, only the price
    // error appears even if the compare-at looks valid. The cost is checked only while costShown
    // is true.
    const Case cases[] = {
        {"all good, Arabic digits", fields("شاي", "١٢٫٥", "١٥", "٣", true), {}, {}, {}, {}},
        {"blank name, zero price", fields("  ", "0", "", "", false), QStringLiteral("name"), QStringLiteral("price"), {}, {}},
        {"price not a number", fields("a", "abc", "", "", false), {}, QStringLiteral("price"), {}, {}},
        {"compare-at not above the price", fields("a", "10", "10", "", false), {}, {}, QStringLiteral("not above"), {}},
        {"compare-at negative", fields("a", "10", "-1", "", false), {}, {}, QStringLiteral("compare"), {}},
        {"compare-at over a wrong price still read", fields("a", "x", "5", "", false), {}, QStringLiteral("price"), {}, {}},
        {"bad cost while shown", fields("a", "10", "", "-2", true), {}, {}, {}, QStringLiteral("cost")},
        {"bad cost while hidden is not checked", fields("a", "10", "", "-2", false), {}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const product_draft::Errors e = product_draft::check(c.fields, kTexts);
        EXPECT_EQ(e.name, c.name);
        EXPECT_EQ(e.price, c.price);
        EXPECT_EQ(e.compareAt, c.compareAt);
        EXPECT_EQ(e.cost, c.cost);
        EXPECT_EQ(e.ok(), !c.name && !c.price && !c.compareAt && !c.cost);
    }
}

// updateKeys drops description unless it changed, and adds cost_price as null when the cost was
// cleared. The dumped texts are compared with those of the parsed expectation.
TEST(ProductDraft, AnUpdateSendsTheDescriptionOnlyWhenChangedAndAClearedCostAsNull) {
    const Json composed = Json::parse(R"({"name":"a","description":"d","base_price":5,"is_active":true})");
    struct Case {
        bool descriptionChanged;
        bool costCleared;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, R"({"name":"a","base_price":5,"is_active":true})"},
        {true, false, R"({"name":"a","description":"d","base_price":5,"is_active":true})"},
        {false, true, R"({"name":"a","base_price":5,"cost_price":null,"is_active":true})"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(product_draft::updateKeys(composed, c.descriptionChanged, c.costCleared).dump(),
                  Json::parse(c.expected).dump());
    // A blank SKU is sent as JSON null, and extraCategoryIds leaves out the primary category "1".
    // isStockCount accepts a whole count of zero or more, including Arabic-Indic zero, and rejects
    // negatives and fractions.
    EXPECT_EQ(product_draft::skuValue(QStringLiteral("  ")), Json(nullptr));
    EXPECT_EQ(product_draft::extraCategoryIds({QStringLiteral("1"), QStringLiteral("2")}, QStringLiteral("1")).dump(),
              R"(["2"])");
    EXPECT_TRUE(product_draft::isStockCount(QStringLiteral("٠")));
    EXPECT_FALSE(product_draft::isStockCount(QStringLiteral("-1")));
    EXPECT_FALSE(product_draft::isStockCount(QStringLiteral("1.5")));
}

}  // namespace
