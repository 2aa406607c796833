/*
 * Checks the products list screen: paging while scrolling, the query built from search, status and
 * category, the cached first page, dropping late answers, the empty states for each account kind,
 * selection mode, and the price and status texts a row shows. The fixture reopens the screen on
 * demand and clears its pointers when the screen is removed, so row helpers stay usable between
 * openings. Requests are read back from the fake server to check each query's parameters.
 */
#include <QLineEdit>
#include "services/change_notices.h"
#include <QScrollBar>
#include <QStackedWidget>

#include "products/products_fixture.h"
#include "screens/products/product_list_view.h"
#include "screens/products/products_screen.h"
#include "widgets/choice_chip.h"
#include "services/products_service.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"

namespace products_test {
namespace {

class ProductListTest : public ProductsTest {
protected:
    // An empty category string opens the screen without a category filter.
    ProductsScreen* openList(const QString& category = {}) {
        screen = open<ProductsScreen>(category);
        list = find<ProductListView>("productList");
        return screen;
    }
    // Returns 0 while no list is open, so waits that poll row counts across closeScreen do not
    // dereference a null view.
    int rows() const { return list ? list->productModel()->rowCount() : 0; }
    QString nameAt(int row) const { return list->productModel()->at(row)->name; }
    void submitSearch(const QString& text) {
        auto* field = find<QLineEdit>("productSearch");
        field->setText(text);
        // Only Return submits a search. Setting the text alone sends no request.
        QTest::keyClick(field, Qt::Key_Return);
    }
    // The stacked body switches between the list, the skeleton, the error and the empty state, so
    // this returns whichever is showing.
    QWidget* current() const { return find<QStackedWidget>("productsBody")->currentWidget(); }
    // The texts of the empty state on screen.
    QStringList emptyTexts() const {
        QStringList out;
        for (QLabel* l : current()->findChildren<QLabel*>())
            if (!l->text().isEmpty()) out << l->text();
        return out;
    }
    void rightClick(int row) { QTest::mouseClick(list->viewport(), Qt::RightButton, {}, list->cardRect(row).center()); }
    void tap(int row) {
        // Scrolling first keeps the card's rectangle inside the viewport, so the click lands on
        // it.
        list->scrollTo(list->productModel()->index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->cardRect(row).center());
    }

    void closeScreen() {
        root->removeRoute(screen);
        screen = nullptr;
        list = nullptr;
        // Lets the removed page finish being torn down before the next opening.
        harness::drainEvents(30);
    }

    ProductsScreen* screen = nullptr;
    ProductListView* list = nullptr;
};

// The first page asks page 1 with 20 per page. Scrolling to the bottom loads page 2 for 40 rows. A
// failed page 3 keeps those rows, and scrolling near the end again asks for page 3 a second time.
TEST_F(ProductListTest, FirstPageThenFurtherPagesWhileScrolling) {
    openList();
    ASSERT_TRUE(until([&] { return rows() == 20; }));
    const auto first = requests("GET", "/dashboard/products").back();
    EXPECT_EQ(first.param("page"), "1");
    EXPECT_EQ(first.param("per_page"), "20");
    EXPECT_EQ(first.param("search"), "");
    EXPECT_EQ(nameAt(0), u("قميص قطن 1"));
    EXPECT_EQ(list->columns(), 2) << "a list area of 760 or more holds two cards a row";

    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    ASSERT_TRUE(until([&] { return rows() == 40; }));
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("page"), "2");

    // A failed further page leaves the rows; scrolling near the end asks the same page again.
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "خطأ مؤقت"}}, 500);
    });
    const size_t before = listRequests();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    // The loading pulse must be hidden after the failure, or scrolling could not ask for the page
    // again.
    ASSERT_TRUE(until([&] { return listRequests() == before + 1 && !find("productsMorePulse")->isVisible(); }));
    EXPECT_EQ(rows(), 40);
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("page"), "3");
    // Ten short of the maximum is still near the end, so it triggers the retry.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() - 10);
    ASSERT_TRUE(until([&] { return listRequests() >= before + 2; }));
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("page"), "3");
}

// Typing sends nothing. A submitted search is trimmed. Every status chip click reloads, even on
// the chosen chip. Clearing the search keeps the status, and choosing a category sends its id and
// an empty status, while tapping the chosen category sends nothing.
TEST_F(ProductListTest, SearchStatusAndCategoryShapeTheQuery) {
    openList();
    ASSERT_TRUE(until([&] { return rows() == 20; }));
    auto* field = find<QLineEdit>("productSearch");
    const size_t before = listRequests();
    field->setText(u("جينز"));  // typed, not submitted
    harness::drainEvents(100);
    EXPECT_EQ(listRequests(), before) << "typing alone asks nothing";

    submitSearch(u("  بنطال جينز 2  "));
    // The search matches fewer rows than a full page, so the count falling below 20 shows the new
    // answer was applied.
    ASSERT_TRUE(until([&] { return listRequests() == before + 1 && rows() > 0 && rows() < 20; }));
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("search"), "بنطال جينز 2");

    click(find("statusChip_draft"));
    ASSERT_TRUE(until([&] { return listRequests() == before + 2; }));
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("status"), "draft");
    click(find("statusChip_draft"));  // the chosen chip reloads too
    ASSERT_TRUE(until([&] { return listRequests() == before + 3; }));

    click(find("clearSearch"));
    ASSERT_TRUE(until([&] { return listRequests() == before + 4; }));
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("search"), "");
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("status"), "draft");

    // The chip with an empty suffix is the all-statuses chip, sent as an empty status.
    click(find("statusChip_"));
    ASSERT_TRUE(until([&] { return listRequests() == before + 5; }));
    ASSERT_TRUE(until([&] { return visible<ChoiceChip>("categoryChip").size() >= 3; }));
    ChoiceChip* shoes = nullptr;
    for (ChoiceChip* c : visible<ChoiceChip>("categoryChip"))
        if (c->text() == u("أحذية")) shoes = c;
    ASSERT_NE(shoes, nullptr);
    click(shoes);
    ASSERT_TRUE(until([&] { return listRequests() == before + 6; }));
    const auto byCategory = requests("GET", "/dashboard/products").back();
    // Each category chip stores its id in the "categoryId" property, which the request must carry.
    EXPECT_EQ(byCategory.param("category_id"), shoes->property("categoryId").toString().toStdString());
    EXPECT_EQ(byCategory.param("status"), "");
    EXPECT_TRUE(shoes->isChecked());
    click(shoes);  // tapping the chosen category does nothing
    harness::drainEvents(100);
    EXPECT_EQ(listRequests(), before + 6);
    EXPECT_TRUE(shoes->isChecked());
}

// The first opening fills the cache. The second shows those 20 cached rows at once, without a
// skeleton, and keeps them when the delayed refresh fails with 503 rather than showing the error
// view.
TEST_F(ProductListTest, CachedFirstPageShowsAtOnceAndAFailedRefreshKeepsIt) {
    openList();
    ASSERT_TRUE(until([&] { return rows() == 20; }));
    closeScreen();

    // The second opening: the cached page without a skeleton, then the server's (failing) answer.
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json({{"message", "الخادم مشغول"}}, 503);
        // The delay keeps the refresh in flight while the test checks that the cached rows are
        // already on screen.
        r.delayMs = 150;
        return r;
    });
    openList();
    EXPECT_EQ(rows(), 20);
    EXPECT_EQ(current()->findChild<ProductListView*>(), list) << "no skeleton over cached rows";
    const size_t asked = listRequests();
    ASSERT_TRUE(until([&] { return server.requestCount("GET", api("/dashboard/products")) >= asked; }));
    // 400 covers the 150 delay plus the handling of the failed answer.
    harness::drainEvents(400);
    EXPECT_EQ(rows(), 20);
    EXPECT_EQ(find("productsError"), nullptr);
}

// With no cached page, a failure shows the error view with the server's message. Its button
// retries, and the one-row answer fills the list.
TEST_F(ProductListTest, FailureWithoutCacheShowsTheErrorAndRetryLoads) {
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"message", "الخادم مشغول"}}, 503);
    });
    openList();
    ASSERT_TRUE(until([&] { return find("productsError") && find("productsError")->isVisible(); }));
    EXPECT_TRUE(emptyTexts().contains(u("الخادم مشغول")));
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"data", Json::array({{{"id", 1}, {"name", "قلم"}, {"base_price", 5}}})},
                                          {"meta", {{"last_page", 1}}}});
    });
    click(find<ErrorRetry>("productsError")->findChild<QAbstractButton*>());
    ASSERT_TRUE(until([&] { return rows() == 1; }));
}

// The slow search is sent first and the fast one second. After both answer, only the newer
// answer's row is shown, though the late answer is still stored in the cache under its own
// filters.
TEST_F(ProductListTest, AnswerOfAnOlderLoadIsDropped) {
    // The search "slow" answers late with one row; the newer load answers at once.
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request& r) {
        const bool slow = r.param("search") == "slow";
        fakestore::Response out = fakestore::Response::json(
            {{"data", Json::array({{{"id", slow ? 1 : 2}, {"name", slow ? "قديم" : "جديد"}, {"base_price", 5}}})},
             {"meta", {{"last_page", 1}}}});
        out.delayMs = slow ? 400 : 0;
        return out;
    });
    openList();
    ASSERT_TRUE(until([&] { return rows() == 1; }));
    submitSearch(u("slow"));
    submitSearch(u("fast"));
    // Three requests: the initial load, then the two searches.
    ASSERT_TRUE(until([&] { return server.requestCount("GET", api("/dashboard/products")) >= 3; }));
    // 700 outlasts the slow answer's 400 delay, so the late answer has arrived before rows are
    // checked.
    harness::drainEvents(700);
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(nameAt(0), u("جديد"));
    // The late answer still landed in the cache under its own filters.
    EXPECT_TRUE(SwrCache::holds(u("products|slow|null|")));
}

// With no products, a store and a pos account each get their own message and add label, and only
// pos gets the price-list button. The price list opens a chat link naming the user and store, and
// a search with no results shows the filtered state without an add button.
TEST_F(ProductListTest, EmptyStatesForStoreAndPointOfSaleAccounts) {
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"data", Json::array()}, {"meta", {{"last_page", 1}}}});
    });
    struct Case {
        const char* kind;
        const char* message;
        const char* add;
        bool priceList;
    };
    const Case cases[] = {
        {"store", "متجرك جاهز — تنقصه منتجاتك", "أضف منتجك الأول", false},
        {"pos", "محلّك جاهز — تنقصه أصنافك", "أضف صنفًا", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // accountKind is read when the screen opens, so it is set before each openList.
        ApiClient::accountKind = QString::fromLatin1(c.kind);
        openList();
        ASSERT_TRUE(until([&] { return find<EmptyState>("productsEmpty") && current()->isVisible() && emptyTexts().contains(u(c.message)); }));
        auto* add = current()->findChild<QAbstractButton*>(QStringLiteral("emptyAdd"));
        ASSERT_NE(add, nullptr);
        ASSERT_NE(qobject_cast<kit::BusyButton*>(add), nullptr);
        EXPECT_EQ(qobject_cast<kit::BusyButton*>(add)->label(), u(c.add));
        EXPECT_EQ(current()->findChild<QWidget*>(QStringLiteral("emptyPriceList")) != nullptr, c.priceList);
        // Closing before the next case makes the next openList read the new account kind.
        closeScreen();
    }

    // A price list goes to WhatsApp with the store's and user's names.
    ApiClient::accountKind = QStringLiteral("pos");
    ApiClient::userName = u("سامر");
    ApiClient::storeName = u("بقالية الحي");
    openList();
    ASSERT_TRUE(until([&] { return current()->findChild<QWidget*>(QStringLiteral("emptyPriceList")) != nullptr; }));
    click(current()->findChild<QWidget*>(QStringLiteral("emptyPriceList")));
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    const QUrl wa = fakes().urlLauncher->opened.back();
    EXPECT_TRUE(wa.toString(QUrl::FullyDecoded).contains(u("مرحبا، أنا سامر من «بقالية الحي» (نقطة البيع).")));

    // A search that finds nothing is the filtered state: no add button, no hint.
    submitSearch(u("لا شيء"));
    ASSERT_TRUE(until([&] { return emptyTexts().contains(u("لا توجد نتائج مطابقة")); }));
    EXPECT_EQ(current()->findChild<QWidget*>(QStringLiteral("emptyAdd")), nullptr);
}

TEST_F(ProductListTest, CategoryFilterAloneKeepsTheUnfilteredEmptyState) {
    server.on("GET", api("/dashboard/products"), [](const fakestore::Request&) {
        return fakestore::Response::json({{"data", Json::array()}, {"meta", {{"last_page", 1}}}});
    });
    // The category given when opening counts as navigation, not as a filter, so the empty state
    // stays the unfiltered one.
    openList(QStringLiteral("999"));
    ASSERT_TRUE(until([&] { return emptyTexts().contains(u("متجرك جاهز — تنقصه منتجاتك")); }));
    EXPECT_EQ(requests("GET", "/dashboard/products").back().param("category_id"), "999");
}

// A right click enters selection mode. Taps then toggle rows instead of opening them, and the
// selection survives a status filter. Select-all adds the visible rows, and the first back leaves
// selection mode but stays on the screen.
TEST_F(ProductListTest, SelectionModeTogglesKeepsAcrossFiltersAndBackLeavesIt) {
    openList();
    ASSERT_TRUE(until([&] { return rows() == 20; }));
    rightClick(0);
    EXPECT_EQ(screen->title(), u("1 محدّد"));
    auto* bulk = find<kit::BusyButton>("bulkActions");
    EXPECT_TRUE(bulk->isVisibleTo(window.get()));
    EXPECT_EQ(bulk->label(), u("إجراء على 1 منتج"));
    const int depth = root->depth();
    tap(1);  // a tap toggles while choosing instead of opening
    EXPECT_EQ(root->depth(), depth);
    EXPECT_EQ(screen->title(), u("2 محدّد"));
    tap(1);
    EXPECT_EQ(screen->title(), u("1 محدّد"));

    const size_t loads = listRequests();
    click(find("statusChip_draft"));
    // The draft filter replaces the rows, and the first row being inactive shows the new list is
    // in place.
    ASSERT_TRUE(until([&] { return listRequests() == loads + 1 && rows() == 20 && !list->productModel()->at(0)->isActive(); }));
    EXPECT_EQ(bulk->label(), u("إجراء على 1 منتج")) << "filters leave the selection alone";
    click(find("selectAll"));
    // The earlier selected product was active, so it is not among the 20 draft rows. Select-all
    // adds those 20 to it: 1 + 20 gives 21.
    EXPECT_EQ(bulk->label(), u("إجراء على ") + QString::number(1 + rows()) + u(" منتج"));

    // goBack returns true because it consumed the back press by leaving selection mode.
    EXPECT_TRUE(screen->goBack());  // the first back only leaves selection mode
    EXPECT_EQ(screen->title(), u("المنتجات"));
    EXPECT_FALSE(bulk->isVisibleTo(window.get()));
    EXPECT_EQ(root->currentPage(), screen);

    tap(0);  // outside selection mode a tap opens the product
    ASSERT_TRUE(until([&] { return root->depth() == depth + 1; }));
}

// A products change notice bumped from elsewhere makes an open list load once more.
TEST_F(ProductListTest, ProductAddedElsewhereReloadsTheList) {
    openList();
    ASSERT_TRUE(until([&] { return rows() == 20; }));
    const size_t before = listRequests();
    services::changes::products().bump();
    ASSERT_TRUE(until([&] { return listRequests() == before + 1; }));
}

// Row 0 starts at 1000 with one variant. After editing the price to 1500 and saving, the list
// reloads and shows 1,500 for the same product. Its single variant then has no price of its own
// other than 1500.
TEST_F(ProductListTest, APriceEditedInTheFormShowsInTheList) {
    openList();
    ASSERT_TRUE(until([&] { return rows() == 20; }));
    ASSERT_EQ(nameAt(0), u("قميص قطن 1"));
    const QString id = list->productModel()->at(0)->id;
    ASSERT_EQ(list->productModel()->at(0)->effectivePrice, 1000.0);
    ASSERT_EQ(list->productModel()->at(0)->variants.size(), 1u);

    tap(0);
    ASSERT_TRUE(until([&] {
        auto* load = find<kit::LoadView>("editLoad");
        return load && load->state() == kit::LoadView::State::Content;
    }));
    auto* price = find<QLineEdit>("salePrice");
    ASSERT_EQ(price->text(), QStringLiteral("1000"));
    price->selectAll();
    // selectAll before typing replaces the old price instead of appending to it.
    QTest::keyClicks(price, QStringLiteral("1500"));
    const size_t loads = listRequests();
    click(find("saveProduct"));
    ASSERT_TRUE(sawSnack(u("تم حفظ التعديلات")));

    // Back on the list, which loads again: the row shows the new price.
    ASSERT_TRUE(until([&] { return root->currentPage() == screen && listRequests() > loads && rows() == 20; }));
    // The reloaded row can arrive before the edited price is applied, so the wait has a longer
    // limit.
    ASSERT_TRUE(until([&] { return list->productModel()->at(0)->effectivePrice == 1500.0; }, 3000))
        << list->productModel()->at(0)->effectivePrice;
    EXPECT_EQ(list->productModel()->at(0)->id, id);
    EXPECT_EQ(ProductRowDelegate::priceLine(*list->productModel()->at(0), QStringLiteral("SYP"), true),
              u("1,500 ل.س  المخزون: 0"));
    // Its one variant sells at the product's price, not at the old one.
    const Product stored = runTask(ProductsService::detail(id));
    ASSERT_EQ(stored.variants.size(), 1u);
    // Passes when the variant has no price of its own or when that price is 1500, so only a
    // different stored price fails.
    EXPECT_FALSE(stored.variants[0].price.has_value() && *stored.variants[0].price != 1500.0);
}

// With the stock flag on, priceLine adds the stock count, and a bundle shows a bundle note in its
// place. With a compare-at price it shows both prices and the discount: (1000 − 750) / 1000 gives
// -25%. The status label and color follow coming-soon before the plain status.
TEST(ProductRowTexts, PriceLineAndStatus) {
    Product p;
    p.name = u("قميص");
    p.effectivePrice = 750;
    p.totalStock = 0;
    p.status = QStringLiteral("active");
    EXPECT_EQ(ProductRowDelegate::priceLine(p, QStringLiteral("SYP"), true), u("750 ل.س  المخزون: 0"));
    EXPECT_EQ(ProductRowDelegate::priceLine(p, QStringLiteral("SYP"), false), u("750 ل.س"));
    p.isBundle = true;
    EXPECT_EQ(ProductRowDelegate::priceLine(p, QStringLiteral("SYP"), true), u("750 ل.س  عرض مجمّع"));
    p.compareAtPrice = 1000;
    EXPECT_EQ(ProductRowDelegate::priceLine(p, QStringLiteral("SYP"), true), u("750 ل.س  1,000 ل.س  -25%"));
    EXPECT_EQ(ProductRowDelegate::statusLabel(p), u("نشط"));
    p.isComingSoon = true;
    EXPECT_EQ(ProductRowDelegate::statusLabel(p), u("قريباً"));
    // Coming-soon overrides the active status, so the label and the warning color both follow it.
    EXPECT_EQ(ProductRowDelegate::statusColor(p), AppTheme::warning);
    p.isComingSoon = false;
    p.status = QStringLiteral("draft");
    EXPECT_EQ(ProductRowDelegate::statusLabel(p), u("مسودة"));
}

}  // namespace
}  // namespace products_test
