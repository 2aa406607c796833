/*
 * Checks Product and its parts decoded from catalogue JSON. It covers the defaults for an empty
 * object, nulls read as missing, numeric texts read as numbers, flags taken only from real
 * booleans, the image and category lists, and the discount percentage derived from the former and
 * current price. Bad entries inside a list are skipped. A list key holding a value that is neither
 * an array nor null makes fromJson throw DecodeError, so callers must expect it to fail.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/decode_error.h"
#include "models/product.h"

using model_test::parse;
using ::testing::ElementsAre;
using ::testing::Pair;

// trackInventory defaults to true when its key is absent. isActive() is false for an empty status,
// and discountPercent() is 0 with no former price.
TEST(ProductDecode, EmptyObjectGivesDefaults) {
    const Product p = Product::fromJson(Json::object());
    EXPECT_EQ(p.id, "");
    EXPECT_EQ(p.name, "");
    EXPECT_EQ(p.basePrice, 0);
    EXPECT_EQ(p.effectivePrice, 0);
    EXPECT_EQ(p.status, "");
    EXPECT_EQ(p.totalStock, 0);
    EXPECT_TRUE(p.trackInventory);
    EXPECT_FALSE(p.slug || p.sku || p.categoryId || p.description || p.costPrice ||
                 p.compareAtPrice || p.imageUrl);
    EXPECT_FALSE(p.isComingSoon || p.isBundle || p.isDigital);
    EXPECT_TRUE(p.extraCategoryIds.empty() && p.variants.empty() && p.imageUrls.empty() &&
                p.imageIds.empty() && p.checkoutFields.empty());
    EXPECT_TRUE(p.countryPrices.is_object() && p.countryPrices.empty());
    EXPECT_FALSE(p.isActive());
    EXPECT_EQ(p.discountPercent(), 0);
}

// A null effective_price falls back to base_price, so 1500 gives 1500. The total_stock text "7.9"
// truncates to 7, and the cost text "250.5" reads as 250.5. isActive() holds for status "active".
TEST(ProductDecode, NullsReadAsMissingAndTextsAsNumbers) {
    const Product p = Product::fromJson(parse(R"({"id": 42, "name": null, "slug": null,
        "base_price": "1500", "effective_price": null, "total_stock": "7.9", "sku": "",
        "cost_price": "250.5", "status": "active"})"));
    EXPECT_EQ(p.id, "42");
    EXPECT_EQ(p.name, "");
    EXPECT_FALSE(p.slug);
    EXPECT_EQ(p.basePrice, 1500);
    EXPECT_EQ(p.effectivePrice, 1500);
    EXPECT_EQ(p.totalStock, 7);
    EXPECT_EQ(p.sku, QString(""));  // present though empty
    EXPECT_EQ(p.costPrice, 250.5);
    EXPECT_TRUE(p.isActive());

    // An explicit current price wins over the regular one, even 0.
    EXPECT_EQ(
        Product::fromJson(parse(R"({"base_price": 10, "effective_price": 0})")).effectivePrice, 0);
}

// Only JSON booleans set a flag. 0, 1, "false", "true" and null each leave the flag at its
// default: true for trackInventory and false for isBundle.
TEST(ProductDecode, FlagsReadOnlyBooleans) {
    struct Case {
        const char* json;
        bool trackInventory;
        bool isBundle;
    } cases[] = {
        {R"({"track_inventory": 0, "is_bundle": 1})", true, false},
        {R"({"track_inventory": "false", "is_bundle": "true"})", true, false},
        {R"({"track_inventory": false, "is_bundle": true})", false, true},
        {R"({"track_inventory": null, "is_bundle": null})", true, false},
    };
    for (const auto& c : cases) {
        const Product p = Product::fromJson(parse(c.json));
        EXPECT_EQ(p.trackInventory, c.trackInventory) << c.json;
        EXPECT_EQ(p.isBundle, c.isBundle) << c.json;
    }
}

// Only image objects with a url add an entry, and each adds its url and its id, or an empty id
// when it has none. That keeps the two lists aligned: from the four entries here, {"id": 8} and
// "bare" add nothing. The cover is primary_image.url when primary_image is an object with a url,
// otherwise the first image object's url.
TEST(ProductDecode, ImageListsPairUpAndCoverFallsBackToFirstImage) {
    const Product p = Product::fromJson(parse(R"({"images": [
        {"id": 7, "url": "A"}, {"id": 8}, "bare", {"url": "B"}]})"));
    EXPECT_THAT(p.imageUrls, ElementsAre("A", "B"));
    EXPECT_THAT(p.imageIds, ElementsAre("7", ""));
    EXPECT_EQ(p.imageUrl, QString("A"));

    // The first image object decides the cover even when it has no url.
    EXPECT_FALSE(Product::fromJson(parse(R"({"images": [{"id": 1}, {"url": "B"}]})")).imageUrl);

    const Product primary =
        Product::fromJson(parse(R"({"primary_image": {"url": "P"}, "images": [{"url": "A"}]})"));
    EXPECT_EQ(primary.imageUrl, QString("P"));
    const Product bareText =
        Product::fromJson(parse(R"({"primary_image": "P", "images": [{"url": "A"}]})"));
    EXPECT_EQ(bareText.imageUrl, QString("A"));
    const Product primaryWithoutUrl =
        Product::fromJson(parse(R"({"primary_image": {"url": null}, "images": [{"url": "A"}]})"));
    EXPECT_EQ(primaryWithoutUrl.imageUrl, QString("A"));
}

TEST(ProductDecode, CategoriesAndOpenMaps) {
    // categoryId comes only from category.id on an object; a bare number or a null id gives none.
    // extra_categories keep the ids of object entries that have one, as text. checkout_fields keep
    // only objects. country_prices is kept only when it is an object and is empty otherwise.
    EXPECT_FALSE(Product::fromJson(parse(R"({"category": 12})")).categoryId);
    EXPECT_FALSE(Product::fromJson(parse(R"({"category": {"id": null}})")).categoryId);
    EXPECT_EQ(Product::fromJson(parse(R"({"category": {"id": 12}})")).categoryId, QString("12"));

    const Product p = Product::fromJson(parse(R"({
        "extra_categories": [{"id": 3}, "x", {"id": null}, {"name": "n"}, {"id": "c9"}],
        "checkout_fields": [{"label": "Size"}, 5, {"label": "Colour"}],
        "country_prices": {"SA": {"price": 10}}})"));
    EXPECT_THAT(p.extraCategoryIds, ElementsAre("3", "c9"));
    ASSERT_EQ(p.checkoutFields.size(), 2u);
    EXPECT_EQ(p.checkoutFields[1]["label"], "Colour");
    EXPECT_EQ(p.countryPrices["SA"]["price"], 10);
    EXPECT_TRUE(Product::fromJson(parse(R"({"country_prices": [1]})")).countryPrices.empty());
}

// Each of these list keys holding a string, object, number or boolean makes fromJson throw. Null
// for all of them is accepted.
TEST(ProductDecode, ListKeysOfAnotherKindFail) {
    for (const char* json : {R"({"images": "a.png"})", R"({"extra_categories": {}})",
                             R"({"variants": 3})", R"({"checkout_fields": true})"}) {
        EXPECT_THROW(Product::fromJson(parse(json)), DecodeError) << json;
    }
    EXPECT_NO_THROW(Product::fromJson(parse(
        R"({"images": null, "extra_categories": null, "variants": null, "checkout_fields": null})")));
}

// The percent follows (former − current) / former × 100, rounded to a whole number. So 8 to 7
// gives 13, 200 to 150 gives 25, and 1000 to 0 gives 100. It is 0 when there is no former price,
// when the former price is 0, or when the current price is not below it.
TEST(ProductDerived, DiscountPercent) {
    struct Case {
        std::optional<double> former;
        double current;
        int expected;
    } cases[] = {
        {8, 7, 13},                           // 12.5 rounds half away from zero
        {100, 100, 0},                        // no discount
        {std::nullopt, 7, 0}, {100, 120, 0},  // former price below the current one
        {200, 150, 25},       {0, -5, 0},     // a former price of 0 never counts
        {1000, 0, 100},
    };
    for (const auto& c : cases) {
        Product p;
        p.compareAtPrice = c.former;
        p.effectivePrice = c.current;
        EXPECT_EQ(p.discountPercent(), c.expected) << c.former.value_or(-1) << " -> " << c.current;
    }
}

// price is optional and stays unset when absent, and a stock of 3.7 truncates to 3. Options keep
// the order they appear in, with null as empty text and numbers as text. is_active is switched off
// only by a real false, and options given as an array are ignored. Inside Product, non-object
// variant entries are skipped.
TEST(VariantDecode, DefaultsOptionsAndActiveFlag) {
    const ProductVariantLite empty = ProductVariantLite::fromJson(Json::object());
    EXPECT_EQ(empty.id, "");
    EXPECT_FALSE(empty.price);
    EXPECT_EQ(empty.stockQuantity, 0);
    EXPECT_TRUE(empty.isActive);  // a record without the key must not read as switched off
    EXPECT_TRUE(empty.options.empty());

    const ProductVariantLite v = ProductVariantLite::fromJson(parse(R"({"id": 5, "price": "12.5",
        "stock_quantity": 3.7, "is_active": false, "options": {"Size": "L", "Colour": null, "N": 2}})"));
    EXPECT_EQ(v.id, "5");
    EXPECT_EQ(v.price, 12.5);
    EXPECT_EQ(v.stockQuantity, 3);
    EXPECT_FALSE(v.isActive);
    EXPECT_THAT(v.options, ElementsAre(Pair("Size", "L"), Pair("Colour", ""), Pair("N", "2")));

    EXPECT_TRUE(ProductVariantLite::fromJson(parse(R"({"is_active": 0})")).isActive);
    EXPECT_TRUE(ProductVariantLite::fromJson(parse(R"({"options": ["L"]})")).options.empty());

    const Product p = Product::fromJson(parse(R"({"variants": [{"id": "a"}, 7, {"id": "b"}]})"));
    ASSERT_EQ(p.variants.size(), 2u);
    EXPECT_EQ(p.variants[1].id, "b");
}

TEST(CategoryDecode, Defaults) {
    const ProductCategory c = ProductCategory::fromJson(Json::object());
    EXPECT_EQ(c.id, "");
    EXPECT_EQ(c.name, "");
    // A numeric id becomes its text and the name is kept as given.
    const ProductCategory d = ProductCategory::fromJson(parse(R"({"id": 4, "name": "شاي"})"));
    EXPECT_EQ(d.id, "4");
    EXPECT_EQ(d.name, QStringLiteral("شاي"));
}
