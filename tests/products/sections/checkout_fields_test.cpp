/*
 * Checks how checkout-field rows are read from stored JSON and written back by
 * checkout_fields::payload, then drives those rows in the edit and add forms. The table test runs
 * each stored object through CheckoutFieldRow::fromMap and then payload; an empty expectation
 * means the row is left out. The form tests open the advanced part, add, edit or remove rows, and
 * read checkout_fields from the saved body.
 */
#include "products/sections/sections_fixture.h"
#include "screens/products/section_checkout_fields.h"

#include <gtest/gtest.h>

namespace product_sections_test {
namespace {

TEST(CheckoutFieldRows, ReadAndWrittenAsStored) {
    struct Case {
        const char* stored;
        const char* written;  // empty: the row is dropped from the save
    };
    // Labels and placeholders are trimmed, and an unknown type becomes text. A missing or
    // non-boolean required becomes true. A blank placeholder or an empty key is left out, and a
    // row without a label is dropped.
    const std::vector<Case> cases = {
        {R"({"key":"k1","label":" معرّف ","type":"number","required":true,"placeholder":" اكتب "})",
         R"({"key":"k1","label":"معرّف","type":"number","required":true,"placeholder":"اكتب"})"},
        {R"({"label":"هاتف","type":"date"})", R"({"label":"هاتف","type":"text","required":true})"},
        {R"({"label":"نقش","required":false,"placeholder":"   "})", R"({"label":"نقش","type":"text","required":false})"},
        {R"({"label":"رقم","type":"phone","required":"no"})", R"({"label":"رقم","type":"phone","required":true})"},
        {R"({"key":"","label":"بلا مفتاح"})", R"({"label":"بلا مفتاح","type":"text","required":true})"},
        {R"({"key":"k2","label":"   "})", ""},
        {R"({})", ""},
    };
    for (const Case& c : cases) {
        const CheckoutFieldRow row = CheckoutFieldRow::fromMap(Json::parse(c.stored));
        const Json sent = checkout_fields::payload({row});
        if (*c.written == '\0') EXPECT_TRUE(sent.empty()) << c.stored;
        else EXPECT_EQ(sent.dump(), Json::array({Json::parse(c.written)}).dump()) << c.stored;
    }
    // A default row starts required, of type text and without a key, the same defaults fromMap
    // gives a sparse stored row.
    const CheckoutFieldRow fresh;
    EXPECT_TRUE(fresh.required);
    EXPECT_EQ(fresh.type, QStringLiteral("text"));
    EXPECT_FALSE(fresh.key);
}

class CheckoutFieldsFormsTest : public SectionsTest {};

TEST_F(CheckoutFieldsFormsTest, TheEditFormKeepsKeysAndSendsEditedRows) {
    const QString id = seedProduct();
    changeProduct(id, [](Json& p) {
        p["checkout_fields"] = Json::parse(
            R"([{"key":"acc","label":"معرّف الحساب","type":"date"},{"key":"ph","label":"الهاتف","type":"phone","required":false}])");
    });
    openEdit(id);
    click(find("advancedToggle"));
    harness::drainEvents(10);
    auto cards = visible<QWidget>("checkoutFieldCard");
    // The stored date type shows as text, and a missing required shows as on. With rows present,
    // the add button carries a different wording from the empty form's.
    ASSERT_EQ(cards.size(), 2u);
    EXPECT_EQ(cards[0]->findChild<QComboBox*>("checkoutFieldType")->currentText(), u("نص"));
    EXPECT_TRUE(cards[0]->findChild<AppSwitchListTile*>("checkoutFieldRequired")->appSwitch()->value());
    EXPECT_FALSE(cards[1]->findChild<AppSwitchListTile*>("checkoutFieldRequired")->appSwitch()->value());
    EXPECT_EQ(find<QPushButton>("addCheckoutField")->text(), u("إضافة حقل آخر"));

    // A new row with a name, another left without one, and the type of the first changed.
    click(find("addCheckoutField"));
    click(find("addCheckoutField"));
    harness::drainEvents(20);
    auto labels = window->findChildren<QLineEdit*>(QStringLiteral("checkoutFieldLabel"));
    // The fourth label stays blank and is dropped from the save. Index 1 of the type combo is
    // number, and the stored keys acc and ph are sent back.
    ASSERT_EQ(labels.size(), 4);
    type(labels[2], u("نقش الاسم"));
    cards = visible<QWidget>("checkoutFieldCard");
    cards[0]->findChild<QComboBox*>("checkoutFieldType")->setCurrentIndex(1);
    const Json body = saveEdit(id);
    EXPECT_EQ(body["checkout_fields"].dump(),
              Json::parse(R"([{"key":"acc","label":"معرّف الحساب","type":"number","required":true},
                               {"key":"ph","label":"الهاتف","type":"phone","required":false},
                               {"label":"نقش الاسم","type":"text","required":true}])")
                  .dump());
}

TEST_F(CheckoutFieldsFormsTest, TheAddFormSendsRowsOnlyWhenOneHasAName) {
    openAdd();
    click(find("advancedToggle"));
    harness::drainEvents(10);
    EXPECT_EQ(find<QPushButton>("addCheckoutField")->text(), u("إضافة حقل مخصّص"));
    click(find("addCheckoutField"));
    harness::drainEvents(10);
    ASSERT_EQ(visible<QWidget>("checkoutFieldCard").size(), 1u);
    // Removing the only row brings the first wording back.
    click(find("removeCheckoutField"));
    harness::drainEvents(10);
    EXPECT_EQ(visible<QWidget>("checkoutFieldCard").size(), 0u);
    EXPECT_EQ(find<QPushButton>("addCheckoutField")->text(), u("إضافة حقل مخصّص"));
    click(find("addCheckoutField"));
    harness::drainEvents(10);
    {
        // A single row without a label makes the add form leave checkout_fields out entirely
        // rather than send an empty array.
        const Json body = saveAdd(u("بطاقة"), QStringLiteral("10"));
        EXPECT_FALSE(body.contains("checkout_fields")) << body.dump();
    }
    ASSERT_TRUE(until([&] { return resultCame; }));
    openAdd();
    click(find("advancedToggle"));
    harness::drainEvents(10);
    click(find("addCheckoutField"));
    harness::drainEvents(10);
    type(find<QLineEdit>("checkoutFieldLabel"), u("رقم الهاتف للشحن"));
    // Index 2 is phone, and toggling the required switch of a new row turns it off.
    find<QComboBox>("checkoutFieldType")->setCurrentIndex(2);
    type(find<QLineEdit>("checkoutFieldPlaceholder"), QStringLiteral("09..."));
    find<AppSwitchListTile>("checkoutFieldRequired")->appSwitch()->toggle();
    const Json body = saveAdd(u("شحن"), QStringLiteral("10"));
    EXPECT_EQ(body["checkout_fields"].dump(),
              Json::parse(R"([{"label":"رقم الهاتف للشحن","type":"phone","required":false,"placeholder":"09..."}])").dump());
}

}  // namespace
}  // namespace product_sections_test
