/*
 * Computes the money of one checkout from what the cashier entered, and formats and fills the paid
 * fields from it. round2 rounds every money step to cents. compute fixes an order: lines give
 * subtotal, discount, tax and total; these are compared with the amount paid; then come the
 * two-currency amounts and the reason, if any, that blocks confirming. trimZeros and prefill turn
 * the total into the text of the paid fields.
 */
#include "models/checkout_figures.h"

#include <algorithm>
#include <cmath>

namespace checkout {

// NaN and infinities become 0. Example: 1.005 scales to 100.49999999999999; whole is 100 and frac
// is within the noise of 0.5, so cents becomes 101 and the result is 1.01. For -1.005 it becomes
// -101.
double round2(double v) {
    if (!std::isfinite(v)) return 0;
    const double scaled = v * 100.0;
    const double whole = std::trunc(scaled);
    const double frac = std::fabs(scaled - whole);
    // Binary noise of a product or a typed decimal: 1.005 * 100 is 100.49999999999999. A
    // fraction within a few ulps of one half is the half the cashier typed.
    const double noise = std::max(1.0, std::fabs(scaled)) * 1e-9;
    double cents;
    if (std::fabs(frac - 0.5) <= noise)
        cents = whole + (scaled < 0 ? -1.0 : 1.0);
    else
        cents = std::round(scaled);
    const double r = cents / 100.0;
    return r == 0 ? 0.0 : r;  // no "-0"
}

Figures compute(const Input& in) {
    Figures f;
    const bool onAccount = in.method == kAccount;
    const PosCurrencyConfig* fx = in.fx ? &*in.fx : nullptr;
    // A sale on account never runs in two currencies, nor does a disabled configuration or one
    // without a positive rate.
    f.twoCurrencies = !onAccount && fx && fx->enabled && fx->rate.value_or(0) > 0;

    double subtotal = 0;
    for (const Line& l : in.lines) subtotal += l.price * l.quantity;
    f.subtotal = round2(subtotal);
    // The discount is kept between 0 and the subtotal: 150 off 100 becomes 100.
    f.discount = round2(std::clamp(in.discount, 0.0, std::max(0.0, f.subtotal)));

    if (f.subtotal > 0) {
        double tax = 0;
        for (const Line& l : in.lines) {
            const double g = l.price * l.quantity;
            const double taxable = std::max(0.0, g - f.discount * g / f.subtotal);
            tax += round2(taxable * l.taxRate / 100.0);
        }
        f.tax = round2(tax);
    }
    f.total = round2(std::max(0.0, f.subtotal - f.discount) + f.tax);

    f.paid = round2(in.basePaid);
    if (f.twoCurrencies) f.paid = round2(f.paid + fx->toBase(fx->alt, in.altPaid));

    // Change is given only for cash; an overpaid card sale gets neither change nor a blocker.
    if (in.method == kCash && f.paid > f.total + kChangeTolerance) f.change = round2(f.paid - f.total);
    // Paid 9.996 against 10 is not short, because it falls within kPayTolerance.
    const bool short_ = f.paid + kPayTolerance < f.total;
    if (onAccount && short_) f.credit = round2(f.total - f.paid);
    if (!onAccount && short_) f.missing = round2(f.total - f.paid);

    if (f.twoCurrencies) {
        f.totalDueAlt = fx->dueIn(fx->alt, f.total);
        if (f.missing > 0) f.missingDueAlt = fx->dueIn(fx->alt, f.missing);
        if (f.change > 0) {
            const QString into = in.changeCurrency.isEmpty() ? fx->base : in.changeCurrency;
            f.changeInChangeCurrency = fx->fromBase(into, f.change);
        }
    }

    // On account, a blank debtor name comes before overpayment. Otherwise only a missing amount
    // blocks.
    if (onAccount) {
        if (!in.debtorName || in.debtorName->trimmed().isEmpty())
            f.blocker = kNoDebtorMessage;
        else if (f.paid > f.total + kPayTolerance)
            f.blocker = kOverpaidOnAccountMessage;
    } else if (f.missing > 0) {
        f.blocker = kShortMessage;
    }
    return f;
}

// The 1e15 bound keeps the cast to long long in range. 12 gives "12", 12.5 gives "12.50".
QString trimZeros(double amount) {
    const double r = round2(amount);
    if (r == std::trunc(r) && std::fabs(r) < 1e15) return QString::number(static_cast<long long>(r));
    return QString::number(r, 'f', 2);
}

// With two currencies and the alternate field shown, the total due in that currency goes there and
// the base field stays empty; otherwise the base field gets the total.
PaidTexts prefill(const Figures& f, const std::optional<PosCurrencyConfig>& fx, bool altShown) {
    if (f.twoCurrencies && altShown && fx) return {QString(), trimZeros(fx->dueIn(fx->alt, f.total))};
    return {trimZeros(f.total), QString()};
}

}  // namespace checkout
