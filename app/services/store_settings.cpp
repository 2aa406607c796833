/*
 * Turns a fetched store settings record into typed values with shared defaults, and builds the
 * partial body a settings screen sends back. StoreSettings strips the write-only secrets when it
 * is built and keeps only a marker that a token was stored, so every reader works on the cleaned
 * copy. StoreSettingsPatch collects keys into one JSON object through chained calls, and each
 * setter applies its own writing rule. Some setters take the loaded StoreSettings and write
 * nothing when that record lacked the matching key. typedNumber is the only setter that rejects
 * its input by throwing.
 */
#include "services/store_settings.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>

#include "core/formatters.h"

namespace {

// Every reader goes through this one look-up, so a key that is missing is handled the same way
// everywhere.
const Json& fieldOf(const Json& record, std::string_view key) { return json::field(record, key); }

// Keeps the array's object members in order and skips everything else, so [{..}, 3, null, {..}]
// gives two entries. Anything that is not an array gives an empty list.
std::vector<Json> storeSettingsObjectsIn(const Json& list) {
    std::vector<Json> out;
    if (!list.is_array()) return out;
    for (const Json& item : list) {
        if (item.is_object()) out.push_back(item);
    }
    return out;
}

}  // namespace

// ---------------------------------------------------------------- reading

const std::vector<std::string>& StoreSettings::writeOnlyKeys() {
    static const std::vector<std::string> keys = {"whatsapp_api_token", "mirsal_password"};
    return keys;
}

// A record that is not an object (null, array or text) becomes an empty object, so every reader
// works on an object.
Json StoreSettings::withoutSecrets(const Json& record) {
    if (!record.is_object()) return Json::object();
    Json clean = record;
    // Tested before the erase below removes the key. An empty or missing token does not count as
    // set.
    const bool tokenSet = !formatters::asString(fieldOf(record, "whatsapp_api_token")).isEmpty();
    for (const std::string& key : writeOnlyKeys()) clean.erase(key);
    // The marker is only added here. A whatsapp_api_token_set already in the incoming record stays
    // in the copy.
    if (tokenSet) clean["whatsapp_api_token_set"] = true;
    return clean;
}

// The record is cleaned before it is kept, so record() never holds a secret. That is also why
// tokenSet_ reads the marker key and not the token.
StoreSettings::StoreSettings(const Json& record) : record_(withoutSecrets(record)) {
    tokenSet_ = fieldOf(record_, "whatsapp_api_token_set") == Json(true);
}

bool StoreSettings::has(std::string_view key) const { return record_.contains(std::string(key)); }

QString StoreSettings::text(std::string_view key) const { return formatters::asString(fieldOf(record_, key)); }

// Strict: the text "true" or the number 1 reads as false.
bool StoreSettings::flag(std::string_view key) const { return fieldOf(record_, key) == Json(true); }

// The reverse of flag: only JSON false reads as off, so a missing key reads as on.
bool StoreSettings::flagOn(std::string_view key) const { return fieldOf(record_, key) != Json(false); }

std::optional<double> StoreSettings::number(std::string_view key) const {
    const Json& v = fieldOf(record_, key);
    // A null gives no value, so callers can tell an unset number from 0. Any other value goes
    // through asDouble.
    if (v.is_null()) return std::nullopt;
    return formatters::asDouble(v);
}

std::optional<int64_t> StoreSettings::integer(std::string_view key) const {
    const Json& v = fieldOf(record_, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asInt(v);
}

QString StoreSettings::numberField(std::string_view key) const {
    const std::optional<double> n = number(key);
    // A missing number and a stored 0 both show as an empty field.
    if (!n || *n == 0) return QString();
    return Fmt::trimNum(*n);
}

QString StoreSettings::phoneDialCode() const {
    const QString code = text("phone_dial_code");
    return code.isEmpty() ? QStringLiteral("963") : code;
}

QString StoreSettings::storeType() const {
    const QString type = text("store_type");
    return type.isEmpty() ? QStringLiteral("retail") : type;
}

std::optional<double> StoreSettings::businessLat() const { return number("business_lat"); }
std::optional<double> StoreSettings::businessLng() const { return number("business_lng"); }

QString StoreSettings::returnDaysField() const {
    const std::optional<int64_t> days = integer("return_days");
    // Unlike numberField, a stored 0 shows as "0". Only a missing or null value gives an empty
    // field.
    return days ? QString::number(*days) : QString();
}

QString StoreSettings::currency() const {
    const QString code = text("currency");
    return code.isEmpty() ? QStringLiteral("SYP") : code;
}

QString StoreSettings::fxPair() const {
    // The fxPair setter writes only these two values, so any other stored text reads as the
    // default pair.
    return fieldOf(record_, "fx_pair") == Json("TRY") ? QStringLiteral("TRY") : QStringLiteral("SYP");
}

CountryPricing StoreSettings::countryPricing() const {
    const Json& v = fieldOf(record_, "country_pricing");
    // Anything other than an object is handed over as null, so fromJson only ever sees an object
    // or null.
    return CountryPricing::fromJson(v.is_object() ? v : Json(nullptr));
}

// Only an array counts. acceptedCurrencies uses this to decide whether to write the currency keys
// at all.
bool StoreSettings::hasCurrencyCatalog() const { return fieldOf(record_, "currency_catalog").is_array(); }

QStringList StoreSettings::currencies() const {
    QStringList codes;
    const Json& list = fieldOf(record_, "currencies");
    if (!list.is_array()) return codes;
    for (const Json& code : list) {
        const QString text = formatters::asString(code);
        // Entries that read as empty text are dropped, so a null or "" in the list never shows as
        // a currency.
        if (!text.isEmpty()) codes << text;
    }
    return codes;
}

std::map<QString, double> StoreSettings::fxManualRates() const {
    std::map<QString, double> rates;
    const Json& map = fieldOf(record_, "fx_manual_rates");
    if (!map.is_object()) return rates;
    for (auto it = map.begin(); it != map.end(); ++it) {
        const double rate = formatters::asDouble(it.value());
        // Zero and negative rates are dropped, so {"USD": 0, "EUR": 1.1} gives EUR alone. The
        // std::map returns the codes in sorted order.
        if (rate > 0) rates[QString::fromStdString(it.key())] = rate;
    }
    return rates;
}

double StoreSettings::fxMarkupPercent() const { return formatters::asDouble(fieldOf(record_, "fx_markup_percent")); }

std::vector<Json> StoreSettings::fxPreview() const { return storeSettingsObjectsIn(fieldOf(record_, "fx_preview")); }

std::vector<ShippingZone> StoreSettings::shippingZones() const {
    std::vector<ShippingZone> zones;
    // Entries that are not objects are skipped. A zone's fee and per_kg are read through asDouble
    // like any other value.
    for (const Json& z : storeSettingsObjectsIn(fieldOf(record_, "shipping_zones"))) {
        zones.push_back({formatters::asString(json::field(z, "name")), formatters::asDouble(json::field(z, "fee")),
                         formatters::asDouble(json::field(z, "per_kg"))});
    }
    return zones;
}

bool StoreSettings::hasShippingMode() const { return has("shipping_mode"); }

QString StoreSettings::shippingMode() const {
    // Anything but exactly "carrier" reads as "self", including a missing key. hasShippingMode
    // tells those two cases apart.
    return text("shipping_mode") == QStringLiteral("carrier") ? QStringLiteral("carrier") : QStringLiteral("self");
}

bool StoreSettings::mirsalPasswordSet() const { return flag("mirsal_password_set"); }

// Read from the flag captured at construction, because the token itself was erased.
bool StoreSettings::whatsappApiTokenSet() const { return tokenSet_; }

MirsalSetup StoreSettings::mirsalSetup() const { return MirsalSetup::fromJson(fieldOf(record_, "mirsal_setup")); }

QStringList StoreSettings::assistantFeatured() const {
    QStringList ids;
    const Json& list = fieldOf(record_, "assistant_featured");
    if (!list.is_array()) return ids;
    // Unlike currencies(), empty ids are kept, so the list keeps its stored length.
    for (const Json& id : list) ids << formatters::asString(id);
    return ids;
}

std::vector<FaqEntry> StoreSettings::faq() const {
    std::vector<FaqEntry> entries;
    // Pairs with an empty question or answer are still returned here. Only the writer drops them.
    for (const Json& e : storeSettingsObjectsIn(fieldOf(record_, "faq"))) {
        entries.push_back({formatters::asString(json::field(e, "q")), formatters::asString(json::field(e, "a"))});
    }
    return entries;
}

QString StoreSettings::theme() const {
    const QString t = text("theme");
    return t.isEmpty() ? QStringLiteral("classic") : t;
}

std::vector<Json> StoreSettings::homeSections() const { return storeSettingsObjectsIn(fieldOf(record_, "home_sections")); }

namespace {
QString colourOr(const QString& value, const QString& fallback) {
    // Only # followed by exactly six hex digits passes. Short forms like #FFF, colour names and
    // eight-digit values fall back to the default.
    static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
    return hex.match(value).hasMatch() ? value : fallback;
}
}  // namespace

QString StoreSettings::primaryColor() const { return colourOr(text("primary_color"), QStringLiteral("#4338CA")); }
QString StoreSettings::accentColor() const { return colourOr(text("accent_color"), QStringLiteral("#F59E0B")); }

Json StoreSettings::pageConfig() const {
    const Json& stored = fieldOf(record_, "page_config");
    Json config = Json::object();
    // A part that is not stored as an object becomes an empty object. Other members of page_config
    // are not carried into the result.
    for (const char* part : {"product", "listing"}) {
        const Json& value = json::field(stored, part);
        config[part] = value.is_object() ? value : Json::object();
    }
    return config;
}

QString StoreSettings::codDepositType() const {
    const QString t = text("cod_deposit_type");
    return t.isEmpty() ? QStringLiteral("percent") : t;
}

QString StoreSettings::moneyTransferCompaniesText() const {
    QStringList names;
    const Json& list = fieldOf(record_, "money_transfer_companies");
    if (list.is_array()) {
        for (const Json& name : list) names << formatters::asString(name);
    }
    // Joined with the Arabic comma. splitCompanies splits on that comma, so a name without commas
    // or line breaks reads back the same.
    return names.join(QString::fromUtf8("، "));
}

Json StoreSettings::popup() const {
    Json popup = Json::object();
    popup["enabled"] = false;
    // Defaults are laid down first. Each non-null stored member then overwrites its default, and
    // stored members with no default are passed through.
    for (const char* key : {"title", "body", "image_url", "button_text", "button_link", "coupon_code"}) popup[key] = "";
    popup["delay_seconds"] = 3;
    popup["frequency"] = "once";
    popup["pages"] = "home";
    const Json& stored = fieldOf(record_, "popup");
    if (stored.is_object()) {
        for (auto it = stored.begin(); it != stored.end(); ++it) {
            // A stored null leaves the default in place: {"enabled": true, "delay_seconds": null}
            // gives enabled true with a delay of 3.
            if (!it.value().is_null()) popup[it.key()] = it.value();
        }
    }
    return popup;
}

// ---------------------------------------------------------------- writing

StoreSettingsPatch& StoreSettingsPatch::trimmedText(const char* key, const QString& value) {
    // Unlike textOrNull, a blank value is sent as an empty text rather than null.
    body_[key] = value.trimmed().toStdString();
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::textOrNull(const char* key, const QString& value) {
    const QString t = value.trimmed();
    body_[key] = t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::flag(const char* key, bool value) {
    body_[key] = value;
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::typedNumber(const char* key, const QString& typed) {
    const std::optional<double> n = formatters::parseTypedNumber(typed);
    // Sending 0 for text that is no number would overwrite the stored value unasked.
    if (!n) throw TypedNumberError(QString::fromLatin1(key));
    body_[key] = *n;
    return *this;
}

// Written as given, with no rule applied. As with every setter, a later call for the same key
// replaces the earlier value.
StoreSettingsPatch& StoreSettingsPatch::raw(const char* key, const Json& value) {
    body_[key] = value;
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::phoneDialCode(const QString& code) {
    QString digits;
    // After toLatinDigits, only ASCII 0 to 9 survive, so "+963 " gives "963". A text with no
    // digits sends "", which the reader turns back into "963".
    for (const QChar c : formatters::toLatinDigits(code)) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) digits += c;
    }
    body_["phone_dial_code"] = digits.toStdString();
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::location(double lat, double lng) {
    // The two coordinates are always written together, and removeLocation clears both, so a stored
    // pair never has only one half.
    body_["business_lat"] = lat;
    body_["business_lng"] = lng;
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::removeLocation() {
    body_["business_lat"] = nullptr;
    body_["business_lng"] = nullptr;
    return *this;
}

// The message is the fixed user-facing text. The key names the field, so the screen can point at
// it.
TypedNumberError::TypedNumberError(QString key_) : UserFacingError(kMessage), key(std::move(key_)) {}

QString StoreSettingsPatch::verificationToken(const QString& typed) {
    QString text = typed.trimmed();
    // Case-insensitive, and either quote kind is accepted. The first quoted value after content=
    // is captured.
    static const QRegularExpression content(QStringLiteral("content\\s*=\\s*[\"']([^\"']*)[\"']"),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = content.match(text);
    // Without a content attribute, the whole trimmed text is taken as the token.
    if (match.hasMatch()) text = match.captured(1).trimmed();
    QString token;
    // Other characters are dropped rather than rejected: content="ab C-1" yields "abC-1".
    for (const QChar c : text) {
        const bool latin = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                           (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
        if (latin || c == QLatin1Char('_') || c == QLatin1Char('-')) token += c;
    }
    return token;
}

StoreSettingsPatch& StoreSettingsPatch::siteVerification(const char* key, const QString& typed) {
    const QString token = verificationToken(typed);
    // A paste that leaves nothing after filtering clears the stored token with null.
    body_[key] = token.isEmpty() ? Json(nullptr) : Json(token.toStdString());
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::returnDays(const QString& typed) {
    const std::optional<double> n = formatters::parseTypedNumber(typed);
    // Unreadable text and fractions both send null and clear the stored value. For example, "14"
    // sends 14, "14.5" sends null, "-3" sends 0 and "1000" sends 365.
    if (!n || std::trunc(*n) != *n) {
        body_["return_days"] = nullptr;
    } else {
        // Clamped as a real number first: a typed figure beyond the integer range has no
        // integer to cast to.
        body_["return_days"] = static_cast<int64_t>(std::clamp(*n, 0.0, 365.0));
    }
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::fxPair(const QString& pair) {
    // Any value but exactly "TRY" is sent as "SYP", so only the two pairs the reader knows are
    // ever stored.
    body_["fx_pair"] = pair == QStringLiteral("TRY") ? "TRY" : "SYP";
    return *this;
}

// Sent as trimmed text or null. It is not parsed as a number, unlike typedNumber.
StoreSettingsPatch& StoreSettingsPatch::fxManualRate(const QString& typed) { return textOrNull("fx_manual_rate", typed); }

StoreSettingsPatch& StoreSettingsPatch::countryPricing(const CountryPricing& pricing) {
    body_["country_pricing"] = pricing.toJson();
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::acceptedCurrencies(const StoreSettings& loaded, const QString& storeCurrency,
                                                           const QStringList& codes,
                                                           const std::map<QString, double>& rates,
                                                           double markupPercent) {
    // Writes none of the three keys when the loaded record had no catalogue, so their stored
    // values are not overwritten.
    if (!loaded.hasCurrencyCatalog()) return *this;
    Json list = Json::array();
    for (const QString& code : codes) {
        // The store currency is compared case-sensitively. Duplicate codes are sent as given.
        if (code != storeCurrency) list.push_back(code.toStdString());
    }
    Json rateMap = Json::object();
    // Rates are copied without the reader's above-zero filter.
    for (const auto& [code, rate] : rates) rateMap[code.toStdString()] = rate;
    body_["currencies"] = list;
    body_["fx_manual_rates"] = rateMap;
    body_["fx_markup_percent"] = markupPercent;
    return *this;
}

// Names are trimmed and zones with a blank name are dropped, while fee and per-kg go unchecked.
// The list replaces the stored one whole, so an empty vector clears every zone.
StoreSettingsPatch& StoreSettingsPatch::shippingZones(const std::vector<ShippingZone>& zones) {
    Json list = Json::array();
    for (const ShippingZone& z : zones) {
        const QString name = z.name.trimmed();
        if (name.isEmpty()) continue;
        Json zone = Json::object();
        zone["name"] = name.toStdString();
        zone["fee"] = z.fee;
        zone["per_kg"] = z.perKg;
        list.push_back(zone);
    }
    body_["shipping_zones"] = list;
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::shippingMode(const StoreSettings& loaded, const QString& mode,
                                                     bool mirsalEnabled) {
    // A record without a shipping mode gets neither key, and mirsal_enabled is left out too.
    if (!loaded.hasShippingMode()) return *this;
    body_["shipping_mode"] = mode == QStringLiteral("carrier") ? "carrier" : "self";
    body_["mirsal_enabled"] = mirsalEnabled;
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::mirsalPassword(const QString& typed) {
    // Not trimmed, unlike the WhatsApp token, so a field holding only spaces is sent as the
    // password.
    if (!typed.isEmpty()) body_["mirsal_password"] = typed.toStdString();
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::mirsalPickupArea(std::optional<int64_t> villageId,
                                                         std::optional<int64_t> cityId,
                                                         std::optional<int64_t> regionId) {
    // Every level is written each time, null when absent. A level not chosen now clears the value
    // stored for it before.
    body_["mirsal_pickup_village_id"] = villageId ? Json(*villageId) : Json(nullptr);
    body_["mirsal_pickup_city_id"] = cityId ? Json(*cityId) : Json(nullptr);
    body_["mirsal_pickup_region_id"] = regionId ? Json(*regionId) : Json(nullptr);
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::tax(bool enabled, const QString& label, const QString& typedRate) {
    body_["tax_enabled"] = enabled;
    const QString l = label.trimmed();
    // The label is written even when tax is off.
    body_["tax_label"] = (l.isEmpty() ? QString::fromUtf8("ضريبة") : l).toStdString();
    const std::optional<double> rate = formatters::parseTypedNumber(typedRate);
    // When tax is off or the rate is unreadable, tax_rate is left out and the stored rate stays.
    // With tax on, "150" sends 100.
    if (enabled && rate) body_["tax_rate"] = std::clamp(*rate, 0.0, 100.0);
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::wallet(bool walletEnabled, bool customerAccountsEnabled) {
    body_["wallet_enabled"] = walletEnabled;
    // Customer accounts can still be on while the wallet is off.
    body_["customer_accounts_enabled"] = walletEnabled || customerAccountsEnabled;
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::whatsappSwitches(bool posOnly, bool ordering, bool contact) {
    // Returns before writing, so point-of-sale-only accounts never touch the stored switches.
    if (posOnly) return *this;
    body_["whatsapp_ordering_enabled"] = ordering;
    body_["whatsapp_contact_enabled"] = contact;
    return *this;
}

QString StoreSettingsPatch::socialUrl(const QString& typed) {
    const QString t = typed.trimmed();
    if (t.isEmpty()) return t;
    if (t.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive) ||
        t.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive)) {
        return t;
    }
    return QStringLiteral("https://") + t;
}

StoreSettingsPatch& StoreSettingsPatch::socialLink(bool posOnly, const char* key, const QString& typed) {
    if (posOnly) return *this;
    const QString url = socialUrl(typed);
    body_[key] = url.isEmpty() ? Json(nullptr) : Json(url.toStdString());
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::faq(const std::vector<FaqEntry>& entries) {
    Json list = Json::array();
    for (const FaqEntry& e : entries) {
        const QString q = e.q.trimmed();
        const QString a = e.a.trimmed();
        // A pair missing either side is dropped. The list replaces the stored one whole, so
        // removing every entry sends an empty list.
        if (q.isEmpty() || a.isEmpty()) continue;
        Json pair = Json::object();
        pair["q"] = q.toStdString();
        pair["a"] = a.toStdString();
        list.push_back(pair);
    }
    body_["faq"] = list;
    return *this;
}

bool StoreSettingsPatch::isDigitalStore(const QString& storeType) {
    return storeType == QStringLiteral("digital") || storeType == QStringLiteral("game_topup");
}

StoreSettingsPatch& StoreSettingsPatch::cashOnDelivery(const QString& storeType, bool enabled, bool depositEnabled,
                                                       const QString& depositType, const QString& typedDepositValue) {
    // Digital and top-up stores send only cod_enabled as false. The deposit keys stay as stored.
    if (isDigitalStore(storeType)) {
        body_["cod_enabled"] = false;
        return *this;
    }
    body_["cod_enabled"] = enabled;
    // A deposit can be on only while cash on delivery is on.
    body_["cod_deposit_enabled"] = enabled && depositEnabled;
    // Sent untrimmed and unchecked. The reader falls back to "percent" only when the stored value
    // comes back empty.
    body_["cod_deposit_type"] = depositType.toStdString();
    const std::optional<double> value = formatters::parseTypedNumber(typedDepositValue);
    // An unreadable deposit value sends null and clears it, rather than throwing as typedNumber
    // does.
    body_["cod_deposit_value"] = value ? Json(*value) : Json(nullptr);
    return *this;
}

QStringList StoreSettingsPatch::splitCompanies(const QString& typed) {
    // Splits on the Arabic comma, the Latin comma, CR and LF. Empty parts from doubled separators
    // or blank lines are dropped, so "A،B,,\nC" gives A, B and C.
    static const QRegularExpression separators(QString::fromUtf8("[،,\\r\\n]"));
    QStringList names;
    for (const QString& part : typed.split(separators)) {
        const QString name = part.trimmed();
        if (!name.isEmpty()) names << name;
    }
    return names;
}

StoreSettingsPatch& StoreSettingsPatch::moneyTransferCompanies(const QString& typed) {
    Json list = Json::array();
    for (const QString& name : splitCompanies(typed)) list.push_back(name.toStdString());
    // Always written, so an empty text clears every company.
    body_["money_transfer_companies"] = list;
    return *this;
}

StoreSettingsPatch& StoreSettingsPatch::whatsappApiToken(const QString& typed) {
    const QString token = typed.trimmed();
    // A token of only spaces counts as blank, so the stored token is kept.
    if (!token.isEmpty()) body_["whatsapp_api_token"] = token.toStdString();
    return *this;
}
