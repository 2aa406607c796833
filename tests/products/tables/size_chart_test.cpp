/*
 * Unit tests of the size chart model and its helpers. They cover digit normalisation and range
 * parsing, which body measures a table holds, whether it counts as a size table and what status it
 * gets, and building a new chart. They also cover turning pasted HTML or spreadsheet text into a
 * table within limits on rows, columns and cell length, the editor's size list and missing sizes,
 * and the preview's discount and sold-out rules. The helpers u, cells and table build DescTable
 * values from string literals so each case reads like the table it stands for.
 */
#include <gtest/gtest.h>

#include "models/size_chart.h"
#include "screens/products/description_table_editor.h"
#include "screens/products/product_preview_screen.h"

namespace {

using namespace size_chart;

QString u(const char* s) { return QString::fromUtf8(s); }

QStringList cells(std::initializer_list<const char*> list) {
    QStringList out;
    for (const char* c : list) out << u(c);
    return out;
}

// A table with a header row and body rows, each written as a list of cells.
DescTable table(std::initializer_list<const char*> header, std::initializer_list<std::initializer_list<const char*>> rows) {
    DescTable t;
    t.header = cells(header);
    for (const auto& r : rows) t.rows.push_back(cells(r));
    return t;
}

TEST(SizeChartNumbers, DigitsAndDecimalSeparators) {
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"١٢٣", "123"},          {"۴۵۶", "456"},          {"٩٦٫٥", "96.5"},  {"96,5", "96.5"},
        {"1,000", "1,000"},      {"12,34", "12,34"},      {"S ٩٦-١٠٠", "S 96-100"}, {"abc", "abc"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(normDigits(u(in)), u(out)) << in;
}

TEST(SizeChartNumbers, Ranges) {
    struct Case {
        const char* cell;
        std::optional<Range> expected;
    };
    const std::vector<Case> cases = {
        {"100-96", Range{96, 100}},  {"96", Range{96, 96}},     {"XL", std::nullopt},
        {"10 20 30", Range{10, 20}}, {"٩٦-١٠٠", Range{96, 100}}, {"-5", Range{5, 5}},
        {"96,5 - 98", Range{96.5, 98}},
    };
    for (const Case& c : cases) EXPECT_EQ(parseRange(u(c.cell)), c.expected) << c.cell;
}

TEST(SizeChartMeasures, ColumnsUnitsAndHeight) {
    struct Case {
        const char* name;
        DescTable table;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"chest and waist",
         table({"المقاس", "الصدر (سم)", "الخصر (سم)"}, {{"S", "88-92", "70-74"}, {"M", "96-100", "78"}, {"L", "104", "86"}}),
         {"chest", "waist"}},
        {"a column with one number is skipped",
         table({"المقاس", "الصدر (سم)", "الخصر (سم)"}, {{"S", "88", "70"}, {"M", "", "78"}, {"L", "", "86"}}),
         {"waist"}},
        {"one size row recognises nothing", table({"المقاس", "الصدر (سم)"}, {{"S", "88"}}), {}},
        {"inch mark turns a bare length into the height",
         table({"المقاس", "الطول \""}, {{"S", "55"}, {"M", "60-65"}, {"L", "70"}}), {"height"}},
        {"the same length in centimetres is no height", table({"المقاس", "الطول"}, {{"S", "55"}, {"M", "60"}, {"L", "70"}}),
         {}},
        {"pounds shrink a bare length below a body's height",
         table({"المقاس", "الطول lb"}, {{"S", "200"}, {"M", "300"}}), {}},
        {"a bare length of grown bodies", table({"المقاس", "الطول"}, {{"S", "150-160"}, {"M", "170-190"}}), {"height"}},
        {"a short bare length counts only beside an age column",
         table({"المقاس", "الطول", "العمر"}, {{"2", "80-90", "2-3"}, {"4", "100-110", "4-5"}}), {"age", "height"}},
        {"a garment length never counts", table({"المقاس", "طول القطعة"}, {{"S", "150"}, {"M", "190"}}), {}},
        {"a body length counts whatever its values", table({"المقاس", "طول الجسم"}, {{"S", "60"}, {"M", "70"}}),
         {"height"}},
        {"neck, foot, weight and hips by their words",
         table({"Size", "Collar", "Foot (cm)", "Weight kg", "الأرداف"},
               {{"S", "38", "24", "50-60", "90"}, {"M", "40", "25", "60-70", "96"}}),
         {"neck", "foot", "weight", "hips"}},
        {"sizes across the heading row",
         table({"المقاس", "S", "M", "L"}, {{"الصدر", "88", "96", "104"}, {"الخصر", "70", "78", "86"}}), {"chest", "waist"}},
        {"a size heading keeps the columns when both read",
         table({"المقاس", "الصدر", "الخصر"}, {{"الورك", "90", "70"}, {"الكتف", "40", "44"}, {"رقبة", "38", "40"}}),
         {"chest", "waist"}},
        {"without a size heading the richer rows win",
         table({"x", "الصدر", "الخصر"}, {{"الورك", "90", "70"}, {"الكتف", "40", "44"}, {"رقبة", "38", "40"}}),
         {"hips", "shoulder", "neck"}},
        {"a heading without body rows", table({"المقاس", "الصدر"}, {}), {}},
    };
    for (const Case& c : cases) EXPECT_EQ(chartMeasures(c.table), c.expected) << c.name;

    // Without a header the first row is the heading row.
    DescTable plain;
    plain.rows = {cells({"المقاس", "الصدر"}), cells({"S", "88"}), cells({"M", "96"})};
    EXPECT_EQ(chartMeasures(plain), QStringList{"chest"});
}

TEST(SizeChartMeasures, SizeTableDetectionAndStatus) {
    // A size word in the first heading cell makes a size table, in either language and with
    // diacritics. A size word in a later column does not, and an empty table is never one.
    EXPECT_TRUE(looksLikeSizeTable(table({"المقاس", "الصدر"}, {})));
    EXPECT_TRUE(looksLikeSizeTable(table({"SIZE"}, {})));
    EXPECT_TRUE(looksLikeSizeTable(table({"مَقاس القدم"}, {})));
    EXPECT_FALSE(looksLikeSizeTable(table({"اللون", "المقاس"}, {})));
    EXPECT_FALSE(looksLikeSizeTable(DescTable{}));

    const Status works = statusOf(table({"المقاس", "الصدر", "الخصر"}, {{"S", "88", "70"}, {"M", "96", "78"}}));
    EXPECT_EQ(works.kind, Status::Kind::Works);
    // Works names the recognised measures in the customer-facing text. Hint appears when a size
    // heading has no usable measures.
    EXPECT_EQ(works.text, u("«احسب قياسي» يعمل في متجرك بهذا الجدول — يُدخل الزبون: الصدر، الخصر، ويظهر له مقاسه."));
    const Status hint = statusOf(table({"المقاس", "اللون"}, {{"S", "أحمر"}, {"M", "أزرق"}}));
    EXPECT_EQ(hint.kind, Status::Kind::Hint);
    EXPECT_TRUE(hint.text.startsWith(u("ليظهر «احسب قياسي» للزبون")));
    // Numbers without any size heading: the measures are read, nothing more is hinted.
    const DescTable noHeading = table({"", "الصدر"}, {{"A", "88"}, {"B", "96"}});
    // Measures without a size heading still give Works, though the table is not a size table.
    EXPECT_EQ(statusOf(noHeading).kind, Status::Kind::Works);
    EXPECT_FALSE(looksLikeSizeTable(noHeading));
    // No numbers at all give None.
    EXPECT_EQ(statusOf(table({"الخامة", "قطن"}, {{"اللون", "أحمر"}})).kind, Status::Kind::None);
}

TEST(SizeChartBuild, SizesFromOptions) {
    using Options = std::vector<std::pair<QString, QStringList>>;
    // The first option whose name is a size word wins. Its values are trimmed and blanks dropped,
    // and later size options are ignored.
    EXPECT_EQ(sizesFromOptions(Options{{u("اللون"), {u("أحمر")}}, {u("Size"), {u(" S "), u("  "), u("M")}}}),
              (QStringList{"S", "M"}));
    EXPECT_EQ(sizesFromOptions(Options{{u("المقاس"), {u("40"), u("41")}}, {u("size"), {u("S")}}}),
              (QStringList{"40", "41"}));
    EXPECT_TRUE(sizesFromOptions(Options{{u("اللون"), {u("أحمر")}}}).isEmpty());
}

TEST(SizeChartBuild, NewChartInCatalogueOrder) {
    // Measures come out in catalogue order, chest before waist, whatever order is asked. Without
    // sizes, four default rows from S to XL are used.
    const DescTable t = buildSizeTable({"waist", "chest"}, {});
    EXPECT_EQ(*t.header, cells({"المقاس", "الصدر (سم)", "الخصر (سم)"}));
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.rows[0], cells({"S", "", ""}));
    EXPECT_EQ(t.rows[3], cells({"XL", "", ""}));
    const DescTable mine = buildSizeTable({"chest", "waist", "length"}, {"S", "M", "L"});
    // length maps to the garment-length column, and the given sizes replace the defaults.
    EXPECT_EQ(*mine.header, cells({"المقاس", "الصدر (سم)", "الخصر (سم)", "طول القطعة (سم)"}));
    EXPECT_EQ(mine.rows.size(), 3u);
}

// A table copied from a web page: the first table's rows and cells as plain text, header
// cells included, entities decoded, and the same refusals as pasted text.
TEST(SizeChartPaste, TablesFromPastedHtml) {
    const auto t = tableFromPastedHtml(
        u("<p>قبل</p><TABLE class=x><thead><tr><th>المقاس</th><th><b>الصدر</b>&nbsp;(سم)</th></tr></thead>"
          "<tbody><tr><td>S</td><td>86&ndash;90</td></tr>\n<tr><td>M &amp; L</td><td>&#57;&#x36;<br>cm</td>"
          "</tbody></table><table><tr><td>a</td><td>b</td></tr><tr><td>c</td><td>d</td></tr></table>"));
    ASSERT_TRUE(t);
    ASSERT_TRUE(t->header);
    EXPECT_EQ(*t->header, cells({"المقاس", "الصدر (سم)"}));
    ASSERT_EQ(t->rows.size(), 2u);  // only the first table
    EXPECT_EQ(t->rows[0], cells({"S", "86–90"}));
    // Entities are decoded (the dash entity, and decimal and hex digits to 96), tags inside cells
    // are dropped, and a line break becomes a space.
    EXPECT_EQ(t->rows[1], cells({"M & L", "96 cm"}));

    struct Refused {
        const char* html;
    };
    // The refusals are: no table, a single row, a single column, and empty input.
    for (const Refused& c : {Refused{"<p>no table</p>"}, Refused{"<table><tr><td>S</td><td>88</td></tr></table>"},
                             Refused{"<table><tr><td>S</td></tr><tr><td>M</td></tr></table>"}, Refused{""}})
        EXPECT_FALSE(tableFromPastedHtml(u(c.html))) << c.html;
}

TEST(SizeChartPaste, TablesFromSpreadsheetText) {
    // A lone header line, a single column or empty text gives nothing.
    EXPECT_FALSE(tableFromPastedText(u("المقاس\tالصدر")));
    EXPECT_FALSE(tableFromPastedText(u("S\nM\nL")));
    EXPECT_FALSE(tableFromPastedText(u("")));

    // Cells are trimmed, both CRLF and LF end a row, a line of only tabs is dropped, and short
    // rows are padded to the header's width.
    const auto t = tableFromPastedText(u("المقاس\t الصدر \r\nS\t88\n\t\nM\n"));
    ASSERT_TRUE(t);
    EXPECT_EQ(*t->header, cells({"المقاس", "الصدر"}));
    ASSERT_EQ(t->rows.size(), 2u);  // the blank line is dropped, the trailing break adds nothing
    EXPECT_EQ(t->rows[1], cells({"M", ""}));

    QString many;
    for (int i = 0; i < 70; ++i) many += QStringLiteral("r%1\t%1\n").arg(i);
    const auto tall = tableFromPastedText(many);
    ASSERT_TRUE(tall);
    // Rows are capped at 60.
    EXPECT_EQ(tall->rows.size(), 60u);

    QStringList wide;
    for (int i = 0; i < 15; ++i) wide << QString::number(i);
    const auto cut = tableFromPastedText(wide.join('\t') + "\n" + wide.join('\t') + "\t" + QString(250, 'x'));
    ASSERT_TRUE(cut);
    // Columns are capped at 12, in the header and in each row.
    EXPECT_EQ(cut->header->size(), 12);
    EXPECT_EQ(cut->rows[0].size(), 12);

    const auto longCell = tableFromPastedText(QString(250, 'y') + "\tb\nc\td");
    ASSERT_TRUE(longCell);
    // Cells are cut to 200 characters.
    EXPECT_EQ(longCell->header->at(0).size(), 200);
}

TEST(TableEditorRules, SizeListAndMissingSizes) {
    // Sizes split on Arabic or Latin commas and line breaks, are trimmed with empties dropped, and
    // the list stops at 30.
    EXPECT_EQ(description_tables::sizeList(u("S، M,, L\nXL ,")), (QStringList{"S", "M", "L", "XL"}));
    QStringList many;
    for (int i = 0; i < 35; ++i) many << QString::number(i);
    EXPECT_EQ(description_tables::sizeList(many.join(',')).size(), 30);

    // Sizes match case-insensitively after normalisation, so the "٣ X-L" row covers 3XL. A row
    // counts as present even with empty measures, which leaves M and 4XL missing.
    const DescTable chart = table({"المقاس", "الصدر"}, {{"s", "88"}, {"L", ""}, {"٣ X-L", ""}});
    EXPECT_EQ(description_tables::missingSizes(chart, {"S", "M", "L", "3XL", "4XL"}), (QStringList{"M", "4XL"}));
    EXPECT_TRUE(description_tables::missingSizes(chart, {}).isEmpty());
    // Not a size table: nothing is missing.
    EXPECT_TRUE(description_tables::missingSizes(table({"اللون", "الصدر"}, {{"S", "1"}}), {"M"}).isEmpty());
}

TEST(ProductPreviewRules, DiscountPercentage) {
    struct Case {
        std::optional<double> price, compareAt;
        int pct;
    };
    const std::vector<Case> cases = {
        {90, 100, 10}, {66.5, 100, 34}, {100, 100, 0}, {120, 100, 0}, {std::nullopt, 100, 0},
        {90, std::nullopt, 0}, {2, 3, 33}, {0.5, 1, 50}, {1, 7, 86},
    };
    for (const Case& c : cases) {
        ProductPreviewData d;
        d.price = c.price;
        d.compareAtPrice = c.compareAt;
        EXPECT_EQ(product_preview::discountPct(d), c.pct)
            << c.price.value_or(-1) << " / " << c.compareAt.value_or(-1);
        // hasDiscount holds exactly when the percentage is positive.
        EXPECT_EQ(product_preview::hasDiscount(d), c.pct > 0);
    }
}

TEST(ProductPreviewRules, SoldOut) {
    ProductPreviewData d;
    d.trackInventory = true;
    EXPECT_TRUE(product_preview::soldOut(d));  // no stock counts as 0
    d.stock = 2;
    EXPECT_FALSE(product_preview::soldOut(d));
    d.stock = 0;
    // Digital overrides a zero stock, and without tracking nothing is ever sold out.
    d.digital = true;
    EXPECT_FALSE(product_preview::soldOut(d));
    d.digital = false;
    d.trackInventory = false;
    EXPECT_FALSE(product_preview::soldOut(d));
}

}  // namespace
