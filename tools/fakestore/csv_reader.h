#pragma once

#include <string>
#include <string_view>
#include <vector>

// Reads comma-separated text as spreadsheet programs write it: fields in double quotes may
// hold commas, line breaks and doubled quotes; a UTF-8 byte-order mark at the start is
// dropped; lines end in "\n", "\r\n" or "\r". Bytes are kept as they are, so Arabic text
// passes through untouched. The fake store reads the seeded tables and uploads with it.
namespace csv {

using Row = std::vector<std::string>;

// Every record of the text, blank lines skipped. An unterminated quote runs to the end.
std::vector<Row> parse(std::string_view text);

// The records as objects keyed by the (trimmed) names of the first row; missing cells
// read as "". Empty when there is no header.
struct Table {
    Row header;
    std::vector<Row> rows;
    // The column's index, or -1.
    int column(std::string_view name) const;
    std::string cell(const Row& row, int column) const;
};
Table table(std::string_view text);

}  // namespace csv
