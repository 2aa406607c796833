/*
 * Turns the typed quantity-price rows into tiers and checks, saves, badges and reloads them.
 * readable() is the common filter: it drops every row whose quantity or price fails to read and
 * sorts the rest by quantity, so payload and error see the same tiers in the same order. rowsFrom
 * goes the other way, from stored JSON back to typed rows for the form.
 */
#include "models/price_tiers.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "core/formatters.h"

namespace price_tiers {

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

struct Tier {
    long long minQty;
    double price;
};

std::vector<Tier> readable(const std::vector<Row>& rows) {
    std::vector<Tier> out;
    for (const Row& r : rows) {
        // A row counts only when both its texts read; otherwise it is dropped without a message.
        const std::optional<long long> qty = quantityOf(r.qty);
        const std::optional<double> price = priceOf(r.price);
        if (qty && price) out.push_back({*qty, *price});
    }
    // Stable, so of two rows with one quantity the later is the one the duplicate check reports.
    std::stable_sort(out.begin(), out.end(), [](const Tier& a, const Tier& b) { return a.minQty < b.minQty; });
    return out;
}

}  // namespace

std::optional<long long> quantityOf(const QString& text) {
    const QString latin = formatters::toLatinDigits(text.trimmed());
    if (latin.isEmpty()) return std::nullopt;
    bool ok = false;
    // "12.5" and "" give none; "-3" reads as -3 and is left for error to reject.
    const long long v = latin.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return v;
}

std::optional<double> priceOf(const QString& text) { return formatters::parseTypedNumber(text.trimmed()); }

Json payload(const std::vector<Row>& rows) {
    Json out = Json::array();
    for (const Tier& t : readable(rows)) out.push_back({{"min_qty", t.minQty}, {"price", t.price}});
    return out;
}

std::optional<QString> error(const std::vector<Row>& rows, double basePrice) {
    std::optional<double> limit;
    // Each tier's price must be below this limit, which then becomes that tier's price.
    if (basePrice > 0) limit = basePrice;
    std::set<long long> seen;
    for (const Tier& t : readable(rows)) {
        const QString qty = QString::number(t.minQty);
        // Checks run per tier, smallest quantity first, and the first failure is returned:
        // quantity below 2, a repeated quantity, then a price not below the previous one.
        if (t.minQty < 2) return u("أقل كمية للجملة قطعتان");
        if (!seen.insert(t.minQty).second) return u("الكمية ") + qty + u(" مكتوبة مرتين");
        // Equal counts as a failure: base 100 with 5 pieces at 90 and 10 at 90 flags the 10.
        if (limit && !(t.price < *limit)) return u("يجب أن يكون سعر الـ") + qty + u(" قطعة أقل من السعر الذي قبله");
        limit = t.price;
    }
    return std::nullopt;
}

std::optional<QString> badge(const QString& priceText, double basePrice) {
    const std::optional<double> price = priceOf(priceText);
    // Example: base 200, price 170 gives 30 * 100 / 200 = 15 and "-15%".
    if (!price || !(basePrice > 0) || !(*price < basePrice)) return std::nullopt;
    // Multiplied before dividing: 1 - 925 / 1000 lies a hair below 0.075 in binary, and the
    // half of a 7.5 % saving would be lost.
    const long long percent = std::llround((basePrice - *price) * 100.0 / basePrice);
    return QStringLiteral("-") + QString::number(percent) + QStringLiteral("%");
}

std::vector<Row> rowsFrom(const Json& stored) {
    std::vector<Row> out;
    if (!stored.is_array()) return out;
    for (const Json& t : stored) {
        // Non-object elements are skipped; a price that is neither number nor string becomes 0.
        if (!t.is_object()) continue;
        const Json& price = json::field(t, "price");
        double value = 0;
        if (price.is_number()) value = price.get<double>();
        else if (price.is_string()) value = formatters::asDouble(price);
        out.push_back({QString::number(formatters::asInt(json::field(t, "min_qty"))), Fmt::trimNum(value)});
    }
    return out;
}

}  // namespace price_tiers
