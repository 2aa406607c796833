/*
 * Keeps a counter sale's lines in a vector, one per variant id, and works out counts and money
 * from them on each call instead of caching totals. add() is the only path that raises a quantity,
 * and it asks counter_rules for the refusal text when stock is short. decrease() and clear() only
 * shrink the cart. The counter_rules helpers decide stock and whether typed text is a code, and
 * Display formats amounts in the store currency or in the configured second one.
 */
#include "models/counter_cart.h"

#include <algorithm>

#include "core/formatters.h"

std::optional<QString> CounterCart::add(const PosProduct& product) {
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const CartLine& l) { return l.product.variantId == product.variantId; });
    // The check counts what is already in the cart plus the one being added, widened to 64 bits so
    // a full int quantity cannot overflow. With 2 on hand and 2 in the cart, 2 < 3 refuses and the
    // cart stays unchanged; a product taking back-orders skips the check.
    const int inCart = it == lines_.end() ? 0 : it->qty;
    if (!product.allowBackorder && product.stockQuantity < static_cast<int64_t>(inCart) + 1)
        return counter_rules::stockRefusal(product);
    if (it == lines_.end())
        lines_.push_back(CartLine{product, 1});
    else
        ++it->qty;
    return std::nullopt;
}

void CounterCart::decrease(const QString& variantId) {
    auto it = std::find_if(lines_.begin(), lines_.end(),
                           [&](const CartLine& l) { return l.product.variantId == variantId; });
    // An unknown variant id is ignored.
    if (it == lines_.end()) return;
    if (it->qty <= 1)
        lines_.erase(it);
    else
        --it->qty;
}

int CounterCart::quantityOf(const QString& variantId) const {
    for (const CartLine& l : lines_)
        if (l.product.variantId == variantId) return l.qty;
    return 0;
}

int CounterCart::totalQuantity() const {
    int n = 0;
    for (const CartLine& l : lines_) n += l.qty;
    return n;
}

double CounterCart::subtotal() const {
    double s = 0;
    // Before tax; tax() adds each line's unrounded tax separately.
    for (const CartLine& l : lines_) s += l.product.price * l.qty;
    return s;
}

double CounterCart::tax() const {
    double t = 0;
    for (const CartLine& l : lines_) t += l.lineTax();
    return t;
}

namespace counter_rules {

bool outOfStock(const PosProduct& product) { return !product.allowBackorder && product.stockQuantity < 1; }

QString stockRefusal(const PosProduct& product) {
    return QStringLiteral("الكمية المتوفرة من «") + product.displayName() + QStringLiteral("» ") +
           Fmt::number(product.stockQuantity) + QStringLiteral(" فقط");
}

bool looksLikeCode(const QString& text) {
    const QString t = text.trimmed();
    // Surrounding blanks are trimmed first, so " 123 " counts, while "ab 12" and "SKU" do not.
    if (t.isEmpty()) return false;
    bool digit = false;
    for (const QChar c : t) {
        if (c.isSpace()) return false;
        if (c.isDigit()) digit = true;  // Arabic-Indic and Persian digits count too
    }
    return digit;
}

// An absent rate counts as 0, so a configuration without a rate never shows two currencies.
bool Display::twoCurrencies() const { return fx && fx->enabled && fx->rate.value_or(0) > 0; }

QString Display::money(double amount) const {
    // Converts only when the second currency is usable and chosen; with showAlt set but no usable
    // rate, the amount stays in the store currency.
    if (twoCurrencies() && showAlt) return Fmt::money(fx->fromBase(fx->alt, amount), fx->alt);
    return Fmt::money(amount, storeCurrency);
}

QString Display::otherMoney(double amount) const {
    if (showAlt) return Fmt::money(amount, storeCurrency);
    if (!fx) return Fmt::money(amount, storeCurrency);
    // With the store currency shown, the other side goes through dueIn, which rounds up to the
    // cent.
    return Fmt::money(fx->dueIn(fx->alt, amount), fx->alt);
}

}  // namespace counter_rules
