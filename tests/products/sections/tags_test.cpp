/*
 * Tests the tag rules. product_tags::commit is checked against a table of current tags and typed
 * text. On the edit form, typing a tag with a trailing separator turns it into a chip, a chip
 * click removes only its own tag, and the saved body carries the remaining tags in order.
 */
#include "products/sections/sections_fixture.h"
#include "screens/products/section_tags.h"

#include <gtest/gtest.h>

namespace product_sections_test {
namespace {

TEST(TagRules, AddAndCommit) {
    QStringList nine;
    for (int i = 0; i < 9; ++i) nine << QStringLiteral("t%1").arg(i);
    // Fifty copies of one Arabic letter, longer than the 40-character cut.
    const QString fifty(50, QChar(0x0628));
    struct Case {
        const char* name;
        QStringList tags;
        QString typed;
        QStringList expected;
    };
    // Case by case: hashes are stripped and runs of spaces collapse, input that is empty after
    // cleaning adds nothing, the Arabic and Latin commas both split, duplicates are found
    // case-insensitively against existing and freshly typed tags, and the list stops at ten.
    const std::vector<Case> cases = {
        {"hashes and spaces", {}, u("##قطن   مصري "), {u("قطن مصري")}},
        {"empty after cleaning", {u("أ")}, QStringLiteral("###  "), {u("أ")}},
        {"Arabic comma splits", {}, u("قطن،صيفي, هدايا"), {u("قطن"), u("صيفي"), u("هدايا")}},
        {"case duplicate", {QStringLiteral("Cotton")}, QStringLiteral("cotton"), {QStringLiteral("Cotton")}},
        {"duplicates inside one commit", {}, QStringLiteral("a,A,b"), {QStringLiteral("a"), QStringLiteral("b")}},
        {"cut to 40", {}, fifty, {fifty.left(40)}},
        {"limit between parts", nine, QStringLiteral("x,y,z"), nine + QStringList{QStringLiteral("x")}},
        {"at the limit", nine + QStringList{QStringLiteral("x")}, QStringLiteral("y"),
         nine + QStringList{QStringLiteral("x")}},
    };
    // The case name is printed so a failing row can be told apart.
    for (const Case& c : cases) EXPECT_EQ(product_tags::commit(c.tags, c.typed), c.expected) << c.name;
}

class TagsFormsTest : public SectionsTest {};

TEST_F(TagsFormsTest, TypedTagsAreSentAndChipsRemoveExactly) {
    const QString id = seedProduct();  // tags "صيفي", "قطن"
    openEdit(id);
    EXPECT_EQ(visible<QWidget>("tagChip").size(), 2u);
    auto* input = field("tagInput");
    // The trailing Arabic comma commits the tag, which empties the input and adds a third chip;
    // the leading hash is dropped.
    type(input, u("#هدايا،"));
    harness::drainEvents(10);
    EXPECT_TRUE(input->text().isEmpty());
    EXPECT_EQ(visible<QWidget>("tagChip").size(), 3u);
    // Removing "قطن" removes only it.
    for (QToolButton* chip : window->findChildren<QToolButton*>(QStringLiteral("tagChip")))
        if (chip->text() == u("قطن")) click(chip);
    harness::drainEvents(10);
    const Json body = saveEdit(id);
    // The seeded tag stays first, the new one follows, and the removed one is gone.
    EXPECT_EQ(body["tags"], Json::array({"صيفي", "هدايا"}));
}

}  // namespace
}  // namespace product_sections_test
