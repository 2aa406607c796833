#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"

// Quantity prices of a product ("أسعار الجملة"): from a number of pieces on, each piece
// costs less. The rules work on the rows as typed, so the forms and their tests share them.
namespace price_tiers {

inline constexpr int kMaxRows = 5;

// One row as typed: the quantity text and the price text.
struct Row {
    QString qty;
    QString price;
};

// The whole quantity of a typed text (Arabic-Indic digits included), none otherwise.
[[nodiscard]] std::optional<long long> quantityOf(const QString& text);
// The price of a typed text, none when it is not a decimal number.
[[nodiscard]] std::optional<double> priceOf(const QString& text);

// The readable rows as {"min_qty", "price"}, smallest quantity first (equal quantities keep
// their row order); unreadable rows are left out without a word.
[[nodiscard]] Json payload(const std::vector<Row>& rows);
// The first problem of the payload against the base price (no limit when it is not above
// 0), or none.
[[nodiscard]] std::optional<QString> error(const std::vector<Row>& rows, double basePrice);
// The saving badge of a row, e.g. "-10%"; none unless the price reads, the base price is
// above 0 and the price is below it.
[[nodiscard]] std::optional<QString> badge(const QString& priceText, double basePrice);
// The rows of stored tiers: every object element, however its numbers are written.
[[nodiscard]] std::vector<Row> rowsFrom(const Json& stored);

}  // namespace price_tiers
