// The list with its pictures and the category screen as the merchant sees them, saved as
// PNG for a look (KAVREL_SCREENSHOT_DIR).

#include "products/products_fixture.h"
#include "screens/products/categories_screen.h"
#include "screens/products/product_list_view.h"
#include "screens/products/products_screen.h"
#include "services/products_service.h"
#include "widgets/capped_network_image.h"

#include <QScrollBar>

namespace products_test {
namespace {

using ScreenshotTest = ProductsTest;

// The list loads in pages of 20. The first page is awaited, then each scroll to the bottom must
// bring exactly one more page: 40 rows after the first pass and 60 after the second, so rows 30 to
// 37 exist before they are shown.
TEST_F(ScreenshotTest, ListWithPicturesAndSelection) {
    auto* screen = open<ProductsScreen>(QString());
    auto* list = find<ProductListView>("productList");
    ASSERT_TRUE(until([&] { return list->productModel()->rowCount() == 20; }));
    // Further down the seeded catalogue, where products have pictures and sales.
    for (int i = 0; i < 2; ++i) {
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        ASSERT_TRUE(until([&] { return list->productModel()->rowCount() == 40 + 20 * i; }));
    }
    list->scrollTo(list->productModel()->index(30), QAbstractItemView::PositionAtTop);
    // Repainting each round lets the visible cards ask for their pictures. The wait ends only when
    // every visible card in rows 30 to 37 that has an imageUrl finds it in image_cache at width
    // 104. On failure, the message lists the image paths requested, the cache size and row 31's
    // URL.
    ASSERT_TRUE(until([&] {
        list->viewport()->repaint();
        for (int row = 30; row < 38; ++row) {
            if (!list->viewport()->rect().intersects(list->cardRect(row))) continue;
            const Product* p = list->productModel()->at(row);
            if (p->imageUrl && !image_cache::lookup({*p->imageUrl, image_cache::Key::Mode::Width, 104})) return false;
        }
        return true;
    })) << [&] {
        std::string out;
        for (const auto& r : server.requests())
            if (r.path.find("/images/") != std::string::npos) out += r.path + " ";
        return out + " cache=" + std::to_string(image_cache::size()) + " url=" +
               list->productModel()->at(31)->imageUrl.value_or(QString()).toStdString();
    }();
    harness::drainEvents(50);
    const QString path = harness::saveScreenshot(window.get(), QStringLiteral("products_list"));
    EXPECT_FALSE(path.isEmpty());

    // Two right-clicks on different cards select both, and the screen title is expected to carry
    // the count 2.
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->cardRect(31).center());
    QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->cardRect(34).center());
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), QStringLiteral("products_selection"));
    EXPECT_EQ(screen->title(), u("2 محدّد"));
}

// A sub-category is created under the first stored category through the service before the screen
// opens, so the list has a nested row to show. After newCategory, the editor is expected as the
// top page.
TEST_F(ScreenshotTest, CategoryScreen) {
    // A sub-category under the seeded clothes.
    const auto cats = runTask(ProductsService::manageCategories());
    ASSERT_FALSE(cats.empty());
    (void)runTask(ProductsService::createCategoryFull(std::nullopt, u("قمصان صيفية"), cats.front().id));
    open<CategoriesScreen>(false);
    ASSERT_TRUE(until([&] { return find("categoriesList") && find("categoriesList")->isVisible(); }));
    harness::drainEvents(400);
    EXPECT_FALSE(harness::saveScreenshot(window.get(), QStringLiteral("products_categories")).isEmpty());
    click(find("newCategory"));
    ASSERT_NE(top("categoryEditor"), nullptr);
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("products_category_editor"));
}

}  // namespace
}  // namespace products_test
