#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// Tables inside a product description are written into its text as pipe tables, so the
// storefront, the preview and the forms read one text. The forms edit a description with
// one token line per table ("[جدول N]") while the tables are edited as cards.

struct DescTable {
    std::optional<QStringList> header;  // none: a table without headings
    std::vector<QStringList> rows;      // may differ in length; readers fill with ""

    [[nodiscard]] int cols() const;
    [[nodiscard]] bool isEmpty() const;
    [[nodiscard]] DescTable copy() const { return *this; }
    [[nodiscard]] QString toMarkdown() const;
    static DescTable empty(int rowCount, int columnCount);

    bool operator==(const DescTable&) const = default;
};

// One piece of a parsed description: a run of text lines or a table, never both.
struct DescBlock {
    std::optional<QString> text;
    std::optional<DescTable> table;

    [[nodiscard]] bool isTable() const { return table.has_value(); }
};

namespace description_table {

inline constexpr int kMaxColumns = 12;
inline constexpr int kMaxRows = 60;
inline constexpr int kMaxCell = 200;

[[nodiscard]] std::vector<DescBlock> parseDescription(const QString& text);
// The editing text (tables replaced by their token lines) and the tables in order.
[[nodiscard]] std::pair<QString, std::vector<DescTable>> splitForEditing(const std::optional<QString>& text);
[[nodiscard]] QString joinFromEditing(const QString& editing, const std::vector<DescTable>& tables);
// "[جدول " + (index + 1) + "]".
[[nodiscard]] QString tableToken(int index);
// Drops the token of the table at `index` and renumbers the later ones.
[[nodiscard]] QString removeTableToken(const QString& editing, int index);
// The 0-based index a token line stands for, or none when the line is no token line.
[[nodiscard]] std::optional<int> tokenIndex(const QString& line);

}  // namespace description_table
