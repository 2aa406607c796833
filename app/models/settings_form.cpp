#include "models/settings_form.h"

#include <algorithm>
#include <QRegularExpression>
#include <cmath>

#include "core/formatters.h"
#include "models/decode_error.h"

namespace settings_form {

namespace {

const Json& at(const Json& record, std::string_view key) { return json::field(record, key); }

QString recordText(const Json& record, std::string_view key) { return formatters::asString(at(record, key)); }

bool trueOnly(const Json& record, std::string_view key) { return at(record, key) == Json(true); }

bool onUnlessFalse(const Json& record, std::string_view key) { return at(record, key) != Json(false); }

[[noreturn]] void wrongType(std::string_view key, const char* expected) {
    throw DecodeError("settings: \"" + std::string(key) + "\" is not " + expected);
}

std::optional<double> numberOrNone(const Json& record, std::string_view key) {
    const Json& v = at(record, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_number()) wrongType(key, "a number");
    return v.get<double>();
}

std::optional<int64_t> idOrNone(const Json& record, std::string_view key) {
    const Json& v = at(record, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_number()) wrongType(key, "a number");
    return formatters::asInt(v);
}

const Json& listOrEmpty(const Json& record, std::string_view key) {
    static const Json empty = Json::array();
    const Json& v = at(record, key);
    if (v.is_null()) return empty;
    if (!v.is_array()) wrongType(key, "a list");
    return v;
}

std::optional<QString> urlOrNone(const Json& record, std::string_view key) {
    const QString url = recordText(record, key);
    return url.isEmpty() ? std::nullopt : std::optional<QString>(url);
}

QString flagText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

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

Values read(const Json& record, const QString& subdomain) {
    Values v;
    v.storeName = recordText(record, "store_name");
    v.storeDescription = recordText(record, "store_description");
    v.contactPhone = recordText(record, "contact_phone");
    const QString dial = recordText(record, "phone_dial_code");
    v.dialCode = isDialCode(dial) ? dial : QStringLiteral("963");
    v.seoTitle = recordText(record, "seo_title");
    v.seoDescription = recordText(record, "seo_description");
    v.returnDays = recordText(record, "return_days");
    v.googleVerification = recordText(record, "google_site_verification");
    v.bingVerification = recordText(record, "bing_site_verification");
    v.whatsappNumber = recordText(record, "whatsapp_number");
    v.contactEmail = recordText(record, "contact_email");
    v.city = recordText(record, "city");
    v.lat = numberOrNone(record, "business_lat");
    v.lng = numberOrNone(record, "business_lng");
    v.address = recordText(record, "address_line1");
    v.shippingCost = numStr(at(record, "shipping_cost"));
    v.freeShippingThreshold = numStr(at(record, "free_shipping_threshold"));
    v.taxLabel = recordText(record, "tax_label");
    v.taxRate = numStr(at(record, "tax_rate"));
    v.facebook = recordText(record, "social_facebook");
    v.instagram = recordText(record, "social_instagram");
    v.tiktok = recordText(record, "social_tiktok");
    v.youtube = recordText(record, "social_youtube");
    v.twitter = recordText(record, "social_twitter");
    v.snapchat = recordText(record, "social_snapchat");

    v.shippingModeSupported = record.is_object() && record.contains("shipping_mode");
    v.shippingMode = recordText(record, "shipping_mode") == QLatin1String("carrier") ? QStringLiteral("carrier")
                                                                               : QStringLiteral("self");
    v.mirsalEnabled = trueOnly(record, "mirsal_enabled");
    v.mirsalEmail = recordText(record, "mirsal_email");
    v.mirsalPasswordSet = trueOnly(record, "mirsal_password_set");
    v.mirsalPassword.clear();
    v.mirsalPickupBusiness = recordText(record, "mirsal_pickup_business");
    v.mirsalPickupContact = recordText(record, "mirsal_pickup_contact");
    v.mirsalPickupPhone = recordText(record, "mirsal_pickup_phone");
    v.mirsalPickupAddress = recordText(record, "mirsal_pickup_address");
    v.mirsalVillageId = idOrNone(record, "mirsal_pickup_village_id");
    v.mirsalCityId = idOrNone(record, "mirsal_pickup_city_id");
    v.mirsalRegionId = idOrNone(record, "mirsal_pickup_region_id");
    v.mirsalAreaLabel = recordText(record, "mirsal_pickup_area_label");
    v.mirsalSetup = MirsalSetup::fromJson(at(record, "mirsal_setup"));
    if (v.mirsalEnabled && !v.babelActive) v.courierPanel = QStringLiteral("mirsal");

    v.faviconUrl = urlOrNone(record, "store_favicon_url");
    v.logoUrl = urlOrNone(record, "store_logo_url");

    for (const Json& z : listOrEmpty(record, "shipping_zones")) {
        if (!z.is_object()) continue;
        v.zones.push_back({formatters::asString(json::field(z, "name")), numStr(json::field(z, "fee")),
                           numStr(json::field(z, "per_kg"))});
    }
    for (const Json& f : listOrEmpty(record, "faq")) {
        if (!f.is_object()) continue;
        v.faq.push_back({formatters::asString(json::field(f, "q")), formatters::asString(json::field(f, "a"))});
    }
    v.subdomain = subdomain;
    v.assistantOn = onUnlessFalse(record, "assistant_enabled");
    v.assistantGreeting = recordText(record, "assistant_greeting");
    v.assistantPromo = recordText(record, "assistant_promo");
    for (const Json& id : listOrEmpty(record, "assistant_featured")) v.featuredIds << formatters::asString(id);

    const QString currency = recordText(record, "currency");
    v.currency = currency.isEmpty() ? QStringLiteral("SYP") : currency;
    v.hasCatalog = at(record, "currency_catalog").is_array();
    v.fx = FxConfig::fromRecord(record);
    for (const Json& row : listOrEmpty(record, "fx_preview"))
        if (row.is_object()) v.fxPreview.push_back(row);
    v.fxEnabled = trueOnly(record, "fx_enabled");
    v.showSecondPrice = trueOnly(record, "show_second_price");
    v.fxPair = at(record, "fx_pair") == Json("TRY") ? QStringLiteral("TRY") : QStringLiteral("SYP");
    const Json& pricing = at(record, "country_pricing");
    v.countryPricing = CountryPricing::fromJson(pricing.is_object() ? pricing : Json(nullptr));
    v.fxManualRate = recordText(record, "fx_manual_rate");
    v.orderEmails = trueOnly(record, "order_email_notifications");
    v.freeShipping = trueOnly(record, "free_shipping_enabled");
    v.taxEnabled = trueOnly(record, "tax_enabled");
    const QString type = recordText(record, "store_type");
    v.storeType = type.isEmpty() ? QStringLiteral("retail") : type;
    v.customerAccounts = trueOnly(record, "customer_accounts_enabled");
    v.wallet = trueOnly(record, "wallet_enabled");
    v.checkoutEmail = trueOnly(record, "checkout_show_email");
    v.whatsappOrder = onUnlessFalse(record, "whatsapp_ordering_enabled");
    v.whatsappContact = onUnlessFalse(record, "whatsapp_contact_enabled");
    v.showPhone = onUnlessFalse(record, "show_contact_phone");
    v.showEmail = onUnlessFalse(record, "show_contact_email");
    return v;
}

QString coreSignature(const Values& v) {
    const QStringList items = {
        v.storeName, v.storeDescription, v.contactPhone, v.whatsappNumber, v.contactEmail, v.city, v.address,
        v.seoTitle, v.seoDescription, v.returnDays, v.googleVerification, v.bingVerification, v.assistantGreeting,
        v.assistantPromo, v.shippingCost, v.freeShippingThreshold, v.taxLabel, v.taxRate, v.fxManualRate,
        v.facebook, v.instagram, v.tiktok, v.youtube, v.twitter, v.snapchat,
        v.currency, flagText(v.taxEnabled), flagText(v.wallet), flagText(v.checkoutEmail), flagText(v.whatsappOrder),
        flagText(v.whatsappContact), flagText(v.showPhone), flagText(v.showEmail), flagText(v.assistantOn), flagText(v.fxEnabled),
        flagText(v.showSecondPrice),
    };
    return items.join(QChar(0x1));
}

QString extraSignature(const Values& v) {
    Json j = Json::object();
    auto s = [](const QString& t) { return t.toStdString(); };
    j["dial"] = s(v.dialCode);
    j["accounts"] = v.customerAccounts;
    j["order_emails"] = v.orderEmails;
    j["free_shipping"] = v.freeShipping;
    j["pair"] = s(v.fxPair);
    Json fx = Json::object();
    fx["currencies"] = Json::array();
    for (const QString& c : v.fx.currencies) fx["currencies"].push_back(s(c));
    for (const auto& [code, rate] : v.fx.manual) fx["manual"][s(code)] = rate;
    fx["markup"] = v.fx.markup;
    j["fx"] = fx;
    j["country_pricing"] = v.countryPricing.toJson();
    j["faq"] = Json::array();
    for (const FaqRow& f : v.faq) j["faq"].push_back(Json::array({s(f.q), s(f.a)}));
    j["featured"] = Json::array();
    for (const QString& id : v.featuredIds) j["featured"].push_back(s(id));
    // Delivery: the mode, the zones and every courier field the save sends. Of the password
    // only whether one was typed: the text itself is kept out of a value compared and held.
    j["mode"] = s(v.shippingMode);
    j["zones"] = Json::array();
    for (const ZoneRow& z : v.zones) j["zones"].push_back(Json::array({s(z.name), s(z.fee), s(z.perKg)}));
    j["mirsal"] = v.mirsalEnabled;
    j["mirsal_email"] = s(v.mirsalEmail);
    j["mirsal_password_typed"] = !v.mirsalPassword.isEmpty();
    j["pickup"] = Json::array({s(v.mirsalPickupBusiness), s(v.mirsalPickupContact), s(v.mirsalPickupPhone),
                               s(v.mirsalPickupAddress)});
    auto id = [](const std::optional<int64_t>& n) { return n ? Json(*n) : Json(nullptr); };
    j["area"] = Json::array({id(v.mirsalVillageId), id(v.mirsalCityId), id(v.mirsalRegionId)});
    return QString::fromStdString(j.dump());
}

// ---------------------------------------------------------------- tabs

bool hidesPhysical(const QString& storeType) {
    return storeType == QLatin1String("digital") || storeType == QLatin1String("game_topup");
}

std::vector<int> visibleTabs(const QString& accountKind, const QString& storeType) {
    if (accountKind == QLatin1String("pos")) return {Store, Contact, Pricing};
    std::vector<int> tabs = {Store, Contact, Pricing};
    if (!hidesPhysical(storeType)) tabs.push_back(Shipping);
    tabs.push_back(Orders);
    tabs.push_back(Assistant);
    return tabs;
}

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

std::optional<Focus> focusOf(const QString& focus) {
    if (focus == QLatin1String("logo")) return Focus{Store, Section::Identity};
    if (focus == QLatin1String("contact")) return Focus{Contact, Section::ContactNumbers};
    if (focus == QLatin1String("shipping")) return Focus{Shipping, Section::DeliveryFees};
    return std::nullopt;
}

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
    for (const QChar c : QString::number(std::max(n, 0))) out += digits.at(c.digitValue());
    return out;
}

}  // namespace settings_form

// ---------------------------------------------------------------- the save

namespace settings_form {

namespace {

// Whole numbers go as integers, as typed; others as they are.
Json number(double n) {
    if (std::trunc(n) == n && std::abs(n) < 9.0e15) return Json(static_cast<int64_t>(n));
    return Json(n);
}

double numberOrZero(const QString& typed) { return formatters::parseTypedNumber(typed.trimmed()).value_or(0.0); }

Json textOrNull(const QString& typed) {
    const QString t = typed.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

// A number kept as text, written with the digits and separators the server reads: the
// app's digit rule (Arabic-Indic and Persian digits, the Arabic decimal and thousands
// separators, direction marks copied along).
Json numberTextOrNull(const QString& typed) {
    QString t = formatters::toLatinDigits(typed);
    t.remove(QChar(0x200E)).remove(QChar(0x200F)).remove(QChar(0x061C));
    t.replace(QChar(0x066B), QLatin1Char('.'));
    t.replace(QChar(0x066C), QLatin1Char(','));
    return textOrNull(t);
}

Json optionalText(const std::optional<QString>& value) {
    return value ? Json(value->toStdString()) : Json(nullptr);
}

Json idOrNull(const std::optional<int64_t>& id) { return id ? Json(*id) : Json(nullptr); }

std::string trimmedText(const QString& typed) { return typed.trimmed().toStdString(); }

}  // namespace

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

Json saveBody(const Values& v, bool posOnly) {
    Json b = Json::object();
    b["store_name"] = trimmedText(v.storeName);
    b["store_description"] = trimmedText(v.storeDescription);
    b["contact_phone"] = trimmedText(v.contactPhone);
    b["phone_dial_code"] = v.dialCode.toStdString();
    b["seo_title"] = textOrNull(v.seoTitle);
    b["seo_description"] = textOrNull(v.seoDescription);
    {
        // A whole number only: "7.5", letters and a blank field clear the period.
        const QString t = formatters::toLatinDigits(v.returnDays.trimmed());
        static const QRegularExpression whole(QStringLiteral("^[+-]?[0-9]+$"));
        if (whole.match(t).hasMatch()) {
            const double n = t.toDouble();
            b["return_days"] = static_cast<int64_t>(std::clamp(n, 0.0, 365.0));
        } else {
            b["return_days"] = nullptr;
        }
    }
    b["google_site_verification"] = optionalText(verifyCode(v.googleVerification));
    b["bing_site_verification"] = optionalText(verifyCode(v.bingVerification));
    b["whatsapp_number"] = trimmedText(v.whatsappNumber);
    b["contact_email"] = textOrNull(v.contactEmail);
    b["city"] = trimmedText(v.city);
    b["address_line1"] = trimmedText(v.address);
    b["currency"] = v.currency.toStdString();
    b["fx_enabled"] = v.fxEnabled;
    b["show_second_price"] = v.showSecondPrice;
    b["fx_pair"] = v.fxPair == QLatin1String("TRY") ? "TRY" : "SYP";
    b["country_pricing"] = v.countryPricing.toJson();
    b["fx_manual_rate"] = numberTextOrNull(v.fxManualRate);
    if (v.hasCatalog) {
        Json codes = Json::array();
        for (const QString& c : v.fx.currencies)
            if (c != v.currency) codes.push_back(c.toStdString());
        b["currencies"] = codes;
        Json rates = Json::object();
        for (const auto& [code, rate] : v.fx.manual) rates[code.toStdString()] = number(rate);
        b["fx_manual_rates"] = rates;
        b["fx_markup_percent"] = number(v.fx.markup);
    }
    Json zones = Json::array();
    for (const ZoneRow& z : v.zones) {
        const QString name = z.name.trimmed();
        if (name.isEmpty()) continue;
        Json zone = Json::object();
        zone["name"] = name.toStdString();
        zone["fee"] = number(numberOrZero(z.fee));
        zone["per_kg"] = number(numberOrZero(z.perKg));
        zones.push_back(zone);
    }
    b["shipping_zones"] = zones;
    Json faq = Json::array();
    for (const FaqRow& f : v.faq) {
        const QString q = f.q.trimmed(), a = f.a.trimmed();
        if (q.isEmpty() || a.isEmpty()) continue;
        Json pair = Json::object();
        pair["q"] = q.toStdString();
        pair["a"] = a.toStdString();
        faq.push_back(pair);
    }
    b["faq"] = faq;
    b["assistant_enabled"] = v.assistantOn;
    b["assistant_greeting"] = trimmedText(v.assistantGreeting);
    b["assistant_promo"] = trimmedText(v.assistantPromo);
    Json featured = Json::array();
    for (const QString& id : v.featuredIds) featured.push_back(id.toStdString());
    b["assistant_featured"] = featured;
    b["order_email_notifications"] = v.orderEmails;
    b["free_shipping_enabled"] = v.freeShipping;
    b["free_shipping_threshold"] = number(numberOrZero(v.freeShippingThreshold));
    b["shipping_cost"] = number(numberOrZero(v.shippingCost));
    if (v.shippingModeSupported) {
        b["shipping_mode"] = v.shippingMode == QLatin1String("carrier") ? "carrier" : "self";
        b["mirsal_enabled"] = v.mirsalEnabled;
    }
    b["mirsal_email"] = trimmedText(v.mirsalEmail);
    // As typed, blanks included: a password may hold them.
    if (!v.mirsalPassword.isEmpty()) b["mirsal_password"] = v.mirsalPassword.toStdString();
    b["mirsal_pickup_business"] = trimmedText(v.mirsalPickupBusiness);
    b["mirsal_pickup_contact"] = trimmedText(v.mirsalPickupContact);
    b["mirsal_pickup_phone"] = trimmedText(v.mirsalPickupPhone);
    b["mirsal_pickup_address"] = trimmedText(v.mirsalPickupAddress);
    b["mirsal_pickup_village_id"] = idOrNull(v.mirsalVillageId);
    b["mirsal_pickup_city_id"] = idOrNull(v.mirsalCityId);
    b["mirsal_pickup_region_id"] = idOrNull(v.mirsalRegionId);
    b["tax_enabled"] = v.taxEnabled;
    const QString label = v.taxLabel.trimmed();
    b["tax_label"] = (label.isEmpty() ? QStringLiteral("ضريبة") : label).toStdString();
    if (v.taxEnabled) {
        if (const std::optional<double> rate = formatters::parseTypedNumber(v.taxRate.trimmed()))
            b["tax_rate"] = number(std::clamp(*rate, 0.0, 100.0));
    }
    b["customer_accounts_enabled"] = v.customerAccounts || v.wallet;
    b["wallet_enabled"] = v.wallet;
    b["checkout_show_email"] = v.checkoutEmail;
    b["show_contact_phone"] = v.showPhone;
    b["show_contact_email"] = v.showEmail;
    if (!posOnly) {
        b["whatsapp_ordering_enabled"] = v.whatsappOrder;
        b["whatsapp_contact_enabled"] = v.whatsappContact;
        b["social_facebook"] = optionalText(linkOrNull(v.facebook));
        b["social_instagram"] = optionalText(linkOrNull(v.instagram));
        b["social_tiktok"] = optionalText(linkOrNull(v.tiktok));
        b["social_youtube"] = optionalText(linkOrNull(v.youtube));
        b["social_twitter"] = optionalText(linkOrNull(v.twitter));
        b["social_snapchat"] = optionalText(linkOrNull(v.snapchat));
    }
    return b;
}

}  // namespace settings_form
