/*
 * Tests for bundles and extra categories. Pure rule functions come first: the savings line against
 * the contents bought alone, merging a picked variant into the lines, and which categories are
 * offered and in what order toggles leave them. The form tests then run against the fake store.
 * They open a screen, drive it by object names and check the JSON body that the POST or PUT of the
 * save carries. BundlesFormsTest sets the picker's search pause to 0 while each test runs. After a
 * saved edit, waitClosed must run before the next screen opens, or name lookups could reach the
 * old page.
 */
#include "products/sections/sections_fixture.h"
#include "screens/products/section_bundles.h"
#include "screens/products/section_extra_categories.h"

#include <QToolButton>
#include <gtest/gtest.h>

#include "kit/controls.h"
#include "widgets/elided_label.h"

namespace product_sections_test {
namespace {

using api_test::api;

// Every line gets a product name of a fixed prefix plus the variant id, so a picked line and a
// stored line with the same id look alike and merge can be checked by id and quantity alone.
BundleLine line(const char* id, double price, int quantity) {
    BundleLine l;
    l.variantId = QString::fromLatin1(id);
    l.productName = QStringLiteral("منتج ") + l.variantId;
    l.unitPrice = price;
    l.quantity = quantity;
    return l;
}

// The lines total 10,000 x 2 + 5,000 x 2 = 30,000. A price of 0 or below shows that total with no
// saving. 25,000 saves 5,000. 29,999.5 saves 0.5, which the SYP text shows as 1. A price of 30,000
// or more is not cheaper and sets the warning.
TEST(BundleRules, SavingsLineAgainstTheContentsBoughtAlone) {
    // 10,000 x 2 + 5,000 x 2 = 30,000 alone.
    const std::vector<BundleLine> lines = {line("a", 10000, 2), line("b", 5000, 2)};
    struct Case {
        double price;
        const char* text;
        bool warning;
    };
    const std::vector<Case> cases = {
        {0, "سعرها منفردة: 30,000 ل.س", false},
        {-5, "سعرها منفردة: 30,000 ل.س", false},
        {25000, "سعرها منفردة 30,000 ل.س — يوفّر الزبون 5,000 ل.س", false},
        {29999.5, "سعرها منفردة 30,000 ل.س — يوفّر الزبون 1 ل.س", false},
        {30000, "سعر العرض ليس أرخص من المنتجات منفردة (30,000 ل.س) — اخفضه ليكون مغريًا.", true},
        {45000, "سعر العرض ليس أرخص من المنتجات منفردة (30,000 ل.س) — اخفضه ليكون مغريًا.", true},
    };
    for (const Case& c : cases) {
        // The currency code decides the formatting: in SYP the amounts are whole numbers, while
        // the USD case below prices 12.5 x 1 at 10 and shows both amounts with two decimals, 12.50
        // and 2.50.
        const bundle_card::Savings s = bundle_card::savings(lines, c.price, QStringLiteral("SYP"));
        EXPECT_EQ(s.text, u(c.text)) << c.price;
        EXPECT_EQ(s.warning, c.warning) << c.price;
    }
    // Decimals stay in a currency that has them.
    EXPECT_EQ(bundle_card::savings({line("a", 12.5, 1)}, 10, QStringLiteral("USD")).text,
              u("سعرها منفردة 12.50 $ — يوفّر الزبون 2.50 $"));
}

TEST(BundleRules, APickedVariantCountsOnceMoreUpToTheLimit) {
    struct Case {
        const char* name;
        std::vector<BundleLine> lines;
        const char* picked;
        std::vector<std::pair<QString, int>> expected;
    };
    // A new variant is appended with its own quantity, a variant already present goes up by one,
    // and a line already at 99 stays at 99 while the other lines are left as they were.
    const std::vector<Case> cases = {
        {"new variant appended", {line("a", 1, 1)}, "b", {{"a", 1}, {"b", 1}}},
        {"same variant twice", {line("a", 1, 1)}, "a", {{"a", 2}}},
        {"at the limit", {line("a", 1, 99), line("b", 1, 3)}, "a", {{"a", 99}, {"b", 3}}},
    };
    for (const Case& c : cases) {
        std::vector<BundleLine> lines = c.lines;
        bundle_card::merge(lines, line(c.picked, 1, 1));
        std::vector<std::pair<QString, int>> got;
        for (const BundleLine& l : lines) got.emplace_back(l.variantId, l.quantity);
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// offered drops only the primary id and keeps the list's order, a missing primary offers every
// category, and a list holding only the primary offers nothing. toggled appends on, removes off,
// and turning on an id already present adds no duplicate.
TEST(ExtraCategoryRules, ThePrimaryIsNeverOfferedAndChipsAddAtTheEnd) {
    const std::vector<ProductCategory> all = {{"1", "ملابس"}, {"2", "أحذية"}, {"3", "جديد"}};
    auto ids = [](const std::vector<ProductCategory>& list) {
        QStringList out;
        for (const ProductCategory& c : list) out << c.id;
        return out;
    };
    EXPECT_EQ(ids(extra_categories::offered(all, QStringLiteral("2"))), QStringList({"1", "3"}));
    EXPECT_EQ(ids(extra_categories::offered(all, std::nullopt)), QStringList({"1", "2", "3"}));
    EXPECT_TRUE(extra_categories::offered({{"1", "ملابس"}}, QStringLiteral("1")).empty());
    EXPECT_EQ(extra_categories::toggled({"3"}, "1", true), QStringList({"3", "1"}));
    EXPECT_EQ(extra_categories::toggled({"3", "1"}, "3", false), QStringList({"1"}));
    EXPECT_EQ(extra_categories::toggled({"3"}, "3", true), QStringList({"3"}));
}

class BundlesFormsTest : public SectionsTest {
protected:
    void SetUp() override {
        SectionsTest::SetUp();
        // With no pause the picker searches as soon as the text changes, so the tests need not
        // wait out a delay; TearDown sets 300 again.
        bundle_card::setSearchPauseMs(0);
    }
    void TearDown() override {
        bundle_card::setSearchPauseMs(300);
        SectionsTest::TearDown();
    }
    // Makes the seeded product a bundle of two variants of other products.
    void makeBundle(const QString& id) {
        // The stored lines total 8,000 x 2 + 6,000 x 1 = 22,000, the sum the savings line is
        // checked against.
        changeProduct(id, [&](Json& p) {
            p["is_bundle"] = true;
            p["bundle_items"] = Json::parse(R"([
                {"variant_id": "v-1", "product_name": "كوب خزف", "variant_name": "Default", "unit_price": 8000, "quantity": 2},
                {"variant_id": "v-2", "product_name": "صحن", "variant_name": "أزرق", "unit_price": 6000, "quantity": 1}])");
        });
    }
    // The saved edit form has closed and is gone, so names find the next page's widgets.
    void waitClosed() {
        // resultCame must turn true first, then the EditProductScreen object must be destroyed,
        // not just hidden.
        ASSERT_TRUE(until([&] { return resultCame; }));
        ASSERT_TRUE(until([&] { return window->findChildren<EditProductScreen*>().isEmpty(); }));
    }
    QString savingsText() {
        auto* s = find<QLabel>("bundleSavings");
        // A missing or hidden savings label reads as an empty string.
        return s && s->isVisibleTo(window.get()) ? s->text() : QString();
    }
    std::vector<QString> pickNames() {
        std::vector<QString> out;
        for (QWidget* row : visible<QWidget>("bundlePick"))
            for (ElidedLabel* l : row->findChildren<ElidedLabel*>()) out.push_back(l->text());
        return out;
    }
    static void clickNamed(QWidget* within, const char* name, int index = 0) {
        const auto all = within->findChildren<QToolButton*>(QString::fromLatin1(name));
        // index chooses among same-named buttons in widget-tree order, so bundleMore with index 1
        // is the second line's button.
        ASSERT_GT(all.size(), index);
        click(all[index]);
    }
};

// A stored bundle: its lines, quantities and removal, the savings line and the update body.
TEST_F(BundlesFormsTest, TheEditFormChangesAStoredBundle) {
    const QString id = seedProduct();
    makeBundle(id);
    openEdit(id);
    click(find("advancedToggle"));
    type(field("compareAtPrice"), QString());  // the bundle is priced far above it below
    harness::drainEvents(20);
    EXPECT_EQ(find("variantsGroup"), nullptr);  // a bundle's stock comes from its contents
    ASSERT_EQ(visible<QWidget>("bundleLine").size(), 2u);
    // 8,000 x 2 + 6,000 = 22,000 alone, sold for 1,500.
    EXPECT_EQ(savingsText(), u("سعرها منفردة 22,000 ل.س — يوفّر الزبون 20,500 ل.س"));
    // 22,000 equals the contents' total, so the offer is not cheaper and the label's warning
    // property turns true; at 21,000 it turns false again.
    type(field("salePrice"), QStringLiteral("22000"));
    EXPECT_EQ(savingsText(), u("سعر العرض ليس أرخص من المنتجات منفردة (22,000 ل.س) — اخفضه ليكون مغريًا."));
    EXPECT_TRUE(find<QLabel>("bundleSavings")->property("warning").toBool());
    type(field("salePrice"), QStringLiteral("21000"));
    EXPECT_FALSE(find<QLabel>("bundleSavings")->property("warning").toBool());

    QWidget* card = find("section_bundles");
    harness::saveScreenshot(card, QStringLiteral("product_templates_bundle_card"));
    clickNamed(card, "bundleMore", 1);  // the plate: 2
    harness::drainEvents(10);
    clickNamed(card, "bundleLess", 0);  // the cup: 1
    harness::drainEvents(10);
    clickNamed(card, "bundleLess", 0);  // at 1 it stays
    harness::drainEvents(10);
    // 8,000 + 6,000 x 2 = 20,000 alone.
    EXPECT_EQ(savingsText(), u("سعر العرض ليس أرخص من المنتجات منفردة (20,000 ل.س) — اخفضه ليكون مغريًا."));
    // Removing the first line drops the cup, leaving the plate at quantity 2; each sent item holds
    // only variant_id and quantity.
    clickNamed(card, "bundleRemove", 0);
    harness::drainEvents(10);
    EXPECT_EQ(visible<QWidget>("bundleLine").size(), 1u);
    Json body = saveEdit(id);
    EXPECT_EQ(body["is_bundle"], true);
    EXPECT_EQ(body["bundle_items"], Json::parse(R"([{"variant_id":"v-2","quantity":2}])"));
    waitClosed();

    // Switched off, the lines stay in the form but none is sent, and the variants return.
    openEdit(id);
    click(find("advancedToggle"));
    click(find<AppSwitchListTile>("bundleSwitch")->appSwitch());
    ASSERT_TRUE(until([&] { return find("variantsGroup") != nullptr; }));
    body = saveEdit(id);
    EXPECT_EQ(body["is_bundle"], false);
    // With the switch off, is_bundle is false and bundle_items is an empty array even though the
    // lines stay in the form.
    EXPECT_EQ(body["bundle_items"], Json::array());
}

// Picking in the add form: the sheet searches, a product with several variants opens its
// list, the same variant twice is one line of two, and a bundle without lines is refused.
TEST_F(BundlesFormsTest, TheAddFormBuildsABundleFromThePicker) {
    seedProduct();  // "قميص كتان": four variants, two sizes in two colours
    openAdd();
    click(find("advancedToggle"));
    click(find<AppSwitchListTile>("bundleSwitch")->appSwitch());
    ASSERT_TRUE(until([&] { return find("variantsGroup") == nullptr; }));

    // With the switch on and no lines, the save is refused with a snack, and the POST count stays
    // at its value from before the click.
    const size_t before = requests("POST", "/dashboard/products").size();
    type(field("productName"), u("طقم هدية"));
    type(field("salePrice"), QStringLiteral("2000"));
    click(find("addProduct"));
    ASSERT_TRUE(sawSnack(u("اختر المنتجات الداخلة في العرض")));
    EXPECT_EQ(requests("POST", "/dashboard/products").size(), before);

    // Both rounds pick the same variant, so merge leaves one line of quantity 2; 3,000 alone
    // against a price of 2,000 puts that variant at 1,500 each.
    for (int round = 0; round < 2; ++round) {
        click(find("addBundleItem"));
        ASSERT_NE(top("bundlePicker"), nullptr);
        ASSERT_TRUE(until([&] { return !pickNames().empty(); }));
        type(find<QLineEdit>("bundleSearch"), u("كتان"));
        ASSERT_TRUE(until([&] { return pickNames() == std::vector<QString>{u("قميص كتان")}; }));
        QWidget* pick = visible<QWidget>("bundlePick").front();
        click(pick);
        ASSERT_TRUE(until([&] { return visible<QWidget>("bundlePickVariant").size() == 4u; }));
        click(visible<QWidget>("bundlePickVariant")[1]);  // أحمر / M
        // After a variant pick the picker may be destroyed or only hidden; either one ends the
        // round.
        ASSERT_TRUE(until([&] { return find("bundlePicker") == nullptr || !find("bundlePicker")->isVisible(); }));
        harness::drainEvents(20);
    }
    ASSERT_EQ(visible<QWidget>("bundleLine").size(), 1u);
    EXPECT_EQ(visible<QLabel>("bundleQuantity").front()->text(), QStringLiteral("2"));
    QStringList names;
    for (ElidedLabel* l : visible<QWidget>("bundleLine").front()->findChildren<ElidedLabel*>()) names << l->text();
    EXPECT_EQ(names, QStringList({u("قميص كتان — أحمر / M")}));
    EXPECT_EQ(savingsText(), u("سعرها منفردة 3,000 ل.س — يوفّر الزبون 1,000 ل.س"));

    click(find("addProduct"));
    ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/products").size() > before; }));
    const Json body = requests("POST", "/dashboard/products").back().json();
    EXPECT_EQ(body["is_bundle"], true);
    ASSERT_EQ(body["bundle_items"].size(), 1u);
    EXPECT_EQ(body["bundle_items"][0]["quantity"], 2);
    EXPECT_EQ(body["bundle_items"][0].size(), 2u);  // only the variant and the quantity
}

// The picker never offers the edited product, a bundle or a product without an active
// variant, says so when nothing matches, and shows the answer of the newest search even
// when an older one comes later.
TEST_F(BundlesFormsTest, ThePickerOffersOnlyWhatFitsAndTheNewestSearchWins) {
    const QString id = seedProduct();
    const int sid = storeId();
    withState([&](fakestore::SeededState& st) {
        auto* rows = fakestore::catalogRows(st, sid).products;
        // Three rows go to the front of the catalogue: a bundle, a product whose only variant is
        // inactive, and one whose base_price is a string. The search below should list only the
        // last of them.
        rows->insert(rows->begin(), Json{{"id", st.newId()}, {"name", "سلة هدايا"}, {"base_price", 900}, {"is_bundle", true}, {"category", nullptr}, {"sku", ""}, {"status", "active"},
                                         {"variants", {{{"id", st.newId()}, {"name", "Default"}}}}});
        rows->insert(rows->begin(), Json{{"id", st.newId()}, {"name", "سلة موقوفة"}, {"base_price", 900}, {"category", nullptr}, {"sku", ""}, {"status", "active"},
                                         {"variants", {{{"id", st.newId()}, {"name", "Default"}, {"is_active", false}}}}});
        rows->insert(rows->begin(), Json{{"id", st.newId()}, {"name", "سلة قش"}, {"base_price", "750"}, {"category", nullptr}, {"sku", ""}, {"status", "active"},
                                         {"variants", {{{"id", st.newId()}, {"name", "Default"}}}}});
    });
    openEdit(id);
    click(find("advancedToggle"));
    click(find<AppSwitchListTile>("bundleSwitch")->appSwitch());
    harness::drainEvents(10);
    click(find("addBundleItem"));
    ASSERT_NE(top("bundlePicker"), nullptr);
    ASSERT_TRUE(until([&] { return !pickNames().empty(); }));
    type(find<QLineEdit>("bundleSearch"), u("كتان"));
    ASSERT_TRUE(until([&] { return find<QLabel>("bundlePickerEmpty")->isVisible(); }));
    EXPECT_EQ(find<QLabel>("bundlePickerEmpty")->text(), u("لا توجد منتجات بهذا الاسم"));
    // The picker's product search asks for 20 rows per page.
    EXPECT_EQ(requestsLike("GET", "/dashboard/products").back().param("per_page"), "20");
    type(find<QLineEdit>("bundleSearch"), u("سلة"));
    ASSERT_TRUE(until([&] { return pickNames() == std::vector<QString>{u("سلة قش")}; }));
    // A price sent as text is that number.
    EXPECT_TRUE(visible<QWidget>("bundlePick").front()->findChildren<QLabel*>().size() >= 1);
    bool priced = false;
    for (QLabel* l : visible<QWidget>("bundlePick").front()->findChildren<QLabel*>())
        priced |= l->text() == u("750 ل.س");
    EXPECT_TRUE(priced);

    // The products route is replaced: a search for old is answered after 600 ms and any other
    // search at once. The slow answer arrives after the newer one, and the picker must keep the
    // newer result.
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request& req) {
        const bool slow = req.param("search") == "old";
        Json product = {{"id", slow ? 501 : 502}, {"name", slow ? "قديم" : "جديد"}, {"base_price", 100},
                        {"variants", {{{"id", "x"}, {"name", "Default"}}}}};
        fakestore::Response r = fakestore::Response::json({{"data", Json::array({product})}});
        if (slow) r.delayMs = 600;
        return r;
    });
    find<QLineEdit>("bundleSearch")->setText(QStringLiteral("old"));
    ASSERT_TRUE(until([&] { return requestsLike("GET", "/dashboard/products").back().param("search") == "old"; }));
    find<QLineEdit>("bundleSearch")->setText(QStringLiteral("new"));
    ASSERT_TRUE(until([&] { return pickNames() == std::vector<QString>{u("جديد")}; }));
    // For 1,200 ms, twice the delay, the list must never change, so the late answer for old is
    // never shown.
    EXPECT_FALSE(until([&] { return pickNames() != std::vector<QString>{u("جديد")}; }, 1200));
}

// Without the add-on the card is not there; the save then sends no bundle.
TEST_F(BundlesFormsTest, TheAddOnOffHidesTheCard) {
    addonsOff({QStringLiteral("bundles")});
    openAdd();
    click(find("advancedToggle"));
    harness::drainEvents(10);
    EXPECT_FALSE(find("section_bundles")->isVisibleTo(window.get()));
    const Json body = saveAdd(u("كوب"), QStringLiteral("500"));
    EXPECT_EQ(body["is_bundle"], false);
    EXPECT_EQ(body["bundle_items"], Json::array());
}

// Extra categories: every category but the primary one, sent without the primary even when
// it was chosen as an extra before becoming primary.
TEST_F(BundlesFormsTest, ExtraCategoriesLeaveThePrimaryOut) {
    const QString id = seedProduct();  // primary: "ملابس"
    openEdit(id);
    auto chips = [&] {
        QStringList names;
        for (QToolButton* c : visible<QToolButton>("extraCategoryChip")) names << c->text();
        return names;
    };
    // Returns null when no visible chip has that text, which the checks below use to see a chip go
    // away.
    auto chip = [&](const char* name) -> QToolButton* {
        for (QToolButton* c : visible<QToolButton>("extraCategoryChip"))
            if (c->text() == u(name)) return c;
        return nullptr;
    };
    ASSERT_TRUE(until([&] { return !chips().isEmpty(); }));
    EXPECT_FALSE(chips().contains(u("ملابس")));
    ASSERT_NE(chip("أحذية"), nullptr);
    // The category ids are read from each chip's categoryId property before any click, and the
    // saved body is compared with these ids.
    const QString shoesId = chip("أحذية")->property("categoryId").toString();
    const QString menId = chip("ملابس رجالية")->property("categoryId").toString();
    // A click redraws the chips: wait for the new row before the next one.
    click(chip("أحذية"));
    ASSERT_TRUE(until([&] { return chip("أحذية") && chip("أحذية")->isChecked(); }));
    click(chip("ملابس رجالية"));
    ASSERT_TRUE(until([&] { return chip("ملابس رجالية") && chip("ملابس رجالية")->isChecked(); }));
    EXPECT_TRUE(chip("أحذية")->isChecked());
    Json body = saveEdit(id);
    // The extra ids are sent in the order the chips were turned on.
    EXPECT_EQ(body["extra_category_ids"], Json::array({shoesId.toStdString(), menId.toStdString()}));
    waitClosed();

    // Shoes become the primary category: their chip goes and the save leaves them out.
    openEdit(id);
    ASSERT_TRUE(until([&] { return chip("أحذية") && chip("أحذية")->isChecked(); }));
    auto* combo = find<QComboBox>("categoryPicker");
    // Choosing shoes as primary removes their chip and brings back a chip for the former primary,
    // and the next save leaves shoes out though they were chosen as an extra before.
    combo->setCurrentIndex(combo->findText(u("أحذية")));
    ASSERT_TRUE(until([&] { return chip("ملابس") != nullptr; }));
    EXPECT_EQ(chip("أحذية"), nullptr);
    EXPECT_NE(chip("ملابس"), nullptr);
    body = saveEdit(id);
    EXPECT_EQ(body["extra_category_ids"], Json::array({menId.toStdString()}));
    waitClosed();

    // The add form offers them too and sends the choice.
    openAdd();
    // Waits for at least three chips before clicking, since the chips appear only after the
    // categories load.
    ASSERT_TRUE(until([&] { return chips().size() >= 3; }));
    click(chip("إكسسوارات"));
    ASSERT_TRUE(until([&] { return chip("إكسسوارات") && chip("إكسسوارات")->isChecked(); }));
    const Json added = saveAdd(u("كوب"), QStringLiteral("500"));
    EXPECT_EQ(added["extra_category_ids"].size(), 1u);
}

}  // namespace
}  // namespace product_sections_test
