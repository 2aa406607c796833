#pragma once

#include <QString>
#include <cstdint>
#include <optional>

struct StockLevel;

// The figures the stock screens derive from what the merchant typed and chose.
namespace stock_rules {

// "قطعة واحدة", "قطعتان", "5 قطع", "11 قطعة".
[[nodiscard]] QString pieces(int64_t n);
// "منتج واحد", "منتجان", "3 منتجات", "11 منتجًا".
[[nodiscard]] QString products(int64_t n);

// The low/out figure needs the merchant as soon as either count is 1 or more.
[[nodiscard]] bool lowOrOutNeedsAttention(int64_t low, int64_t out);

// A whole quantity of 0 or more as typed (trimmed, Arabic-Indic digits too); none otherwise.
[[nodiscard]] std::optional<int64_t> quantityOf(const QString& text);

// The stock a change starts from: the chosen warehouse's when the store has two or more,
// else the row's total.
[[nodiscard]] int64_t currentStock(const StockLevel& row, bool many, const std::optional<QString>& warehouseId);

// The stock after the change ("increase", "decrease", "set", "damage"); none while the
// typed quantity is not a whole number of 0 or more. May be negative: the server decides.
[[nodiscard]] std::optional<int64_t> after(const QString& action, const QString& quantityText, int64_t current);

// The warehouse an adjustment names: the chosen one, and only when the store has two or more.
[[nodiscard]] std::optional<QString> adjustWarehouse(bool many, const std::optional<QString>& chosen);

}  // namespace stock_rules
