#include <QScrollArea>
#include <gtest/gtest.h>

#include "products/tables/tables_fixture.h"
#include "screens/products/description_view.h"
#include "screens/products/pull_to_preview.h"

namespace product_tables_test {
namespace {

class TablesEditorTest : public TablesTest {};

bool onScreen(QWidget* w) { return w && !w->isHidden(); }

// The size-chart builder: the body-measure warning, the enabled state of its button, the
// chart it builds and the card and token it leaves in the add form.
TEST_F(TablesEditorTest, SizeChartBuilderWarnsAndBuilds) {
    openAdd();
    type(find<QLineEdit>("productName"), u("قميص"));
    find<QPlainTextEdit>("description")->setPlainText(u("قماش خفيف\n\n  \n"));
    openNewTable();
    harness::drainEvents(400);  // the sheet's entrance
    harness::saveScreenshot(window.get(), QStringLiteral("table_editor_start"));
    EXPECT_EQ(find<QLineEdit>("sizesField")->text(), u("S، M، L، XL"));
    auto* warning = named(QStringLiteral("noBodyWarning"));
    auto* build = find<QPushButton>("buildSizeChart");
    EXPECT_FALSE(onScreen(warning));
    EXPECT_TRUE(build->isEnabled());

    press(QStringLiteral("measure_chest"));
    press(QStringLiteral("measure_waist"));
    EXPECT_TRUE(onScreen(warning)) << "only the garment length is left";
    press(QStringLiteral("measure_length"));
    EXPECT_TRUE(onScreen(warning)) << "nothing chosen";
    EXPECT_FALSE(build->isEnabled());
    press(QStringLiteral("measure_waist"));
    press(QStringLiteral("measure_chest"));
    EXPECT_FALSE(onScreen(warning));
    EXPECT_TRUE(build->isEnabled());
    find<QLineEdit>("sizesField")->setText(QStringLiteral("S"));
    EXPECT_FALSE(build->isEnabled()) << "a single size";
    find<QLineEdit>("sizesField")->setText(u("S، M ,L"));
    EXPECT_TRUE(build->isEnabled());

    press(QStringLiteral("buildSizeChart"));
    ASSERT_NE(cell(0, 0), nullptr);
    EXPECT_EQ(cell(0, 0)->text(), u("المقاس"));
    EXPECT_EQ(cell(0, 1)->text(), u("الصدر (سم)"));
    EXPECT_EQ(cell(0, 2)->text(), u("الخصر (سم)"));
    EXPECT_EQ(cell(3, 0)->text(), QStringLiteral("L"));
    EXPECT_EQ(cell(4, 0), nullptr);
    EXPECT_EQ(cell(1, 1)->placeholderText(), QStringLiteral("96-100"));
    EXPECT_TRUE(status().startsWith(u("ليظهر «احسب قياسي»"))) << status().toStdString();
    setCell(1, 1, QStringLiteral("88-92"));
    setCell(2, 1, u("٩٦"));
    EXPECT_EQ(status(), u("«احسب قياسي» يعمل في متجرك بهذا الجدول — يُدخل الزبون: الصدر، ويظهر له مقاسه."));
    harness::drainEvents(100);
    harness::saveScreenshot(window.get(), QStringLiteral("table_editor_grid"));
    saveSheet();

    // The token stands right after the last text line; the card shows the table.
    EXPECT_EQ(descriptionText(), u("قماش خفيف\n[جدول 1]"));
    ASSERT_NE(named(QStringLiteral("tableCard_0")), nullptr);
    EXPECT_NE(named(QStringLiteral("tablesHint")), nullptr);
    EXPECT_TRUE(status(QStringLiteral("tableCard_0")).startsWith(u("«احسب قياسي» يعمل")));
    harness::saveScreenshot(named(QStringLiteral("section_description_tables")), QStringLiteral("table_cards"));

    type(find<QLineEdit>("salePrice"), QStringLiteral("1500"));
    const size_t before = requests("POST", "/dashboard/products").size();
    click(find("addProduct"));
    ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/products").size() > before; }));
    const Json sent = requests("POST", "/dashboard/products").back().json();
    EXPECT_EQ(QString::fromStdString(sent["description"].get<std::string>()),
              u("قماش خفيف\n| المقاس | الصدر (سم) | الخصر (سم) |\n| --- | --- | --- |\n| S | 88-92 |  |\n| M | ٩٦ |  |\n| L |  |  |"));
}

// The grid keeps to 61 rows and 12 columns, keeps one column, and the header row has no
// delete button until the header switch is off.
TEST_F(TablesEditorTest, GridEditorLimits) {
    openAdd();
    openNewTable();
    EXPECT_FALSE(find<QPushButton>("colsMinus")->isEnabled());
    EXPECT_EQ(find<QLabel>("rowsValue")->text(), QStringLiteral("3"));
    for (int i = 3; i < 60; ++i) press(QStringLiteral("rowsPlus"));
    EXPECT_EQ(find<QLabel>("rowsValue")->text(), QStringLiteral("60"));
    EXPECT_FALSE(find<QPushButton>("rowsPlus")->isEnabled());
    press(QStringLiteral("startBlank"));
    ASSERT_NE(cell(60, 1), nullptr);
    EXPECT_EQ(cell(0, 0)->placeholderText(), u("عنوان"));
    press(QStringLiteral("addRow"));
    EXPECT_EQ(cell(61, 0), nullptr) << "61 grid rows is the most";
    saveSheet();

    // Columns in a small blank table.
    openNewTable();
    press(QStringLiteral("startBlank"));
    ASSERT_NE(cell(3, 1), nullptr);
    for (int i = 2; i < 12; ++i) press(QStringLiteral("addCol"));
    EXPECT_NE(cell(0, 11), nullptr);
    press(QStringLiteral("addCol"));
    EXPECT_EQ(cell(0, 12), nullptr) << "12 columns is the most";

    for (int i = 12; i > 1; --i) press(QStringLiteral("removeCol_0"));
    EXPECT_EQ(cell(0, 1), nullptr);
    EXPECT_FALSE(find<QPushButton>("removeCol_0")->isEnabled());

    auto* headerRemove = find<QPushButton>("removeRow_0");
    EXPECT_FALSE(headerRemove->isEnabled());
    EXPECT_TRUE(headerRemove->isHidden());
    find<AppSwitch>("headerSwitch")->toggle();
    harness::drainEvents(5);
    headerRemove = find<QPushButton>("removeRow_0");
    EXPECT_TRUE(headerRemove->isEnabled());
    EXPECT_FALSE(headerRemove->isHidden());
    press(QStringLiteral("removeRow_0"));
    EXPECT_EQ(cell(3, 0), nullptr);
    EXPECT_NE(cell(2, 0), nullptr);
}

// A saved size chart is offered again in the next new table; a table that is no size chart
// leaves it as it was.
TEST_F(TablesEditorTest, LastSizeChartRemembered) {
    const QString key = QStringLiteral("last_size_chart_md");
    openAdd();
    openNewTable();
    EXPECT_FALSE(onScreen(named(QStringLiteral("lastChart"))));
    press(QStringLiteral("buildSizeChart"));
    setCell(1, 1, QStringLiteral("88"));
    setCell(2, 1, QStringLiteral("96"));
    saveSheet();
    ASSERT_TRUE(until([&] { return Prefs::instance().getString(key).has_value(); }));
    const QString saved = *Prefs::instance().getString(key);
    EXPECT_TRUE(saved.startsWith(u("| المقاس | الصدر (سم) | الخصر (سم) | طول القطعة (سم) |\n| --- |")))
        << saved.toStdString();

    openNewTable();
    ASSERT_TRUE(until([&] { return onScreen(named(QStringLiteral("lastChart"))); }));
    press(QStringLiteral("lastChart"));
    EXPECT_EQ(cell(1, 1)->text(), QStringLiteral("88"));
    EXPECT_EQ(cell(4, 0)->text(), QStringLiteral("XL"));
    saveSheet();
    EXPECT_NE(named(QStringLiteral("tableCard_1")), nullptr);

    openNewTable();
    press(QStringLiteral("specTable"));
    EXPECT_EQ(cell(0, 0)->text(), u("الخامة"));
    EXPECT_EQ(cell(3, 0)->text(), u("بلد الصنع"));
    EXPECT_TRUE(find<QPushButton>("removeRow_0")->isEnabled()) << "a table of product details has no header";
    setCell(0, 1, u("قطن"));
    saveSheet();
    harness::drainEvents(50);
    EXPECT_EQ(*Prefs::instance().getString(key), saved);
    EXPECT_EQ(descriptionText(), u("[جدول 1]\n[جدول 2]\n[جدول 3]"));

    press(QStringLiteral("removeTable_0"));
    EXPECT_EQ(descriptionText(), u("[جدول 1]\n[جدول 2]"));
    EXPECT_EQ(named(QStringLiteral("tableCard_2")), nullptr);
}

// Pasting reads the spreadsheet's text; without a table the start view stays with a snack.
// The product's sizes fill the builder, and the missing ones can be added in one go.
TEST_F(TablesEditorTest, PasteAndMissingSizesInTheEditForm) {
    const QString id = seedProduct();  // options: colour and "المقاس" with S and M
    openEdit(id);
    openNewTable();
    EXPECT_EQ(find<QLineEdit>("sizesField")->text(), u("S، M"));

    fakes().clipboard->value = u("مجرد نص");
    press(QStringLiteral("pasteTable"));
    EXPECT_TRUE(sawSnack(u("انسخ الجدول من إكسل أو Google Sheets (خانتان وسطران على الأقل) ثم جرّب مرة أخرى.")));
    EXPECT_TRUE(onScreen(named(QStringLiteral("tableStartView"))));

    // A table copied from a web page comes as HTML beside text that is no table.
    fakes().clipboard->value = u("المقاس الصدر s 88");
    fakes().clipboard->htmlValue = u("<table><tr><th>المقاس</th><th>الصدر</th></tr><tr><td>s</td><td>88</td></tr></table>");
    press(QStringLiteral("pasteTable"));
    ASSERT_NE(cell(1, 0), nullptr);
    EXPECT_EQ(cell(1, 0)->text(), QStringLiteral("s"));
    auto* missing = find<QPushButton>("addMissing");
    EXPECT_TRUE(onScreen(missing));
    EXPECT_EQ(missing->text(), u("المقاسات الناقصة: M"));
    press(QStringLiteral("addMissing"));
    EXPECT_EQ(cell(2, 0)->text(), QStringLiteral("M"));
    EXPECT_FALSE(onScreen(find<QPushButton>("addMissing")));
    saveSheet();
    EXPECT_EQ(descriptionText(), u("قماش خفيف\n[جدول 1]"));
}

// A stored description with a table opens as its token line and a card; an edited table is
// written back in place, and a deleted one leaves no token.
TEST_F(TablesEditorTest, EditFormRoundTrip) {
    const QString id = seedProduct();
    setDescription(id, u("مقدمة\n| المقاس | الصدر |\n| --- | --- |\n| S | 88 |\n| M | 96 |\nخاتمة"));
    openEdit(id);
    EXPECT_EQ(descriptionText(), u("مقدمة\n[جدول 1]\nخاتمة"));
    ASSERT_NE(named(QStringLiteral("tableCard_0")), nullptr);
    EXPECT_TRUE(status(QStringLiteral("tableCard_0")).contains(u("الصدر")));

    press(QStringLiteral("editTable_0"));
    ASSERT_TRUE(until([&] { return cell(2, 1) != nullptr; }));
    EXPECT_FALSE(onScreen(named(QStringLiteral("tableStartView"))));
    setCell(2, 1, QStringLiteral("100"));
    saveSheet();
    Json sent = saveEdit(id);
    EXPECT_EQ(QString::fromStdString(sent["description"].get<std::string>()),
              u("مقدمة\n| المقاس | الصدر |\n| --- | --- |\n| S | 88 |\n| M | 100 |\nخاتمة"));

    // The saved form closes; the reopened one reads the stored text back.
    ASSERT_TRUE(until([&] { return window->findChildren<EditProductScreen*>().isEmpty(); }));
    openEdit(id);
    ASSERT_NE(named(QStringLiteral("tableCard_0")), nullptr);
    press(QStringLiteral("removeTable_0"));
    EXPECT_EQ(descriptionText(), u("مقدمة\nخاتمة"));
    EXPECT_EQ(named(QStringLiteral("tableCard_0")), nullptr);
    sent = saveEdit(id);
    EXPECT_EQ(QString::fromStdString(sent["description"].get<std::string>()), u("مقدمة\nخاتمة"));
}

}  // namespace
}  // namespace product_tables_test
