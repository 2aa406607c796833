// The settings record's reader defaults and the writer's clamps and omissions, so that
// every screen sends only the keys it owns, in the form the server stores.

#include <gtest/gtest.h>

#include "services/store_settings.h"
#include "services/text_util.h"

namespace {

// One writer case: the calls made on an empty patch and the body they must produce.
struct WriterCase {
    const char* name;
    std::function<void(StoreSettingsPatch&)> write;
    std::string body;  // exactly, as compact JSON
};

// Runs each writer on a new patch and compares the dumped body exactly, key order included, so a
// reordered or extra key fails the case.
TEST(StoreSettingsPatchRules, EachWriterSendsOnlyItsKeysInTheirStoredForm) {
    // withoutMode has no shipping_mode and no currency_catalog, while withMode has both. The
    // writers that read the loaded record send their keys only when given withMode.
    const StoreSettings withoutMode(Json{{"currency", "SYP"}});
    const StoreSettings withMode(Json{{"shipping_mode", "self"}, {"currency_catalog", Json::array()}});
    const std::vector<WriterCase> cases = {
        {"blank tax label, rate above 100", [](auto& p) { p.tax(true, s("  "), s("150")); },
         R"({"tax_enabled":true,"tax_label":"ضريبة","tax_rate":100.0})"},
        {"tax off sends no rate", [](auto& p) { p.tax(false, s(" VAT "), s("5")); },
         R"({"tax_enabled":false,"tax_label":"VAT"})"},
        {"tax rate that is not a number", [](auto& p) { p.tax(true, s("VAT"), s("abc")); },
         R"({"tax_enabled":true,"tax_label":"VAT"})"},
        {"Arabic-Indic tax rate", [](auto& p) { p.tax(true, s("VAT"), s("١٥")); },
         R"({"tax_enabled":true,"tax_label":"VAT","tax_rate":15.0})"},
        {"wallet on turns customer accounts on", [](auto& p) { p.wallet(true, false); },
         R"({"wallet_enabled":true,"customer_accounts_enabled":true})"},
        {"wallet off keeps the switch", [](auto& p) { p.wallet(false, false); },
         R"({"wallet_enabled":false,"customer_accounts_enabled":false})"},
        {"point-of-sale-only accounts send no social links or WhatsApp switches",
         [](auto& p) { p.socialLink(true, "social_facebook", s("fb.com/x")).whatsappSwitches(true, true, true); }, "{}"},
        {"social links get a scheme, blanks become null",
         [](auto& p) {
             p.socialLink(false, "social_facebook", s(" fb.com/x "))
                 .socialLink(false, "social_tiktok", s("HTTPS://tiktok.com/@x"))
                 .socialLink(false, "social_youtube", s("  "))
                 .whatsappSwitches(false, false, true);
         },
         R"({"social_facebook":"https://fb.com/x","social_tiktok":"HTTPS://tiktok.com/@x","social_youtube":null,"whatsapp_ordering_enabled":false,"whatsapp_contact_enabled":true})"},
        {"digital store: cash on delivery off, no deposit keys",
         [](auto& p) { p.cashOnDelivery(s("digital"), true, true, s("fixed"), s("10")); }, R"({"cod_enabled":false})"},
        {"deposit only with cash on delivery; unreadable value is null",
         [](auto& p) { p.cashOnDelivery(s("retail"), false, true, s("percent"), s("x")); },
         R"({"cod_enabled":false,"cod_deposit_enabled":false,"cod_deposit_type":"percent","cod_deposit_value":null})"},
        {"no shipping_mode loaded: neither mode nor Mirsal switch",
         [&](auto& p) { p.shippingMode(withoutMode, s("carrier"), true); }, "{}"},
        {"shipping_mode loaded", [&](auto& p) { p.shippingMode(withMode, s("carrier"), true); },
         R"({"shipping_mode":"carrier","mirsal_enabled":true})"},
        {"empty courier password and gateway token are left out",
         [](auto& p) { p.mirsalPassword(QString()).whatsappApiToken(s("  ")); }, "{}"},
        {"typed courier password and gateway token are sent",
         [](auto& p) { p.mirsalPassword(s(" p w ")).whatsappApiToken(s(" tok ")); },
         R"({"mirsal_password":" p w ","whatsapp_api_token":"tok"})"},
        {"return days bounded; a fraction is null",
         [](auto& p) { p.returnDays(s("400")); }, R"({"return_days":365})"},
        {"return days not a whole number", [](auto& p) { p.returnDays(s("2.5")); }, R"({"return_days":null})"},
        {"return days far beyond the integer range",
         [](auto& p) { p.returnDays(s("99999999999999999999999")); }, R"({"return_days":365})"},
        {"a typed number, Arabic digits and separator", [](auto& p) { p.typedNumber("min_order", s("١٢٫٥")); },
         R"({"min_order":12.5})"},
        {"verification token from a pasted meta tag, markup stripped",
         [](auto& p) {
             // The content of a pasted meta tag is taken as the token. Quotes and angle brackets
             // are removed from other text, so "x\"><script>1" becomes "xscript1", and a blank
             // value becomes null.
             p.siteVerification("google_site_verification",
                                s(R"(<meta name="google-site-verification" content="ab_C-9" />)"))
                 .siteVerification("bing_site_verification", s("x\"><script>1"))
                 .siteVerification("seo_x", s(" "));
         },
         R"({"google_site_verification":"ab_C-9","bing_site_verification":"xscript1","seo_x":null})"},
        {"transfer companies split on Arabic and Latin commas and lines",
         [](auto& p) { p.moneyTransferCompanies(s(" الهرم، الفؤاد ,\n\n Western ")); },
         R"({"money_transfer_companies":["الهرم","الفؤاد","Western"]})"},
        {"zones without a name are dropped", [](auto& p) {
             // The second zone's name is blank after trimming, so the zone is dropped; fees are
             // sent as doubles, 3000 as 3000.0.
             p.shippingZones({{s(" حلب "), 3000, 0}, {s(" "), 1, 1}});
         }, R"({"shipping_zones":[{"name":"حلب","fee":3000.0,"per_kg":0.0}]})"},
        {"FAQ keeps complete pairs", [](auto& p) { p.faq({{s(" q "), s(" a ")}, {s("q2"), s(" ")}}); },
         R"({"faq":[{"q":"q","a":"a"}]})"},
        {"accepted currencies only with a catalogue, store currency left out",
         [&](auto& p) {
             // The call with withoutMode adds nothing. The call with withMode sends the currencies
             // without the store currency SYP, together with the rates and the markup.
             p.acceptedCurrencies(withoutMode, s("SYP"), {s("USD")}, {}, 0);
             p.acceptedCurrencies(withMode, s("SYP"), {s("SYP"), s("USD")}, {{s("USD"), 14000}}, 2);
         },
         R"({"currencies":["USD"],"fx_manual_rates":{"USD":14000.0},"fx_markup_percent":2.0})"},
        {"blank texts as null, dial code digits only",
         [](auto& p) { p.textOrNull("contact_email", s("  ")).phoneDialCode(s("+٩٦٣")).fxManualRate(s(" 14500 ")); },
         R"({"contact_email":null,"phone_dial_code":"963","fx_manual_rate":"14500"})"},
    };
    // Each case starts from a new StoreSettingsPatch, so no key carries over from an earlier case.
    for (const WriterCase& c : cases) {
        SCOPED_TRACE(c.name);
        StoreSettingsPatch patch;
        c.write(patch);
        EXPECT_EQ(patch.body().dump(), c.body);
    }

    // Text that is no number is an error for the user, never a silent 0 sent to the store.
    for (const char* typed : {"abc", "", "1,5", "١٢ kg"}) {
        SCOPED_TRACE(typed);
        StoreSettingsPatch patch;
        EXPECT_THROW(patch.typedNumber("min_order", s(typed)), TypedNumberError);
        // A refused value leaves the patch with no keys.
        EXPECT_TRUE(patch.isEmpty());
    }
}

TEST(StoreSettingsReading, DefaultsApplyToMissingAndOddValues) {
    // An empty record shows every reader's fallback value.
    const StoreSettings empty;
    EXPECT_EQ(empty.currency(), s("SYP"));
    EXPECT_EQ(empty.fxPair(), s("SYP"));
    EXPECT_EQ(empty.phoneDialCode(), s("963"));
    EXPECT_EQ(empty.storeType(), s("retail"));
    EXPECT_EQ(empty.shippingMode(), s("self"));
    EXPECT_EQ(empty.theme(), s("classic"));
    EXPECT_EQ(empty.primaryColor(), s("#4338CA"));
    EXPECT_EQ(empty.accentColor(), s("#F59E0B"));
    EXPECT_EQ(empty.codDepositType(), s("percent"));
    EXPECT_EQ(empty.returnDaysField(), QString());
    EXPECT_EQ(empty.numberField("shipping_cost"), QString());
    // flagOn falls back to true for a missing key, while flag falls back to false.
    EXPECT_TRUE(empty.flagOn("show_contact_phone"));
    EXPECT_TRUE(empty.flagOn("assistant_enabled"));
    EXPECT_FALSE(empty.flag("tax_enabled"));
    EXPECT_FALSE(empty.countryPricing().enabled);
    EXPECT_FALSE(empty.hasCurrencyCatalog());
    EXPECT_EQ(empty.pageConfig(), (Json{{"product", Json::object()}, {"listing", Json::object()}}));

    // A missing popup comes back with a full set of defaults, including a delay of 3 seconds and
    // enabled false.
    const Json popupDefaults = empty.popup();
    EXPECT_EQ(popupDefaults["delay_seconds"], 3);
    EXPECT_EQ(popupDefaults["frequency"], "once");
    EXPECT_EQ(popupDefaults["pages"], "home");
    EXPECT_EQ(popupDefaults["enabled"], false);

    // Each value here is odd in its own way: an empty currency, the lowercase fx pair "try", a
    // colour name, numbers where text fields are read, unusable rates and a null popup delay.
    const StoreSettings odd(Json{{"currency", ""},
                                 {"fx_pair", "try"},
                                 {"shipping_mode", "carrier"},
                                 {"show_contact_phone", false},
                                 {"primary_color", "red"},
                                 {"return_days", 14},
                                 {"shipping_cost", 2500},
                                 {"fx_manual_rates", {{"USD", "14500"}, {"EUR", "0"}, {"TRY", "abc"}, {"GBP", -1}}},
                                 {"money_transfer_companies", Json::array({"الهرم", "الفؤاد"})},
                                 {"popup", {{"enabled", true}, {"title", "خصم"}, {"delay_seconds", nullptr}}}});
    EXPECT_EQ(odd.currency(), s("SYP"));
    // The lowercase pair falls back to SYP, just as the empty currency does.
    EXPECT_EQ(odd.fxPair(), s("SYP"));
    EXPECT_EQ(odd.shippingMode(), s("carrier"));
    EXPECT_FALSE(odd.flagOn("show_contact_phone"));
    // "red" is not accepted as a colour, so the default is returned.
    EXPECT_EQ(odd.primaryColor(), s("#4338CA"));
    // Numeric values are read back as text for the edit fields: 14 becomes "14".
    EXPECT_EQ(odd.returnDaysField(), s("14"));
    EXPECT_EQ(odd.numberField("shipping_cost"), s("2500"));
    const std::map<QString, double> rates = odd.fxManualRates();
    // Of the four rates only the string "14500" is kept; "0", "abc" and -1 are dropped.
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_DOUBLE_EQ(rates.at(s("USD")), 14500);
    // The list is joined back into one text with the Arabic comma and a space.
    EXPECT_EQ(odd.moneyTransferCompaniesText(), s("الهرم، الفؤاد"));
    const Json popup = odd.popup();
    EXPECT_EQ(popup["enabled"], true);
    EXPECT_EQ(popup["title"], "خصم");
    // The null delay falls back to 3, while the keys that were given, enabled and title, are kept.
    EXPECT_EQ(popup["delay_seconds"], 3);
}

// Reading a record that holds the raw secrets keeps only the fact that they are set. Neither value
// can be read through text or the stored record.
TEST(StoreSettingsReading, WriteOnlySecretsAreDroppedFromWhatWasRead) {
    const StoreSettings read(Json{{"whatsapp_api_token", "secret-token"}, {"mirsal_password", "pw"},
                                  {"mirsal_password_set", true}, {"store_name", "x"}});
    EXPECT_TRUE(read.whatsappApiTokenSet());
    EXPECT_TRUE(read.mirsalPasswordSet());
    EXPECT_EQ(read.text("whatsapp_api_token"), QString());
    EXPECT_EQ(read.record().dump().find("secret-token"), std::string::npos);
    EXPECT_EQ(read.record().dump().find("\"pw\""), std::string::npos);
    // An empty token counts as not set.
    EXPECT_FALSE(StoreSettings(Json{{"whatsapp_api_token", ""}}).whatsappApiTokenSet());
}

}  // namespace
