// The settings form's read rules, the currency table and rate sentence, the accepted-currency
// rules and which tab a store lands on.

#include <gtest/gtest.h>

#include "models/currency_settings.h"
#include "models/decode_error.h"
#include "models/settings_form.h"

namespace {

using settings_form::read;
// Turns UTF-8 literals, including the Arabic ones, into QString for comparison.
QString u(const char* s) { return QString::fromUtf8(s); }
// Reads a record holding only one key, so each case shows how read treats that key on its own. The
// subdomain argument is always "demo".
settings_form::Values readOne(const char* key, const Json& value) {
    Json record = Json::object();
    record[key] = value;
    return read(record, QStringLiteral("demo"));
}

// Every default comes from the form, and the subdomain falls back to the one passed in.
// shippingModeSupported stays false because the record has no shipping_mode key.
TEST(SettingsRead, EmptyRecordGivesTheFormsDefaults) {
    const settings_form::Values v = read(Json::object(), QStringLiteral("demo"));
    EXPECT_EQ(v.dialCode, "963");
    EXPECT_EQ(v.currency, "SYP");
    EXPECT_EQ(v.fxPair, "SYP");
    EXPECT_EQ(v.storeType, "retail");
    EXPECT_EQ(v.shippingMode, "self");
    EXPECT_FALSE(v.shippingModeSupported);
    EXPECT_TRUE(v.assistantOn && v.showPhone && v.showEmail && v.whatsappOrder && v.whatsappContact);
    EXPECT_FALSE(v.taxEnabled || v.fxEnabled || v.wallet || v.customerAccounts || v.hasCatalog);
    EXPECT_FALSE(v.lat.has_value());
    EXPECT_FALSE(v.logoUrl.has_value());
    EXPECT_TRUE(v.returnDays.isEmpty());
    EXPECT_EQ(v.subdomain, "demo");
    EXPECT_EQ(v.courierPanel, "babel");
}

// Each case names the Values member it checks through a pointer-to-member, so one table covers
// several text fields.
TEST(SettingsRead, TextsAndNumbersFollowTheirKeysRules) {
    struct Case {
        const char* key;
        Json value;
        QString settings_form::Values::*member;
        const char* shown;
    };
    // Some outcomes worth noting. A dial code "999" falls back to "963", while "+963" loses its
    // plus sign. A numeric 44 is read as text. A shipping cost of 0 shows as empty but return_days
    // 0 shows as "0". "15.50" is reformatted to "15.5". A lowercase fx_pair falls back to SYP. An
    // unknown currency such as XAU is kept.
    const Case cases[] = {
        {"phone_dial_code", "44", &settings_form::Values::dialCode, "44"},
        {"phone_dial_code", "999", &settings_form::Values::dialCode, "963"},
        {"phone_dial_code", "+963", &settings_form::Values::dialCode, "963"},
        {"phone_dial_code", 44, &settings_form::Values::dialCode, "44"},
        {"shipping_cost", 0, &settings_form::Values::shippingCost, ""},
        {"shipping_cost", 12.0, &settings_form::Values::shippingCost, "12"},
        {"shipping_cost", 12.5, &settings_form::Values::shippingCost, "12.5"},
        {"shipping_cost", "15.50", &settings_form::Values::shippingCost, "15.5"},
        {"shipping_cost", "abc", &settings_form::Values::shippingCost, ""},
        {"tax_rate", 0, &settings_form::Values::taxRate, ""},
        {"return_days", 0, &settings_form::Values::returnDays, "0"},
        {"fx_pair", "try", &settings_form::Values::fxPair, "SYP"},
        {"fx_pair", "TRY", &settings_form::Values::fxPair, "TRY"},
        {"currency", "", &settings_form::Values::currency, "SYP"},
        {"currency", "XAU", &settings_form::Values::currency, "XAU"},
        {"shipping_mode", "carrier", &settings_form::Values::shippingMode, "carrier"},
        {"shipping_mode", "bike", &settings_form::Values::shippingMode, "self"},
    };
    for (const Case& c : cases) {
        const settings_form::Values v = readOne(c.key, c.value);
        EXPECT_EQ(v.*(c.member), u(c.shown)) << c.key << " = " << c.value.dump();
    }
    // The record's unsupported mode shows as "self", yet the key being present still marks the
    // mode as supported.
    EXPECT_TRUE(readOne("shipping_mode", "bike").shippingModeSupported);
}

// Only a JSON boolean changes a switch. The text "false" or a null leaves the default on, and the
// text "true" leaves tax off.
TEST(SettingsRead, SwitchesAreOnlyWhatTheRecordSaysExactly) {
    EXPECT_TRUE(readOne("assistant_enabled", "false").assistantOn);  // text, not the boolean
    EXPECT_FALSE(readOne("assistant_enabled", false).assistantOn);
    EXPECT_TRUE(readOne("show_contact_phone", nullptr).showPhone);
    EXPECT_FALSE(readOne("tax_enabled", "true").taxEnabled);
    EXPECT_TRUE(readOne("tax_enabled", true).taxEnabled);
    EXPECT_FALSE(readOne("store_logo_url", "").logoUrl.has_value());
    // A courier that is on shows its panel unless Babel Express carries the parcels.
    EXPECT_EQ(readOne("mirsal_enabled", true).courierPanel, "mirsal");
}

// Currencies keep their duplicates and order. Manual rates keep only numbers above zero: "0", -3
// and "abc" are dropped, while "3.67" is parsed. The markup is parsed from text, and a missing or
// unreadable markup reads as 0.
TEST(SettingsRead, AcceptedCurrenciesKeepOnlyRatesAboveZeroAndReadTheMargin) {
    Json record = {{"currencies", {"USD", "EUR", "USD"}},
                   {"fx_manual_rates", {{"EUR", "0"}, {"TRY", -3}, {"GBP", "abc"}, {"SAR", 3.75}, {"AED", "3.67"}}},
                   {"fx_markup_percent", "2.5"}};
    const settings_form::Values v = read(record, QString());
    EXPECT_EQ(v.fx.currencies, (QStringList{"USD", "EUR", "USD"}));
    const std::map<QString, double> rates = {{"SAR", 3.75}, {"AED", 3.67}};
    EXPECT_EQ(v.fx.manual, rates);
    EXPECT_DOUBLE_EQ(v.fx.markup, 2.5);
    EXPECT_DOUBLE_EQ(read(Json::object(), QString()).fx.markup, 0);
    EXPECT_DOUBLE_EQ(readOne("fx_markup_percent", "lots").fx.markup, 0);
}

// Items of the wrong kind inside a list are skipped, and the rest are kept. A zone without per_kg
// and a question without an answer get empty text. Featured ids given as 12 and "13" both become
// text. An empty currency_catalog still sets hasCatalog.
TEST(SettingsRead, ListsSkipItemsOfTheWrongKind) {
    Json record = {{"shipping_zones", Json::array({{{"name", "دمشق"}, {"fee", 5000}}, "x", 3})},
                   {"faq", Json::array({{{"q", "متى؟"}}, nullptr})},
                   {"fx_preview", Json::array({{{"code", "USD"}}, "USD"})},
                   {"assistant_featured", Json::array({12, "13"})},
                   {"currency_catalog", Json::array()}};
    const settings_form::Values v = read(record, QString());
    ASSERT_EQ(v.zones.size(), 1u);
    EXPECT_EQ(v.zones[0].fee, "5000");
    EXPECT_EQ(v.zones[0].perKg, "");  // saved as 0 later
    ASSERT_EQ(v.faq.size(), 1u);
    EXPECT_EQ(v.faq[0].a, "");
    EXPECT_EQ(v.fxPreview.size(), 1u);
    EXPECT_EQ(v.featuredIds, (QStringList{"12", "13"}));
    EXPECT_TRUE(v.hasCatalog);
}

// By contrast, a wrong type for the value itself, a scalar or a whole list, throws DecodeError for
// the entire read.
TEST(SettingsRead, AValueOfTheWrongTypeFailsTheWholeRead) {
    const std::pair<const char*, Json> cases[] = {
        {"business_lat", "33.5"},       {"business_lng", true},       {"mirsal_pickup_city_id", "10"},
        {"shipping_zones", Json::object()}, {"faq", "none"},          {"assistant_featured", 5},
        {"fx_preview", Json::object()}, {"currencies", "USD"},
    };
    for (const auto& [key, value] : cases) EXPECT_THROW(readOne(key, value), DecodeError) << key;
    EXPECT_EQ(readOne("business_lat", 33.51381).lat, 33.51381);
    // A fractional city id is truncated, so 10.7 becomes 10. A null latitude leaves it unset.
    EXPECT_EQ(readOne("mirsal_pickup_city_id", 10.7).mirsalCityId, 10);
    EXPECT_FALSE(readOne("business_lat", nullptr).lat.has_value());
    EXPECT_EQ(settings_form::kReadFailed, u("تعذّرت قراءة الإعدادات. حدّث التطبيق أو حاول مرة أخرى."));
}

// coreSignature joins 36 items with U+0001. The dial code and accepted currencies sit only in
// extraSignature, while the store name is in the core.
TEST(SettingsRead, TheCoreSignatureHasItsThirtySixItemsAndIgnoresOtherValues) {
    settings_form::Values v;
    EXPECT_EQ(settings_form::coreSignature(v).split(QChar(0x1)).size(), 36);
    const QString core = settings_form::coreSignature(v);
    const QString extra = settings_form::extraSignature(v);
    v.dialCode = QStringLiteral("44");
    v.fx.currencies << QStringLiteral("EUR");
    EXPECT_EQ(settings_form::coreSignature(v), core);
    EXPECT_NE(settings_form::extraSignature(v), extra);
    v.storeName = QStringLiteral("x");
    EXPECT_NE(settings_form::coreSignature(v), core);
}

// ---------------------------------------------------------------- currencies

TEST(CurrencyTable, ItemsRunFromSypToIlsAndNameBothPartsOfTheLabel) {
    // The table has 37 entries, with SYP first and ILS last. Each label is the currency's name
    // followed by its symbol in brackets.
    const auto items = currency_settings::currencyItems();
    ASSERT_EQ(items.size(), 37u);
    EXPECT_EQ(items.front().value, "SYP");
    EXPECT_EQ(items.front().label, u("ليرة سورية (ل.س)"));
    EXPECT_EQ(items.back().value, "ILS");
    const auto chf = std::find_if(items.begin(), items.end(), [](const auto& i) { return i.value == "CHF"; });
    ASSERT_NE(chf, items.end());
    EXPECT_EQ(chf->label, u("فرنك سويسري (CHF)"));
    // currencyItemsWith appends an unknown code at the end and leaves the list at 37 when the code
    // is already listed.
    EXPECT_EQ(currency_settings::currencyItemsWith("XAU").back().value, "XAU");
    EXPECT_EQ(currency_settings::currencyItemsWith("EUR").size(), 37u);
    // An unknown code is returned as it stands for both symbol and name. Lowercase "usd" is not
    // matched either.
    EXPECT_EQ(currency_settings::currencySymbol("usd"), "usd");
    EXPECT_EQ(currency_settings::currencySymbol("XAU"), "XAU");
    EXPECT_EQ(currency_settings::currencyName("XAU"), "XAU");
    EXPECT_FALSE(currency_settings::currencyKnown("XAU"));
    EXPECT_EQ(currency_settings::currencySymbol("NOK"), "kr");
}

// A rate above or equal to 1 reads as "1 a = rate b". A rate below 1 is flipped to "1 b = 1/rate
// a"; for example 0.92 gives 1/0.92 ≈ 1.087, shown as "1.09". Results are rounded to two decimals
// with trailing zeros dropped, so 99.999 becomes "100" and 0.0123 becomes "81.3". Zero, negative,
// infinite and NaN rates give an empty sentence.
TEST(CurrencyTable, DescribeRateWritesReadableSentences) {
    struct Case {
        const char* a;
        const char* b;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        {"$", "ل.س", 13000, "1 $ = 13000 ل.س"}, {"$", "₺", 32.5, "1 $ = 32.5 ₺"},
        {"$", "€", 0.92, "1 € = 1.09 $"},      {"$", "ل.س", 99.999, "1 $ = 100 ل.س"},
        {"€", "$", 1, "1 € = 1 $"},            {"$", "ل.س", 0.5, "1 ل.س = 2 $"},
        {"$", "ل.س", 100, "1 $ = 100 ل.س"},    {"$", "X", 0.0123, "1 X = 81.3 $"},
        {"$", "ل.س", 0, ""},                   {"$", "ل.س", -2, ""},
        {"$", "ل.س", std::numeric_limits<double>::infinity(), ""},
        {"$", "ل.س", std::numeric_limits<double>::quiet_NaN(), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(currency_settings::describeRate(u(c.a), u(c.b), c.rate), u(c.text)) << c.rate;
}

// These four pairs fix fxLocal's answers: EUR with TRY gives SYP, USD with TRY gives TRY, USD with
// SYP gives SYP, and TRY with SYP gives TRY.
TEST(CurrencyTable, TheDollarRatesLocalCurrency) {
    EXPECT_EQ(currency_settings::fxLocal("EUR", "TRY"), "SYP");
    EXPECT_EQ(currency_settings::fxLocal("USD", "TRY"), "TRY");
    EXPECT_EQ(currency_settings::fxLocal("USD", "SYP"), "SYP");
    EXPECT_EQ(currency_settings::fxLocal("TRY", "SYP"), "TRY");
}

// markupFrom trims the text, reads Arabic-Indic digits, caps the margin at 10 and turns negative
// or unreadable text into 0. manualWith removes the code when the typed text is non-positive,
// blank or unreadable, leaves the other codes untouched, and adds a code that was not there
// before.
TEST(AcceptedCurrencies, TypedMarginsAndRatesAreBoundedOrDropped) {
    namespace ac = accepted_currencies;
    EXPECT_DOUBLE_EQ(ac::markupFrom("25"), 10);
    EXPECT_DOUBLE_EQ(ac::markupFrom(" 2.5 "), 2.5);
    EXPECT_DOUBLE_EQ(ac::markupFrom(u("٢٫٥")), 2.5);
    EXPECT_DOUBLE_EQ(ac::markupFrom("much"), 0);
    EXPECT_DOUBLE_EQ(ac::markupFrom("-4"), 0);
    const std::map<QString, double> stored = {{"EUR", 0.9}, {"TRY", 32}};
    for (const char* typed : {"0", "-1", "", "abc"}) {
        const auto next = ac::manualWith(stored, "EUR", u(typed));
        EXPECT_EQ(next.count("EUR"), 0u) << typed;
        EXPECT_EQ(next.at("TRY"), 32);
    }
    EXPECT_DOUBLE_EQ(ac::manualWith(stored, "SAR", "3.75").at("SAR"), 3.75);
}

// accepted removes the store currency but keeps duplicates.
TEST(AcceptedCurrencies, RateFieldsAndAddableCodes) {
    namespace ac = accepted_currencies;
    FxConfig fx;
    fx.currencies = {"USD", "EUR", "SYP", "EUR"};
    EXPECT_EQ(ac::accepted(fx, "SYP"), (QStringList{"USD", "EUR", "EUR"}));
    // No rate field for the dollar itself, the store currency's field first, each once.
    EXPECT_EQ(ac::rateCodes(fx, "SYP"), (QStringList{"SYP", "EUR"}));
    EXPECT_EQ(ac::rateCodes(fx, "USD"), (QStringList{"EUR", "SYP"}));
    // The 37 table codes minus the three distinct ones already in play leave 34 addable codes,
    // with SAR first.
    const QStringList addable = ac::addable(fx, "SYP");
    EXPECT_EQ(addable.size(), 37 - 3);
    EXPECT_FALSE(addable.contains("SYP") || addable.contains("USD") || addable.contains("EUR"));
    EXPECT_EQ(addable.first(), "SAR");
}

// ---------------------------------------------------------------- tabs

TEST(SettingsTabs, WhichTabsAndWhereALoadLands) {
    using settings_form::land;
    using settings_form::visibleTabs;
    // A point-of-sale account gets tabs 0 to 2. Digital and game top-up stores lose tab 3, the one
    // the "shipping" focus maps to. A retail store gets all six tabs.
    const std::vector<int> full = {0, 1, 2, 3, 4, 5};
    EXPECT_EQ(visibleTabs("pos", "retail"), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(visibleTabs("store", "digital"), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(visibleTabs("store", "game_topup"), (std::vector<int>{0, 1, 2, 4, 5}));
    EXPECT_EQ(visibleTabs("store", "retail"), full);

    struct Case {
        const char* kind;
        const char* type;
        const char* tab;
        const char* focus;
        int lands;
        bool scrolls;
    };
    // land falls back to the default tab 0 for an empty, unknown or hidden tab name. A focus
    // section overrides the tab and sets a scroll target. When the focus's tab is hidden, the
    // focus is ignored: with "orders" also given, digital stores land on tab 4 with no scroll.
    const Case cases[] = {
        {"store", "retail", "", "", 0, false},
        {"store", "retail", "store", "", 0, false},
        {"store", "retail", "nonsense", "", 0, false},
        {"store", "retail", "pricing", "", 2, false},
        {"store", "retail", "orders", "contact", 1, true},  // the section's tab wins
        {"store", "retail", "", "logo", 0, true},
        {"store", "retail", "", "shipping", 3, true},
        {"pos", "retail", "orders", "", 0, false},
        {"pos", "retail", "pricing", "", 2, false},
        {"pos", "retail", "", "shipping", 0, false},
        {"store", "digital", "shipping", "", 0, false},
        {"store", "digital", "orders", "shipping", 4, false},
        {"store", "digital", "", "shipping", 0, false},
    };
    for (const Case& c : cases) {
        const auto tabs = visibleTabs(c.kind, c.type);
        const settings_form::Landing l = land(c.tab, c.focus, 0, tabs);
        EXPECT_EQ(l.tab, c.lands) << c.kind << " " << c.type << " " << c.tab << " " << c.focus;
        EXPECT_EQ(l.scrollTo.has_value(), c.scrolls) << c.kind << " " << c.type << " " << c.tab << " " << c.focus;
    }
    // Numbers are written in Arabic-Indic digits, for example 12 becomes "١٢".
    EXPECT_EQ(settings_form::arDigits(3), u("٣"));
    EXPECT_EQ(settings_form::arDigits(12), u("١٢"));
    EXPECT_EQ(settings_form::tabLabel(4), u("الطلبات والزبائن"));
}

}  // namespace
