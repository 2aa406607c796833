/*
 * Checks the price_tiers helpers without a form. payload sorts readable rows by quantity and sends
 * them whatever their errors; error reports the first problem against the base price; badge turns
 * a price into a rounded discount text; rowsFrom turns stored JSON back into text rows. The last
 * test drives PriceTiersController's five-row add cap, its change notices, removal and loading.
 */
#include <gtest/gtest.h>

#include "models/price_tiers.h"
#include "screens/products/section_price_tiers.h"

namespace price_tiers_test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// One table case: the input rows, the base price, the expected payload JSON and the expected first
// error.
struct TierCase {
    const char* name;
    std::vector<price_tiers::Row> rows;
    double base;
    const char* payload;  // the JSON sent
    const char* error;    // empty: none
};

TEST(PriceTiers, OrderErrorsAndWhatIsSent) {
    // The payload keeps dearer and duplicate rows, so sending does not depend on checking. In "the
    // smallest problem first", the rows sort to 1 then 8; both are wrong, and the quantity-1
    // problem wins. Empty prices, empty or non-numeric quantities and the fractional quantity 2.5
    // are dropped, and surrounding spaces are trimmed.
    const std::vector<TierCase> cases = {
        {"sorted by quantity", {{"6", "900"}, {"3", "950"}}, 1000, R"([{"min_qty":3,"price":950.0},{"min_qty":6,"price":900.0}])", ""},
        {"a later tier dearer", {{"3", "950"}, {"6", "960"}}, 1000, R"([{"min_qty":3,"price":950.0},{"min_qty":6,"price":960.0}])",
         "يجب أن يكون سعر الـ6 قطعة أقل من السعر الذي قبله"},
        {"equal to the base price", {{"3", "1000"}}, 1000, R"([{"min_qty":3,"price":1000.0}])",
         "يجب أن يكون سعر الـ3 قطعة أقل من السعر الذي قبله"},
        {"no base price: any first price", {{"3", "5000"}, {"5", "4000"}}, 0,
         R"([{"min_qty":3,"price":5000.0},{"min_qty":5,"price":4000.0}])", ""},
        {"a negative base counts as none", {{"3", "5000"}}, -5, R"([{"min_qty":3,"price":5000.0}])", ""},
        {"one piece", {{"1", "900"}}, 1000, R"([{"min_qty":1,"price":900.0}])", "أقل كمية للجملة قطعتان"},
        {"quantity written twice", {{"4", "900"}, {"4", "800"}}, 1000,
         R"([{"min_qty":4,"price":900.0},{"min_qty":4,"price":800.0}])", "الكمية 4 مكتوبة مرتين"},
        {"the smallest problem first", {{"8", "990"}, {"1", "500"}}, 1000,
         R"([{"min_qty":1,"price":500.0},{"min_qty":8,"price":990.0}])", "أقل كمية للجملة قطعتان"},
        {"unreadable rows are left out silently", {{"5", ""}, {"", "700"}, {"x", "1"}, {"2.5", "10"}, {" 7 ", " 850 "}},
         1000, R"([{"min_qty":7,"price":850.0}])", ""},
        {"a price of 0 is accepted", {{"2", "0"}}, 1000, R"([{"min_qty":2,"price":0.0}])", ""},
        {"Arabic-Indic digits and separator", {{u("١٠"), u("٩٥٠٫٥")}}, 1000,
         R"([{"min_qty":10,"price":950.5}])", ""},
        {"no rows", {}, 1000, "[]", ""},
    };
    for (const TierCase& c : cases) {
        // Both sides are reparsed and dumped, so the literal's spacing does not matter.
        EXPECT_EQ(price_tiers::payload(c.rows).dump(), Json::parse(c.payload).dump()) << c.name;
        // value_or maps "no error" to an empty string to match the empty table entries.
        EXPECT_EQ(price_tiers::error(c.rows, c.base).value_or(QString()), u(c.error)) << c.name;
    }
}

TEST(PriceTiers, SavingBadges) {
    struct Case {
        const char* price;
        double base;
        const char* badge;  // empty: none
    };
    // The percentage rounds half away from zero: 875 of 1000 is 12.5 and gives -13%, 333 gives
    // 66.7 and -67%, and 750 of 2000 gives 62.5 and -63%. There is no badge at or above the base,
    // with base 0, or for unreadable text.
    const std::vector<Case> cases = {
        {"900", 1000, "-10%"},  {"950", 1000, "-5%"},  {"875", 1000, "-13%"},  // 12.5: halves away from zero
        {"0", 1000, "-100%"},   {"333", 1000, "-67%"}, {"750", 2000, "-63%"},
        {"1000", 1000, ""},     {"1200", 1000, ""},    {"900", 0, ""},
        {"", 1000, ""},         {"abc", 1000, ""},     {"٩٠٠", 1000, "-10%"},
        // Halves that 1 - price / base would bring a hair below .5 in binary.
        {"925", 1000, "-8%"},   {"9.25", 10, "-8%"},   {"555", 600, "-8%"},
        {"18.5", 20, "-8%"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(price_tiers::badge(u(c.price), c.base).value_or(QString()), u(c.badge)) << c.price << " of " << c.base;
}

TEST(PriceTiers, StoredTiersLoadAsTexts) {
    const Json stored = Json::parse(
        R"([{"min_qty":"3","price":1500.0},{"min_qty":10.7,"price":"12.50"},{"min_qty":4,"price":"abc"},
            {"min_qty":5},{"min_qty":6,"price":true},"junk",7,{"price":20}])");
    // The string quantity is kept; 10.7 is cut to 10; "12.50" becomes 12.5. Unreadable, missing or
    // boolean prices become "0", and a missing quantity becomes "0". Non-object entries are
    // skipped, so 8 entries give 6 rows.
    const std::vector<price_tiers::Row> rows = price_tiers::rowsFrom(stored);
    const std::vector<std::pair<QString, QString>> expected = {
        {"3", "1500"}, {"10", "12.5"}, {"4", "0"}, {"5", "0"}, {"6", "0"}, {"0", "20"}};
    ASSERT_EQ(rows.size(), expected.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].qty, expected[i].first) << i;
        EXPECT_EQ(rows[i].price, expected[i].second) << i;
    }
    // An object instead of an array gives no rows.
    EXPECT_TRUE(price_tiers::rowsFrom(Json::object()).empty());
}

TEST(PriceTiersController, AddsUpToFiveLoadsAnyNumberAndNotifies) {
    PriceTiersController c;
    int notes = 0;
    QObject::connect(&c, &PriceTiersController::changed, [&] { ++notes; });
    // Seven adds leave five rows and five notices.
    for (int i = 0; i < 7; ++i) c.add();
    EXPECT_EQ(c.size(), 5);
    EXPECT_EQ(notes, 5);  // the refused adds say nothing

    c.setQty(1, QStringLiteral("3"));
    c.setPrice(1, QStringLiteral("90"));
    c.setQty(9, QStringLiteral("3"));  // no such row
    // The two valid setters add two notices; the out-of-range index 9 stays silent.
    EXPECT_EQ(notes, 7);
    c.removeAt(0);
    EXPECT_EQ(c.size(), 4);
    EXPECT_EQ(c.rows()[0].qty, QStringLiteral("3"));
    // After row 0 is removed, the edited row is first and is the only one with both texts; the
    // blank rows are left out.
    EXPECT_EQ(c.payload().dump(), R"([{"min_qty":3,"price":90.0}])");

    Json seven = Json::array();
    for (int i = 2; i <= 8; ++i) seven.push_back({{"min_qty", i}, {"price", 100 - i}});
    const int before = c.generation();
    // load ignores the five-row cap and raises the generation.
    c.load(seven);
    EXPECT_EQ(c.size(), 7);
    EXPECT_GT(c.generation(), before);
    c.add();
    // With seven rows loaded, add is refused because the count is already above five.
    EXPECT_EQ(c.size(), 7);
    c.load(Json::array());
    EXPECT_EQ(c.size(), 0);
}

}  // namespace
}  // namespace price_tiers_test
