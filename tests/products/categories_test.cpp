/*
 * Exercises the category management screen against the fake store: row order in the tree, the cap
 * on featured categories, the create and edit sheet with its parent choice, the delete
 * confirmation texts, and choosing a category for the product list. Each test first reseeds the
 * store through ProductsService and records the created ids by name. It then opens the screen and
 * finds rows through their visible name labels. Writes are checked through the JSON bodies and
 * paths the fake server records.
 */
#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

#include "core/async.h"
#include "products/products_fixture.h"
#include "screens/products/categories_screen.h"
#include "services/products_service.h"
#include "ui/alert_dialog.h"
#include "kit/controls.h"

namespace products_test {
namespace {

// Adds seeding and row lookup helpers; categoryIds maps each seeded name to its server id for
// building request paths.
class CategoriesTest : public ProductsTest {
protected:
    // Replaces the seeded categories with these rows: {name, parent name or "", featured, products}.
    struct Row {
        const char* name;
        const char* parent;
        bool featured;
        int products;
    };
    // Deletes every existing category, then creates the rows in order, so a parent must be listed
    // before its children; an unknown parent name looks up an empty id. Products are taken one by
    // one from the first list page, so the rows' counts together must stay within that page: the
    // tree test uses 14 and the delete test 12.
    void seed(const std::vector<Row>& rows) {
        for (const ManageCategory& c : runTask(ProductsService::manageCategories())) runTask(ProductsService::deleteCategory(c.id));
        QMap<QString, QString> ids;
        int product = 0;
        const auto page = runTask(ProductsService::list(std::nullopt, std::nullopt, std::nullopt, 1));
        for (const Row& r : rows) {
            std::optional<QString> parent;
            // An empty parent string makes a root category.
            if (*r.parent) parent = ids.value(u(r.parent));
            const QString id = runTask(ProductsService::createCategoryFull(std::nullopt, u(r.name), parent));
            ids[u(r.name)] = id;
            if (r.featured) runTask(ProductsService::setCategoryFeatured(id, true));
            QStringList members;
            for (int i = 0; i < r.products; ++i) members << page.items.at(static_cast<size_t>(product++)).id;
            // Moves the row's products into the new category with one bulk call; rows without
            // products skip it.
            if (!members.isEmpty())
                (void)runTask(ProductsService::bulk(QStringLiteral("move_category"), members, std::nullopt, id));
        }
        categoryIds = ids;
    }
    // Passes popWithId to the screen and waits for the list to be visible, ignoring a timeout.
    CategoriesScreen* openScreen(bool popWithId = false) {
        auto* s = open<CategoriesScreen>(popWithId);
        (void)until([&] { return find("categoriesList") && find("categoriesList")->isVisible(); });
        return s;
    }
    QStringList drawnNames() const {
        QStringList out;
        for (QLabel* l : visible<QLabel>("categoryName")) out << l->text();
        return out;
    }
    // Walks up from the name label to the nearest ancestor whose object name starts with
    // categoryRow, which covers both plain and indented rows. Returns nullptr when no row shows
    // that name.
    QWidget* rowOf(const char* name) const {
        for (QLabel* l : visible<QLabel>("categoryName"))
            if (l->text() == u(name)) {
                QWidget* w = l;
                while (w && !w->objectName().startsWith(QStringLiteral("categoryRow"))) w = w->parentWidget();
                return w;
            }
        return nullptr;
    }
    // Text of the first visible home hint, or an empty string when none is shown.
    QString hint() const {
        const auto shown = visible<QLabel>("homeHintText");
        return shown.empty() ? QString() : shown.front()->text();
    }

    QMap<QString, QString> categoryIds;
};

// The grandchild is not drawn at all. The category pointed at a parent id that is not loaded is
// drawn as a root after the true root's subtree.
TEST_F(CategoriesTest, TreeOrderIndentsChildrenAndSkipsGrandchildren) {
    seed({{"ملابس", "", false, 0}, {"قمصان", "ملابس", false, 2}, {"أحذية", "", false, 1},
          {"قمصان صيفية", "قمصان", false, 0}, {"بناطيل", "ملابس", false, 11}});
    // A category whose parent is not loaded is a root, marked as a sub-category.
    runTask(ProductsService::updateCategoryFull(categoryIds[u("أحذية")], std::nullopt, u("أحذية"), QStringLiteral("424242")));
    openScreen();
    EXPECT_EQ(drawnNames(), (QStringList{u("ملابس"), u("قمصان"), u("بناطيل"), u("أحذية")}));
    // Children of a drawn root get the indented row name. The orphan keeps the plain name but
    // carries a subMarker, which a true root lacks.
    EXPECT_EQ(rowOf("قمصان")->objectName(), u("categoryRowIndented"));
    EXPECT_EQ(rowOf("أحذية")->objectName(), u("categoryRow"));
    EXPECT_NE(rowOf("أحذية")->findChild<QWidget*>(QStringLiteral("subMarker")), nullptr);
    EXPECT_EQ(rowOf("ملابس")->findChild<QWidget*>(QStringLiteral("subMarker")), nullptr);
    // Counts use the dual form for 2, the plural for 11 and the singular for 1, and sub-categories
    // carry a prefix.
    EXPECT_EQ(rowOf("قمصان")->findChild<QLabel*>(QStringLiteral("categoryCount"))->text(), u("فئة فرعية · منتجان"));
    EXPECT_EQ(rowOf("بناطيل")->findChild<QLabel*>(QStringLiteral("categoryCount"))->text(), u("فئة فرعية · 11 منتجًا"));
    EXPECT_EQ(rowOf("أحذية")->findChild<QLabel*>(QStringLiteral("categoryCount"))->text(), u("منتج واحد"));
}

// Ten roots, the first eight featured, fill the limit of eight.
TEST_F(CategoriesTest, FeaturedLimitDisablesTheOtherStars) {
    std::vector<Row> rows;
    const char* names[] = {"فئة 1", "فئة 2", "فئة 3", "فئة 4", "فئة 5", "فئة 6", "فئة 7", "فئة 8", "فئة 9", "فئة 10"};
    for (int i = 0; i < 10; ++i) rows.push_back({names[i], "", i < 8, 0});
    seed(rows);
    openScreen();
    EXPECT_EQ(hint(), u("اخترت 8 من 8 — ألغِ اختيار فئة لإضافة غيرها."));
    auto* ninth = rowOf("فئة 9")->findChild<QToolButton*>(QStringLiteral("featuredStar"));
    // At the limit, unfeatured stars are disabled with a tooltip naming the cap. Featured ones
    // stay enabled so they can be switched off.
    EXPECT_FALSE(ninth->isEnabled());
    EXPECT_EQ(ninth->toolTip(), u("وصلت للحد الأقصى (8)"));
    auto* first = rowOf("فئة 1")->findChild<QToolButton*>(QStringLiteral("featuredStar"));
    EXPECT_TRUE(first->isEnabled());
    EXPECT_EQ(first->toolTip(), u("تظهر في الرئيسية — اضغط للإلغاء"));

    click(first);
    // Before the answer: the others are usable again and the first text counts 7 of 8.
    ASSERT_TRUE(until([&] { return hint() == u("اضغط النجمة لاختيار الفئات التي تظهر في الصفحة الرئيسية (7 من 8)."); }));
    // The snack confirms the change. The ninth row is then looked up again, and its star is
    // expected to be enabled with the plain tooltip.
    ASSERT_TRUE(sawSnack(u("«فئة 1» لن تظهر في الرئيسية")));
    ASSERT_TRUE(until([&] { return rowOf("فئة 9") != nullptr; }));
    auto* ninthNow = rowOf("فئة 9")->findChild<QToolButton*>(QStringLiteral("featuredStar"));
    EXPECT_TRUE(ninthNow->isEnabled());
    EXPECT_EQ(ninthNow->toolTip(), u("إظهار في الرئيسية"));
    // The POST to the first category's featured path carries is_featured false.
    EXPECT_EQ(requests("POST", "/dashboard/categories-manage/" + categoryIds[u("فئة 1")].toStdString() + "/featured")
                  .back()
                  .json(),
              Json({{"is_featured", false}}));
}

// Every featured POST fails with 422, and the star must fall back to unfeatured without another
// list GET.
TEST_F(CategoriesTest, AFailedFeaturedSaveRestoresTheStar) {
    seed({{"ملابس", "", false, 0}});
    openScreen();
    server.on("POST", api("/dashboard/categories-manage/[^/]+/featured"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "تعذّر الحفظ على الخادم."}}, 422);
    });
    // GET count before the click, used to show that the rollback needs no reload.
    const size_t loads = requests("GET", "/dashboard/categories-manage").size();
    click(rowOf("ملابس")->findChild<QToolButton*>(QStringLiteral("featuredStar")));
    ASSERT_TRUE(sawSnack(u("تعذّر الحفظ على الخادم.")));
    ASSERT_TRUE(until([&] {
        auto* star = rowOf("ملابس") ? rowOf("ملابس")->findChild<QToolButton*>(QStringLiteral("featuredStar")) : nullptr;
        return star && !star->property("featured").toBool();
    }));
    EXPECT_EQ(requests("GET", "/dashboard/categories-manage").size(), loads) << "no reload";
}

TEST_F(CategoriesTest, EditorCreatesAndEditsWithTheParentRule) {
    seed({{"ملابس", "", false, 0}, {"قمصان", "ملابس", false, 0}});
    openScreen();
    click(find("newCategory"));
    QWidget* sheet = top("categoryEditor");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(in<QLabel>(sheet, "editorTitle")->text(), u("فئة جديدة"));
    auto* name = in<QLineEdit>(sheet, "categoryNameField");
    auto* parent = in<QComboBox>(sheet, "categoryParent");
    // Three entries: the none choice at index 0 and both seeded categories.
    EXPECT_EQ(parent->count(), 3);
    EXPECT_EQ(parent->itemText(0), u("بدون — فئة رئيسية"));
    // A name of only spaces is ignored: no POST is sent and the sheet stays.
    name->setText(u("   "));
    const size_t posts = requests("POST", "/dashboard/categories-manage").size();
    click(in(sheet, "categorySave"));
    harness::drainEvents(100);
    EXPECT_EQ(requests("POST", "/dashboard/categories-manage").size(), posts) << "a blank name does nothing";
    EXPECT_TRUE(sheet->isVisible());

    // Surrounding spaces are trimmed, and with the root choice the body has no parent_id key at
    // all.
    name->setText(u(" أحذية رجالية "));
    click(in(sheet, "categorySave"));
    ASSERT_TRUE(sawSnack(u("أُضيفت الفئة")));
    EXPECT_EQ(requests("POST", "/dashboard/categories-manage").back().json(), Json({{"name", "أحذية رجالية"}}));
    ASSERT_TRUE(until([&] { return drawnNames().contains(u("أحذية رجالية")) && visible<QWidget>("categoryEditor").empty(); }));

    // Editing a sub-category: every other category is a parent choice; "none" sends null.
    click(rowOf("قمصان")->findChild<QWidget*>(QStringLiteral("categoryEdit")));
    sheet = top("categoryEditor");
    EXPECT_EQ(in<QLabel>(sheet, "editorTitle")->text(), u("تعديل الفئة"));
    parent = in<QComboBox>(sheet, "categoryParent");
    // Three entries again, now that a third category exists and the edited one is left out.
    EXPECT_EQ(parent->count(), 3);
    EXPECT_EQ(parent->currentText(), u("ملابس"));
    parent->setCurrentIndex(0);
    click(in(sheet, "categorySave"));
    ASSERT_TRUE(sawSnack(u("حُفظت الفئة")));
    EXPECT_EQ(requests("PUT", "/dashboard/categories-manage/" + categoryIds[u("قمصان")].toStdString()).back().json(),
              Json({{"name", "قمصان"}, {"parent_id", nullptr}}));
}

// An empty category gets a plain warning, while the others name their product count in singular or
// plural form.
TEST_F(CategoriesTest, DeleteDialogTextsFollowTheProductCount) {
    seed({{"فارغة", "", false, 0}, {"واحدة", "", false, 1}, {"كبيرة", "", false, 11}});
    openScreen();
    struct Case {
        const char* name;
        const char* body;
    };
    const Case cases[] = {
        {"فارغة", "لا يمكن التراجع عن هذا الإجراء."},
        {"واحدة", "فيها منتج واحد. لن تُحذف المنتجات، لكنها ستصبح بلا فئة."},
        {"كبيرة", "فيها 11 منتجًا. لن تُحذف المنتجات، لكنها ستصبح بلا فئة."},
    };
    // Each dialog is cancelled and waited out before the next, and no DELETE may follow.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        click(rowOf(c.name)->findChild<QWidget*>(QStringLiteral("categoryDelete")));
        auto* dialog = qobject_cast<AlertDialog*>(top("categoryDeleteDialog"));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->titleLabel()->text(), u("حذف «") + u(c.name) + u("»؟"));
        EXPECT_EQ(dialog->messageLabel()->text(), u(c.body));
        click(in(dialog, "categoryDeleteDialogCancel"));
        ASSERT_TRUE(until([&] { return visible<QWidget>("categoryDeleteDialog").empty(); }));
    }
    EXPECT_TRUE(requests("DELETE", "/dashboard/categories-manage/" + categoryIds[u("كبيرة")].toStdString()).empty());

    // A bin pressed twice asks once and deletes once.
    auto* bin = rowOf("كبيرة")->findChild<QWidget*>(QStringLiteral("categoryDelete"));
    // The second click lands while the first dialog is up, and after events drain only one dialog
    // may be visible.
    click(bin);
    click(bin);
    QWidget* dialog = top("categoryDeleteDialog");
    ASSERT_NE(dialog, nullptr);
    harness::drainEvents(50);
    EXPECT_EQ(visible<QWidget>("categoryDeleteDialog").size(), 1u);
    click(in(dialog, "categoryDeleteDialogOk"));
    ASSERT_TRUE(sawSnack(u("حُذفت الفئة")));
    // After the confirmed delete, the list is redrawn without the category and exactly one DELETE
    // was sent.
    ASSERT_TRUE(until([&] { return drawnNames() == QStringList({u("فارغة"), u("واحدة")}); }));
    EXPECT_EQ(requests("DELETE", "/dashboard/categories-manage/" + categoryIds[u("كبيرة")].toStdString()).size(), 1u);
}

// In choosing mode, the screen closes with a result: the category id after a row is opened, and an
// empty string after the products entry.
TEST_F(CategoriesTest, ChoosingForTheProductListClosesWithTheId) {
    seed({{"ملابس", "", false, 0}});
    Navigator::Result result;
    bool done = false;
    auto* page = new CategoriesScreen(true);
    // Takes everything as parameters rather than captures, because C++ copies coroutine parameters
    // into the coroutine frame, while captures stay in the lambda object and are reached through
    // it after each suspension.
    auto waiting = [](Navigator* nav, QWidget* page, Navigator::Result* out, bool* done) -> QCoro::Task<> {
        auto pushing = nav->push(page);
        *out = co_await std::move(pushing);
        *done = true;
    };
    // Started with async::spawn; done turns true only after the awaited push yields its result.
    async::spawn(waiting(root, page, &result, &done));
    ASSERT_TRUE(until([&] { return rowOf("ملابس") != nullptr; }));
    click(rowOf("ملابس")->findChild<QWidget*>(QStringLiteral("categoryOpen")));
    ASSERT_TRUE(until([&] { return done; }));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toString(), categoryIds[u("ملابس")]);

    // Reuses result and done for a second screen.
    done = false;
    auto* again = new CategoriesScreen(true);
    async::spawn(waiting(root, again, &result, &done));
    ASSERT_TRUE(until([&] { return visible<QWidget>("categoriesProducts").size() == 1; }));
    click(visible<QWidget>("categoriesProducts").front());
    ASSERT_TRUE(until([&] { return done; }));
    // The products entry closes with an empty string rather than an id.
    EXPECT_EQ(result->toString(), QString());
}

}  // namespace
}  // namespace products_test
