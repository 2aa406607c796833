#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "models/description_format.h"

// The client's side of the storefront's size calculator («احسب قياسي»): which measures a
// description table offers, what a merchant is told under it, and the tables the editor
// builds or reads from a spreadsheet. Everything is computed from the table's texts.
namespace size_chart {

// One measure of the catalogue the size-chart builder offers.
struct ChartColumn {
    QString key;
    QString label;    // the builder's chip
    QString heading;  // the column heading of a new chart, with its unit
    bool body = false;  // the calculator asks the customer for it
};

// The ten measures of the builder, in the order shown.
const std::vector<ChartColumn>& catalogue();

struct Range {
    double low = 0;
    double high = 0;
    bool operator==(const Range&) const = default;
};

// Latin digits and decimal points from Arabic-Indic and Persian digits, the Arabic decimal
// separator and a decimal comma with one decimal (a thousands comma stays).
[[nodiscard]] QString normDigits(const QString& text);
// The first two numbers of a cell, smaller first; one number gives (v, v).
[[nodiscard]] std::optional<Range> parseRange(const QString& cell);
// The calculator measure a column (or row) heading names, given the values under it.
[[nodiscard]] std::optional<QString> measureOf(const QString& heading, const std::vector<std::optional<Range>>& ranges);
// The measures the calculator can use from this table; empty when it is no usable chart.
[[nodiscard]] QStringList chartMeasures(const DescTable& table);
// The first heading cell names sizes.
[[nodiscard]] bool looksLikeSizeTable(const DescTable& table);
// The values of the first option that holds sizes (name, values), trimmed, blanks dropped.
[[nodiscard]] QStringList sizesFromOptions(const std::vector<std::pair<QString, QStringList>>& options);
// A table copied from a spreadsheet (tab-separated lines); none when it is not one.
[[nodiscard]] std::optional<DescTable> tableFromPastedText(const QString& text);
// The first table of pasted HTML, its cells read as plain text, under the same rules as
// pasted spreadsheet text.
[[nodiscard]] std::optional<DescTable> tableFromPastedHtml(const QString& html);
// A new size chart: "المقاس" and the chosen measures in catalogue order, a row per size.
[[nodiscard]] DescTable buildSizeTable(const QStringList& keys, const QStringList& sizes);
// The name of a recognised measure in the status line.
[[nodiscard]] QString measureName(const QString& key);

// What the status line under a table says.
struct Status {
    enum class Kind { None, Works, Hint };
    Kind kind = Kind::None;
    QString text;
};
[[nodiscard]] Status statusOf(const DescTable& table);

}  // namespace size_chart
