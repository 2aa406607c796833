// Pictures of the store settings' store, contact and currency tabs against the seeded store,
// to look at (KAVREL_SCREENSHOT_DIR).

#include <gtest/gtest.h>

#include "settings/settings_fixture.h"

namespace settings_test {
namespace {

// Test fixture that adds one helper for taking full-page pictures of the settings screen.
class SettingsScreenshotTest : public SettingsTest {
protected:
    // Widens the window to 1000 and sets the given height, so a tab's whole page fits in one
    // picture. Pending events are run before the capture, and an empty result from the save counts
    // as a failure.
    void shoot(const QString& name, int height) {
        window->resize(1000, height);
        // Fits the root to the resized window so the page is laid out at the new height before the
        // capture.
        root->setGeometry(window->rect());
        harness::drainEvents(400);
        EXPECT_FALSE(harness::saveScreenshot(window.get(), name).isEmpty());
    }
};

TEST_F(SettingsScreenshotTest, StoreContactAndCurrencyTabs) {
    ApiClient::storefrontUrl = QStringLiteral("https://demo.kavrel.test//");
    // One seeded record feeds all three tabs; the EUR preview has a null rate beside a market rate
    // and a merchant rate.
    answerRecord({{"store_name", "متجر الياسمين"},
                  {"store_description", "ملابس وإكسسوارات مختارة"},
                  {"seo_title", "متجر الياسمين — ملابس بدمشق"},
                  {"contact_phone", "0933000001"},
                  {"phone_dial_code", "963"},
                  {"contact_email", "owner@demo.test"},
                  {"city", "دمشق"},
                  {"business_lat", 33.51381},
                  {"business_lng", 36.27652},
                  {"shipping_mode", "self"},
                  {"currency", "SYP"},
                  {"currency_catalog", Json::array({"SYP", "USD", "EUR"})},
                  {"fx_enabled", true},
                  {"currencies", {"USD", "EUR", "TRY"}},
                  {"fx_manual_rates", {{"TRY", 390}}},
                  {"fx_markup_percent", 2},
                  {"fx_preview", Json::array({{{"code", "USD"}, {"rate", 0.0000769}, {"source", "market"}},
                                              {{"code", "EUR"}, {"rate", nullptr}},
                                              {{"code", "TRY"}, {"rate", 0.00256}, {"source", "merchant"}}})},
                  {"tax_enabled", true},
                  {"tax_label", "ضريبة المبيعات"}});
    openSettings();
    // Pictures are only taken once the page has loaded its content.
    ASSERT_EQ(loadState(), kit::LoadView::State::Content);
    click(find<QWidget>("faviconTileHeader"));
    shoot(QStringLiteral("settings_store"), 1700);
    tab(1);
    shoot(QStringLiteral("settings_contact"), 1500);
    tab(2);
    // The currency editor is waited for after the tab switch, so the picture includes it.
    ASSERT_TRUE(until([&] { return shown("currencyAcceptEditor"); }));
    // Each tab gets its own height to match how long that page is.
    shoot(QStringLiteral("settings_currency"), 2000);
}

TEST_F(SettingsScreenshotTest, ShippingWithBothCouriersOrdersAndAssistant) {
    // Carrier mode with Mirsal fields, an FAQ entry and featured ids fills the shipping, orders
    // and assistant tabs in one run.
    answerRecord({{"store_name", "متجر الياسمين"},
                  {"shipping_mode", "carrier"},
                  {"mirsal_enabled", true},
                  {"mirsal_email", "courier@demo.test"},
                  {"mirsal_password_set", true},
                  {"mirsal_pickup_business", "متجر الياسمين"},
                  {"mirsal_pickup_area_label", "دمشق — المزة"},
                  {"mirsal_pickup_village_id", 11},
                  {"mirsal_setup", {{"account", "verified"}, {"pickup", true}, {"carrier_mode", false}}},
                  {"faq", {{{"q", "كم يستغرق التوصيل؟"}, {"a", "من يومين إلى أربعة أيام."}}}},
                  {"assistant_featured", {"1", "999"}}});
    openSettings(QStringLiteral("shipping"));
    ASSERT_TRUE(until([&] { return shown("mirsalBlock"); }));
    shoot(QStringLiteral("settings_shipping_mirsal"), 2300);
    // Switches the courier panel to Babel and waits for its last step before the second shipping
    // picture.
    click(find("babelTab"));
    ASSERT_TRUE(until([&] { return shown("babelStep4"); }));
    shoot(QStringLiteral("settings_shipping_babel"), 2300);
    // Tabs 4 and 5 are the orders and assistant pages, as their picture names show.
    tab(4);
    shoot(QStringLiteral("settings_orders"), 1300);
    tab(5);
    shoot(QStringLiteral("settings_assistant"), 1300);
}

}  // namespace
}  // namespace settings_test
