/*
 * Builds one table of Field entries, each tying a settings record key to Values members through up
 * to three functions. read moves the record into Values, write moves Values into the save body or
 * gives none to leave the key out, and compare turns Values into a JSON item for change detection.
 * read, saveBody, coreSignature and extraSignature all walk that table in the order makeFields
 * builds it. Some writes look at members set by other fields, such as hasCatalog, taxEnabled,
 * wallet or shippingModeSupported. Further helpers cover dial codes, links, verification codes and
 * the settings tabs.
 */
#include "models/settings_form.h"

#include <algorithm>
#include <QRegularExpression>
#include <cmath>

#include "core/formatters.h"
#include "models/decode_error.h"

namespace settings_form {

namespace {

// ---- reading the record

const Json& at(const Json& record, std::string_view key) { return json::field(record, key); }

// Every text field, and several defaults, go through this one conversion with
// formatters::asString.
QString recordText(const Json& record, std::string_view key) { return formatters::asString(at(record, key)); }

// Only a JSON true counts: null, 1 or the text "true" read as off.
bool trueOnly(const Json& record, std::string_view key) { return at(record, key) == Json(true); }

// Only a JSON false turns it off; null or any other value reads as on.
bool onUnlessFalse(const Json& record, std::string_view key) { return at(record, key) != Json(false); }

// Throws DecodeError, so a wrongly typed key ends read() without returning a Values.
[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw DecodeError("settings: \"" + std::string(key) + "\" is not " + expected);
}

// Null gives none; text such as "1.5" throws instead of being parsed.
std::optional<double> numberOrNone(const Json& record, std::string_view key) {
    const Json& v = at(record, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_number()) wrongType(key, "a number");
    return v.get<double>();
}

// Same rule as numberOrNone, but the value is converted with formatters::asInt.
std::optional<int64_t> idOrNone(const Json& record, std::string_view key) {
    const Json& v = at(record, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_number()) wrongType(key, "a number");
    return formatters::asInt(v);
}

// The static empty array lets callers loop over a null list by the same reference. Any value that
// is neither null nor an array throws.
const Json& listOrEmpty(const Json& record, std::string_view key) {
    static const Json empty = Json::array();
    const Json& v = at(record, key);
    if (v.is_null()) return empty;
    if (!v.is_array()) wrongType(key, "a list");
    return v;
}

// An empty text becomes none.
std::optional<QString> urlOrNone(const Json& record, std::string_view key) {
    const QString url = recordText(record, key);
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

// ---- writing the body

std::string str(const QString& t) { return t.toStdString(); }

// Whole numbers go as integers, as typed; others as they are.
Json number(double n) {
    // A whole value under 9e15 in magnitude becomes an int64, so 25 goes as 25, not 25.0. That
    // bound stays within the range where doubles still hold every whole number exactly. 2.5, NaN
    // and infinities stay doubles.
    if (std::trunc(n) == n && std::abs(n) < 9.0e15) return Json(static_cast<int64_t>(n));
    return Json(n);
}

// Blank or unreadable text counts as 0, which number() then sends as the integer 0.
double numberOrZero(const QString& typed) { return formatters::parseTypedNumber(typed.trimmed()).value_or(0.0); }

Json trimmedText(const QString& typed) { return str(typed.trimmed()); }

// Whitespace-only text becomes JSON null rather than an empty string.
Json textOrNull(const QString& typed) {
    const QString t = typed.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(str(t));
}

// A number kept as text, written with the digits and separators the server reads: the
// app's digit rule (Arabic-Indic and Persian digits, the Arabic decimal and thousands
// separators, direction marks copied along).
Json numberTextOrNull(const QString& typed) {
    // Digits are converted first. Then the three direction marks are dropped, and the Arabic
    // decimal and thousands separators become "." and ",", so "١٬٢٥٠٫٥" becomes "1,250.5". The
    // result is not checked to be a number.
    QString t = formatters::toLatinDigits(typed);
    t.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
    t.replace(QChar(0x066B), QLatin1Char('.'));
    t.replace(QChar(0x066C), QLatin1Char(','));
    return textOrNull(t);
}

Json optionalText(const std::optional<QString>& value) { return value ? Json(str(*value)) : Json(nullptr); }

Json idOrNull(const std::optional<int64_t>& id) { return id ? Json(*id) : Json(nullptr); }

Json textList(const QStringList& items) {
    Json out = Json::array();
    for (const QString& item : items) out.push_back(str(item));
    return out;
}

// ---- the kinds of keys

template <typename T>
using Member = T Values::*;
using TextRule = Json (*)(const QString& typed);

// A text field: read as text, sent by `send`, compared as typed.
Field text(const char* key, Member<QString> m, TextRule send, Compared compared = Compared::Core) {
    // write passes the member's text to send, but compare uses the raw typed text. A change in
    // spacing therefore counts as a change even when send would trim it away.
    return {key, compared, [key, m](const Json& r, Values& v) { v.*m = recordText(r, key); },
            [m, send](const Values& v, bool) -> std::optional<Json> { return send(v.*m); },
            [m](const Values& v) { return Json(str(v.*m)); }};
}

// An amount: shown empty for 0, sent as a number (0 for a blank or unreadable field).
Field amount(const char* key, Member<QString> m) {
    // Reading goes through numStr, so a stored 0 shows as an empty field. Writing parses the text
    // back and sends 0 for a blank, so the round trip keeps 0.
    return {key, Compared::Core, [key, m](const Json& r, Values& v) { v.*m = numStr(at(r, key)); },
            [m](const Values& v, bool) -> std::optional<Json> { return number(numberOrZero(v.*m)); },
            [m](const Values& v) { return Json(str(v.*m)); }};
}

enum class Default { Off, On };
// A switch: off unless the record says exactly true, or on unless it says exactly false.
Field flag(const char* key, Member<bool> m, Default d, Compared compared) {
    return {key, compared,
            [key, m, d](const Json& r, Values& v) {
                // Default::On uses onUnlessFalse and Default::Off uses trueOnly; write and compare
                // both give the bool itself.
                v.*m = d == Default::On ? onUnlessFalse(r, key) : trueOnly(r, key);
            },
            [m](const Values& v, bool) -> std::optional<Json> { return v.*m; },
            [m](const Values& v) { return Json(v.*m); }};
}

// Sent only by an account that has the storefront.
Field storefrontOnly(Field f) {
    // Wraps the existing write: a posOnly save gets no key at all, while other saves get the
    // original rule's result.
    f.write = [send = std::move(f.write)](const Values& v, bool posOnly) -> std::optional<Json> {
        if (posOnly) return std::nullopt;
        return send(v, posOnly);
    };
    return f;
}

Json socialLink(const QString& typed) { return optionalText(linkOrNull(typed)); }
Json verification(const QString& typed) { return optionalText(verifyCode(typed)); }

// Read to be shown (or by the save's conditions); the save never sends it.
Field readOnly(const char* key, std::function<void(const Json& record, Values& v)> read) {
    // With write and compare both null, saveBody skips the field. Compared::No keeps it out of
    // both signature loops, which would otherwise call the null compare.
    return {key, Compared::No, std::move(read), nullptr, nullptr};
}

// ---- keys of their own kind

Field dialCode() {
    return {"phone_dial_code", Compared::Extra,
            [](const Json& r, Values& v) {
                const QString dial = recordText(r, "phone_dial_code");
                // A stored code that is empty or not in dialCodes() falls back to 963, so the
                // field always holds a listed code.
                v.dialCode = isDialCode(dial) ? dial : QStringLiteral("963");
            },
            [](const Values& v, bool) -> std::optional<Json> { return str(v.dialCode); },
            [](const Values& v) { return Json(str(v.dialCode)); }};
}

Field returnDays() {
    // The null send rule is never called, because write is replaced on the next lines. The text
    // read and compare are kept.
    Field f = text("return_days", &Values::returnDays, nullptr);
    // A whole number only: "7.5", letters and a blank field clear the period.
    f.write = [](const Values& v, bool) -> std::optional<Json> {
        // The text must be a signed whole number after digit conversion; "7.5", "abc" and a blank
        // give null. Accepted values are clamped to 0-365, so "-3" goes as 0 and "400" as 365.
        const QString t = formatters::toLatinDigits(v.returnDays.trimmed());
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        if (!whole.match(t).hasMatch()) return Json(nullptr);
        return Json(static_cast<int64_t>(std::clamp(t.toDouble(), 0.0, 365.0)));
    };
    return f;
}

Field currency() {
    return {"currency", Compared::Core,
            [](const Json& r, Values& v) {
                const QString code = recordText(r, "currency");
                // An empty stored currency reads as SYP.
                v.currency = code.isEmpty() ? QStringLiteral("SYP") : code;
            },
            [](const Values& v, bool) -> std::optional<Json> { return str(v.currency); },
            [](const Values& v) { return Json(str(v.currency)); }};
}

Field fxPair() {
    return {"fx_pair", Compared::Extra,
            [](const Json& r, Values& v) {
                // Only the exact JSON text "TRY" selects TRY; anything else reads and saves as
                // SYP. The body therefore only ever holds one of the two.
                v.fxPair = at(r, "fx_pair") == Json("TRY") ? QStringLiteral("TRY") : QStringLiteral("SYP");
            },
            [](const Values& v, bool) -> std::optional<Json> {
                return v.fxPair == QLatin1String("TRY") ? "TRY" : "SYP";
            },
            [](const Values& v) { return Json(str(v.fxPair)); }};
}

Field countryPricing() {
    return {"country_pricing", Compared::Extra,
            [](const Json& r, Values& v) {
                const Json& pricing = at(r, "country_pricing");
                // A value that is not an object is replaced by null, so CountryPricing::fromJson
                // sees either an object or null.
                v.countryPricing = CountryPricing::fromJson(pricing.is_object() ? pricing : Json(nullptr));
            },
            [](const Values& v, bool) -> std::optional<Json> { return v.countryPricing.toJson(); },
            [](const Values& v) { return v.countryPricing.toJson(); }};
}

// The accepted currencies go only to a store whose record has the currency catalogue.
std::optional<Json> withCatalog(const Values& v, Json value) {
    // hasCatalog is set by the read of the read-only currency_catalog field. All reads run in
    // read() before any save, so that field's place in the table does not matter for writes.
    if (!v.hasCatalog) return std::nullopt;
    return value;
}

Field acceptedCurrencies() {
    return {"currencies", Compared::Extra,
            // The one reading of the three keys of the accepted currencies.
            [](const Json& r, Values& v) { v.fx = FxConfig::fromRecord(r); },
            [](const Values& v, bool) {
                // The store's own currency is dropped from the list sent, while compare uses the
                // full list.
                Json codes = Json::array();
                for (const QString& c : v.fx.currencies)
                    if (c != v.currency) codes.push_back(str(c));
                return withCatalog(v, codes);
            },
            [](const Values& v) { return textList(v.fx.currencies); }};
}

Field manualRates() {
    // Each manual rate is keyed by its currency code and goes through number(), so 1500.0 goes as
    // 1500. The read is null because acceptedCurrencies fills v.fx from FxConfig::fromRecord.
    auto rates = [](const Values& v) {
        Json out = Json::object();
        for (const auto& [code, rate] : v.fx.manual) out[str(code)] = number(rate);
        return out;
    };
    return {"fx_manual_rates", Compared::Extra, nullptr,
            [rates](const Values& v, bool) { return withCatalog(v, rates(v)); }, rates};
}

Field markup() {
    // Write converts the markup through number(), while compare uses the raw double; both use v.fx
    // as acceptedCurrencies filled it.
    return {"fx_markup_percent", Compared::Extra, nullptr,
            [](const Values& v, bool) { return withCatalog(v, number(v.fx.markup)); },
            [](const Values& v) { return Json(v.fx.markup); }};
}

Field zones() {
    return {"shipping_zones", Compared::Extra,
            [](const Json& r, Values& v) {
                // Entries that are not objects are skipped. fee and per_kg go through numStr, so a
                // zero fee shows as an empty field.
                for (const Json& z : listOrEmpty(r, "shipping_zones")) {
                    if (!z.is_object()) continue;
                    v.zones.push_back({formatters::asString(json::field(z, "name")), numStr(json::field(z, "fee")),
                                       numStr(json::field(z, "per_kg"))});
                }
            },
            [](const Values& v, bool) -> std::optional<Json> {
                // A zone without a name is left out.
                Json out = Json::array();
                // Fees are not checked: a named zone with a blank fee goes with fee 0. Compare
                // keeps every row as typed, so editing an unnamed row still counts as a change.
                for (const ZoneRow& z : v.zones) {
                    const QString name = z.name.trimmed();
                    if (name.isEmpty()) continue;
                    Json zone = Json::object();
                    zone["name"] = str(name);
                    zone["fee"] = number(numberOrZero(z.fee));
                    zone["per_kg"] = number(numberOrZero(z.perKg));
                    out.push_back(zone);
                }
                return out;
            },
            [](const Values& v) {
                Json out = Json::array();
                for (const ZoneRow& z : v.zones) out.push_back(Json::array({str(z.name), str(z.fee), str(z.perKg)}));
                return out;
            }};
}

Field faq() {
    return {"faq", Compared::Extra,
            [](const Json& r, Values& v) {
                // Entries that are not objects are skipped; q and a are read as text.
                for (const Json& f : listOrEmpty(r, "faq")) {
                    if (!f.is_object()) continue;
                    v.faq.push_back({formatters::asString(json::field(f, "q")), formatters::asString(json::field(f, "a"))});
                }
            },
            [](const Values& v, bool) -> std::optional<Json> {
                // A question goes only with its answer.
                Json out = Json::array();
                for (const FaqRow& f : v.faq) {
                    // Both parts are trimmed and both must be non-empty, so a question with a
                    // blank answer is not sent.
                    const QString q = f.q.trimmed(), a = f.a.trimmed();
                    if (q.isEmpty() || a.isEmpty()) continue;
                    Json pair = Json::object();
                    pair["q"] = str(q);
                    pair["a"] = str(a);
                    out.push_back(pair);
                }
                return out;
            },
            [](const Values& v) {
                Json out = Json::array();
                for (const FaqRow& f : v.faq) out.push_back(Json::array({str(f.q), str(f.a)}));
                return out;
            }};
}

Field featured() {
    return {"assistant_featured", Compared::Extra,
            [](const Json& r, Values& v) {
                // Each id is read as text, so numeric ids in the record become strings in
                // featuredIds.
                for (const Json& id : listOrEmpty(r, "assistant_featured")) v.featuredIds << formatters::asString(id);
            },
            [](const Values& v, bool) -> std::optional<Json> { return textList(v.featuredIds); },
            [](const Values& v) { return textList(v.featuredIds); }};
}

// The delivery mode and the courier switch go only to a store whose record has the mode.
Field shippingMode() {
    return {"shipping_mode", Compared::Extra,
            [](const Json& r, Values& v) {
                // Support means the key is present, even with a null value. Any stored mode other
                // than carrier reads as self.
                v.shippingModeSupported = r.is_object() && r.contains("shipping_mode");
                v.shippingMode = recordText(r, "shipping_mode") == QLatin1String("carrier") ? QStringLiteral("carrier")
                                                                                          : QStringLiteral("self");
            },
            [](const Values& v, bool) -> std::optional<Json> {
                // Without the key in the record, neither shipping_mode nor mirsal_enabled is sent,
                // since both test this flag.
                if (!v.shippingModeSupported) return std::nullopt;
                return v.shippingMode == QLatin1String("carrier") ? "carrier" : "self";
            },
            [](const Values& v) { return Json(str(v.shippingMode)); }};
}

Field mirsalEnabled() {
    return {"mirsal_enabled", Compared::Extra,
            [](const Json& r, Values& v) {
                // Only a JSON true turns the switch on; when it is off, courierPanel is left as it
                // was.
                v.mirsalEnabled = trueOnly(r, "mirsal_enabled");
                // A courier that is on shows its panel unless Babel Express carries the parcels.
                if (v.mirsalEnabled && !v.babelActive) v.courierPanel = QStringLiteral("mirsal");
            },
            [](const Values& v, bool) -> std::optional<Json> {
                if (!v.shippingModeSupported) return std::nullopt;
                return v.mirsalEnabled;
            },
            [](const Values& v) { return Json(v.mirsalEnabled); }};
}

// The load always empties the field and an empty one keeps the stored password, so it goes
// only when one was typed, as typed (blanks included: a password may hold them). Of it the
// guard compares only whether one was typed: the text is kept out of a value compared and held.
Field mirsalPassword() {
    // The stored password never reaches Values: the read clears the field, and mirsal_password_set
    // carries whether one exists.
    return {"mirsal_password", Compared::Extra, [](const Json&, Values& v) { v.mirsalPassword.clear(); },
            [](const Values& v, bool) -> std::optional<Json> {
                if (v.mirsalPassword.isEmpty()) return std::nullopt;
                return str(v.mirsalPassword);
            },
            [](const Values& v) { return Json(!v.mirsalPassword.isEmpty()); }};
}

// The id goes as an integer or null, so clearing it clears it on the server. A record value that
// is not a number throws through idOrNone.
Field pickupId(const char* key, Member<std::optional<int64_t>> m) {
    return {key, Compared::Extra, [key, m](const Json& r, Values& v) { v.*m = idOrNone(r, key); },
            [m](const Values& v, bool) -> std::optional<Json> { return idOrNull(v.*m); },
            [m](const Values& v) { return idOrNull(v.*m); }};
}

Field taxLabel() {
    // A blank label goes as the default label text rather than an empty string.
    return text("tax_label", &Values::taxLabel, [](const QString& typed) {
        const QString label = typed.trimmed();
        return Json(str(label.isEmpty() ? QStringLiteral("ضريبة") : label));
    });
}

// Sent only while the tax is on, and only a readable rate, within 0-100.
Field taxRate() {
    Field f = amount("tax_rate", &Values::taxRate);
    f.write = [](const Values& v, bool) -> std::optional<Json> {
        // With tax off the key is left out entirely. An unreadable rate is also left out, unlike
        // amount fields, which send 0. A rate read as 150 goes as 100, and one read as -5 goes as
        // 0.
        if (!v.taxEnabled) return std::nullopt;
        const std::optional<double> rate = formatters::parseTypedNumber(v.taxRate.trimmed());
        if (!rate) return std::nullopt;
        return number(std::clamp(*rate, 0.0, 100.0));
    };
    return f;
}

// The wallet needs customer accounts: it turns them on in what is sent.
Field customerAccounts() {
    Field f = flag("customer_accounts_enabled", &Values::customerAccounts, Default::Off, Compared::Extra);
    // The value sent is on when either the switch or the wallet is on. Compare still uses the
    // switch alone, so turning on the wallet does not change this key's compare item.
    f.write = [](const Values& v, bool) -> std::optional<Json> { return v.customerAccounts || v.wallet; };
    return f;
}

using C = Compared;

// The keys in the order the body sends them, section by section.
std::vector<Field> identityAndContact() {
    return {
        text("store_name", &Values::storeName, trimmedText),
        text("store_description", &Values::storeDescription, trimmedText),
        text("contact_phone", &Values::contactPhone, trimmedText),
        dialCode(),
        text("seo_title", &Values::seoTitle, textOrNull),
        text("seo_description", &Values::seoDescription, textOrNull),
        returnDays(),
        text("google_site_verification", &Values::googleVerification, verification),
        text("bing_site_verification", &Values::bingVerification, verification),
        text("whatsapp_number", &Values::whatsappNumber, trimmedText),
        text("contact_email", &Values::contactEmail, textOrNull),
        text("city", &Values::city, trimmedText),
        text("address_line1", &Values::address, trimmedText),
    };
}

std::vector<Field> currencyAndPrices() {
    // fx_manual_rate is a single text sent through numberTextOrNull, apart from the per-currency
    // fx_manual_rates map that manualRates writes.
    return {
        currency(),
        flag("fx_enabled", &Values::fxEnabled, Default::Off, C::Core),
        flag("show_second_price", &Values::showSecondPrice, Default::Off, C::Core),
        fxPair(),
        countryPricing(),
        text("fx_manual_rate", &Values::fxManualRate, numberTextOrNull),
        acceptedCurrencies(),
        manualRates(),
        markup(),
    };
}

std::vector<Field> zonesQuestionsAssistantAndEmails() {
    // assistant_enabled defaults to on: only a stored false turns it off.
    return {
        zones(),
        faq(),
        flag("assistant_enabled", &Values::assistantOn, Default::On, C::Core),
        text("assistant_greeting", &Values::assistantGreeting, trimmedText),
        text("assistant_promo", &Values::assistantPromo, trimmedText),
        featured(),
        flag("order_email_notifications", &Values::orderEmails, Default::Off, C::Extra),
    };
}

std::vector<Field> delivery() {
    // The flat shipping amounts compare as Core through amount(), while the mirsal keys compare as
    // Extra.
    return {
        flag("free_shipping_enabled", &Values::freeShipping, Default::Off, C::Extra),
        amount("free_shipping_threshold", &Values::freeShippingThreshold),
        amount("shipping_cost", &Values::shippingCost),
        shippingMode(),
        mirsalEnabled(),
        text("mirsal_email", &Values::mirsalEmail, trimmedText, C::Extra),
        mirsalPassword(),
        text("mirsal_pickup_business", &Values::mirsalPickupBusiness, trimmedText, C::Extra),
        text("mirsal_pickup_contact", &Values::mirsalPickupContact, trimmedText, C::Extra),
        text("mirsal_pickup_phone", &Values::mirsalPickupPhone, trimmedText, C::Extra),
        text("mirsal_pickup_address", &Values::mirsalPickupAddress, trimmedText, C::Extra),
        pickupId("mirsal_pickup_village_id", &Values::mirsalVillageId),
        pickupId("mirsal_pickup_city_id", &Values::mirsalCityId),
        pickupId("mirsal_pickup_region_id", &Values::mirsalRegionId),
    };
}

std::vector<Field> taxAndCheckout() {
    // customer_accounts_enabled comes before wallet_enabled, but its write reads v.wallet
    // directly, so the order does not change what is sent.
    return {
        flag("tax_enabled", &Values::taxEnabled, Default::Off, C::Core),
        taxLabel(),
        taxRate(),
        customerAccounts(),
        flag("wallet_enabled", &Values::wallet, Default::Off, C::Core),
        flag("checkout_show_email", &Values::checkoutEmail, Default::Off, C::Core),
        flag("show_contact_phone", &Values::showPhone, Default::On, C::Core),
        flag("show_contact_email", &Values::showEmail, Default::On, C::Core),
    };
}

std::vector<Field> storefront() {
    // Every entry here is wrapped, so a posOnly save sends none of these keys; their reads and
    // compares still run.
    return {
        storefrontOnly(flag("whatsapp_ordering_enabled", &Values::whatsappOrder, Default::On, C::Core)),
        storefrontOnly(flag("whatsapp_contact_enabled", &Values::whatsappContact, Default::On, C::Core)),
        storefrontOnly(text("social_facebook", &Values::facebook, socialLink)),
        storefrontOnly(text("social_instagram", &Values::instagram, socialLink)),
        storefrontOnly(text("social_tiktok", &Values::tiktok, socialLink)),
        storefrontOnly(text("social_youtube", &Values::youtube, socialLink)),
        storefrontOnly(text("social_twitter", &Values::twitter, socialLink)),
        storefrontOnly(text("social_snapchat", &Values::snapchat, socialLink)),
    };
}

// Shown, or deciding what the save sends; the store or another page keeps them.
std::vector<Field> readOnlyKeys() {
    // Compared::No keeps these out of both signatures; store_type reads as retail when empty.
    return {
        readOnly("store_type",
                 [](const Json& r, Values& v) {
                     const QString type = recordText(r, "store_type");
                     v.storeType = type.isEmpty() ? QStringLiteral("retail") : type;
                 }),
        readOnly("business_lat", [](const Json& r, Values& v) { v.lat = numberOrNone(r, "business_lat"); }),
        readOnly("business_lng", [](const Json& r, Values& v) { v.lng = numberOrNone(r, "business_lng"); }),
        readOnly("store_logo_url", [](const Json& r, Values& v) { v.logoUrl = urlOrNone(r, "store_logo_url"); }),
        readOnly("store_favicon_url",
                 [](const Json& r, Values& v) { v.faviconUrl = urlOrNone(r, "store_favicon_url"); }),
        readOnly("currency_catalog", [](const Json& r, Values& v) { v.hasCatalog = at(r, "currency_catalog").is_array(); }),
        readOnly("fx_preview",
                 [](const Json& r, Values& v) {
                     // Only object rows are kept, as raw JSON.
                     for (const Json& row : listOrEmpty(r, "fx_preview"))
                         if (row.is_object()) v.fxPreview.push_back(row);
                 }),
        readOnly("mirsal_password_set",
                 [](const Json& r, Values& v) { v.mirsalPasswordSet = trueOnly(r, "mirsal_password_set"); }),
        readOnly("mirsal_pickup_area_label",
                 [](const Json& r, Values& v) { v.mirsalAreaLabel = recordText(r, "mirsal_pickup_area_label"); }),
        readOnly("mirsal_setup",
                 [](const Json& r, Values& v) { v.mirsalSetup = MirsalSetup::fromJson(at(r, "mirsal_setup")); }),
    };
}

// Sections are joined in this order, and read() runs the reads in the same order. A read that uses
// a member set by another field must come after that field.
std::vector<Field> makeFields() {
    std::vector<Field> all;
    for (auto section : {identityAndContact, currencyAndPrices, zonesQuestionsAssistantAndEmails, delivery, taxAndCheckout,
                         storefront, readOnlyKeys})
        for (Field& f : section()) all.push_back(std::move(f));
    return all;
}

}  // namespace

// Built once; isDialCode checks against these codes, and 963, the first entry, is what dialCode()
// falls back to.
const std::vector<DialCode>& dialCodes() {
    static const std::vector<DialCode> codes = {
        {"963", "🇸🇾 +963"}, {"90", "🇹🇷 +90"},   {"966", "🇸🇦 +966"}, {"971", "🇦🇪 +971"}, {"965", "🇰🇼 +965"},
        {"973", "🇧🇭 +973"}, {"974", "🇶🇦 +974"}, {"968", "🇴🇲 +968"}, {"962", "🇯🇴 +962"}, {"961", "🇱🇧 +961"},
        {"964", "🇮🇶 +964"}, {"20", "🇪🇬 +20"},   {"970", "🇵🇸 +970"}, {"967", "🇾🇪 +967"}, {"218", "🇱🇾 +218"},
        {"249", "🇸🇩 +249"}, {"212", "🇲🇦 +212"}, {"216", "🇹🇳 +216"}, {"213", "🇩🇿 +213"}, {"49", "🇩🇪 +49"},
        {"33", "🇫🇷 +33"},   {"31", "🇳🇱 +31"},   {"46", "🇸🇪 +46"},   {"44", "🇬🇧 +44"},   {"1", "🇺🇸 +1"},
        {"61", "🇦🇺 +61"},
    };
    return codes;
}

bool isDialCode(const QString& code) {
    // Exact text match, so "+963" and " 963" are not dial codes.
    return std::any_of(dialCodes().begin(), dialCodes().end(),
                       [&](const DialCode& d) { return code == QLatin1String(d.code); });
}

QString numStr(const Json& value) {
    double n = 0;
    if (value.is_number()) {
        n = value.get<double>();
    } else if (!value.is_null()) {
        bool ok = false;
        const double parsed = formatters::asString(value).trimmed().toDouble(&ok);
        n = ok ? parsed : 0;
    }
    if (n == 0 || !std::isfinite(n)) return {};
    return Fmt::trimNum(n);
}

// Only ASCII digits are counted; "+", spaces, dashes and Arabic-Indic digits are not. No digits at
// all passes, otherwise 6 to 15 are needed. For example, "+963 11 123 4567" has 12 digits and
// passes.
bool phoneOk(const QString& typed) {
    int digits = 0;
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ++digits;
    return digits == 0 || (digits >= 6 && digits <= 15);
}

std::optional<QString> linkOrNull(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (t.startsWith(QLatin1String("http://"), Qt::CaseInsensitive) ||
        t.startsWith(QLatin1String("https://"), Qt::CaseInsensitive))
        return t;
    return QStringLiteral("https://") + t;
}

std::optional<QString> verifyCode(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return std::nullopt;
    // A pasted meta tag yields its quoted content value; other text is used whole. Only ASCII
    // letters, digits, underscore and hyphen are then kept. Text made only of other characters
    // gives an empty string, not none.
    static const QRegularExpression content(QStringLiteral("content\\s*=\\s*[\"']([^\"']+)[\"']"));
    const QRegularExpressionMatch m = content.match(t);
    const QString taken = m.hasMatch() ? m.captured(1) : t;
    QString code;
    for (const QChar c : taken) {
        const char16_t u = c.unicode();
        const bool keep = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
                          u == '-';
        if (keep) code += c;
    }
    return code;
}

const std::vector<Field>& fields() {
    // Built on first use and shared by read, saveBody and both signatures.
    static const std::vector<Field> table = makeFields();
    return table;
}

// Every field with a read runs against a fresh Values, and a wrongly typed key throws DecodeError
// out of here. subdomain comes from the caller, not the record.
Values read(const Json& record, const QString& subdomain) {
    Values v;
    for (const Field& f : fields())
        if (f.read) f.read(record, v);
    v.subdomain = subdomain;
    return v;
}

// A field whose write gives none leaves its key out, so the body holds only the keys this store
// and account send.
Json saveBody(const Values& v, bool posOnly) {
    Json body = Json::object();
    for (const Field& f : fields()) {
        if (!f.write) continue;
        if (std::optional<Json> value = f.write(v, posOnly)) body[f.key] = std::move(*value);
    }
    return body;
}

// Each Core field's compare item becomes one string, with booleans as true or false. The strings
// are joined with U+0001, so any change in a Core field's typed text changes the result.
QString coreSignature(const Values& v) {
    QStringList items;
    for (const Field& f : fields()) {
        if (f.compared != Compared::Core) continue;
        const Json item = f.compare(v);
        items << (item.is_boolean() ? QString::fromLatin1(item.get<bool>() ? "true" : "false")
                                    : formatters::asString(item));
    }
    return items.join(QChar(0x1));
}

// Extra fields are keyed by name in one JSON object and dumped, so lists and objects compare as
// whole structures.
QString extraSignature(const Values& v) {
    Json out = Json::object();
    for (const Field& f : fields())
        if (f.compared == Compared::Extra) out[f.key] = f.compare(v);
    return QString::fromStdString(out.dump());
}

// ---------------------------------------------------------------- tabs

bool hidesPhysical(const QString& storeType) {
    // Digital and game_topup stores lose the shipping tab.
    return storeType == QLatin1String("digital") || storeType == QLatin1String("game_topup");
}

std::vector<int> visibleTabs(const QString& accountKind, const QString& storeType) {
    // A pos account gets the same first three tabs whatever the store type.
    if (accountKind == QLatin1String("pos")) return {Store, Contact, Pricing};
    std::vector<int> tabs = {Store, Contact, Pricing};
    if (!hidesPhysical(storeType)) tabs.push_back(Shipping);
    tabs.push_back(Orders);
    tabs.push_back(Assistant);
    return tabs;
}

// Unknown or empty names map to Store.
int tabIndex(const QString& tab) {
    if (tab == QLatin1String("contact")) return Contact;
    if (tab == QLatin1String("pricing")) return Pricing;
    if (tab == QLatin1String("shipping")) return Shipping;
    if (tab == QLatin1String("orders")) return Orders;
    if (tab == QLatin1String("assistant")) return Assistant;
    return Store;
}

QString tabLabel(int tab) {
    switch (tab) {
    case Contact: return QStringLiteral("التواصل");
    case Pricing: return QStringLiteral("العملة والأسعار");
    case Shipping: return QStringLiteral("الشحن");
    case Orders: return QStringLiteral("الطلبات والزبائن");
    case Assistant: return QStringLiteral("مساعد الزبائن");
    default: return QStringLiteral("المتجر");
    }
}

// Unknown focus names give none, so land keeps only the tab choice.
std::optional<Focus> focusOf(const QString& focus) {
    if (focus == QLatin1String("logo")) return Focus{Store, Section::Identity};
    if (focus == QLatin1String("contact")) return Focus{Contact, Section::ContactNumbers};
    if (focus == QLatin1String("shipping")) return Focus{Shipping, Section::DeliveryFees};
    return std::nullopt;
}

// The requested tab applies only if it is offered, and a focus then overrides it, again only if
// offered. For example, tab "shipping" with focus "contact" on a digital store: Shipping is not
// offered, so the current tab stays. Contact is offered, so it is chosen with a scroll to
// ContactNumbers.
Landing land(const QString& tab, const QString& focus, int currentTab, const std::vector<int>& tabs) {
    auto offered = [&](int t) { return std::find(tabs.begin(), tabs.end(), t) != tabs.end(); };
    Landing out{currentTab, std::nullopt};
    const int wanted = tabIndex(tab);
    if (wanted != out.tab && offered(wanted)) out.tab = wanted;
    const std::optional<Focus> f = focusOf(focus);
    if (!f) return out;
    if (f->tab != out.tab && offered(f->tab)) out.tab = f->tab;
    // A section whose tab this store does not have was never built: nothing to scroll to.
    if (offered(f->tab)) out.scrollTo = f->section;
    return out;
}

QString arDigits(int n) {
    static const QString digits = QStringLiteral("٠١٢٣٤٥٦٧٨٩");
    QString out;
    // A negative n becomes 0 through the max. Each decimal digit of n picks the same position in
    // the Arabic-Indic digit string, so 25 gives ٢٥.
    for (const QChar c : QString::number(std::max(n, 0))) out += digits.at(c.digitValue());
    return out;
}

}  // namespace settings_form
