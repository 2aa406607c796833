// The save body of the settings form, key by key and as one golden document, and the helpers
// it uses: the phone check, the site verification code and the social links.

#include <gtest/gtest.h>

#include <functional>

#include "models/settings_form.h"

namespace settings_save_test {
namespace {

using settings_form::saveBody;
using settings_form::Values;
QString u(const char* s) { return QString::fromUtf8(s); }

// A full form: every text filled, one zone and question of each kind, both couriers' fields.
Values fullState() {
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
    for (const Phone& p : {Phone{"", true}, Phone{"12345", false}, Phone{"123456", true}, Phone{"093 312 3456", true},
                           Phone{"+963 933 123 456 789", true}, Phone{"1234567890123456", false},
                           Phone{"٠٩٣٣١٢٣٤٥٦", true}, Phone{"0", false}}) {
        EXPECT_EQ(settings_form::phoneOk(u(p.typed)), p.ok) << p.typed;
    }
}

// Leaving the form asks first whenever the save would send something else: every edit of
// the delivery mode, the zones and the courier fields marks the form changed, each on its own.
TEST(SettingsSave, EveryDeliveryAndCourierEditHoldsTheMerchantBack) {
    auto signature = [](const Values& v) {
        return settings_form::coreSignature(v) + settings_form::extraSignature(v);
    };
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

}  // namespace
}  // namespace settings_save_test
