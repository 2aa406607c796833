/*
 * Splits comma-separated text into records and optionally into a header plus data rows. parse
 * walks the bytes once as a small state machine: quoted says a quoted field is open, wasQuoted
 * says the current field began with a quote, and the endField and endRow lambdas push the field
 * and the row, dropping blank lines. table runs parse and trims the first record into the header.
 * Table::column finds a header index, and Table::cell reads a trimmed value, or empty when the row
 * is short or the index is -1.
 */
#include "csv_reader.h"

namespace csv {

namespace {

// Only spaces and tabs are stripped; other whitespace stays part of the value.
std::string trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t')) --e;
    return std::string(s.substr(b, e - b));
}

bool blank(const Row& row) { return row.size() == 1 && row[0].empty(); }

}  // namespace

std::vector<Row> parse(std::string_view text) {
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    std::vector<Row> rows;
    Row row;
    std::string field;
    bool quoted = false;      // inside a quoted field
    bool wasQuoted = false;   // the field began with a quote: blanks after its end are dropped
    auto endField = [&] {
        row.push_back(field);
        field.clear();
        wasQuoted = false;
    };
    auto endRow = [&] {
        endField();
        if (!blank(row)) rows.push_back(std::move(row));
        row.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"') {
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    field += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                field += c;
            }
            continue;
        }
        // A quote opens a field only when nothing but blanks came before it in that field, and
        // only once per field. So a"b keeps its quote as text, and blanks before "x" are discarded
        // by the clear.
        if (c == '"' && (field.empty() || trim(field).empty()) && !wasQuoted) {
            field.clear();
            quoted = true;
            wasQuoted = true;
        } else if (c == ',') {
            endField();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
            endRow();
        } else if (wasQuoted && (c == ' ' || c == '\t')) {
            // Blanks between a closing quote and the next separator.
        } else {
            field += c;
        }
    }
    // Text that does not end with a line break still yields its last record. After a trailing line
    // break nothing is pending, so no extra row is made.
    if (quoted || !field.empty() || !row.empty() || wasQuoted) endRow();
    return rows;
}

int Table::column(std::string_view name) const {
    for (size_t i = 0; i < header.size(); ++i)
        if (header[i] == name) return static_cast<int>(i);
    return -1;
}

std::string Table::cell(const Row& row, int column) const {
    if (column < 0 || static_cast<size_t>(column) >= row.size()) return {};
    return trim(row[static_cast<size_t>(column)]);
}

Table table(std::string_view text) {
    Table t;
    std::vector<Row> rows = parse(text);
    if (rows.empty()) return t;
    for (const std::string& name : rows.front()) t.header.push_back(trim(name));
    // Data rows are moved as parsed: untrimmed and of any length. cell trims them on read.
    t.rows.assign(std::make_move_iterator(rows.begin() + 1), std::make_move_iterator(rows.end()));
    return t;
}

}  // namespace csv
