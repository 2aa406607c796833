/*
 * Unit tests for the pure functions in `variants`: counting and generating combinations from
 * option groups, adding typed values to a group, rebuilding groups and combinations from stored
 * variants, and turning combinations into the JSON entries that the add and edit forms send.
 * `generate` forms the cross product of usable groups with the first group varying slowest. It
 * carries a combination's price, stock, id and active flag over whenever its name survives, and
 * leaves the vector untouched when it returns `Unchanged` or `TooMany`. The helpers `u`, `group`
 * and `names` only build inputs and read back names.
 */
#include <gtest/gtest.h>

#include "models/product.h"
#include "screens/products/variants_model.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Builds a group from UTF-8 name and values, leaving `valueInput` at its default.
OptionGroup group(const char* name, std::initializer_list<const char*> values) {
    OptionGroup g;
    g.name = u(name);
    for (const char* v : values) g.values << u(v);
    return g;
}

QStringList names(const std::vector<VariantCombo>& combos) {
    QStringList out;
    for (const VariantCombo& c : combos) out << c.name;
    return out;
}

TEST(VariantsModel, GeneratesFirstGroupSlowestAndSkipsUnusableGroups) {
    std::vector<OptionGroup> groups{group("اللون", {"أحمر", "أزرق"}), group("", {"x"}), group("المقاس", {"S", "M"}),
                                    group("الخامة", {})};
    // Only the two named groups with values count: 2 × 2 = 4.
    EXPECT_EQ(variants::comboCount(groups), 4);  // the nameless and the empty group do not count
    std::vector<VariantCombo> combos;
    ASSERT_EQ(variants::generate(groups, combos), variants::Generated::Replaced);
    EXPECT_EQ(names(combos), (QStringList{u("أحمر / S"), u("أحمر / M"), u("أزرق / S"), u("أزرق / M")}));
    ASSERT_EQ(combos[1].options.size(), 2u);
    EXPECT_EQ(combos[1].options[0], std::make_pair(u("اللون"), u("أحمر")));
    EXPECT_EQ(combos[1].options[1], std::make_pair(u("المقاس"), u("M")));
    // Freshly generated combinations start active.
    EXPECT_TRUE(combos[1].active);

    // Without a usable group the combinations are left exactly as they were.
    std::vector<OptionGroup> none{group("اللون", {})};
    // Only an empty group gives `Unchanged`, and the four combinations stay.
    EXPECT_EQ(variants::generate(none, combos), variants::Generated::Unchanged);
    EXPECT_EQ(combos.size(), 4u);
}

TEST(VariantsModel, CarriesPricesQuantitiesAndIdsOverRenamesAndNewValues) {
    std::vector<OptionGroup> groups{group("اللون", {"أحمر", "أزرق"}), group("المقاس", {"S"})};
    std::vector<VariantCombo> combos;
    (void)variants::generate(groups, combos);
    combos[0].price = QStringLiteral("2500");
    combos[0].stock = QStringLiteral("3");
    combos[0].existingId = QStringLiteral("v-9");
    combos[1].active = false;

    // A renamed group keeps every combination's values; only the option key changes.
    groups[0].name = u("لون القماش");
    // Names are built from values alone, so renaming a group keeps every name. Price, stock, id
    // and the inactive flag of the second combination all carry over.
    ASSERT_EQ(variants::generate(groups, combos), variants::Generated::Replaced);
    EXPECT_EQ(combos[0].price, QStringLiteral("2500"));
    EXPECT_EQ(combos[0].stock, QStringLiteral("3"));
    EXPECT_EQ(combos[0].existingId, QStringLiteral("v-9"));
    EXPECT_FALSE(combos[1].active);
    EXPECT_EQ(combos[0].options[0].first, u("لون القماش"));

    // A new value of an existing group keeps the old combinations and adds fresh ones.
    groups[1].values << QStringLiteral("M");
    (void)variants::generate(groups, combos);
    EXPECT_EQ(names(combos), (QStringList{u("أحمر / S"), u("أحمر / M"), u("أزرق / S"), u("أزرق / M")}));
    EXPECT_EQ(combos[0].price, QStringLiteral("2500"));
    EXPECT_TRUE(combos[1].price.isEmpty());
    EXPECT_FALSE(combos[1].existingId.has_value());

    // The first value of a further group changes every name: everything starts fresh.
    groups.push_back(group("الخامة", {"قطن"}));
    (void)variants::generate(groups, combos);
    EXPECT_EQ(combos[0].name, u("أحمر / S / قطن"));
    EXPECT_TRUE(combos[0].price.isEmpty());
}

TEST(VariantsModel, TwoGroupsWithOneNameShareTheKey) {
    // The second name differs only by surrounding spaces and counts as the same key. The expected
    // result holds just the later group's two values, with one option each.
    std::vector<OptionGroup> groups{group("اللون", {"أحمر"}), group(" اللون ", {"أزرق", "أخضر"})};
    std::vector<VariantCombo> combos;
    (void)variants::generate(groups, combos);
    EXPECT_EQ(names(combos), (QStringList{u("أزرق"), u("أخضر")}));
    ASSERT_EQ(combos[0].options.size(), 1u);
}

TEST(VariantsModel, RefusesMoreThanFiveHundredCombinations) {
    std::vector<OptionGroup> groups;
    for (const char* name : {"a", "b", "c"}) {
        OptionGroup g;
        g.name = QString::fromLatin1(name);
        // Three groups of 8 values give 8 × 8 × 8 = 512, above the limit of 500.
        for (int i = 0; i < 8; ++i) g.values << QString::number(i);
        groups.push_back(g);
    }
    std::vector<VariantCombo> combos(1);
    combos[0].name = QStringLiteral("kept");
    EXPECT_EQ(variants::comboCount(groups), 512);
    EXPECT_EQ(variants::generate(groups, combos), variants::Generated::TooMany);
    ASSERT_EQ(combos.size(), 1u);  // refused: nothing changes
    EXPECT_EQ(combos[0].name, QStringLiteral("kept"));
    EXPECT_TRUE(variants::tooManyMessage(512).contains(QStringLiteral("500")));
    // Dropping one value gives 8 × 8 × 7 = 448, which is allowed.
    groups[2].values.removeLast();
    EXPECT_EQ(variants::generate(groups, combos), variants::Generated::Replaced);
    EXPECT_EQ(combos.size(), 448u);
}

TEST(VariantsModel, AddsValuesAtBothCommasWithoutDuplicates) {
    OptionGroup g;
    // The input mixes the Arabic comma and the ASCII comma, with spaces and an empty piece. Pieces
    // are trimmed, empty ones are dropped, and the input is cleared on success.
    g.valueInput = u(" أحمر، أزرق , أخضر ,, ");
    ASSERT_TRUE(variants::addValues(g));
    EXPECT_EQ(g.values, (QStringList{u("أحمر"), u("أزرق"), u("أخضر")}));
    EXPECT_TRUE(g.valueInput.isEmpty());
    // The repeated value is skipped, but "Red" and "red" are both kept, so the duplicate check is
    // case-sensitive.
    g.valueInput = u("أزرق,Red,red");
    ASSERT_TRUE(variants::addValues(g));
    EXPECT_EQ(g.values, (QStringList{u("أحمر"), u("أزرق"), u("أخضر"), u("Red"), u("red")}));
    g.valueInput = u("   ");
    // Input with nothing but spaces adds nothing and returns false.
    EXPECT_FALSE(variants::addValues(g));
}

TEST(VariantsModel, StoredVariantsBecomeCombinationsAndGroups) {
    std::vector<ProductVariantLite> stored(3);
    // With no `is_active`, the first stored variant reads as active.
    stored[0] = ProductVariantLite::fromJson(
        Json{{"id", 5}, {"name", "أحمر / S"}, {"price", 1500.0}, {"stock_quantity", 4},
             {"options", {{"اللون", "أحمر"}, {"المقاس", "S"}}}});  // no is_active: active
    stored[1] = ProductVariantLite::fromJson(Json{{"id", 6}, {"name", "أزرق / S"}, {"is_active", false},
                                                  {"options", {{"اللون", "أزرق"}, {"المقاس", "S"}, {"", "x"}}}});
    stored[2] = ProductVariantLite::fromJson(
        Json{{"id", 7}, {"name", "أحمر / M"}, {"options", {{"اللون", "أحمر"}, {"المقاس", "M"}}}});
    std::vector<OptionGroup> groups;
    std::vector<VariantCombo> combos;
    variants::fromStored(stored, groups, combos);
    ASSERT_EQ(combos.size(), 3u);
    EXPECT_TRUE(combos[0].active);
    EXPECT_FALSE(combos[1].active);
    EXPECT_EQ(combos[0].price, QStringLiteral("1500"));
    // A missing price becomes an empty string, and id 7 becomes the text "7".
    EXPECT_TRUE(combos[1].price.isEmpty());
    EXPECT_EQ(combos[0].stock, QStringLiteral("4"));
    EXPECT_EQ(combos[2].existingId, QStringLiteral("7"));
    ASSERT_EQ(groups.size(), 2u);
    // Group values keep the order in which the stored variants first show them.
    EXPECT_EQ(groups[0].values, (QStringList{u("أحمر"), u("أزرق")}));
    EXPECT_EQ(groups[1].values, (QStringList{u("S"), u("M")}));
}

TEST(VariantsModel, EntriesReadPricesAndQuantitiesLeniently) {
    std::vector<VariantCombo> combos(4);
    // Only "2500" is kept as a price, and only "7" as stock. The zero, negative and non-numeric
    // prices are dropped, and stocks "1.5", "x" and "" become 0.
    const char* prices[] = {"2500", "0", "-3", "abc"};
    const char* stocks[] = {"7", "1.5", "x", ""};
    for (int i = 0; i < 4; ++i) {
        combos[i].name = QString::number(i);
        combos[i].price = QString::fromLatin1(prices[i]);
        combos[i].stock = QString::fromLatin1(stocks[i]);
        combos[i].existingId = QStringLiteral("id");
    }
    combos[3].name = QStringLiteral("  ");
    // The add form attaches the given cost price to every entry and keeps the blank-named
    // combination.
    const Json add = variants::addEntries(combos, 900.0);
    ASSERT_EQ(add.size(), 4u);
    EXPECT_EQ(add[0], (Json{{"name", "0"}, {"price", 2500.0}, {"cost_price", 900.0}, {"initial_stock", 7}, {"is_active", true}}));
    for (int i = 1; i < 4; ++i) {
        EXPECT_FALSE(add[i].contains("price")) << i;
        EXPECT_EQ(add[i]["initial_stock"], 0) << i;
    }
    const Json edit = variants::editEntries(combos, true);
    // The edit form skips the combination whose name is only spaces, so three of the four entries
    // remain.
    ASSERT_EQ(edit.size(), 3u);  // the blank name is skipped
    EXPECT_EQ(edit[0], (Json{{"name", "0"}, {"price", 2500.0}, {"initial_stock", 7}, {"is_active", true}}));
    // With the flag false, edit entries carry no `initial_stock`.
    EXPECT_FALSE(variants::editEntries(combos, false)[0].contains("initial_stock"));
    // Empty names are sent as the default variant by the add form.
    std::vector<VariantCombo> unnamed(1);
    // An empty name is replaced by a fixed default name in add entries.
    EXPECT_EQ(variants::addEntries(unnamed, std::nullopt)[0]["name"], "افتراضي");
}

}  // namespace
