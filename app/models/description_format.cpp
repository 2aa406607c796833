/*
 * Turns description text into alternating text and table blocks, and back again. parseDescription
 * gathers each run of lines whose first visible character is a bar. parseBlock then accepts the
 * run as a table or rejects it, and a rejected run falls back into the surrounding text.
 * splitForEditing swaps each table for a numbered token line. joinFromEditing writes the tables
 * back as pipe rows where their tokens stand. removeTableToken keeps the numbering of the token
 * lines in step when a table card is deleted.
 */
#include "models/description_format.h"

#include <QRegularExpression>
#include <algorithm>
#include <set>

namespace {

bool hasVisible(const QString& s) {
    for (const QChar c : s)
        if (!c.isSpace()) return true;
    return false;
}

// The first character that is not white space, or a null character.
QChar firstVisible(const QString& line) {
    for (const QChar c : line)
        if (!c.isSpace()) return c;
    return QChar();
}

bool isRowLine(const QString& line) { return firstVisible(line) == QLatin1Char('|'); }

// "^:?-+:?$"
bool isSeparatorCell(const QString& cell) {
    // Strips at most one colon from each end and then needs one or more dashes. "-", ":--" and
    // ":-:" pass, while "", ":" and "::" fail because nothing is left between the colons.
    qsizetype from = 0, to = cell.size();
    if (from < to && cell[from] == QLatin1Char(':')) ++from;
    if (to > from && cell[to - 1] == QLatin1Char(':')) --to;
    if (from >= to) return false;
    for (qsizetype i = from; i < to; ++i)
        if (cell[i] != QLatin1Char('-')) return false;
    return true;
}

QStringList splitCells(const QString& line) {
    const QString t = line.trimmed();
    QStringList cells;
    QString current;
    // Starts at 1 to skip the leading bar, because callers only pass row lines. Example: "| a | b
    // |" yields " a " and " b ". The empty remainder after the closing bar is dropped, and the
    // cells become "a" and "b".
    for (qsizetype i = 1; i < t.size(); ++i) {
        const QChar c = t[i];
        if (c == QLatin1Char('\\') && i + 1 < t.size() && t[i + 1] == QLatin1Char('|')) {
            current += QLatin1Char('|');
            ++i;
        } else if (c == QLatin1Char('|')) {
            cells << current;
            current.clear();
        } else {
            current += c;
        }
    }
    // The closing bar makes no empty last cell; a row without one keeps its last cell.
    if (hasVisible(current) || cells.isEmpty()) cells << current;
    // simplified also collapses runs of inner white space, so "a   b" becomes "a b".
    for (QString& cell : cells) cell = cell.simplified();
    return cells;
}

// Pads with empty cells or drops extra ones, so every row has exactly cols cells, and cuts each
// cell to kMaxCell characters.
QStringList fitted(const QStringList& cells, int cols) {
    QStringList out;
    out.reserve(cols);
    for (int i = 0; i < cols; ++i) {
        QString cell = i < cells.size() ? cells[i] : QString();
        if (cell.size() > description_table::kMaxCell) cell.truncate(description_table::kMaxCell);
        out << cell;
    }
    return out;
}

std::optional<DescTable> parseBlock(const QStringList& lines) {
    std::optional<QStringList> header;
    std::vector<QStringList> rows;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QStringList cells = splitCells(lines[i]);
        // splitCells always returns at least one cell, so all_of never passes on an empty list. An
        // all-separator row is never kept as data.
        const bool separator = std::all_of(cells.cbegin(), cells.cend(), isSeparatorCell);
        if (separator) {
            // Only a separator on the second line, directly under a single first row, turns that
            // row into the header. Separators anywhere else are simply skipped.
            if (i == 1 && rows.size() == 1 && !header) {
                header = std::move(rows.front());
                rows.clear();
            }
            continue;
        }
        rows.push_back(std::move(cells));
    }
    // Without a header, a block needs two rows. A lone bar line such as "| note" stays ordinary
    // text.
    if (!header && rows.size() < 2) return std::nullopt;
    int cols = header ? static_cast<int>(header->size()) : 0;
    for (const QStringList& r : rows) cols = std::max(cols, static_cast<int>(r.size()));
    cols = std::clamp(cols, 1, description_table::kMaxColumns);
    DescTable table;
    if (header) table.header = fitted(*header, cols);
    // The row cap counts rows before empty ones are dropped. Rows past kMaxRows are lost even if
    // earlier rows turn out blank.
    const size_t taken = std::min(rows.size(), static_cast<size_t>(description_table::kMaxRows));
    for (size_t i = 0; i < taken; ++i) {
        QStringList row = fitted(rows[i], cols);
        if (std::any_of(row.cbegin(), row.cend(), [](const QString& c) { return !c.isEmpty(); }))
            table.rows.push_back(std::move(row));
    }
    return table;
}

// Line breaks become spaces so a cell stays on its row, and bars get the backslash escape that
// splitCells reads back as a literal bar.
QString escapeCell(QString cell) {
    cell.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    cell.replace(QLatin1Char('\n'), QLatin1Char(' '));
    cell.replace(QStringLiteral("|"), QStringLiteral("\\|"));
    return cell;
}

QString writtenRow(const QStringList& cells) {
    QStringList escaped;
    escaped.reserve(cells.size());
    for (const QString& c : cells) escaped << escapeCell(c);
    return QStringLiteral("| ") + escaped.join(QStringLiteral(" | ")) + QStringLiteral(" |");
}

std::optional<qlonglong> tokenNumber(const QString& line) {
    static const QRegularExpression token(QStringLiteral("^\\s*\\[جدول\\s*([0-9٠-٩]+)\\]\\s*$"));
    // A cheap check that skips the regular expression for the many lines without a bracket.
    if (!line.contains(QLatin1Char('['))) return std::nullopt;
    const QRegularExpressionMatch m = token.match(line);
    if (!m.hasMatch()) return std::nullopt;
    QString digits = m.captured(1);
    // Maps Arabic-Indic digits U+0660 to U+0669 onto ASCII digits, so tokens typed with either set
    // of digits resolve alike. toLongLong fails on overflow, and the line then counts as no token.
    for (QChar& c : digits)
        if (c.unicode() >= 0x0660 && c.unicode() <= 0x0669) c = QChar(u'0' + (c.unicode() - 0x0660));
    bool ok = false;
    const qlonglong n = digits.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

}  // namespace

// Never below 1, so a table with no cells still reports one column.
int DescTable::cols() const {
    int n = header ? static_cast<int>(header->size()) : 0;
    for (const QStringList& r : rows) n = std::max(n, static_cast<int>(r.size()));
    return std::max(n, 1);
}

// Cells holding only white space count as empty, so a table of blanks is empty.
bool DescTable::isEmpty() const {
    if (header && std::any_of(header->cbegin(), header->cend(), hasVisible)) return false;
    for (const QStringList& r : rows)
        if (std::any_of(r.cbegin(), r.cend(), hasVisible)) return false;
    return true;
}

// The result is empty by isEmpty(), so joinFromEditing drops it until some cell is filled.
DescTable DescTable::empty(int rowCount, int columnCount) {
    DescTable t;
    QStringList blank;
    for (int i = 0; i < columnCount; ++i) blank << QString();
    t.header = blank;
    for (int i = 0; i < rowCount; ++i) t.rows.push_back(blank);
    return t;
}

// The separator line gets one "---" per header cell. Rows are written as stored, without padding
// to the header width.
QString DescTable::toMarkdown() const {
    QStringList lines;
    if (header) {
        lines << writtenRow(*header);
        QStringList dashes;
        for (qsizetype i = 0; i < header->size(); ++i) dashes << QStringLiteral("---");
        lines << QStringLiteral("| ") + dashes.join(QStringLiteral(" | ")) + QStringLiteral(" |");
    }
    for (const QStringList& r : rows) lines << writtenRow(r);
    return lines.join(QLatin1Char('\n'));
}

namespace description_table {

std::vector<DescBlock> parseDescription(const QString& text) {
    std::vector<DescBlock> blocks;
    // Text with no bar at all becomes one text block as it is, and empty text gives no blocks.
    if (!text.contains(QLatin1Char('|'))) {
        if (!text.isEmpty()) blocks.push_back(DescBlock{text, std::nullopt});
        return blocks;
    }
    QString unified = text;
    // Both CRLF and a lone CR become LF before splitting, so row detection works for any line
    // ending.
    unified.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    unified.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList lines = unified.split(QLatin1Char('\n'));

    QStringList pendingText;
    QStringList pendingRows;
    auto flushText = [&] {
        if (pendingText.isEmpty()) return;
        blocks.push_back(DescBlock{pendingText.join(QLatin1Char('\n')), std::nullopt});
        pendingText.clear();
    };
    // A table first flushes the pending text so the block order follows the source. A rejected run
    // joins the pending text and merges with the lines around it.
    auto flushRows = [&] {
        if (pendingRows.isEmpty()) return;
        std::optional<DescTable> table = parseBlock(pendingRows);
        if (table) {
            flushText();
            blocks.push_back(DescBlock{std::nullopt, std::move(table)});
        } else {
            pendingText << pendingRows;
        }
        pendingRows.clear();
    };
    for (const QString& line : lines) {
        if (isRowLine(line)) {
            pendingRows << line;
        } else {
            flushRows();
            pendingText << line;
        }
    }
    flushRows();
    flushText();
    return blocks;
}

std::pair<QString, std::vector<DescTable>> splitForEditing(const std::optional<QString>& text) {
    std::vector<DescTable> tables;
    QStringList parts;
    // A token's number is the table's 1-based position among the tables only, so the first table
    // is token 1 whatever text comes before it.
    for (DescBlock& block : parseDescription(text.value_or(QString()))) {
        if (block.table) {
            parts << tableToken(static_cast<int>(tables.size()));
            tables.push_back(std::move(*block.table));
        } else {
            parts << *block.text;
        }
    }
    return {parts.join(QLatin1Char('\n')), std::move(tables)};
}

// Each valid, first-seen token line is replaced by its table. Out-of-range or repeated tokens stay
// as plain text. Tables whose token was deleted are appended at the end, empty tables vanish, and
// trailing blank lines are trimmed.
QString joinFromEditing(const QString& editing, const std::vector<DescTable>& tables) {
    QStringList out;
    std::set<int> used;
    bool lastWasTable = false;
    auto writeTable = [&](const DescTable& table) {
        if (table.isEmpty()) return;
        // The blank line keeps a table from fusing with a bar line written just above it when the
        // text is parsed again.
        if (!out.isEmpty() && isRowLine(out.last())) out << QString();
        out << table.toMarkdown().split(QLatin1Char('\n'));
        lastWasTable = true;
    };
    for (const QString& line : editing.split(QLatin1Char('\n'))) {
        const std::optional<qlonglong> n = tokenNumber(line);
        if (n && *n >= 1 && *n <= static_cast<qlonglong>(tables.size()) && !used.count(static_cast<int>(*n - 1))) {
            const int index = static_cast<int>(*n - 1);
            used.insert(index);
            writeTable(tables[index]);
            continue;
        }
        // Keeps a text line that starts with a bar from joining the table above it.
        if (lastWasTable && isRowLine(line)) out << QString();
        out << line;
        lastWasTable = false;
    }
    for (size_t i = 0; i < tables.size(); ++i)
        if (!used.count(static_cast<int>(i))) writeTable(tables[i]);
    while (!out.isEmpty() && !hasVisible(out.last())) out.removeLast();
    return out.join(QLatin1Char('\n'));
}

QString tableToken(int index) { return QStringLiteral("[جدول ") + QString::number(index + 1) + QStringLiteral("]"); }

// Example: with tokens 1, 2 and 3, removing index 1 drops token 2 and rewrites token 3 as token 2.
// Rewritten tokens use ASCII digits, while tokens below the index keep their line as typed.
QString removeTableToken(const QString& editing, int index) {
    QStringList out;
    for (const QString& line : editing.split(QLatin1Char('\n'))) {
        const std::optional<qlonglong> n = tokenNumber(line);
        if (n && *n - 1 == index) continue;
        if (n && *n - 1 > index) {
            out << QStringLiteral("[جدول ") + QString::number(*n - 1) + QStringLiteral("]");
            continue;
        }
        out << line;
    }
    return out.join(QLatin1Char('\n'));
}

std::optional<int> tokenIndex(const QString& line) {
    const std::optional<qlonglong> n = tokenNumber(line);
    // Rejects zero, negative and out-of-int numbers, so the returned index is always at least 0.
    if (!n || *n < 1 || *n > INT_MAX) return std::nullopt;
    return static_cast<int>(*n - 1);
}

}  // namespace description_table
