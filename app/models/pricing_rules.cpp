/*
 * Stateless pricing helpers: the offered rounding steps, the example sale price under a markup,
 * typed-number reading and one-decimal display.
 */
#include "models/pricing_rules.h"

#include <cmath>

#include "core/formatters.h"
#include "models/category_pricing.h"
#include "models/checkout_figures.h"

namespace pricing_rules {

std::vector<double> roundingSteps(const PricingSettings& settings) {
    if (!settings.roundingSteps.empty()) return settings.roundingSteps;
    return {0, 1, 5, 10, 50, 100, 500, 1000};
}

double examplePrice(double markup, double step) {
    const double p = (markup / 100 + 1) * 100;
    double q = p;
    if (step > 0) {
        // Markup 25, step 10: p = 125, 12.5 rounds to 13, giving 130.
        q = std::round(p / step) * step;
        // A positive price never rounds down to nothing.
        if (!(q > 0) && p > 0) q = step;
    }
    return checkout::round2(q);
}

std::optional<double> typed(const QString& text) { return formatters::parseTypedNumber(text.trimmed()); }

QString oneDecimal(double value) {
    double r = std::round(value * 10) / 10;
    // -0.04 rounds to -0.0, which would print as "-0".
    if (r == 0) r = 0;  // no "-0"
    QString s = QString::number(r, 'f', 1);
    if (s.endsWith(QLatin1String(".0"))) s.chop(2);
    return s;
}

}  // namespace pricing_rules
