// The label rules that need no drawing: which symbology carries a code, where labels go
// on rolls and sheets, the stored label settings and the item record.

#include <gtest/gtest.h>

#include "pos/printing/text_util.h"

#include "models/label_layout.h"
#include "services/label_prefs.h"

namespace {

// These tests cover the label rules that need no drawing, all through the free functions and types
// of the label layout model and the label preferences service. The symbology case checks each code
// against `barcodeFor`. The layout cases check page counts, label places and measures for each
// size. The preference cases read and write the four stored texts. The item cases read a loosely
// typed JSON record. Most checks are tables of cases, each run under `SCOPED_TRACE`, so a failing
// row names its input.
TEST(LabelSymbology, ChecksDigitsBeforeChoosingARetailCode) {
    struct Case {
        const char* code;
        std::optional<Symbology> expected;
    };
    // Worked check digits, using the standard retail sums: EAN-13 `629104150021` weighs to 57, so
    // its check digit is 3 and a final 4 drops to Code128. UPC-A `03600029145` gives 58, so its
    // check digit is 2. EAN-8 `9638507` gives 86, so its check digit is 4. Codes with other
    // lengths, letters or spaces use Code128. Non-ASCII text, a tab, and empty or blank input get
    // no symbology at all.
    const std::vector<Case> cases = {
        {"6291041500213", Symbology::ean13},
        {"6291041500214", Symbology::code128},  // wrong check digit
        {"  4006381333931 ", Symbology::ean13},  // trimmed first
        {"036000291452", Symbology::upcA},
        {"036000291453", Symbology::code128},
        {"96385074", Symbology::ean8},
        {"96385075", Symbology::code128},
        {"1234567", Symbology::code128},  // no retail length
        {"12345678901234", Symbology::code128},
        {"SKU-42a", Symbology::code128},
        {"A B", Symbology::code128},
        {"قميص", std::nullopt},
        {"١٢٣٤٥٦٧٨", std::nullopt},  // Arabic-Indic digits
        {"AB\tC", std::nullopt},
        {"", std::nullopt},
        {"   ", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // `t()` turns the UTF-8 literal into the string type `barcodeFor` takes. `std::nullopt` in
        // the table means no barcode can be drawn.
        EXPECT_EQ(barcodeFor(t(c.code)), c.expected);
    }
}

TEST(LabelLayout, PagesAndPlacesOfRollsAndSheets) {
    const LabelSize& roll = LabelSize::byId("50x30");
    const LabelSize& sheet = LabelSize::byId("a4");
    struct Case {
        const LabelSize* size;
        int labels;
        int pages;
    };
    // A roll holds one label per page, so its page count equals the label count and zero labels
    // give zero pages. The sheet holds 24 per page, so 25 labels need 2 pages and 49 need 3.
    const std::vector<Case> cases = {
        {&roll, 0, 0}, {&roll, 1, 1}, {&roll, 3, 3}, {&sheet, 1, 1},
        {&sheet, 24, 1}, {&sheet, 25, 2}, {&sheet, 48, 2}, {&sheet, 49, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size->id.toStdString() + " " + std::to_string(c.labels));
        EXPECT_EQ(label_layout::pageCount(c.labels, *c.size), c.pages);
    }

    struct PlaceCase {
        int index;
        int page, column, row;
    };
    // The sheet has three columns filled row by row. Index 23 is page 0, row 23/3 = 7, column 23%3
    // = 2. Index 24 starts page 1 at column 0, row 0.
    const std::vector<PlaceCase> places = {
        {0, 0, 0, 0}, {1, 0, 1, 0}, {2, 0, 2, 0}, {3, 0, 0, 1}, {23, 0, 2, 7}, {24, 1, 0, 0}, {26, 1, 2, 0},
    };
    for (const PlaceCase& c : places) {
        SCOPED_TRACE(c.index);
        const label_layout::Place p = label_layout::placeOf(c.index, sheet);
        EXPECT_EQ(p.page, c.page);
        EXPECT_EQ(p.column, c.column);
        EXPECT_EQ(p.row, c.row);
        // Every roll label is alone on its own page at column 0, row 0, whatever the index.
        const label_layout::Place r = label_layout::placeOf(c.index, roll);
        EXPECT_EQ(r.page, c.index);
        EXPECT_EQ(r.column, 0);
        EXPECT_EQ(r.row, 0);
    }

    // Three copies of one job and one of another: four labels, in job order.
    const std::vector<LabelJob> jobs = {{3, LabelItem{}}, {1, LabelItem{}}};
    // `labelCount` sums the copies of every job: 3 + 1 = 4. Four labels give four roll pages but
    // fit on one sheet page.
    EXPECT_EQ(label_layout::labelCount(jobs), 4);
    EXPECT_EQ(label_layout::pageCount(label_layout::labelCount(jobs), roll), 4);
    EXPECT_EQ(label_layout::pageCount(label_layout::labelCount(jobs), sheet), 1);
}

TEST(LabelLayout, MeasuresOfEachSize) {
    struct Case {
        const char* id;
        double width, height, margin, scale, pageW, pageH;
    };
    // The sheet label width is given in points and converted to millimetres, about 69.98 mm.
    const double sheetWidth = 198.3752 * 25.4 / 72;
    // In each case the expected scale is the label height over 30: 1 for the two 30 mm rolls,
    // 40/30 for 60×40, and 37/30 for the sheet. The page size equals the label size on rolls and
    // is 210×297 mm for A4.
    const std::vector<Case> cases = {
        {"40x30", 40, 30, 1.5, 1, 40, 30},
        {"50x30", 50, 30, 1.5, 1, 50, 30},
        {"60x40", 60, 40, 1.5, 40.0 / 30, 60, 40},
        {"a4", sheetWidth, 37, 3, 37.0 / 30, 210, 297},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const LabelSize& s = LabelSize::byId(c.id);
        EXPECT_EQ(s.id, c.id);
        EXPECT_NEAR(label_layout::labelWidthMm(s), c.width, 1e-4);
        EXPECT_DOUBLE_EQ(label_layout::labelHeightMm(s), c.height);
        EXPECT_DOUBLE_EQ(label_layout::marginMm(s), c.margin);
        EXPECT_NEAR(label_layout::scaleOf(s), c.scale, 1e-9);
        EXPECT_DOUBLE_EQ(label_layout::pageWidthMm(s), c.pageW);
        EXPECT_DOUBLE_EQ(label_layout::pageHeightMm(s), c.pageH);
    }
    // Three sheet labels side by side stay inside the A4 width.
    EXPECT_LT(3 * label_layout::labelWidthMm(LabelSize::byId("a4")), 210.0);
    // An unknown size id falls back to the 40×30 entry rather than failing.
    EXPECT_EQ(LabelSize::byId("70x40").id, "40x30");
    ASSERT_EQ(LabelSize::all().size(), 4u);
    EXPECT_EQ(LabelSize::all()[3].label, t("ورقة A4 — 24 ملصقًا (70×37)"));

    // The barcode takes what the texts leave, within 5 mm and the inner height.
    EXPECT_DOUBLE_EQ(label_layout::barcodeHeightMm(27, 10), 16);
    EXPECT_DOUBLE_EQ(label_layout::barcodeHeightMm(27, 25), 5);
    EXPECT_DOUBLE_EQ(label_layout::barcodeHeightMm(27, -5), 27);
}

TEST(LabelPrefsList, ReadsFourTextsAndFallsBackToDefaults) {
    // `fromList` expects exactly the printer URL, the printer name, the size id and the store-name
    // flag, in that order.
    const LabelPrefs saved = LabelPrefs::fromList({"ipp://shop/label", t("طابعة الملصقات"), "a4", "0"});
    EXPECT_TRUE(saved.hasPrinter());
    EXPECT_EQ(saved.name, t("طابعة الملصقات"));
    EXPECT_EQ(saved.sizeId, "a4");
    EXPECT_FALSE(saved.showStoreName);
    EXPECT_EQ(saved.toList(), QStringList({"ipp://shop/label", t("طابعة الملصقات"), "a4", "0"}));

    // An empty URL means no printer, and an empty name is read as no name. An unknown size becomes
    // 40×30. `toList` writes the flag back as "1" or "0", so "yes" does not survive the round
    // trip.
    const LabelPrefs odd = LabelPrefs::fromList({"", "", "90x10", "yes"});
    EXPECT_FALSE(odd.hasPrinter());
    EXPECT_FALSE(odd.name.has_value());
    EXPECT_EQ(odd.sizeId, "40x30");
    EXPECT_TRUE(odd.showStoreName);  // hidden only by exactly "0"
    EXPECT_EQ(odd.toList(), QStringList({"", "", "40x30", "1"}));

    // With fewer than four texts nothing is taken: even the given URL and size are dropped for the
    // defaults.
    const LabelPrefs tooShort = LabelPrefs::fromList({"ipp://x", "x", "a4"});
    EXPECT_FALSE(tooShort.hasPrinter());
    EXPECT_EQ(tooShort.sizeId, "40x30");
    EXPECT_TRUE(tooShort.showStoreName);
}

TEST(LabelItemRecord, ReadsLeniently) {
    // The record mixes types on purpose. The id is a number, the price and stock are strings, and
    // the tracking flag is the number 0.
    const LabelItem full = LabelItem::fromJson(Json::parse(R"({"variant_id": 17, "product_name": "قميص قطن",
        "variant_name": "  أزرق ", "price": "12500", "barcode": " 6291041500213 ", "stock_quantity": "4",
        "track_inventory": 0})"));
    EXPECT_EQ(full.variantId, "17");
    // Only blank variant names are dropped. Otherwise the name keeps its spaces in the title,
    // while the barcode is trimmed.
    EXPECT_EQ(full.title(), t("قميص قطن —   أزرق "));
    EXPECT_DOUBLE_EQ(full.price, 12500);
    EXPECT_EQ(full.barcode, "6291041500213");
    EXPECT_EQ(full.stockQuantity, 4);
    EXPECT_TRUE(full.trackInventory);  // only a real false turns tracking off

    const LabelItem bare = LabelItem::fromJson(Json::parse(R"({"variant_id": "v1", "variant_name": "  ",
        "barcode": "", "track_inventory": false})"));
    EXPECT_EQ(bare.productName, "");
    EXPECT_FALSE(bare.variantName.has_value());
    EXPECT_EQ(bare.title(), "");
    EXPECT_DOUBLE_EQ(bare.price, 0);
    EXPECT_FALSE(bare.barcode.has_value());
    EXPECT_FALSE(bare.trackInventory);
}

}  // namespace
