/*
 * Holds a fixed table of countries with their currencies, and the client-side arithmetic for
 * country pricing rules. Lookups walk the static table linearly. The rule helpers return edited
 * copies rather than changing their input, and preview applies a rule's percentage, rate and
 * rounding step to a sample price. The per-product price map is JSON, with each price stored as
 * typed text.
 */
#include "models/country_table.h"

#include <algorithm>
#include <cmath>

#include "core/formatters.h"

namespace country_table {

namespace {

// Decodes a UTF-8 literal so the Arabic names come out correctly.
QString u(const char* s) { return QString::fromUtf8(s); }

}  // namespace

const std::vector<Country>& countries() {
    // Built once on first call; find() returns pointers into it, which stay valid for the rest of
    // the program.
    static const std::vector<Country> table = {
        {QStringLiteral("SY"), u("سوريا"), QStringLiteral("SYP")},
        {QStringLiteral("TR"), u("تركيا"), QStringLiteral("TRY")},
        {QStringLiteral("SA"), u("السعودية"), QStringLiteral("SAR")},
        {QStringLiteral("AE"), u("الإمارات"), QStringLiteral("AED")},
        {QStringLiteral("EG"), u("مصر"), QStringLiteral("EGP")},
        {QStringLiteral("JO"), u("الأردن"), QStringLiteral("JOD")},
        {QStringLiteral("LB"), u("لبنان"), QStringLiteral("LBP")},
        {QStringLiteral("IQ"), u("العراق"), QStringLiteral("IQD")},
        {QStringLiteral("KW"), u("الكويت"), QStringLiteral("KWD")},
        {QStringLiteral("QA"), u("قطر"), QStringLiteral("QAR")},
        {QStringLiteral("DE"), u("ألمانيا"), QStringLiteral("EUR")},
        {QStringLiteral("US"), u("الولايات المتحدة"), QStringLiteral("USD")},
    };
    return table;
}

const Country* find(const QString& code) {
    for (const Country& c : countries())
        if (c.code == code) return &c;
    return nullptr;
}

QString nameOf(const QString& code) {
    const Country* c = find(code);
    // An unknown code is shown as itself rather than as an empty name.
    return c ? c->name : code;
}

QStringList currencies() {
    QStringList out;
    // Keeps the first appearance of each code, so the order follows the table.
    for (const Country& c : countries())
        if (!out.contains(c.currency)) out << c.currency;
    return out;
}

// An absent rate counts as 0, so a currency with no rate is reported missing.
bool missingRate(const CountryPricingRule& rule) { return rule.currency && !(rule.rate.value_or(0) > 0); }

QString displayCurrency(const CountryPricingRule& rule, const QString& storeCurrency) {
    if (rule.currency && rule.rate.value_or(0) > 0) return *rule.currency;
    return storeCurrency;
}

double preview(const CountryPricingRule& rule, double sample) {
    // Example: sample 10 with +20% gives 12, a rate of 15000 makes 180000, and a step of 500 keeps
    // 180000.
    double v = sample * (1 + rule.adjustPercent / 100.0);
    if (rule.currency && rule.rate.value_or(0) > 0) v *= *rule.rate;
    const double r = rule.roundTo.value_or(0);
    if (r > 0) {
        const double a = std::round(v / r) * r;
        // A positive value that rounds to 0 takes one step instead, so 0.2 with a step of 1
        // becomes 1. Zero or a negative value keeps the rounded result and is then raised to 0
        // below.
        v = (a > 0 || !(v > 0)) ? a : r;
    }
    return v < 0 ? 0 : v;
}

CountryPricing withNextCountry(const CountryPricing& pricing) {
    QStringList used;
    for (const CountryPricingRule& r : pricing.rules) used << r.country;
    for (const Country& c : countries()) {
        // Countries are tried in table order, so the first one without a rule is added; when every
        // country has a rule, the input comes back unchanged.
        if (used.contains(c.code)) continue;
        CountryPricing out = pricing;
        CountryPricingRule rule;
        rule.country = c.code;
        rule.currency = c.currency;
        out.rules.push_back(rule);
        return out;
    }
    return pricing;
}

CountryPricingRule withCountry(const CountryPricingRule& rule, const QString& code) {
    CountryPricingRule out = rule;
    out.country = code;
    // An existing currency wins; a code outside the table leaves the currency unset.
    if (!out.currency) {
        if (const Country* c = find(code)) out.currency = c->currency;
    }
    return out;
}

std::optional<double> typed(const QString& text) { return formatters::parseTypedNumber(text.trimmed()); }

Json withPrice(const Json& prices, const QString& code, const QString& text) {
    // A value that is not an object is replaced by an empty map rather than edited.
    Json out = prices.is_object() ? prices : Json::object();
    QString t = formatters::toLatinDigits(text.trimmed());
    t.replace(QChar(0x066B), QLatin1Char('.'));  // the Arabic decimal separator
    const std::string key = code.toStdString();
    if (t.isEmpty()) out.erase(key);
    else out[key] = t.toStdString();
    return out;
}

QString priceText(const Json& prices, const QString& code) {
    const Json& v = json::field(prices, code.toStdString());
    // Stored numbers print through trimNum, a null gives empty text, and anything else is shown in
    // its string form.
    if (v.is_number()) return Fmt::trimNum(v.get<double>());
    if (v.is_null()) return {};
    return formatters::asString(v);
}

}  // namespace country_table
