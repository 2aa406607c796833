#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/category_pricing.h"

// The countries a store can price for, and the arithmetic both country pricing controls
// show. The storefront applies the rules; the client only edits and previews them.
namespace country_table {

struct Country {
    QString code;      // two letters, upper case
    QString name;      // Arabic name shown
    QString currency;  // the country's own currency code
};

// The twelve countries in their fixed order.
const std::vector<Country>& countries();
const Country* find(const QString& code);
// The Arabic name, or the code itself for a country outside the table.
QString nameOf(const QString& code);
// The table's currency codes, each once, in table order.
QStringList currencies();

// The rule has a currency but no usable rate, so prices stay in the store currency.
[[nodiscard]] bool missingRate(const CountryPricingRule& rule);
// The rule's currency when it has one with a rate above 0, else the store currency.
[[nodiscard]] QString displayCurrency(const CountryPricingRule& rule, const QString& storeCurrency);
// What a product of `sample` costs under the rule: percentage, then rate, then rounding
// step (halves away from zero; a positive price is never rounded down to 0), never below 0.
[[nodiscard]] double preview(const CountryPricingRule& rule, double sample);

// The rule set with one more rule for the first country no rule uses (its own currency,
// no rate, no step); unchanged when every country is used.
[[nodiscard]] CountryPricing withNextCountry(const CountryPricing& pricing);
// The rule after choosing a country: its currency stays, else it takes the country's.
[[nodiscard]] CountryPricingRule withCountry(const CountryPricingRule& rule, const QString& code);

// A typed number of the rule editor; none when empty or not a number.
[[nodiscard]] std::optional<double> typed(const QString& text);

// Per-product prices: the map after a field of `code` reads `text`. A blank text removes
// the country; anything else is kept as typed, trimmed, with Latin digits.
[[nodiscard]] Json withPrice(const Json& prices, const QString& code, const QString& text);
// The field text of a stored price (numbers without a trailing ".0").
[[nodiscard]] QString priceText(const Json& prices, const QString& code);

}  // namespace country_table
