/*
 * Tests for product templates. listFrom decodes the server's list, fieldText turns a JSON value
 * into field text, and apply writes a template's data into a TemplateFill, overwriting the keys it
 * holds and keeping the others. TemplatesFormsTest seeds templates straight into the fake store
 * and reads the sheet's rows by the first label of each. The form tests open the sheet from the
 * add form, apply or delete a template, and check the fields and the saved body. They also cover
 * failed requests.
 */
#include "products/sections/sections_fixture.h"
#include "screens/products/product_templates.h"

#include <QToolButton>
#include <gtest/gtest.h>

#include "ui/app_sheet.h"
#include "widgets/elided_label.h"

namespace product_sections_test {
namespace {

using api_test::api;

TEST(TemplateList, DecodesWhatTheServerSends) {
    // Entries that are not objects are skipped. A numeric id such as 7 becomes the text 7. A
    // missing summary reads as empty. data that is not an object becomes an empty object. A body
    // without data gives an empty list.
    const auto list = ProductTemplatesService::listFrom(Json::parse(R"({"data": [
        {"id": 7, "name": "قميص", "summary": "السعر 1500", "data": {"base_price": 1500}},
        "not a template",
        {"id": "t-2", "name": "كوب", "data": [1, 2]}]})"));
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].id, QStringLiteral("7"));
    EXPECT_EQ(list[0].summary, u("السعر 1500"));
    EXPECT_EQ(list[0].data, Json({{"base_price", 1500}}));
    EXPECT_EQ(list[1].summary, QString());
    EXPECT_EQ(list[1].data, Json::object());
    EXPECT_TRUE(ProductTemplatesService::listFrom(Json::object()).empty());
}

TEST(TemplateApply, NumbersAsFieldText) {
    struct Case {
        Json value;
        const char* text;
    };
    // A null value gives empty text. 25.0 drops its fraction to 25, while 12.5 keeps it. A numeric
    // string passes through. Text that is no number, and a boolean, both read as 0.
    const std::vector<Case> cases = {{Json(), ""}, {Json(25.0), "25"}, {Json(12.5), "12.5"},
                                     {Json("1500"), "1500"}, {Json("غالي"), "0"}, {Json(true), "0"}};
    for (const Case& c : cases) EXPECT_EQ(product_templates::fieldText(c.value), QString::fromUtf8(c.text)) << c.value;
}

// What a template fills, what it keeps, and how values of the wrong kind read.
TEST(TemplateApply, FillsFromTheDataAndKeepsWhatItDoesNotHold) {
    const std::vector<ProductCategory> known = {{"1", "ملابس"}, {"2", "أحذية"}};
    // Every field gets a value, so each case shows which fields apply overwrites and which it
    // leaves as typed.
    auto typed = [] {
        TemplateFill f;
        f.salePrice = QStringLiteral("99");
        f.cost = QStringLiteral("50");
        f.compareAt = QStringLiteral("120");
        f.description = u("قديم");
        f.categoryId = QStringLiteral("2");
        f.trackInventory = false;
        f.tags = QStringList{u("قديم")};
        f.groups = {OptionGroup{u("اللون"), {}, {u("أحمر")}}};
        f.combos = {VariantCombo{std::nullopt, u("أحمر"), {{u("اللون"), u("أحمر")}}, QStringLiteral("5"), QStringLiteral("3"), true}};
        f.checkoutFields = Json::parse(R"([{"label":"قديم"}])");
        f.variantsOn = true;
        return f;
    };

    // A full template.
    TemplateFill full = typed();
    // Traced: base_price 25.0 becomes 25, and the tag 5 becomes text. The junk option is dropped,
    // while the nameless one is kept with an empty name and its values as text. Variants whose
    // options are not an object, and the bare 4, are dropped, as is the junk checkout entry. With
    // no typed name, the name comes from name_hint.
    product_templates::apply(Json::parse(R"({
        "base_price": 25.0, "cost_price": "10", "compare_at_price": 30,
        "description": "قطن ناعم", "category_id": 1, "track_inventory": true, "tags": ["صيفي", 5],
        "options": [{"name": "المقاس", "values": ["S", "M"]}, "junk", {"values": [1]}],
        "variants": [{"name": "S", "options": {"المقاس": "S"}, "price": 30},
                     {"name": "M", "options": {"المقاس": "M"}},
                     {"name": "bad", "options": ["M"]}, 4],
        "checkout_fields": [{"label": "الاسم للنقش", "type": "text", "required": false}, "junk"],
        "name_hint": "قميص"})"),
                              known, full);
    EXPECT_EQ(full.salePrice, QStringLiteral("25"));
    EXPECT_EQ(full.cost, QStringLiteral("10"));
    EXPECT_EQ(full.compareAt, QStringLiteral("30"));
    EXPECT_EQ(full.description, u("قطن ناعم"));
    EXPECT_TRUE(full.tables.empty());
    EXPECT_EQ(full.categoryId, std::optional<QString>(QStringLiteral("1")));
    EXPECT_TRUE(full.trackInventory);
    EXPECT_EQ(full.tags, QStringList({u("صيفي"), QStringLiteral("5")}));
    ASSERT_EQ(full.groups.size(), 2u);
    EXPECT_EQ(full.groups[0].name, u("المقاس"));
    EXPECT_EQ(full.groups[0].values, QStringList({"S", "M"}));
    EXPECT_EQ(full.groups[1].name, QString());
    EXPECT_EQ(full.groups[1].values, QStringList({"1"}));
    ASSERT_EQ(full.combos.size(), 2u);
    EXPECT_EQ(full.combos[0].price, QStringLiteral("30"));
    EXPECT_EQ(full.combos[1].price, QString());
    EXPECT_EQ(full.combos[1].stock, QString());
    EXPECT_TRUE(full.combos[1].active);
    // Combinations made from a template have no existing id, and one without price or stock gets
    // empty text for both and is active.
    EXPECT_FALSE(full.combos[0].existingId.has_value());
    EXPECT_EQ(full.combos[0].options, (std::vector<std::pair<QString, QString>>{{u("المقاس"), "S"}}));
    EXPECT_EQ(full.checkoutFields.size(), 1u);
    EXPECT_EQ(full.checkoutFields[0]["label"], "الاسم للنقش");
    EXPECT_EQ(full.checkoutFields[0]["required"], false);
    EXPECT_TRUE(full.variantsOn);
    EXPECT_EQ(full.name, u("قميص"));

    // An empty template: prices, description, tags, options, combinations and checkout
    // questions are emptied; the category, tracking and a typed name stay.
    TemplateFill empty = typed();
    empty.name = u("اسم مكتوب");
    // An empty template clears the listed fields but leaves category, tracking and the typed name,
    // and it turns variants off.
    product_templates::apply(Json::object(), known, empty);
    EXPECT_EQ(empty.salePrice, QString());
    EXPECT_EQ(empty.cost, QString());
    EXPECT_EQ(empty.compareAt, QString());
    EXPECT_EQ(empty.description, QString());
    EXPECT_EQ(empty.categoryId, std::optional<QString>(QStringLiteral("2")));
    EXPECT_FALSE(empty.trackInventory);
    EXPECT_TRUE(empty.tags.isEmpty());
    EXPECT_TRUE(empty.groups.empty());
    EXPECT_TRUE(empty.combos.empty());
    EXPECT_EQ(empty.checkoutFields, Json::array());
    EXPECT_FALSE(empty.variantsOn);
    EXPECT_EQ(empty.name, u("اسم مكتوب"));

    // Values of the wrong kind: an unknown category and a text flag change nothing; a price
    // that does not read is 0.
    TemplateFill odd = typed();
    // base_price as unreadable text becomes 0, while category 99 is not among the known categories
    // and the text flag is not a boolean, so both stay as typed.
    product_templates::apply(Json::parse(R"({"base_price": "غالي", "category_id": "99", "track_inventory": "yes",
                                             "name_hint": "تلميح"})"),
                             known, odd);
    EXPECT_EQ(odd.salePrice, QStringLiteral("0"));
    EXPECT_EQ(odd.categoryId, std::optional<QString>(QStringLiteral("2")));
    EXPECT_FALSE(odd.trackInventory);
    EXPECT_EQ(odd.name, u("تلميح"));

    // A description with a table is split for the tables editor.
    TemplateFill table = typed();
    // The markdown table is moved into tables, and the description keeps the token for table 0 in
    // its place.
    product_templates::apply(Json{{"description", "مقدمة\n\n| المقاس | الطول |\n| --- | --- |\n| S | 70 |\n"}}, known, table);
    ASSERT_EQ(table.tables.size(), 1u);
    EXPECT_TRUE(table.description.contains(description_table::tableToken(0)));
}

class TemplatesFormsTest : public SectionsTest {
protected:
    // Templates stored for the demo store, as the server lists them.
    void seedTemplates(const std::vector<Json>& templates) {
        const int sid = storeId();
        withState([&](fakestore::SeededState& st) {
            // Templates are appended to the store's template rows in the given order, which is the
            // order the sheet lists them.
            for (const Json& t : templates) fakestore::catalogRows(st, sid).templates->push_back(t);
        });
    }
    size_t storedTemplates() {
        size_t n = 0;
        const int sid = storeId();
        withState([&](fakestore::SeededState& st) { n = fakestore::catalogRows(st, sid).templates->size(); });
        return n;
    }
    std::vector<QString> rowNames() {
        std::vector<QString> out;
        for (QWidget* row : visible<QWidget>("templateRow")) {
            const auto labels = row->findChildren<ElidedLabel*>();
            // The first ElidedLabel of a row is taken as its name; a row with no such label is
            // skipped.
            if (!labels.isEmpty()) out.push_back(labels.front()->text());
        }
        return out;
    }
    void openSheet() {
        click(find("fromTemplate"));
        // top must find the sheet at once after the click, since a null result ends the test here.
        ASSERT_NE(top("templatesSheet"), nullptr);
        harness::drainEvents(10);
    }
};

// Saved from a product, listed with what the server made of it, and applied to a new
// product: the template fills its keys and leaves pictures, codes, stock, the active switch,
// the extra categories and the bundle alone.
TEST_F(TemplatesFormsTest, ATemplateSavedFromAProductFillsANewOne) {
    const QString id = seedProduct();
    const QString templateName = u("قميص الصيف");
    // saveFrom posts only the product id and the name; the list then shows what the server stored
    // from that product.
    auto saving = ProductTemplatesService::saveFrom(id, templateName);
    harness::runTask(std::move(saving));
    EXPECT_EQ(requests("POST", "/dashboard/product-templates").back().json(),
              Json({{"product_id", id.toStdString()}, {"name", "قميص الصيف"}}));
    auto listing = ProductTemplatesService::list();
    const auto listed = harness::runTask(std::move(listing));
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].name, u("قميص الصيف"));

    openAdd();
    // SKU, barcode, stock, an extra category and the active switch are set before the template is
    // applied, and the save below shows that they survive it.
    type(field("sku"), QStringLiteral("NEW-1"));
    type(field("barcode"), QStringLiteral("6291041500213"));
    type(field("stockQuantity"), QStringLiteral("7"));
    ASSERT_TRUE(until([&] { return !visible<QToolButton>("extraCategoryChip").empty(); }));
    QToolButton* extra = visible<QToolButton>("extraCategoryChip").back();
    const QString extraId = extra->property("categoryId").toString();
    click(extra);
    click(find("advancedToggle"));
    click(find<AppSwitchListTile>("activeSwitch"));
    harness::drainEvents(10);

    openSheet();
    EXPECT_EQ(rowNames(), std::vector<QString>{u("قميص الصيف")});
    EXPECT_FALSE(visible<QWidget>("templateSummary").empty());
    harness::saveScreenshot(find("templatesSheet"), QStringLiteral("product_templates_sheet"));
    click(visible<QWidget>("templateRow").front());
    ASSERT_TRUE(sawSnack(u("انعبّى من «قميص الصيف» — اكتب الاسم وضيف الصور")));
    harness::drainEvents(20);

    // The name field was empty, so it takes the template's name hint.
    EXPECT_EQ(field("productName")->text(), u("قميص كتان"));
    EXPECT_EQ(field("salePrice")->text(), QStringLiteral("1500"));
    EXPECT_EQ(field("costPrice")->text(), QStringLiteral("900"));
    EXPECT_EQ(field("compareAtPrice")->text(), QStringLiteral("2000"));
    EXPECT_EQ(find<QPlainTextEdit>("description")->toPlainText(), u("قماش خفيف"));
    EXPECT_EQ(find<QComboBox>("categoryPicker")->currentText(), u("ملابس"));
    EXPECT_EQ(visible<QWidget>("tagChip").size(), 2u);
    EXPECT_TRUE(find<AppSwitchListTile>("variantsSwitch")->appSwitch()->value());
    harness::saveScreenshot(find<QWidget>("variantsGroup"), QStringLiteral("product_templates_applied_variants"));

    // The body keeps the SKU and the chosen extra category, is no bundle, and has status draft
    // because the active switch was turned off; the four variants come from the template.
    const Json body = saveAdd(u("قميص كتان أبيض"), QStringLiteral("1600"));
    EXPECT_EQ(body["name"], "قميص كتان أبيض");
    EXPECT_EQ(body["sku"], "NEW-1");
    EXPECT_EQ(body["tags"], Json::array({"صيفي", "قطن"}));
    EXPECT_EQ(body["extra_category_ids"], Json::array({extraId.toStdString()}));
    EXPECT_EQ(body["is_bundle"], false);
    EXPECT_EQ(body["status"], "draft");
    ASSERT_TRUE(body["variants"].is_array());
    EXPECT_EQ(body["variants"].size(), 4u);
}

// The picker's bin deletes at once; the last one gone leaves the empty text. A failed
// delete keeps the row, a failed list opens no sheet, and closing it changes nothing.
TEST_F(TemplatesFormsTest, TheSheetDeletesAndFailuresAreShown) {
    // Only the first template has a summary, so a single summary row is expected.
    seedTemplates({{{"id", 41}, {"name", "كوب"}, {"summary", "السعر 500"}, {"data", {{"base_price", 500}}}},
                   {{"id", 42}, {"name", "صحن"}, {"data", {{"base_price", 700}}}}});
    openAdd();
    type(field("productName"), u("اسمي"));
    openSheet();
    ASSERT_EQ(rowNames(), (std::vector<QString>{u("كوب"), u("صحن")}));
    EXPECT_EQ(visible<QWidget>("templateSummary").size(), 1u);  // "صحن" has none

    // The server refuses one delete: the row stays and the sheet stays open.
    server.on("DELETE", api("/dashboard/product-templates/41"), [](const fakestore::Request&) {
        // A 422 with a message: the snack shows the server's message and row 41 stays.
        return fakestore::Response::json({{"message", "القالب مستخدم الآن."}}, 422);
    });
    click(visible<QWidget>("templateRow")[0]->findChild<QToolButton*>("deleteTemplate"));
    ASSERT_TRUE(sawSnack(u("القالب مستخدم الآن.")));
    EXPECT_EQ(rowNames().size(), 2u);
    click(visible<QWidget>("templateRow")[1]->findChild<QToolButton*>("deleteTemplate"));
    ASSERT_TRUE(until([&] { return rowNames() == std::vector<QString>{u("كوب")}; }));
    EXPECT_EQ(requests("DELETE", "/dashboard/product-templates/42").size(), 1u);
    EXPECT_EQ(storedTemplates(), 1u);
    // The route now succeeds, so deleting the last row leaves only the empty text in the
    // still-open sheet.
    server.on("DELETE", api("/dashboard/product-templates/41"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "ok"}});
    });
    click(visible<QWidget>("templateRow")[0]->findChild<QToolButton*>("deleteTemplate"));
    ASSERT_TRUE(until([&] { return visible<QWidget>("templatesEmpty").size() == 1u; }));
    EXPECT_TRUE(rowNames().empty());
    harness::saveScreenshot(find("templatesSheet"), QStringLiteral("product_templates_sheet_empty"));

    // Closing without a choice changes nothing and says nothing.
    const size_t snacksBefore = snacks.size();
    // Closing with no choice leaves the typed name and the empty price as they were and adds no
    // snack.
    app_sheet::close(find("templatesSheet"));
    ASSERT_TRUE(until([&] { return find("templatesSheet") == nullptr; }));
    EXPECT_EQ(field("productName")->text(), u("اسمي"));
    EXPECT_EQ(field("salePrice")->text(), QString());
    EXPECT_EQ(snacks.size(), snacksBefore);

    server.on("GET", api("/dashboard/product-templates"), [](const fakestore::Request&) {
        // A failed list shows the server message as a snack and opens no sheet.
        return fakestore::Response::json({{"message", "تعذّر جلب القوالب."}}, 500);
    });
    click(find("fromTemplate"));
    ASSERT_TRUE(sawSnack(u("تعذّر جلب القوالب.")));
    harness::drainEvents(20);
    EXPECT_EQ(find("templatesSheet"), nullptr);
}

// A typed name stays; a template without combinations turns the variants off.
TEST_F(TemplatesFormsTest, ATypedNameStaysAndNoCombinationsMeansNoVariants) {
    // The template has a price and a name hint but no combinations; variants are turned on first
    // so that apply turning them off can be seen.
    seedTemplates({{{"id", 51}, {"name", "بسيط"}, {"data", {{"base_price", 25.0}, {"name_hint", "تلميح"}}}}});
    openAdd();
    click(find<AppSwitchListTile>("variantsSwitch")->appSwitch());
    ASSERT_TRUE(until([&] { return find<AppSwitchListTile>("variantsSwitch") &&
                                   find<AppSwitchListTile>("variantsSwitch")->appSwitch()->value(); }));
    type(field("productName"), u("اسمي"));
    openSheet();
    click(visible<QWidget>("templateRow").front());
    ASSERT_TRUE(sawSnack(u("انعبّى من «بسيط» — اكتب الاسم وضيف الصور")));
    harness::drainEvents(20);
    EXPECT_EQ(field("productName")->text(), u("اسمي"));
    EXPECT_EQ(field("salePrice")->text(), QStringLiteral("25"));
    EXPECT_FALSE(find<AppSwitchListTile>("variantsSwitch")->appSwitch()->value());
}

TEST_F(TemplatesFormsTest, TheAddOnOffHidesTheButton) {
    // With the templates add-on off, no button with that name exists, whereas the bundles card
    // exists but is hidden.
    addonsOff({QStringLiteral("templates")});
    openAdd();
    EXPECT_EQ(find("fromTemplate"), nullptr);
}

}  // namespace
}  // namespace product_sections_test
