/*
 * Tests the product-description format, which mixes free text with bar-delimited table blocks.
 * parseDescription splits text into text and table blocks, and DescTable::toMarkdown writes a
 * table back. splitForEditing replaces each table with a numbered token for the plain editor, and
 * joinFromEditing puts tables back where their tokens stand, appending any that were left
 * unplaced. The cases cover size limits, escapes, line-ending handling and token parsing.
 */
#include <gtest/gtest.h>

#include "models/description_format.h"

using namespace description_table;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Keeps only the table blocks of a parse, in order.
std::vector<DescTable> tablesOf(const QString& text) {
    std::vector<DescTable> out;
    for (const DescBlock& b : parseDescription(text))
        if (b.table) out.push_back(*b.table);
    return out;
}

}  // namespace

// Text with no bar lines is one block kept exactly, CRLF included, and empty input gives no
// blocks.
TEST(DescriptionFormat, TextWithoutBarsIsOneUnchangedBlock) {
    const QString text = u("سطر أول\r\nسطر ثانٍ\n\n  مسافة");
    const auto blocks = parseDescription(text);
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(*blocks[0].text, text);
    EXPECT_TRUE(parseDescription(QString()).empty());
}

// A table needs at least two bar lines in a row. A separator on the second line makes the first
// line a header, a separator anywhere else is dropped, and rows with only blank cells are removed.
TEST(DescriptionFormat, BlocksOfRowLines) {
    struct Case {
        const char* name;
        const char* text;
        int tables;
        bool header;
        int rows;
    };
    const Case cases[] = {
        {"header, separator, one row", "| a | b |\n|---|---|\n| 1 | 2 |", 1, true, 1},
        {"header and separator only", "| a | b |\n| :--- | ---: |", 1, true, 0},
        {"single row line stays text", "| a | b |", 0, false, 0},
        {"two rows without separator", "| a | b |\n| 1 | 2 |", 1, false, 2},
        {"leading separator dropped", "|---|---|\n| a | b |\n| 1 | 2 |", 1, false, 2},
        {"third-line separator dropped", "| a |\n| b |\n|---|\n| c |", 1, false, 3},
        {"empty rows vanish", "| a | b |\n|---|---|\n|  |   |\n| 1 |", 1, true, 1},
        {"bare bar line counts as a row, then drops as empty", "| x |\n|", 1, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tables = tablesOf(u(c.text));
        ASSERT_EQ(static_cast<int>(tables.size()), c.tables);
        if (c.tables == 0) continue;
        EXPECT_EQ(tables[0].header.has_value(), c.header);
        EXPECT_EQ(static_cast<int>(tables[0].rows.size()), c.rows);
    }
}

// Around a table, CRLF and a lone CR become LF while inner spacing stays. A single bar line after
// the table stays in the text block.
TEST(DescriptionFormat, TextAroundTablesKeepsItsPlaceAndLines) {
    const QString text = u("مقدمة\r\n\r\n  مسافة\n| a | b |\n|---|---|\n| 1 | 2 |\nبعد\r| x |");
    const auto blocks = parseDescription(text);
    ASSERT_EQ(blocks.size(), 3u);
    EXPECT_EQ(*blocks[0].text, u("مقدمة\n\n  مسافة"));
    ASSERT_TRUE(blocks[1].isTable());
    EXPECT_EQ(*blocks[2].text, u("بعد\n| x |"));
}

// Runs of spaces inside a cell collapse to one, and a backslash before a bar makes it a literal
// bar. Other backslashes are kept, and the final bar is optional.
TEST(DescriptionFormat, CellsAreSplitTrimmedAndUnescaped) {
    const auto tables = tablesOf(u("|  a   b | c \\| d | e\\f |\n| 1 | 2 | last without bar"));
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_EQ(tables[0].rows.size(), 2u);
    EXPECT_EQ(tables[0].rows[0], (QStringList{u("a b"), u("c | d"), u("e\\f")}));
    EXPECT_EQ(tables[0].rows[1], (QStringList{u("1"), u("2"), u("last without bar")}));
}

// Thirteen columns are cut to 12, 61 body rows to 60, and a 250-character cell to 200.
TEST(DescriptionFormat, ReadLimitsCutColumnsRowsAndCells) {
    QString wide = u("|");
    for (int i = 0; i < 13; ++i) wide += u(" c%1 |").arg(i);
    QString text = wide + u("\n") + wide;
    const auto cols = tablesOf(text);
    ASSERT_EQ(cols.size(), 1u);
    EXPECT_EQ(cols[0].cols(), 12);
    EXPECT_EQ(cols[0].rows[0].size(), 12);

    // One header row, then 61 body rows, of which 60 are kept.
    QString tall = u("| h |\n|---|");
    for (int i = 0; i < 61; ++i) tall += u("\n| r%1 |").arg(i);
    EXPECT_EQ(tablesOf(tall)[0].rows.size(), 60u);

    const QString longCell(250, QLatin1Char('x'));
    const auto cut = tablesOf(u("| ") + longCell + u(" | b |\n| 1 |"));
    EXPECT_EQ(cut[0].rows[0][0].size(), 200);
    EXPECT_EQ(cut[0].rows[1], (QStringList{u("1"), QString()}));  // short rows are filled
}

// Bars are escaped, a backslash already before a bar is doubled so it survives, and CRLF becomes a
// space. The short row is written short but read back padded.
TEST(DescriptionFormat, WritingEscapesBarsAndLineBreaksAndReadsBack) {
    DescTable t;
    t.header = QStringList{u("المقاس"), u("a|b")};
    t.rows = {{u("S"), u("x\\|y")}, {u("two\r\nlines"), u("c")}, {u("short")}};
    EXPECT_EQ(t.toMarkdown(), u("| المقاس | a\\|b |\n| --- | --- |\n| S | x\\\\|y |\n| two lines | c |\n| short |"));
    const auto back = tablesOf(t.toMarkdown());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(*back[0].header, (QStringList{u("المقاس"), u("a|b")}));
    EXPECT_EQ(back[0].rows[0][1], u("x\\|y"));
    EXPECT_EQ(back[0].rows[2], (QStringList{u("short"), QString()}));
}

// Written without a header, a body row of only hyphens reads back as a separator and turns the
// first row into the header. A one-row table reads back as plain text, not a table.
TEST(DescriptionFormat, HeaderlessTableWithHyphenRowBecomesHeaded) {
    DescTable t;
    t.rows = {{u("a"), u("b")}, {u("---"), u("--")}, {u("1"), u("2")}};
    const auto back = tablesOf(t.toMarkdown());
    ASSERT_EQ(back.size(), 1u);
    ASSERT_TRUE(back[0].header.has_value());
    EXPECT_EQ(*back[0].header, (QStringList{u("a"), u("b")}));
    EXPECT_EQ(back[0].rows.size(), 1u);

    DescTable single;
    single.rows = {{u("only")}};
    EXPECT_TRUE(tablesOf(single.toMarkdown()).empty());
}

// Tables become tokens numbered from 1, each on its own line. Joining writes separators in the ---
// form and drops trailing blank lines, and missing text gives an empty string.
TEST(DescriptionFormat, SplitAndJoinRoundTrip) {
    const QString text = u("قبل\n| a | b |\n|---|---|\n| 1 | 2 |\nوسط\n| x | y |\n| z | w |\n\n\n");
    const auto [editing, tables] = splitForEditing(text);
    EXPECT_EQ(editing, u("قبل\n[جدول 1]\nوسط\n[جدول 2]\n\n\n"));
    ASSERT_EQ(tables.size(), 2u);
    EXPECT_EQ(joinFromEditing(editing, tables),
              u("قبل\n| a | b |\n| --- | --- |\n| 1 | 2 |\nوسط\n| x | y |\n| z | w |"));
    EXPECT_EQ(splitForEditing(std::nullopt).first, QString());
}

// Tokens accept Arabic-Indic digits and surrounding or inner spaces, while zero, out-of-range,
// repeated or overlong numbers stay text. Tables whose token is missing are appended at the end,
// with a blank line between adjacent tables. A bar line next to a table is set apart by a blank
// line.
TEST(DescriptionFormat, TokensOnJoin) {
    DescTable a;
    a.rows = {{u("a1")}, {u("a2")}};
    DescTable b;
    b.header = QStringList{u("b")};
    const std::vector<DescTable> two{a, b};
    const QString aText = u("| a1 |\n| a2 |");
    const QString bText = u("| b |\n| --- |");
    struct Case {
        const char* name;
        const char* editing;
        QString expected;
    };
    const Case cases[] = {
        {"arabic-indic digit", "[جدول ٢]\n[جدول 1]", bText + u("\n\n") + aText},
        {"spacing and mixed digits", "  [جدول١]  \nنص", aText + u("\nنص\n") + bText},
        {"zero and out of range stay text", "[جدول 0]\n[جدول 3]", u("[جدول 0]\n[جدول 3]\n") + aText + u("\n\n") + bText},
        {"repeated token stays text", "[جدول 1]\n[جدول 1]\n[جدول 2]", aText + u("\n[جدول 1]\n") + bText},
        {"too long a number stays text", "[جدول 99999999999999999999999]",
         u("[جدول 99999999999999999999999]\n") + aText + u("\n\n") + bText},
        {"bar line after table is set apart", "[جدول 1]\n| text |", aText + u("\n\n| text |\n\n") + bText},
        {"table after bar line is set apart", "| text |\n[جدول 1]\n[جدول 2]", u("| text |\n\n") + aText + u("\n\n") + bText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(joinFromEditing(u(c.editing), two), c.expected);
    }
}

// A table of empty cells keeps its shape but is dropped on join together with its token line, and
// trailing blank lines are trimmed.
TEST(DescriptionFormat, EmptyTableIsWrittenNowhere) {
    const std::vector<DescTable> tables{DescTable::empty(2, 3)};
    EXPECT_TRUE(tables[0].isEmpty());
    EXPECT_EQ(tables[0].cols(), 3);
    EXPECT_EQ(joinFromEditing(u("قبل\n[جدول 1]\nبعد"), tables), u("قبل\nبعد"));
    EXPECT_EQ(joinFromEditing(u("قبل\n   \n"), tables), u("قبل"));
}

// Removing index 0 deletes the first token's line and renumbers the later tokens in Western digits
// with single spacing. tokenIndex is zero-based, so twelve gives 11, and 0 is rejected.
TEST(DescriptionFormat, RemovingATokenRenumbersLaterOnes) {
    EXPECT_EQ(removeTableToken(u("a\n[جدول 1]\nb\n[جدول ٢]\n [جدول  3] "), 0), u("a\nb\n[جدول 1]\n[جدول 2]"));
    EXPECT_EQ(removeTableToken(u("[جدول 1]\n[جدول 2]\n[جدول 3]"), 1), u("[جدول 1]\n[جدول 2]"));
    EXPECT_EQ(tableToken(0), u("[جدول 1]"));
    EXPECT_EQ(tokenIndex(u(" [جدول ١٢] ")), 11);
    EXPECT_FALSE(tokenIndex(u("[جدول 0]")).has_value());
}
