#pragma once

#include <QStringList>

struct DescTable;

// The description tables of the product forms: a card per table under the description
// field, and the sheet in which one table is made or edited. The section registers itself
// for the forms' "description_tables" place.
namespace description_tables {

// The preference that keeps the last saved table recognised as a size chart.
inline constexpr const char* kLastChartKey = "last_size_chart_md";

// Sizes typed in the builder's field: split at commas and line feeds, at most 30.
[[nodiscard]] QStringList sizeList(const QString& text);
// The product sizes no body row of a size table starts with (folded comparison).
[[nodiscard]] QStringList missingSizes(const DescTable& result, const QStringList& productSizes);

}  // namespace description_tables
