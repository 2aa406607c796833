// The stock list and its adjustment sheet against the seeded store: the search pause, the
// scan, numbered loads and paging, adjustments, counts and transfers, the sales tick, rights.

#include <QComboBox>
#include "services/change_notices.h"
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>

#include "fakestore/seeded_pos.h"
#include "core/api_exception.h"
#include "inventory/inventory_fixture.h"
#include "support/lost_answer.h"
#include "screens/inventory/stock_list_view.h"
#include "screens/inventory/stock_screen.h"
#include "screens/screen_registry.h"
#include "services/inventory_service.h"
#include "services/service_common.h"
#include "kit/load_view.h"
#include "screens/pos/pos_routes.h"

namespace inventory_test {
namespace {

// Fixture shared by every test: it opens the stock screen, reads its list view, counts level loads
// and opens the adjustment sheet by clicking a row.
class StockScreenTest : public InventoryTest {
protected:
    // Waits for the first rows, so tests can index row 0 right after. The asserts end only this
    // helper; the calling test goes on.
    void openScreen() {
        open<InventoryScreen>();
        list = find<StockListView>("stockList");
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(until([&] { return list->stockModel()->rowCount() > 0; }));
    }
    // Counts every level GET sent so far. Tests compare before and after to tell whether a new
    // load went out.
    size_t levelRequests() const { return requests("GET", "/dashboard/inventory/stock/levels").size(); }
    // Clicks the centre of the row's visual rectangle as a user would, so the row must be laid
    // out; a click opens the adjustment sheet.
    void clickRow(int row) {
        const QRect r = list->visualRect(list->stockModel()->index(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, r.center());
    }
    QWidget* sheet() { return top("adjustStockSheet"); }
    QString previewText() { return find<QLabel>("afterPreview")->text(); }

    StockListView* list = nullptr;
};

// Text typed in two bursts must produce exactly one new load carrying the full text. That shows
// the shorter "ab" was never sent on its own.
TEST_F(StockScreenTest, TypingWaitsForThePauseAndSendsTheLastTextOnly) {
    openScreen();
    const size_t before = levelRequests();
    auto* field = find<QLineEdit>("stockSearch");
    QTest::keyClicks(field, QStringLiteral("ab"));
    QTest::keyClicks(field, QStringLiteral("c"));
    ASSERT_TRUE(until([&] { return levelRequests() > before; }));
    const auto sent = requests("GET", "/dashboard/inventory/stock/levels");
    ASSERT_EQ(sent.size(), before + 1);
    EXPECT_EQ(sent.back().param("search"), "abc");
}

// The fake scanner page pops with a code on the next event-loop turn, after it has been pushed.
// The seeded code then becomes the search and matches a single row.
TEST_F(StockScreenTest, AScannedCodeLoadsAtOnce) {
    screens::registerRoute<routes::Scanner>([](const routes::Scanner&) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("fakeScanner"));
        QTimer::singleShot(0, page, [page] { Navigator::of(page)->pop(QVariant(QStringLiteral("6291041500213"))); });
        return page;
    });
    openScreen();
    click(find("scanToSearch"));
    ASSERT_TRUE(until([&] { return list->stockModel()->rowCount() == 1; }));
    EXPECT_EQ(list->stockModel()->at(0)->sku, u("WAT-05"));
    EXPECT_EQ(requests("GET", "/dashboard/inventory/stock/levels").back().param("search"), "6291041500213");
}

// Status out answers one row, and page 2 answers 300 ms late. Every other request gets a first
// page with last_page 3, so paging is allowed. The chip is clicked while page 2 is still on its
// way.
TEST_F(StockScreenTest, AChipChosenWhilePageTwoIsOnItsWayDropsThatPage) {
    // Page 2 of the whole list answers late, after the out-of-stock list has come.
    auto rowsNamed = [](const char* name, int count) {
        Json rows = Json::array();
        for (int i = 0; i < count; ++i)
            rows.push_back({{"variant_id", std::string(name) + std::to_string(i)}, {"product_name", name}});
        return rows;
    };
    const Json first = {{"data", rowsNamed("أول", 20)}, {"last_page", 3}};
    const Json late = {{"data", rowsNamed("متأخر", 20)}, {"last_page", 3}};
    const Json out = {{"data", rowsNamed("نافد", 1)}, {"last_page", 1}};
    server.on("GET", api("/dashboard/inventory/stock/levels"), [=](const fakestore::Request& r) {
        if (r.param("status") == "out") return fakestore::Response::json(out);
        if (r.param("page") != "2") return fakestore::Response::json(first);
        fakestore::Response slow = fakestore::Response::json(late);
        slow.delayMs = 300;
        return slow;
    });
    openScreen();
    ASSERT_EQ(list->stockModel()->rowCount(), 20);
    Q_EMIT list->nearEnd();
    click(find("status_out"));
    ASSERT_TRUE(until([&] { return list->stockModel()->rowCount() == 1; }));
    // 600 ms is well past the 300 ms delay, so a page wrongly appended would show here.
    harness::drainEvents(600);  // the late page has come back by now
    EXPECT_EQ(list->stockModel()->rowCount(), 1);
    EXPECT_EQ(list->stockModel()->at(0)->productName, u("نافد"));
    bool askedPageTwo = false;
    // Confirms page 2 was really asked for, so the single row is not down to page 2 never being
    // sent.
    for (const auto& r : requests("GET", "/dashboard/inventory/stock/levels")) askedPageTwo |= r.param("page") == "2";
    EXPECT_TRUE(askedPageTwo);
}

// The answer has 40 rows but no last_page, so reaching the end must never ask for a page other
// than 1.
TEST_F(StockScreenTest, WithoutALastPageNoNextPageIsAsked) {
    Json rows = Json::array();
    for (int i = 0; i < 40; ++i) {
        const std::string number = std::to_string(i);
        rows.push_back({{"variant_id", "v" + number}, {"product_name", "صنف"}});
    }
    answer("/dashboard/inventory/stock/levels", fakestore::Response::json({{"data", rows}}));
    openScreen();
    // Scrolls to the bottom and also emits nearEnd directly, so the request would go out if paging
    // were allowed.
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    Q_EMIT list->nearEnd();
    harness::drainEvents(100);
    for (const auto& r : requests("GET", "/dashboard/inventory/stock/levels")) EXPECT_EQ(r.param("page"), "1");
    EXPECT_EQ(list->stockModel()->rowCount(), 40);
}

// Set prefills the current total and previews it unchanged. Decrease resets the field to 1. Text
// that is not a number is refused with a message. Increase by 5 reports the total plus 5, and a
// reload shows it.
TEST_F(StockScreenTest, AdjustingShowsTheNewStockAfterTheReload) {
    openScreen();
    const StockLevel first = *list->stockModel()->at(0);
    clickRow(0);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_EQ(find<QLabel>("stockLine")->text(), u("المخزون الحالي: ") + QString::number(first.totalQuantity) + u(" قطعة"));
    click(find("action_set"));  // a count starts from the current stock
    EXPECT_EQ(find<QLineEdit>("quantity")->text(), QString::number(first.totalQuantity));
    EXPECT_EQ(previewText(), u("بتصير: ") + QString::number(first.totalQuantity) + u(" قطعة"));
    click(find("action_decrease"));
    EXPECT_EQ(find<QLineEdit>("quantity")->text(), u("1"));
    find<QLineEdit>("quantity")->setText(u("x"));
    click(find("saveAdjustment"));
    EXPECT_TRUE(sawSnack(u("أدخل كمية صحيحة")));
    click(find("action_increase"));
    find<QLineEdit>("quantity")->setText(u("5"));
    const size_t before = levelRequests();
    click(find("saveAdjustment"));
    const QString expected = u("تم التعديل — المخزون الحالي: ") + QString::number(first.totalQuantity + 5);
    ASSERT_TRUE(sawSnack(expected));
    // Waits for both a new load and the reloaded first row carrying the new figure.
    ASSERT_TRUE(until([&] { return levelRequests() > before && list->stockModel()->rowCount() > 0 &&
                                   list->stockModel()->at(0)->stockQuantity == first.totalQuantity + 5; }));
}

// A change of stock carries no reference the store could know it again by. When its answer
// is lost after the store made it, the owner reads that it may have counted, the sheet closes
// and the row shows the stock the store holds: +5 once, never a stock of 10 after +5.
TEST_F(StockScreenTest, AnAdjustmentWhoseAnswerWasLostClosesItsSheetAndTheRowShowsTheStoresStock) {
    // Each way of losing the answer runs in turn on the same row. The store applied each +5, so
    // expected grows by 5 a round. Exactly one POST per round shows nothing was resent.
    openScreen();
    const StockLevel first = *list->stockModel()->at(0);
    int64_t expected = first.totalQuantity;
    size_t sent = 0;
    for (const harness::LostAnswer& way : harness::lostAnswers()) {
        SCOPED_TRACE(way.name);
        harness::loseAnswers(server, "POST", api("/dashboard/inventory/stock/adjust"), way);
        snacks.clear();
        clickRow(0);
        // QPointer, because closing may delete the sheet before the check below.
        QPointer<QWidget> open(sheet());
        ASSERT_NE(open, nullptr);
        click(find("action_increase"));
        find<QLineEdit>("quantity")->setText(u("5"));
        click(find("saveAdjustment"));
        ASSERT_TRUE(sawSnack(OutcomeUnknownError::kOutcomeUnknown));
        ASSERT_TRUE(until([&] { return !open || !open->isVisible(); }));
        expected += 5;
        ASSERT_TRUE(until([&] {
            const StockLevel* now = list->stockModel()->rowCount() > 0 ? list->stockModel()->at(0) : nullptr;
            return now && now->variantId == first.variantId && now->totalQuantity == expected;
        })) << "the row read again shows the store's stock";
        EXPECT_EQ(count("POST", "/dashboard/inventory/stock/adjust"), ++sent);
    }
}

// A row adjusted down the list is updated where it stands: the list is not loaded again from
// its first page (which would drop the pages after it and move the view), and the figures follow.
TEST_F(StockScreenTest, ARowAdjustedDownTheListStaysInViewWithItsNewStock) {
    // Scrolls to the last loaded row and keeps its scroll position. After a +2 save, that same row
    // must show the new total and the row count must not change. Every later load must carry a
    // search, and the stats must be fetched again.
    openScreen();
    QScrollBar* bar = list->verticalScrollBar();
    const int loaded = list->stockModel()->rowCount();
    const int row = loaded - 1;
    list->scrollTo(list->stockModel()->index(row));
    harness::drainEvents(50);
    const int position = bar->value();
    ASSERT_GT(position, 0) << "the row is down the list";
    const StockLevel before = *list->stockModel()->at(row);
    const size_t statsBefore = requests("GET", "/dashboard/inventory/stock/stats").size();
    clickRow(row);
    ASSERT_NE(sheet(), nullptr);
    click(find("action_increase"));
    find<QLineEdit>("quantity")->setText(u("2"));
    const size_t asked = requests("GET", "/dashboard/inventory/stock/levels").size();
    click(find("saveAdjustment"));
    ASSERT_TRUE(until([&] {
        const StockLevel* now = list->stockModel()->rowCount() > row ? list->stockModel()->at(row) : nullptr;
        return now && now->variantId == before.variantId && now->totalQuantity == before.totalQuantity + 2;
    })) << "the same row, in the same place, with its new stock";
    // Leaves time for any stray full reload to arrive before the loads are inspected.
    harness::drainEvents(300);
    const auto levels = requests("GET", "/dashboard/inventory/stock/levels");
    for (size_t i = asked; i < levels.size(); ++i)
        EXPECT_FALSE(levels[i].param("search").empty()) << "only the changed row is read again";
    EXPECT_GT(requests("GET", "/dashboard/inventory/stock/stats").size(), statsBefore) << "the figures follow";
    EXPECT_EQ(list->stockModel()->rowCount(), loaded);
    EXPECT_EQ(bar->value(), position);
}

// The answer's data object has no stock figure, so the message drops its stock part. The save uses
// the sheet's defaults without typing.
TEST_F(StockScreenTest, AnAnswerWithoutAStockFigureSaysDoneWithoutAFigure) {
    answer("/dashboard/inventory/stock/adjust", fakestore::Response::json({{"data", Json::object()}}));
    openScreen();
    clickRow(0);
    ASSERT_NE(sheet(), nullptr);
    click(find("saveAdjustment"));
    ASSERT_TRUE(sawSnack(u("تم التعديل")));
    for (const QString& shown : snacks) EXPECT_FALSE(shown.contains(u("المخزون الحالي"))) << shown.toStdString();
}

TEST_F(StockScreenTest, FourUnitsMovedBetweenTwoWarehousesAreLoggedOnBothSides) {
    // A second warehouse switches the screen to its several-warehouses mode: the filter appears
    // and the sheet speaks of one warehouse.
    runTask(InventoryAdminService::createWarehouse(QString(), false, QString(), u("فرع حمص"), QString()));
    openScreen();
    ASSERT_TRUE(until([&] { return find<QComboBox>("warehouseFilter")->isVisibleTo(window.get()); }));
    const StockLevel first = *list->stockModel()->at(0);
    clickRow(0);
    ASSERT_NE(sheet(), nullptr);
    EXPECT_TRUE(find<QLabel>("stockLine")->text().startsWith(u("في هذا المستودع: ")));
    click(find("action_decrease"));
    // The quantity is 3 more than the total. The preview warns, but saving stays enabled.
    find<QLineEdit>("quantity")->setText(QString::number(first.totalQuantity + 3));
    EXPECT_TRUE(previewText().startsWith(u("أكتر من الموجود (")));  // shown, and saving stays allowed
    EXPECT_TRUE(find<QWidget>("saveAdjustment")->isEnabled());
    harness::drainEvents(400);  // the sheet's entrance has ended
    harness::saveScreenshot(window.get(), QStringLiteral("inventory_adjust_sheet"));
    click(find("transfer"));
    QWidget* to = top("transferTo");
    ASSERT_NE(to, nullptr);
    find<QLineEdit>("transferQuantity")->setText(u("4"));
    QPushButton* go = nullptr;
    // The confirm button is found by its visible label among the window's buttons.
    for (auto* b : window->findChildren<QPushButton*>())
        if (b->text() == u("انقل") && b->isVisible()) go = b;
    click(go);
    ASSERT_TRUE(sawSnack(u("نُقل: 4 قطع")));
    // The first page of movements: the move is logged as +4 on one side and −4 on the other.
    const auto log = runTask(InventoryAdminService::movements(1));
    ASSERT_GE(log.items.size(), 2u);
    EXPECT_EQ(log.items[0].typeLabel(), u("نقل"));
    EXPECT_EQ(log.items[0].quantityChange, 4);
    EXPECT_EQ(log.items[1].quantityChange, -4);
    ASSERT_TRUE(until([&] { return list->stockModel()->rowCount() > 0 &&
                                   list->stockModel()->at(0)->warehouses.size() == 2; }));
    // A move between warehouses leaves the total as it was; only the split into two warehouses
    // changes.
    EXPECT_EQ(list->stockModel()->at(0)->totalQuantity, first.totalQuantity);
    ASSERT_TRUE(until([&] { auto* s = find("adjustStockSheet"); return !s || !s->isVisible(); }));
    click(find("status_low"));
    ASSERT_TRUE(until([&] { return list->stockModel()->rowCount() > 0 && list->stockModel()->at(0)->status == u("low"); }));
    harness::drainEvents(400);  // the sheet's exit has ended
    harness::saveScreenshot(window.get(), QStringLiteral("inventory_stock_list"));
}

// One request at a time: while an adjustment or a move is sent both buttons wait, and after a
// refusal each comes back as the sheet allows.
TEST_F(StockScreenTest, WhileEitherRequestRunsBothButtonsWaitAndAfterARefusalBothComeBack) {
    // Each path answers 422 after 400 ms. That delay keeps the request in flight long enough to
    // see both buttons disabled.
    runTask(InventoryAdminService::createWarehouse(QString(), false, QString(), u("فرع حمص"), QString()));
    struct Case {
        const char* path;
        const char* message;
    };
    for (const Case& c : {Case{"/dashboard/inventory/stock/adjust", "الكمية غير مقبولة"},
                          Case{"/dashboard/inventory/stock/transfer", "تعذّر النقل الآن"}}) {
        SCOPED_TRACE(c.path);
        // Copied into an owning string so the handler holds its own copy of the message.
        const std::string message = c.message;
        server.on("POST", api(c.path), [message](const fakestore::Request&) {
            fakestore::Response r = fakestore::Response::json({{"message", message}}, 422);
            r.delayMs = 400;
            return r;
        });
        openScreen();
        ASSERT_TRUE(until([&] { return find<QComboBox>("warehouseFilter")->isVisibleTo(window.get()); }));
        clickRow(0);
        ASSERT_NE(sheet(), nullptr);
        auto* save = find<QPushButton>("saveAdjustment");
        auto* move = find<QPushButton>("transfer");
        // Move needs stock to move and save needs nothing in flight, so both must be enabled
        // before the click.
        ASSERT_TRUE(until([&] { return move->isEnabled() && save->isEnabled(); })) << "stock to move, nothing saving";
        harness::drainEvents(300);  // the sheet's entrance has ended
        if (std::string(c.path).ends_with("adjust")) {
            click(save);
        } else {
            click(move);
            ASSERT_NE(top("transferTo"), nullptr);
            // Opening the transfer question alone must not disable save; only the request does.
            EXPECT_TRUE(save->isEnabled()) << "the question alone holds nothing back";
            find<QLineEdit>("transferQuantity")->setText(u("1"));
            QPushButton* go = nullptr;
            for (auto* b : window->findChildren<QPushButton*>())
                if (b->text() == u("انقل") && b->isVisible()) go = b;
            click(go);
        }
        // Once the request has reached the server, the 400 ms delay means both buttons are still
        // waiting.
        ASSERT_TRUE(until([&] { return !requests("POST", c.path).empty(); }));
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(move->isEnabled());
        ASSERT_TRUE(sawSnack(u(c.message)));
        ASSERT_TRUE(until([&] { return save->isEnabled() && move->isEnabled(); })) << "both back after the refusal";
        QTest::keyClick(sheet(), Qt::Key_Escape);
        ASSERT_TRUE(until([&] { auto* s = find("adjustStockSheet"); return !s || !s->isVisible(); }));
        // Leaves the screen, so the next round's openScreen starts on a fresh one.
        root->pop();
        harness::drainEvents(300);
    }
}

// A stock change notice from elsewhere must trigger exactly one reload, not a burst of them.
TEST_F(StockScreenTest, AStockChangeElsewhereReloadsTheList) {
    openScreen();
    const size_t before = levelRequests();
    services::changes::stock().bump();
    ASSERT_TRUE(until([&] { return levelRequests() == before + 1; }));
}

// A staff token without the right makes the first load fail. The load view shows the server's own
// message rather than a generic one.
TEST_F(StockScreenTest, StaffWithoutTheRightSeeTheServersMessage) {
    const std::string token = store->signIn(fakestore::SeededStore::kStaffEmail);
    // The shared client token is swapped, so every later request goes out as the staff member.
    ApiClient::token = QString::fromStdString(token);
    open<InventoryScreen>();
    auto* view = window->findChild<kit::LoadView*>();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(until([&] { return view->state() == kit::LoadView::State::Error; }));
    EXPECT_EQ(view->errorText(), u("ليست لديك صلاحية لهذه العملية."));
}

}  // namespace
}  // namespace inventory_test
