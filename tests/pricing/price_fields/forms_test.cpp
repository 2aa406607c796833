/*
 * Drives both product forms through the sections fixture to check the quantity-price tiers card
 * and the per-country price fields: what they show, how they validate, and what JSON the save
 * posts. The helpers add a tier row by clicking and typing into the last shown row, read the
 * discount badges in row order, save store country rules through SettingsService before a form
 * opens, and find a country field by its country property. A typical test opens a form, expands
 * the advanced section, types, and then inspects the body that the save sends.
 */
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <gtest/gtest.h>

#include "products/sections/sections_fixture.h"
#include "screens/products/section_country_prices.h"
#include "services/settings_service.h"
#include "widgets/app_switch.h"
#include "widgets/elided_label.h"

namespace product_sections_test {
namespace {

// The tiers card and the per-country prices inside both product forms.
class PriceFieldsTest : public SectionsTest {
protected:
    // Only fields visible right now count, so rows inside a hidden card or section are left out.
    std::vector<QLineEdit*> shownFields(const char* name) { return visible<QLineEdit>(name); }
    // Clicks add and drains events so the new row exists, then types into the last shown quantity
    // and price fields; this relies on a new row appearing last. The ASSERT inside this void
    // helper returns only from the helper, not from the test.
    void addTier(const QString& qty, const QString& price) {
        click(find<QPushButton>("addTier"));
        harness::drainEvents(10);
        auto qtys = shownFields("tierQty");
        auto prices = shownFields("tierPrice");
        ASSERT_FALSE(qtys.empty());
        type(qtys.back(), qty);
        type(prices.back(), price);
    }
    // Badge texts in on-screen row order, which is the typing order, not the quantity order that
    // the payload uses.
    std::vector<QString> badges() {
        std::vector<QString> out;
        for (QLabel* b : visible<QLabel>("tierBadge")) out.push_back(b->text());
        return out;
    }
    // The store's country rules, as the settings screen would have saved them.
    void storeRules(const char* pricing) {
        // The rules are nested under country_pricing, and runTask waits for the update to finish,
        // so they are saved before any form opens.
        Json map = {{"country_pricing", Json::parse(pricing)}};
        auto saving = SettingsService::update(map);
        harness::runTask(std::move(saving));
    }
    // Matches the dynamic "country" property against the code; it returns nullptr until the rules
    // reach the form, which is why callers poll it with until.
    QLineEdit* countryField(const char* code) {
        for (QLineEdit* e : shownFields("countryPrice"))
            if (e->property("country").toString() == QLatin1String(code)) return e;
        return nullptr;
    }
};

// Three rules give three country fields. Only TR has both a currency and a rate; SA has a currency
// without a rate and FR has neither, which the suffix count in the add test relies on.
constexpr const char* kRules =
    R"({"enabled":true,"rules":[{"country":"TR","adjust_percent":-20,"currency":"TRY","rate":0.0026,"round_to":1},
                                {"country":"SA","adjust_percent":10,"currency":"SAR","rate":null,"round_to":null},
                                {"country":"FR","adjust_percent":0,"currency":null,"rate":null,"round_to":null}]})";

// Sale price 1000; the tiers are typed as 6 at 900 and then 3 at 1000, so the error appears only
// once the second row is in.
TEST_F(PriceFieldsTest, TheAddFormChecksAndSendsTiersInQuantityOrder) {
    openAdd();
    click(find("advancedToggle"));
    harness::drainEvents(10);
    EXPECT_EQ(find<QPushButton>("addTier")->text(), u("أضف سعر جملة"));
    type(field("salePrice"), QStringLiteral("1000"));

    // A first tier not cheaper than the sale price stops the save with its message.
    addTier(QStringLiteral("6"), QStringLiteral("900"));
    // Its price caption names the currency as the rest of the program does.
    QStringList captions;
    // Captions are found by their prefix among each visible row's ElidedLabels, so the row's other
    // labels are ignored.
    for (QWidget* row : visible<QWidget>("tierRow"))
        for (ElidedLabel* l : row->findChildren<ElidedLabel*>())
            if (l->text().startsWith(u("سعر القطعة"))) captions << l->text();
    EXPECT_EQ(captions, QStringList{u("سعر القطعة (ل.س)")});
    // Sorted by quantity, the 3-piece tier at 1000 comes first and is not below the sale price of
    // 1000, so the error names quantity 3.
    addTier(QStringLiteral("3"), QStringLiteral("1000"));
    EXPECT_EQ(find<QPushButton>("addTier")->text(), u("شريحة أخرى"));
    const QString dearer = u("يجب أن يكون سعر الـ3 قطعة أقل من السعر الذي قبله");
    EXPECT_EQ(find<QLabel>("tiersError")->text(), dearer);
    type(field("productName"), u("قميص"));
    click(find("addProduct"));
    EXPECT_TRUE(sawSnack(dearer));
    // The blocked save sends no request at all.
    EXPECT_TRUE(requests("POST", "/dashboard/products").empty());

    // Typed out of order, sent smallest first; the badges follow the typing.
    type(shownFields("tierPrice")[1], u("٩٥٠"));
    // Row index 1 is the 3-piece row, now at 950: sorted, 950 < 1000 and 900 < 950, so the error
    // clears. Badges: 900 of 1000 gives -10% and 950 gives -5%.
    EXPECT_TRUE(visible<QLabel>("tiersError").empty());
    EXPECT_EQ(badges(), (std::vector<QString>{QStringLiteral("-10%"), QStringLiteral("-5%")}));
    addTier(QStringLiteral("4"), QString());  // no price: neither sent nor checked
    const Json body = saveAdd(u("قميص"), QStringLiteral("1000"));
    // Ascending by min_qty, and the blank 4-piece row is absent.
    EXPECT_EQ(body["price_tiers"].dump(), R"([{"min_qty":3,"price":950.0},{"min_qty":6,"price":900.0}])");
    // No rules were stored in this test, and the body carries no country_prices key.
    EXPECT_FALSE(body.contains("country_prices"));
}

// A bundle has no quantity prices: the card goes as soon as the bundle switch is turned on
// and comes back when it is turned off.
TEST_F(PriceFieldsTest, TheTiersCardFollowsTheBundleSwitch) {
    openAdd();
    click(find("advancedToggle"));
    // The card appears only after events are processed, hence the polling.
    ASSERT_TRUE(until([&] { return !visible<QPushButton>("addTier").empty(); }));
    auto* bundle = find<AppSwitchListTile>("bundleSwitch");
    ASSERT_NE(bundle, nullptr);
    // Clicks the tile's inner switch, not the tile itself.
    click(bundle->appSwitch());
    EXPECT_TRUE(until([&] { return visible<QPushButton>("addTier").empty(); }));
    click(bundle->appSwitch());
    EXPECT_TRUE(until([&] { return !visible<QPushButton>("addTier").empty(); }));
}

TEST_F(PriceFieldsTest, TheAddFormSendsNoTiersWithoutRows) {
    openAdd();
    const Json body = saveAdd(u("بلا شرائح"), QStringLiteral("500"));
    // With no rows, the key is left out entirely; the edit form instead sends [] after its rows
    // are removed.
    EXPECT_FALSE(body.contains("price_tiers"));
}

TEST_F(PriceFieldsTest, TheAddFormShowsAndSendsNeitherWithTheAddOnsOff) {
    // Both add-ons are off while rules exist. The tiers card is built but hidden, and the country
    // prices widget is not created at all.
    addonsOff({QStringLiteral("wholesale"), QStringLiteral("country_pricing")});
    storeRules(kRules);
    openAdd();
    click(find("advancedToggle"));
    harness::drainEvents(20);
    EXPECT_FALSE(find("priceTiersCard")->isVisibleTo(window.get()));
    EXPECT_EQ(find("productCountryPrices"), nullptr);
    const Json body = saveAdd(u("بلا إضافات"), QStringLiteral("500"));
    EXPECT_FALSE(body.contains("price_tiers"));
    EXPECT_FALSE(body.contains("country_prices"));
}

TEST_F(PriceFieldsTest, TheEditFormLoadsStoredTiersAndSendsWhatIsLeft) {
    const QString id = seedProduct();  // base price 1500, one tier (10, 1300)
    // The stored tiers are out of quantity order and mix types (a quantity as a string, a price as
    // a string); the form shows them in stored order.
    changeProduct(id, [](Json& p) {
        p["price_tiers"] = Json::parse(R"([{"min_qty":"12","price":1100.0},{"min_qty":3,"price":"1400"}])");
    });
    openEdit(id);
    click(find("advancedToggle"));
    harness::drainEvents(20);
    auto qtys = shownFields("tierQty");
    ASSERT_EQ(qtys.size(), 2u);
    EXPECT_EQ(qtys[0]->text(), QStringLiteral("12"));
    EXPECT_EQ(shownFields("tierPrice")[0]->text(), QStringLiteral("1100"));
    // Against base 1500: 1100 is 26.7% off, giving -27%, and 1400 is 6.7% off, giving -7%.
    EXPECT_EQ(badges(), (std::vector<QString>{QStringLiteral("-27%"), QStringLiteral("-7%")}));

    // The badges follow the price field.
    type(field("salePrice"), QStringLiteral("1800"));
    // Against 1800: 1100 is 38.9% off, giving -39%, and 1400 is 22.2% off, giving -22%; only the
    // sale price changed.
    EXPECT_EQ(badges(), (std::vector<QString>{QStringLiteral("-39%"), QStringLiteral("-22%")}));
    Json body = saveEdit(id);
    // Sent ascending, with numeric values, although two fields were stored as strings.
    EXPECT_EQ(body["price_tiers"].dump(), R"([{"min_qty":3,"price":1400.0},{"min_qty":12,"price":1100.0}])");

    // Removing every tier sends an empty list.
    ASSERT_TRUE(until([&] { return resultCame; }));
    openEdit(id);
    click(find("advancedToggle"));
    harness::drainEvents(20);
    ASSERT_EQ(shownFields("tierQty").size(), 2u);
    // Index 0 is clicked twice because the remaining row moves up after each removal.
    click(visible<QToolButton>("removeTier").at(0));
    harness::drainEvents(10);
    click(visible<QToolButton>("removeTier").at(0));
    harness::drainEvents(10);
    EXPECT_TRUE(shownFields("tierQty").empty());
    body = saveEdit(id);
    // An emptied list goes out as [], unlike the add form, which omits the key.
    EXPECT_EQ(body["price_tiers"].dump(), "[]");
}

TEST_F(PriceFieldsTest, TheEditFormKeepsStoredTiersWhileTheAddOnIsOff) {
    addonsOff({QStringLiteral("wholesale")});
    const QString id = seedProduct();
    openEdit(id);
    click(find("advancedToggle"));
    harness::drainEvents(10);
    EXPECT_TRUE(shownFields("tierQty").empty());
    const Json body = saveEdit(id);
    // With wholesale off, no rows are shown, yet the seeded (10, 1300) tier is sent back
    // unchanged.
    EXPECT_EQ(body["price_tiers"].dump(), R"([{"min_qty":10,"price":1300.0}])");
}

TEST_F(PriceFieldsTest, TheAddFormSendsCountryPricesAsTyped) {
    storeRules(kRules);
    openAdd();
    click(find("advancedToggle"));
    ASSERT_TRUE(until([&] { return countryField("TR") != nullptr; }));
    // One field per rule in kRules.
    ASSERT_EQ(shownFields("countryPrice").size(), 3u);
    EXPECT_EQ(countryField("TR")->placeholderText(), u("حسب القاعدة"));
    // Only a currency with a rate is named beside the field.
    auto suffixes = visible<QLabel>("countryPriceCurrency");
    ASSERT_EQ(suffixes.size(), 1u);
    EXPECT_EQ(suffixes[0]->text(), QStringLiteral("TRY"));

    // Arabic-Indic digits go out as the ASCII string "250", not a number. FR, typed and then
    // cleared, is dropped from the map.
    type(countryField("TR"), u("٢٥٠"));
    type(countryField("FR"), QStringLiteral("12.5"));
    type(countryField("FR"), QString());
    const Json body = saveAdd(u("حذاء"), QStringLiteral("700"));
    EXPECT_EQ(body["country_prices"].dump(), R"({"TR":"250"})");
    EXPECT_FALSE(body.contains("price_tiers"));
}

TEST_F(PriceFieldsTest, TheEditFormLoadsCountryPricesAndSendsTheEditedMap) {
    storeRules(kRules);
    const QString id = seedProduct();
    // TR is stored as a number and shows as "300". DE has no rule and therefore no field.
    changeProduct(id, [](Json& p) { p["country_prices"] = Json::parse(R"({"TR": 300, "DE": "9"})"); });
    openEdit(id);
    click(find("advancedToggle"));
    ASSERT_TRUE(until([&] { return countryField("TR") != nullptr; }));
    EXPECT_EQ(countryField("TR")->text(), QStringLiteral("300"));
    EXPECT_EQ(countryField("SA")->text(), QString());

    type(countryField("TR"), QString());
    type(countryField("SA"), QStringLiteral("45"));
    Json body = saveEdit(id);
    // The cleared TR is dropped, SA is added as text, and DE is carried over untouched.
    EXPECT_EQ(body["country_prices"].dump(), R"({"DE":"9","SA":"45"})");
}

TEST_F(PriceFieldsTest, CountryPricesHideWhenTheStoreRulesAreOff) {
    storeRules(R"({"enabled":false,"rules":[{"country":"TR","adjust_percent":5}]})");
    openAdd();
    auto* prices = find<ProductCountryPrices>("productCountryPrices");
    ASSERT_NE(prices, nullptr);
    // Disabled rules load as an empty list rather than staying unset.
    ASSERT_TRUE(until([&] { return prices->rules().has_value(); }));
    EXPECT_TRUE(prices->rules()->empty());
    click(find("advancedToggle"));
    harness::drainEvents(10);
    // Still hidden after the advanced section is expanded.
    EXPECT_FALSE(prices->isVisibleTo(window.get()));
}

// The tiers card as the merchant sees it, with a badge on each row and the first problem.
TEST_F(PriceFieldsTest, TheTiersCardLooksRight) {
    storeRules(kRules);
    openAdd();
    click(find("advancedToggle"));
    type(field("salePrice"), QStringLiteral("1000"));
    addTier(QStringLiteral("3"), QStringLiteral("950"));
    addTier(QStringLiteral("6"), QStringLiteral("900"));
    // 920 is above the 900 before it, so the card shows an error for quantity 10 next to the
    // badges.
    addTier(QStringLiteral("10"), QStringLiteral("920"));
    ASSERT_TRUE(until([&] { return countryField("TR") != nullptr; }));
    type(countryField("TR"), QStringLiteral("250"));
    harness::drainEvents(30);
    // Screenshots only; this test makes no assertions on their content.
    harness::saveScreenshot(find("priceTiersCard"), QStringLiteral("price_fields_tiers_card"));
    harness::saveScreenshot(find("productCountryPrices"), QStringLiteral("price_fields_country_prices"));
}

}  // namespace
}  // namespace product_sections_test
