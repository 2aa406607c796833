/*
 * Pure helpers that turn what the merchant typed and chose on the stock screens into figures and
 * counted phrases. quantityOf accepts only a whole non-negative quantity, and after applies it to
 * the starting stock that currentStock picks. adjustWarehouse decides whether an adjustment names
 * a warehouse at all.
 */
#include "models/stock_rules.h"

#include "core/formatters.h"
#include "models/stock.h"

namespace stock_rules {

QString pieces(int64_t n) {
    // The four Arabic forms are handed to Fmt::count in the order the header's examples show.
    return Fmt::count(n, QStringLiteral("قطعة واحدة"), QStringLiteral("قطعتان"), QStringLiteral("قطع"),
                      QStringLiteral("قطعة"));
}

QString products(int64_t n) {
    return Fmt::count(n, QStringLiteral("منتج واحد"), QStringLiteral("منتجان"), QStringLiteral("منتجات"),
                      QStringLiteral("منتجًا"));
}

bool lowOrOutNeedsAttention(int64_t low, int64_t out) { return low > 0 || out > 0; }

std::optional<int64_t> quantityOf(const QString& text) {
    // Digits are converted before the check, so " ١٢ " becomes "12" and yields 12.
    const QString latin = formatters::toLatinDigits(text.trimmed());
    if (latin.isEmpty()) return std::nullopt;
    // Any character other than 0-9 fails, so "-3", "+3", "2.5" and "1 2" all give none even where
    // toLongLong alone might accept a sign.
    for (const QChar c : latin)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    bool ok = false;
    const qlonglong n = latin.toLongLong(&ok);
    // ok is false when the digits overflow a qlonglong, e.g. a twenty-digit entry, which then
    // gives none.
    if (!ok) return std::nullopt;
    return static_cast<int64_t>(n);
}

int64_t currentStock(const StockLevel& row, bool many, const std::optional<QString>& warehouseId) {
    // The warehouse figure is used only when the store has several warehouses and one is chosen;
    // otherwise the total is used even if an id is given.
    if (many && warehouseId) return row.quantityIn(*warehouseId);
    return row.totalQuantity;
}

std::optional<int64_t> after(const QString& action, const QString& quantityText, int64_t current) {
    const std::optional<int64_t> n = quantityOf(quantityText);
    if (!n) return std::nullopt;
    if (action == QLatin1String("set")) return *n;
    if (action == QLatin1String("increase")) return current + *n;
    // Every action other than "set" and "increase" subtracts, so "decrease" and "damage" both land
    // here; current 4 with "6" gives -2, left unclamped.
    return current - *n;
}

std::optional<QString> adjustWarehouse(bool many, const std::optional<QString>& chosen) {
    // An empty chosen id counts as no choice.
    if (!many || !chosen || chosen->isEmpty()) return std::nullopt;
    return chosen;
}

}  // namespace stock_rules
