#pragma once

#include <QString>
#include <optional>
#include <vector>

struct PricingSettings;

// The small rules the pricing controls share: which rounding steps to offer, the example
// price under a markup, and how typed numbers and rate moves are read and written.
namespace pricing_rules {

// The server's rounding steps, or the fixed list when it sends none.
[[nodiscard]] std::vector<double> roundingSteps(const PricingSettings& settings);
// The sale price of a product bought for 100 under `markup` percent and the rounding
// `step` (halves away from zero); also for a negative markup.
[[nodiscard]] double examplePrice(double markup, double step);
// A number as the merchant typed it (Arabic-Indic digits too), trimmed; none when empty
// or unreadable.
[[nodiscard]] std::optional<double> typed(const QString& text);
// One decimal place without a trailing ".0" (3.46 gives "3.5", 5 gives "5").
[[nodiscard]] QString oneDecimal(double value);

}  // namespace pricing_rules
