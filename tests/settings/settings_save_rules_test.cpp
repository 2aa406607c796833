// The save body of the settings form, key by key and as one golden document, the walk over
// the form's keys (each one sent and compared), and the helpers it uses: the phone check, the
// site verification code and the social links.

#include <gtest/gtest.h>

#include <functional>

#include "models/settings_form.h"

namespace settings_save_test {
namespace {

using settings_form::saveBody;
using settings_form::Values;
// Turns UTF-8 literals into QString so the Arabic texts compare exactly.
QString u(const char* s) { return QString::fromUtf8(s); }

// A full form: every text filled, one zone and question of each kind, both couriers' fields.
Values fullState() {
    // Each value is chosen to trigger one save rule. Texts are padded to be trimmed, and the
    // return days and tax rate exceed their caps. One verification code is wrapped in a meta tag
    // and the other is mixed with junk. There is a blank-named zone, a zone with a non-numeric
    // fee, a question without an answer, and links without a scheme.
    Values v;
    v.storeName = u("  متجر الورد ");
    v.storeDescription = u("ورود وهدايا");
    v.contactPhone = u(" 0933 123 456 ");
    v.dialCode = QStringLiteral("963");
    v.seoTitle = u("  ");
    v.seoDescription = u("أجمل الورود");
    v.returnDays = QStringLiteral("400");
    v.googleVerification = QStringLiteral("<meta name=\"google-site-verification\" content=\"AbC-12_x\" />");
    v.bingVerification = QStringLiteral(" ab c! ");
    v.whatsappNumber = QString();
    v.contactEmail = QStringLiteral(" shop@demo.test ");
    v.city = u("دمشق");
    v.address = u(" المزة ");
    v.currency = QStringLiteral("USD");
    v.fxEnabled = true;
    v.showSecondPrice = false;
    v.fxPair = QStringLiteral("TRY");
    v.fxManualRate = QStringLiteral(" 14500 ");
    v.hasCatalog = true;
    v.fx.currencies = {QStringLiteral("USD"), QStringLiteral("EUR"), QStringLiteral("TRY")};
    v.fx.manual = {{QStringLiteral("EUR"), 0.92}, {QStringLiteral("TRY"), 32}};
    v.fx.markup = 2.5;
    v.zones = {{u(" دمشق "), QStringLiteral("5000"), QStringLiteral("250")},
               {QStringLiteral("   "), QStringLiteral("10"), QString()},
               {u("حلب"), QStringLiteral("abc"), QString()}};
    v.faq = {{u("كم يستغرق التوصيل؟"), u(" يومان ")}, {u("سؤال بلا جواب"), QString()}};
    v.assistantOn = false;
    v.assistantGreeting = u(" أهلًا ");
    v.featuredIds = {QStringLiteral("7"), QStringLiteral("3")};
    v.orderEmails = true;
    v.freeShipping = true;
    v.freeShippingThreshold = QStringLiteral("7.5");
    v.shippingCost = QString();
    v.shippingModeSupported = true;
    v.shippingMode = QStringLiteral("carrier");
    v.mirsalEnabled = true;
    v.mirsalEmail = QStringLiteral(" courier@demo.test ");
    v.mirsalPassword = QStringLiteral(" pa ss ");
    v.mirsalPickupBusiness = u("الورد");
    v.mirsalPickupPhone = QStringLiteral("0933000001 ");
    v.mirsalVillageId = 11;
    v.mirsalCityId = 10;
    v.mirsalRegionId = 100;
    v.mirsalAreaLabel = u("المزة");
    v.taxEnabled = true;
    v.taxLabel = QString();
    v.taxRate = QStringLiteral("150");
    v.wallet = true;
    v.customerAccounts = false;
    v.checkoutEmail = true;
    v.showPhone = false;
    v.instagram = QStringLiteral("instagram.com/ward");
    v.facebook = QStringLiteral("HTTPS://facebook.com/ward");
    return v;
}

// The golden body shows these outcomes. Blank texts become null, and return days and tax are
// capped at 365 and 100. The store currency USD drops out of currencies. The blank-named zone and
// the unanswered question disappear, while "abc" and empty fees become 0. The empty tax label
// becomes the default. Wallet on forces customer accounts on. Only the courier password is sent
// untrimmed. A scheme is added to the Instagram link.
TEST(SettingsSave, TheFullFormMakesTheGoldenBodyInItsKeyOrder) {
    const char* golden = R"({"store_name":"متجر الورد","store_description":"ورود وهدايا","contact_phone":"0933 123 456",)"
                         R"("phone_dial_code":"963","seo_title":null,"seo_description":"أجمل الورود","return_days":365,)"
                         R"("google_site_verification":"AbC-12_x","bing_site_verification":"abc","whatsapp_number":"",)"
                         R"("contact_email":"shop@demo.test","city":"دمشق","address_line1":"المزة","currency":"USD",)"
                         R"("fx_enabled":true,"show_second_price":false,"fx_pair":"TRY",)"
                         R"("country_pricing":{"enabled":false,"rules":[]},"fx_manual_rate":"14500",)"
                         R"("currencies":["EUR","TRY"],"fx_manual_rates":{"EUR":0.92,"TRY":32},"fx_markup_percent":2.5,)"
                         R"("shipping_zones":[{"name":"دمشق","fee":5000,"per_kg":250},{"name":"حلب","fee":0,"per_kg":0}],)"
                         R"("faq":[{"q":"كم يستغرق التوصيل؟","a":"يومان"}],"assistant_enabled":false,)"
                         R"("assistant_greeting":"أهلًا","assistant_promo":"","assistant_featured":["7","3"],)"
                         R"("order_email_notifications":true,"free_shipping_enabled":true,"free_shipping_threshold":7.5,)"
                         R"("shipping_cost":0,"shipping_mode":"carrier","mirsal_enabled":true,)"
                         R"("mirsal_email":"courier@demo.test","mirsal_password":" pa ss ","mirsal_pickup_business":"الورد",)"
                         R"("mirsal_pickup_contact":"","mirsal_pickup_phone":"0933000001","mirsal_pickup_address":"",)"
                         R"("mirsal_pickup_village_id":11,"mirsal_pickup_city_id":10,"mirsal_pickup_region_id":100,)"
                         R"("tax_enabled":true,"tax_label":"ضريبة","tax_rate":100,"customer_accounts_enabled":true,)"
                         R"("wallet_enabled":true,"checkout_show_email":true,"show_contact_phone":false,)"
                         R"("show_contact_email":true,"whatsapp_ordering_enabled":true,"whatsapp_contact_enabled":true,)"
                         R"("social_facebook":"HTTPS://facebook.com/ward","social_instagram":"https://instagram.com/ward",)"
                         R"("social_tiktok":null,"social_youtube":null,"social_twitter":null,"social_snapchat":null})";
    // Comparing the dumped text checks key order as well as values.
    EXPECT_EQ(saveBody(fullState(), false).dump(), std::string(golden));
}

TEST(SettingsSave, KeysThatDependOnTheAccountTheRecordOrWhatWasTyped) {
    Values v = fullState();
    // A point-of-sale account leaves the storefront's WhatsApp switches and links alone.
    const Json pos = saveBody(v, true);
    for (const char* key : {"whatsapp_ordering_enabled", "whatsapp_contact_enabled", "social_facebook",
                            "social_instagram", "social_tiktok", "social_youtube", "social_twitter", "social_snapchat"})
        EXPECT_FALSE(pos.contains(key)) << key;
    EXPECT_EQ(pos.back(), Json(true));  // show_contact_email closes the body

    // No delivery mode in the record: no mode keys, the courier texts still go.
    v.shippingModeSupported = false;
    v.hasCatalog = false;
    // An empty password is not sent at all, rather than being sent as an empty string.
    v.mirsalPassword.clear();  // the load empties it: the stored password stays
    const Json plain = saveBody(v, false);
    EXPECT_FALSE(plain.contains("shipping_mode"));
    EXPECT_FALSE(plain.contains("mirsal_enabled"));
    EXPECT_FALSE(plain.contains("mirsal_password"));
    EXPECT_FALSE(plain.contains("currencies") || plain.contains("fx_manual_rates") || plain.contains("fx_markup_percent"));
    EXPECT_EQ(plain["mirsal_email"], "courier@demo.test");
}

TEST(SettingsSave, ReturnDaysTaxAndShippingNumbers) {
    struct Case {
        const char* returnDays;
        Json expected;
    };
    // Return days are trimmed and read from Arabic-Indic digits. They are capped at 365 and
    // floored at 0. Fractional, blank or unreadable text is sent as null.
    for (const Case& c : {Case{"400", 365}, Case{"-3", 0}, Case{"7.5", nullptr}, Case{"", nullptr}, Case{" 14 ", 14},
                          Case{"abc", nullptr}, Case{"٣٠", 30}}) {
        Values v;
        v.returnDays = u(c.returnDays);
        EXPECT_EQ(saveBody(v, false)["return_days"], c.expected) << c.returnDays;
    }
    // The manual dollar rate stays text, in the digits every other number of the save is read in.
    struct Rate {
        const char* typed;
        Json sent;
    };
    // Arabic-Indic and Persian digits become ASCII, the Arabic decimal separator becomes ".", and
    // a left-to-right mark is stripped. A blank rate is sent as null.
    for (const Rate& r : {Rate{"١٤٥٠٠", "14500"}, Rate{" ۱۳۲۰۰ ", "13200"}, Rate{"١٤٥٠٠٫٥", "14500.5"},
                          Rate{"\u200e14500", "14500"}, Rate{"13000", "13000"}, Rate{" ", nullptr}}) {
        Values v;
        v.fxManualRate = u(r.typed);
        EXPECT_EQ(saveBody(v, false)["fx_manual_rate"], r.sent) << r.typed;
    }
    struct Tax {
        bool on;
        const char* rate;
        const char* label;
        std::optional<Json> rateSent;
        const char* labelSent;
    };
    // tax_rate is sent only when tax is on and a rate was typed, kept between 0 and 100. A blank
    // label becomes the default even while tax is off.
    for (const Tax& t : {Tax{true, "150", "", Json(100), "ضريبة"}, Tax{true, "", "VAT", std::nullopt, "VAT"},
                         Tax{false, "5", " ", std::nullopt, "ضريبة"}, Tax{true, "-2", "x", Json(0), "x"},
                         Tax{true, "7.5", "x", Json(7.5), "x"}}) {
        Values v;
        v.taxEnabled = t.on;
        v.taxRate = u(t.rate);
        v.taxLabel = u(t.label);
        const Json b = saveBody(v, false);
        EXPECT_EQ(b.contains("tax_rate"), t.rateSent.has_value()) << t.rate;
        if (t.rateSent) {
            EXPECT_EQ(b["tax_rate"].dump(), t.rateSent->dump()) << t.rate;
        }
        EXPECT_EQ(b["tax_label"], std::string(t.labelSent));
    }
    // The wallet switch turns customer accounts on, but customer accounts alone leave the wallet
    // off.
    Values wallet;
    wallet.wallet = true;
    EXPECT_EQ(saveBody(wallet, false)["customer_accounts_enabled"], true);
    Values accountsOnly;
    accountsOnly.customerAccounts = true;
    EXPECT_EQ(saveBody(accountsOnly, false)["wallet_enabled"], false);
}

TEST(SettingsSave, VerificationCodesLinksAndThePhone) {
    struct Code {
        const char* typed;
        std::optional<QString> code;
    };
    // verifyCode takes the content attribute out of a meta tag, with either quote style. Otherwise
    // it keeps only letters, digits, "-" and "_". Blank input gives no code, but input made only
    // of junk gives an empty code.
    for (const Code& c : {Code{"<meta name=\"google-site-verification\" content=\"AbC-12_x\" />", QStringLiteral("AbC-12_x")},
                          Code{" ab c! ", QStringLiteral("abc")}, Code{"", std::nullopt}, Code{"   ", std::nullopt},
                          Code{"<meta content='x y' >", QStringLiteral("xy")}, Code{"!!", QString()}}) {
        EXPECT_EQ(settings_form::verifyCode(u(c.typed)), c.code) << c.typed;
    }
    struct Link {
        const char* typed;
        std::optional<QString> url;
    };
    for (const Link& l : {Link{"instagram.com/a", QStringLiteral("https://instagram.com/a")},
                          Link{"Http://x.com", QStringLiteral("Http://x.com")}, Link{"  ", std::nullopt},
                          Link{" https://y.com ", QStringLiteral("https://y.com")}}) {
        EXPECT_EQ(settings_form::linkOrNull(u(l.typed)), l.url) << l.typed;
    }
    struct Phone {
        const char* typed;
        bool ok;
    };
    // An empty phone passes. Otherwise the digit count, ignoring spaces and "+", must be 6 to 15.
    // For example "+963 933 123 456 789" has 15 digits and passes, while "1234567890123456" has 16
    // and fails. Arabic-Indic digits count too.
    for (const Phone& p : {Phone{"", true}, Phone{"12345", false}, Phone{"123456", true}, Phone{"093 312 3456", true},
                           Phone{"+963 933 123 456 789", true}, Phone{"1234567890123456", false},
                           Phone{"٠٩٣٣١٢٣٤٥٦", true}, Phone{"0", false}}) {
        EXPECT_EQ(settings_form::phoneOk(u(p.typed)), p.ok) << p.typed;
    }
}

// Leaving the form asks first whenever the save would send something else: every edit of
// the delivery mode, the zones and the courier fields marks the form changed, each on its own.
TEST(SettingsSave, EveryDeliveryAndCourierEditHoldsTheMerchantBack) {
    // Both halves together make up what the leave check compares.
    auto signature = [](const Values& v) {
        return settings_form::coreSignature(v) + settings_form::extraSignature(v);
    };
    // A stored form with a mode supported, so mode keys are sent, one zone to edit, and a password
    // already set.
    Values stored;
    stored.shippingModeSupported = true;
    stored.zones = {{u("دمشق"), QStringLiteral("5000"), QString()}};
    stored.mirsalEmail = QStringLiteral("shop@mirsal.test");
    stored.mirsalPasswordSet = true;
    struct Edit {
        const char* what;
        std::function<void(Values&)> apply;
    };
    const std::vector<Edit> edits = {
        {"delivery mode", [](Values& v) { v.shippingMode = QStringLiteral("carrier"); }},
        {"a zone added", [](Values& v) { v.zones.push_back({u("حمص"), QStringLiteral("10"), QString()}); }},
        {"a zone removed", [](Values& v) { v.zones.clear(); }},
        {"a zone's name", [](Values& v) { v.zones[0].name = u("حلب"); }},
        {"a zone's fee", [](Values& v) { v.zones[0].fee = QStringLiteral("6000"); }},
        {"a zone's per-kg fee", [](Values& v) { v.zones[0].perKg = QStringLiteral("100"); }},
        {"courier on", [](Values& v) { v.mirsalEnabled = true; }},
        {"courier user name", [](Values& v) { v.mirsalEmail = QStringLiteral("other@mirsal.test"); }},
        {"a new courier password", [](Values& v) { v.mirsalPassword = QStringLiteral("s3cret"); }},
        {"pickup business", [](Values& v) { v.mirsalPickupBusiness = u("الورد"); }},
        {"pickup contact", [](Values& v) { v.mirsalPickupContact = u("سامر"); }},
        {"pickup phone", [](Values& v) { v.mirsalPickupPhone = QStringLiteral("0933123456"); }},
        {"pickup address", [](Values& v) { v.mirsalPickupAddress = u("المزة"); }},
        {"pickup area", [](Values& v) {
             v.mirsalVillageId = 4;
             v.mirsalCityId = 2;
             v.mirsalRegionId = 1;
         }},
    };
    // Each edit must show up both in the body sent and in the signature. If it reached only the
    // body, leaving the form would discard it without asking.
    for (const Edit& e : edits) {
        Values edited = stored;
        e.apply(edited);
        EXPECT_NE(saveBody(edited, false).dump(), saveBody(stored, false).dump()) << e.what << ": the save sends it";
        EXPECT_NE(signature(edited), signature(stored)) << e.what;
    }
    // Of the password, only that one was typed: its text is never part of what is compared.
    Values one = stored, other = stored;
    one.mirsalPassword = QStringLiteral("first");
    other.mirsalPassword = QStringLiteral("second");
    EXPECT_EQ(signature(one), signature(other));
    EXPECT_FALSE(signature(one).contains(QStringLiteral("first")));
}

// Every key the save sends, changed alone on a filled-in form: the form counts as changed, and
// the body changes in exactly the keys listed, to the values listed. A key added to the form
// without a case here fails the walk.
TEST(SettingsKeys, EveryKeyChangedAloneMarksTheFormChangedAndIsSentAsListed) {
    // Set up as a fresh load would leave it: the password field empty and marked set. Wallet and
    // accounts start off so each switch's own effect shows.
    Values stored = fullState();
    stored.mirsalPassword.clear();
    stored.mirsalPasswordSet = true;
    stored.wallet = false;
    stored.customerAccounts = false;
    // The U+0001 between the halves keeps the end of one half from running into the start of the
    // other.
    auto signature = [](const Values& v) {
        return settings_form::coreSignature(v) + QChar(0x1) + settings_form::extraSignature(v);
    };
    // The keys whose value differs, as {"key": value}; a key no longer sent as "not sent".
    auto changes = [](const Json& before, const Json& after) {
        Json out = Json::object();
        for (const auto& [key, value] : after.items())
            if (!before.contains(key) || before[key] != value) out[key] = value;
        for (const auto& [key, value] : before.items())
            if (!after.contains(key)) out[key] = "not sent";
        return out.dump();
    };
    struct Edit {
        const char* key;
        std::function<void(Values&)> apply;
        const char* sent;
    };
    // Some edits change more than one key. Switching the store currency to EUR makes USD accepted
    // and EUR not. Turning tax off stops sending tax_rate. Turning the wallet on also turns
    // customer accounts on.
    const std::vector<Edit> edits = {
        {"store_name", [](Values& v) { v.storeName = u("متجر النور"); }, R"({"store_name":"متجر النور"})"},
        {"store_description", [](Values& v) { v.storeDescription.clear(); }, R"({"store_description":""})"},
        {"contact_phone", [](Values& v) { v.contactPhone = QStringLiteral("0944 555 666"); }, R"({"contact_phone":"0944 555 666"})"},
        {"phone_dial_code", [](Values& v) { v.dialCode = QStringLiteral("90"); }, R"({"phone_dial_code":"90"})"},
        {"seo_title", [](Values& v) { v.seoTitle = u(" ورود "); }, R"({"seo_title":"ورود"})"},
        {"seo_description", [](Values& v) { v.seoDescription = QStringLiteral(" "); }, R"({"seo_description":null})"},
        {"return_days", [](Values& v) { v.returnDays = u("١٤"); }, R"({"return_days":14})"},
        {"google_site_verification", [](Values& v) { v.googleVerification.clear(); }, R"({"google_site_verification":null})"},
        {"bing_site_verification", [](Values& v) { v.bingVerification = QStringLiteral("<meta content=\"B-1\">"); }, R"({"bing_site_verification":"B-1"})"},
        {"whatsapp_number", [](Values& v) { v.whatsappNumber = QStringLiteral(" 0999 "); }, R"({"whatsapp_number":"0999"})"},
        {"contact_email", [](Values& v) { v.contactEmail.clear(); }, R"({"contact_email":null})"},
        {"city", [](Values& v) { v.city = u("حلب"); }, R"({"city":"حلب"})"},
        {"address_line1", [](Values& v) { v.address.clear(); }, R"({"address_line1":""})"},
        {"currency", [](Values& v) { v.currency = QStringLiteral("EUR"); }, R"({"currency":"EUR","currencies":["USD","TRY"]})"},
        {"fx_enabled", [](Values& v) { v.fxEnabled = false; }, R"({"fx_enabled":false})"},
        {"show_second_price", [](Values& v) { v.showSecondPrice = true; }, R"({"show_second_price":true})"},
        {"fx_pair", [](Values& v) { v.fxPair = QStringLiteral("SYP"); }, R"({"fx_pair":"SYP"})"},
        {"country_pricing", [](Values& v) { v.countryPricing.enabled = true; }, R"({"country_pricing":{"enabled":true,"rules":[]}})"},
        {"fx_manual_rate", [](Values& v) { v.fxManualRate = u("١٣٠٠٠"); }, R"({"fx_manual_rate":"13000"})"},
        {"currencies", [](Values& v) { v.fx.currencies << QStringLiteral("GBP"); }, R"({"currencies":["EUR","TRY","GBP"]})"},
        {"fx_manual_rates", [](Values& v) { v.fx.manual[QStringLiteral("EUR")] = 0.95; }, R"({"fx_manual_rates":{"EUR":0.95,"TRY":32}})"},
        {"fx_markup_percent", [](Values& v) { v.fx.markup = 3; }, R"({"fx_markup_percent":3})"},
        {"shipping_zones", [](Values& v) { v.zones[0].perKg.clear(); }, R"({"shipping_zones":[{"name":"دمشق","fee":5000,"per_kg":0},{"name":"حلب","fee":0,"per_kg":0}]})"},
        {"faq", [](Values& v) { v.faq[1].a = u("نعم"); }, R"({"faq":[{"q":"كم يستغرق التوصيل؟","a":"يومان"},{"q":"سؤال بلا جواب","a":"نعم"}]})"},
        {"assistant_enabled", [](Values& v) { v.assistantOn = true; }, R"({"assistant_enabled":true})"},
        {"assistant_greeting", [](Values& v) { v.assistantGreeting = u("مرحبا"); }, R"({"assistant_greeting":"مرحبا"})"},
        {"assistant_promo", [](Values& v) { v.assistantPromo = u("خصم"); }, R"({"assistant_promo":"خصم"})"},
        {"assistant_featured", [](Values& v) { v.featuredIds.removeFirst(); }, R"({"assistant_featured":["3"]})"},
        {"order_email_notifications", [](Values& v) { v.orderEmails = false; }, R"({"order_email_notifications":false})"},
        {"free_shipping_enabled", [](Values& v) { v.freeShipping = false; }, R"({"free_shipping_enabled":false})"},
        {"free_shipping_threshold", [](Values& v) { v.freeShippingThreshold = u("٢٠٠٠٠"); }, R"({"free_shipping_threshold":20000})"},
        {"shipping_cost", [](Values& v) { v.shippingCost = QStringLiteral("1500"); }, R"({"shipping_cost":1500})"},
        {"shipping_mode", [](Values& v) { v.shippingMode = QStringLiteral("self"); }, R"({"shipping_mode":"self"})"},
        {"mirsal_enabled", [](Values& v) { v.mirsalEnabled = false; }, R"({"mirsal_enabled":false})"},
        {"mirsal_email", [](Values& v) { v.mirsalEmail = QStringLiteral("new@demo.test"); }, R"({"mirsal_email":"new@demo.test"})"},
        {"mirsal_password", [](Values& v) { v.mirsalPassword = QStringLiteral("s3cret "); }, R"({"mirsal_password":"s3cret "})"},
        {"mirsal_pickup_business", [](Values& v) { v.mirsalPickupBusiness = u("النور"); }, R"({"mirsal_pickup_business":"النور"})"},
        {"mirsal_pickup_contact", [](Values& v) { v.mirsalPickupContact = u("سامر"); }, R"({"mirsal_pickup_contact":"سامر"})"},
        {"mirsal_pickup_phone", [](Values& v) { v.mirsalPickupPhone.clear(); }, R"({"mirsal_pickup_phone":""})"},
        {"mirsal_pickup_address", [](Values& v) { v.mirsalPickupAddress = u("شارع بغداد"); }, R"({"mirsal_pickup_address":"شارع بغداد"})"},
        {"mirsal_pickup_village_id", [](Values& v) { v.mirsalVillageId.reset(); }, R"({"mirsal_pickup_village_id":null})"},
        {"mirsal_pickup_city_id", [](Values& v) { v.mirsalCityId = 12; }, R"({"mirsal_pickup_city_id":12})"},
        {"mirsal_pickup_region_id", [](Values& v) { v.mirsalRegionId = 101; }, R"({"mirsal_pickup_region_id":101})"},
        {"tax_enabled", [](Values& v) { v.taxEnabled = false; }, R"({"tax_enabled":false,"tax_rate":"not sent"})"},
        {"tax_label", [](Values& v) { v.taxLabel = QStringLiteral("VAT"); }, R"({"tax_label":"VAT"})"},
        {"tax_rate", [](Values& v) { v.taxRate = u("٧٫٥"); }, R"({"tax_rate":7.5})"},
        {"customer_accounts_enabled", [](Values& v) { v.customerAccounts = true; }, R"({"customer_accounts_enabled":true})"},
        {"wallet_enabled", [](Values& v) { v.wallet = true; }, R"({"customer_accounts_enabled":true,"wallet_enabled":true})"},
        {"checkout_show_email", [](Values& v) { v.checkoutEmail = false; }, R"({"checkout_show_email":false})"},
        {"show_contact_phone", [](Values& v) { v.showPhone = true; }, R"({"show_contact_phone":true})"},
        {"show_contact_email", [](Values& v) { v.showEmail = false; }, R"({"show_contact_email":false})"},
        {"whatsapp_ordering_enabled", [](Values& v) { v.whatsappOrder = false; }, R"({"whatsapp_ordering_enabled":false})"},
        {"whatsapp_contact_enabled", [](Values& v) { v.whatsappContact = false; }, R"({"whatsapp_contact_enabled":false})"},
        {"social_facebook", [](Values& v) { v.facebook.clear(); }, R"({"social_facebook":null})"},
        {"social_instagram", [](Values& v) { v.instagram = QStringLiteral("http://instagram.com/nour"); }, R"({"social_instagram":"http://instagram.com/nour"})"},
        {"social_tiktok", [](Values& v) { v.tiktok = QStringLiteral("tiktok.com/@ward"); }, R"({"social_tiktok":"https://tiktok.com/@ward"})"},
        {"social_youtube", [](Values& v) { v.youtube = QStringLiteral("youtube.com/@ward"); }, R"({"social_youtube":"https://youtube.com/@ward"})"},
        {"social_twitter", [](Values& v) { v.twitter = QStringLiteral("x.com/ward"); }, R"({"social_twitter":"https://x.com/ward"})"},
        {"social_snapchat", [](Values& v) { v.snapchat = QStringLiteral("snapchat.com/add/ward"); }, R"({"social_snapchat":"https://snapchat.com/add/ward"})"},
    };
    // fields() lists the form's keys in body order, and those with write set are the ones the save
    // sends. The edits must match them exactly and in order, so a new key fails here until it gets
    // a case.
    std::vector<std::string> sentKeys, editedKeys;
    for (const settings_form::Field& f : settings_form::fields())
        if (f.write) sentKeys.emplace_back(f.key);
    for (const Edit& e : edits) editedKeys.emplace_back(e.key);
    EXPECT_EQ(editedKeys, sentKeys) << "every key the save sends has its case, in the body's order";

    // The baseline body is built once, and every edit is diffed against it.
    const Json before = saveBody(stored, false);
    for (const Edit& e : edits) {
        Values edited = stored;
        e.apply(edited);
        // Each single edit must also move the signature, otherwise leaving the form would not ask
        // first.
        EXPECT_NE(signature(edited), signature(stored)) << e.key << ": leaving would not ask";
        EXPECT_EQ(changes(before, saveBody(edited, false)), std::string(e.sent)) << e.key;
    }
}

// What the save sends, read back as the next load reads it, is the same form: every key is
// read from where it is written. The courier password is never read back (the load empties
// the field and the stored one stays).
TEST(SettingsKeys, WhatTheSaveSendsReadsBackAsTheSameForm) {
    // Checked for both account kinds, since a point-of-sale body sends fewer keys.
    for (const bool posOnly : {false, true}) {
        Json body = saveBody(fullState(), posOnly);
        // The save does not send a catalog, but read needs one to set hasCatalog. Without it, the
        // accepted-currency keys would drop out of the second body.
        body["currency_catalog"] = Json::array({"SYP", "USD", "EUR", "TRY"});
        const Values again = settings_form::read(body, QStringLiteral("demo"));
        Json expected = saveBody(fullState(), posOnly);
        // The password is removed from what is expected because reading back does not restore it.
        expected.erase("mirsal_password");
        EXPECT_EQ(saveBody(again, posOnly).dump(), expected.dump()) << "point of sale: " << posOnly;
    }
}

}  // namespace
}  // namespace settings_save_test
