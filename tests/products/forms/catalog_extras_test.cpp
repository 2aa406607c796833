/*
 * Checks CatalogExtras against a fake store, as a signed-in user. Some tests register canned
 * answers and run a CatalogExtras task with runTask. Others call its pure builders, payload,
 * popupFrom and popupDefaults, directly. Together they cover reading product extras from wrapped
 * and bare answers, building the bundle payload, bundle search filtering, popup defaults, variant
 * image upload and a failing tag read.
 */
#include "products/forms/product_forms_fixture.h"
#include "services/catalog_extras_service.h"

namespace product_forms_test {
namespace {

using api_test::ApiTest;
using fakestore::Request;
using fakestore::Response;

class CatalogExtrasTest : public ApiTest {
protected:
    void SetUp() override {
        ApiTest::SetUp();
        signedIn();
    }
};

TEST_F(CatalogExtrasTest, WrappedAndBareProductsGiveTheSameExtras) {
    // The product mixes good and bad entries. The number tag 5 becomes the text "5", and a bundle
    // quantity of 0 comes back as 1. String ids and prices are parsed, while the non-object
    // entries "junk" and 7 are dropped, leaving two bundle lines and two variant refs.
    const Json product = {{"id", 12},
                          {"tags", {"صيفي", 5}},
                          {"is_bundle", true},
                          {"bundle_items",
                           {{{"variant_id", 3}, {"product_name", "قميص"}, {"variant_name", "Default"}, {"quantity", 0}},
                            {{"variant_id", "4"}, {"product_name", "بنطال"}, {"variant_name", "أسود"}, {"quantity", 2},
                             {"unit_price", "1500"}},
                            "junk"}},
                          {"variants", {{{"id", 8}, {"name", "M"}, {"options", {{"المقاس", "M"}}}, {"image_id", 4}},
                                        {{"id", 9}, {"is_active", false}}, 7}},
                          {"price_tiers", {{{"min_qty", 5}, {"price", 900}}}}};
    server.on("GET", api("/dashboard/products/12"), [&](const Request&) { return Response::json({{"data", product}}); });
    server.on("GET", api("/dashboard/products/13"), [&](const Request&) {
        // This answer has an id at the top, so it is read as the product itself and its own "data"
        // key is not taken as a wrapper. The test then requires both reads to give the same
        // extras.
        Json bare = product;
        bare["id"] = 13;
        bare["data"] = {{"tags", Json::array()}};  // has an id of its own: used as it is
        return Response::json(bare);
    });
    const ProductExtras wrapped = runTask(CatalogExtras::productExtras(QStringLiteral("12")));
    const ProductExtras bare = runTask(CatalogExtras::productExtras(QStringLiteral("13")));
    for (const ProductExtras* x : {&wrapped, &bare}) {
        EXPECT_EQ(x->tags, (QStringList{u("صيفي"), QStringLiteral("5")}));
        EXPECT_TRUE(x->isBundle);
        ASSERT_EQ(x->bundleLines.size(), 2u);
        EXPECT_EQ(x->bundleLines[0].productName, u("قميص"));
        EXPECT_EQ(x->bundleLines[0].quantity, 1);
        // The second line joins product and variant names with " — ". The first line's variant
        // "Default" adds nothing, so its name stays the product name alone.
        EXPECT_EQ(x->bundleLines[1].productName, u("بنطال — أسود"));
        EXPECT_EQ(x->bundleLines[1].unitPrice, 1500.0);
        ASSERT_EQ(x->variantRefs.size(), 2u);
        EXPECT_EQ(x->variantRefs[0].imageId, QStringLiteral("4"));
        // The first variant has no is_active key and is read as active. The second has is_active
        // false.
        EXPECT_TRUE(x->variantRefs[0].isActive);
        EXPECT_FALSE(x->variantRefs[1].isActive);
        EXPECT_EQ(x->priceTiers.size(), 1u);
    }
}

TEST_F(CatalogExtrasTest, PayloadSendsLinesOnlyForABundle) {
    std::vector<BundleLine> lines(3);
    for (int i = 0; i < 3; ++i) {
        lines[i].variantId = QString::number(i + 1);
        lines[i].productName = QStringLiteral("x");
        lines[i].quantity = i + 1;
    }
    // Without the bundle flag, bundle_items goes empty even though three lines are passed.
    EXPECT_EQ(CatalogExtras::payload(false, lines, {}),
              (Json{{"tags", Json::array()}, {"is_bundle", false}, {"bundle_items", Json::array()}}));
    const Json on = CatalogExtras::payload(true, lines, {u("قطن")});
    EXPECT_EQ(on["tags"], Json::array({"قطن"}));
    ASSERT_EQ(on["bundle_items"].size(), 3u);
    // Each bundle line sends only its variant_id and quantity. The third line gives "3" and 3.
    EXPECT_EQ(on["bundle_items"][2], (Json{{"variant_id", "3"}, {"quantity", 3}}));
}

TEST_F(CatalogExtrasTest, BundleSearchSkipsBundlesTheEditedProductAndInactiveOnes) {
    server.on("GET", api("/dashboard/products"), [](const Request&) {
        return Response::json({{"data",
                                {{{"id", 1}, {"name", "a"}, {"is_bundle", true}, {"variants", {{{"id", 1}}}}},
                                 {{"id", 2}, {"name", "b"}, {"variants", {{{"id", 2}}}}},
                                 {{"id", 3}, {"name", "c"}, {"variants", {{{"id", 3}, {"is_active", false}}}}},
                                 {{"id", 4},
                                  {"name", "d"},
                                  {"base_price", "750"},
                                  {"images", {{{"url", "https://x/d.jpg"}}}},
                                  {"variants", {{{"id", 41}, {"name", "S"}}, {{"id", 42}, {"price", 900}}}}}}}});
    });
    // A search of spaces only sends no search parameter, and "2" is the product being edited.
    // Product 1 is a bundle, 2 is the edited one and 3 has only an inactive variant, so only "d"
    // remains.
    const auto picks = runTask(CatalogExtras::searchForBundle(QStringLiteral("   "), QStringLiteral("2")));
    ASSERT_EQ(picks.size(), 1u);
    EXPECT_EQ(picks[0].name, QStringLiteral("d"));
    EXPECT_EQ(picks[0].imageUrl, QStringLiteral("https://x/d.jpg"));
    ASSERT_EQ(picks[0].variants.size(), 2u);
    // Variant 41 has no price of its own and takes the product's base_price "750" as 750.0.
    // Variant 42 keeps its 900.
    EXPECT_EQ(picks[0].variants[0].price, 750.0);
    EXPECT_EQ(picks[0].variants[1].price, 900.0);
    const auto sent = server.requests().back();
    EXPECT_EQ(sent.param("per_page"), "20");
    EXPECT_EQ(sent.query.find("search"), std::string::npos);
}

TEST_F(CatalogExtrasTest, PopupKeepsItsDefaultsAndUploadsReadTheirAnswers) {
    Json answer = {{"data", {{"popup", {{"enabled", true}, {"title", "خصم"}, {"extra", 1}}}}}};
    // popupFrom keeps the keys the answer gives, including unknown ones like "extra". Missing keys
    // take their defaults, here delay_seconds 3 and pages "home".
    const Json record = CatalogExtras::popupFrom(answer);
    EXPECT_EQ(record["enabled"], true);
    EXPECT_EQ(record["title"], "خصم");
    EXPECT_EQ(record["delay_seconds"], 3);
    EXPECT_EQ(record["pages"], "home");
    EXPECT_EQ(record["extra"], 1);
    EXPECT_EQ(CatalogExtras::popupFrom(Json{{"data", Json::object()}}), CatalogExtras::popupDefaults());

    const QString file = supportPath(QStringLiteral("v.png"));
    QImage(4, 4, QImage::Format_RGB32).save(file);
    server.on("POST", api("/dashboard/products/1/variants/2/image"), [](const Request&) { return Response::json(Json::object()); });
    // An empty JSON object answer is read as success, so the upload returns nullopt. The request
    // sends the file as a part named "image".
    EXPECT_EQ(runTask(CatalogExtras::uploadVariantImage(QStringLiteral("1"), QStringLiteral("2"), file)), std::nullopt);
    EXPECT_NE(server.requests().back().body.find("name=\"image\""), std::string::npos);
    server.on("GET", api("/dashboard/product-tags"), [](const Request&) { return Response::json({{"message", "x"}}, 500); });
    // A 500 answer to the tag read gives an empty list rather than an error.
    EXPECT_TRUE(runTask(CatalogExtras::tags()).empty());
}

}  // namespace
}  // namespace product_forms_test
