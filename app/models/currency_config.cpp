/*
 * Reads and writes the counter's two-currency configuration as JSON, and converts amounts between
 * the base currency and the other one using a single rate per US dollar. Missing keys fall back to
 * an SYP base, a USD alternate and an SYP local currency. Absent optional values are written back
 * as null.
 */
#include "models/currency_config.h"

#include <cmath>

#include "models/model_util.h"

using namespace model_util;

namespace {
Json currencyConfigOrNull(const std::optional<QString>& v) {
    return v ? Json(v->toStdString()) : Json();
}
Json currencyConfigOrNull(const std::optional<double>& v) {
    return v ? Json(*v) : Json();
}
}  // namespace

PosCurrencyConfig PosCurrencyConfig::fromJson(const Json& j) {
    PosCurrencyConfig c;
    c.enabled = flag(j, "enabled");
    c.base = textOr(j, "base", QStringLiteral("SYP"));
    c.alt = textOr(j, "alt", QStringLiteral("USD"));
    c.local = textOr(j, "local", QStringLiteral("SYP"));
    c.rate = optReal(j, "rate");
    c.rateSource = optText(j, "rate_source");
    c.manualRate = optReal(j, "manual_rate");
    c.saleCurrency = optText(j, "sale_currency");
    return c;
}

Json PosCurrencyConfig::toJson() const {
    Json j = Json::object();
    j["enabled"] = enabled;
    j["base"] = base.toStdString();
    j["alt"] = alt.toStdString();
    j["local"] = local.toStdString();
    j["rate"] = currencyConfigOrNull(rate);
    j["rate_source"] = currencyConfigOrNull(rateSource);
    j["manual_rate"] = currencyConfigOrNull(manualRate);
    j["sale_currency"] = currencyConfigOrNull(saleCurrency);
    return j;
}

// Only whether the base is the US dollar matters: the other currency of the pair is the local one.

double PosCurrencyConfig::toBase(const QString& currency, double amount) const {
    const double r = rate.value_or(0);
    // The same currency, or no rate above 0, only rounds to cents. With base SYP and rate 13000,
    // toBase("USD", 2) is 26000.
    if (currency == base || !(r > 0)) return roundTo(amount, 2);
    return roundTo(base == QLatin1String("USD") ? amount / r : amount * r, 2);
}

double PosCurrencyConfig::fromBase(const QString& currency, double baseAmount) const {
    const double r = rate.value_or(0);
    // The reverse of toBase: with base SYP and rate 13000, fromBase("USD", 26000) is 2.
    if (currency == base || !(r > 0)) return roundTo(baseAmount, 2);
    return roundTo(base == QLatin1String("USD") ? baseAmount * r : baseAmount / r, 2);
}

double PosCurrencyConfig::dueIn(const QString& currency, double baseAmount) const {
    const double r = rate.value_or(0);
    // Unlike fromBase, no conversion returns the amount unrounded.
    if (currency == base || !(r > 0)) return baseAmount;
    // With base SYP and rate 13000, 130001 gives 10.0000769, so 1000.00769 cents round up to
    // 10.01, while 130000 stays at exactly 10.
    const double v = base == QLatin1String("USD") ? baseAmount * r : baseAmount / r;
    // The allowance keeps a whole number of cents, up to floating-point noise, from gaining one.
    return std::ceil(v * 100 - 0.000001) / 100;
}

QString PosCurrencyConfig::rateLabel() const {
    // Only an absent rate gives the no-rate label; a rate of 0 is still printed.
    if (!rate) return QStringLiteral("بلا سعر صرف");
    return QStringLiteral("1$ = ") + Fmt::trimNum(*rate) + QLatin1Char(' ') +
           Fmt::currencySymbol(local);
}
