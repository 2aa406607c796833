/*
 * Table-driven tests for csv::parse and csv::table. Each case names one habit of spreadsheet
 * output and the rows the reader must return: a byte-order mark, quoted commas and line breaks,
 * doubled quotes, mixed line ends, blank lines and Arabic text. The table test checks that headers
 * are found by trimmed name and that short rows read as empty cells.
 */
#include <gtest/gtest.h>

#include "fakestore/csv_reader.h"

namespace {

// The name is shown through SCOPED_TRACE when a case fails; rows hold the expected fields of each
// line.
struct Case {
    const char* name;
    std::string text;
    std::vector<csv::Row> rows;
};

TEST(CsvReader, ReadsWhatSpreadsheetsWrite) {
    const std::vector<Case> cases = {
        {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
        {"byte-order mark dropped", "\xEF\xBB\xBFname,phone\r\nx,1\r\n", {{"name", "phone"}, {"x", "1"}}},
        {"quoted comma", "\"Haddad, Omar\",0933\n", {{"Haddad, Omar", "0933"}}},
        {"doubled quote", "\"say \"\"hi\"\"\",x\n", {{"say \"hi\"", "x"}}},
        {"line break inside quotes", "\"line one\nline two\",3\n", {{"line one\nline two", "3"}}},
        {"empty fields kept", "a,,c\n,,\n", {{"a", "", "c"}, {"", "", ""}}},
        {"blank lines skipped", "a\n\n\r\nb\n", {{"a"}, {"b"}}},
        {"no final newline", "a,b", {{"a", "b"}}},
        {"old Mac line ends", "a\rb\r", {{"a"}, {"b"}}},
        {"Arabic untouched", "الاسم,المدينة\n\"أحمد، الحلبي\",حلب\n", {{"الاسم", "المدينة"}, {"أحمد، الحلبي", "حلب"}}},
        {"blanks after closing quote", "\"a\" ,b\n", {{"a", "b"}}},
        {"unterminated quote runs to the end", "\"open,\nstill", {{"open,\nstill"}}},
        {"trailing comma gives an empty last field", "a,\n", {{"a", ""}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(csv::parse(c.text), c.rows);
    }
}

TEST(CsvReader, TableFindsColumnsByTrimmedHeaderName) {
    // The first header carries a byte-order mark and spaces yet is still found as "الاسم", and the
    // padded cell " 0933 " reads back as "0933".
    const csv::Table t = csv::table("\xEF\xBB\xBF الاسم ,الموبايل,الإيميل\n\"سارة، الشامي\", 0933 \nعلي\n");
    ASSERT_EQ(t.rows.size(), 2u);
    const int name = t.column("الاسم"), phone = t.column("الموبايل"), email = t.column("الإيميل");
    // A header that is not present gives -1.
    EXPECT_EQ(t.column("المدينة"), -1);
    EXPECT_EQ(t.cell(t.rows[0], name), "سارة، الشامي");
    EXPECT_EQ(t.cell(t.rows[0], phone), "0933");
    EXPECT_EQ(t.cell(t.rows[1], phone), "");  // a short row reads as empty cells
    EXPECT_EQ(t.cell(t.rows[1], email), "");
    // Empty input gives a table with no header.
    EXPECT_TRUE(csv::table("").header.empty());
}

}  // namespace
