// Purchase orders against the seeded store: the whole road of an order (sent, received,
// paid in part, partly returned), a return to a supplier without an order, and the hub.

#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

#include "core/api_exception.h"
#include "inventory/inventory_fixture.h"
#include "support/lost_answer.h"
#include "screens/inventory/inventory_hub_screen.h"
#include "screens/inventory/purchase_order_screen.h"
#include "screens/inventory/purchase_orders_screen.h"
#include "screens/inventory/supplier_return_screen.h"
#include "services/inventory_service.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/load_view.h"

namespace inventory_test {
namespace {

// Drives the purchase-order, supplier-return and hub screens in a test window against the seeded
// fake store. It clicks controls found by object name and checks both the screen (snacks, busy
// state, which buttons show) and the requests the store received. PurchaseOrdersTest adds polling
// helpers: a visible dialog button by its text, a named widget that is shown and enabled, a name
// no longer visible, plus POST counts and a variant's total stock read through the service.
// SupplierReturnTest builds on it to open the return screen once suppliers are loaded and to add a
// line by searching and tapping the first result.
class PurchaseOrdersTest : public InventoryTest {
protected:
    // The visible button of a dialog or sheet with that text.
    QPushButton* buttonNamed(const QString& text) {
        // Keeps the last visible button with that text, waiting up to 3 s. The wait's result is
        // ignored, so a button that never appears comes back as null.
        QPushButton* found = nullptr;
        (void)until([&] {
            for (auto* b : window->findChildren<QPushButton*>())
                if (b->text() == text && b->isVisible()) found = b;
            return found != nullptr;
        }, 3000);
        harness::drainEvents(300);  // the dialog's entrance has ended
        return found;
    }
    // Polls with until's default wait for the widget to exist, be visible and be enabled. If that
    // never happens, it returns whatever find last gave, which may be null or a disabled widget.
    QWidget* shown(const char* name) {
        QWidget* w = nullptr;
        (void)until([&] {
            w = find(name);
            return w && w->isVisible() && w->isEnabled();
        });
        return w;
    }
    bool gone(const char* name) {
        return until([&] { return visible(name).empty(); });
    }
    size_t posts(const std::string& path) const { return requests("POST", path).size(); }
    // Returns the variant's totalQuantity across warehouses from the stock page read with 1 as the
    // last argument, or −1 when the variant is not on that page.
    int64_t stockOf(const QString& variantId) {
        const StockPage page = runTask(InventoryService::levels(QString(), QString(), std::nullopt, 1));
        for (const StockLevel& l : page.items)
            if (l.variantId == variantId) return l.totalQuantity;
        return -1;
    }
};

// Walks one order through each action, checking the screen, the requests sent and finally the
// stock.
TEST_F(PurchaseOrdersTest, AnOrderIsSentReceivedPaidInPartAndPartlyReturned) {
    auto* list = open<PurchaseOrdersScreen>();
    ASSERT_TRUE(until([&] { return list->list()->model()->rowCount() > 0; }));
    // Counted now so that the reload after going back shows as a larger count.
    const size_t listLoads = requests("GET", "/dashboard/inventory/purchase-orders").size();
    QListView* view = list->list();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    auto* page = window->findChild<PurchaseOrderScreen*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(until([&] { return page->order() != nullptr && find("poSend") != nullptr; }));
    const PurchaseOrder first = *page->order();
    ASSERT_EQ(first.status, u("draft"));
    ASSERT_GE(first.items.size(), 1u);
    // The seeded lines name catalogue variants: receiving raises their stock.
    const std::string poPath = "/dashboard/inventory/purchase-orders/" + first.id.toStdString();
    // The first line's variant is read from the raw API record, since the screen's order is not
    // used for it.
    const QString variant = QString::fromStdString(
        runTask(ApiClient::get(QString::fromStdString(poPath)))["data"]["items"][0]["variant_id"].get<std::string>());
    const int64_t stockBefore = stockOf(variant);
    // A draft offers cancel but no return.
    EXPECT_FALSE(find("poReturn"));
    ASSERT_NE(find("poCancel"), nullptr);

    click(shown("poSend"));
    ASSERT_TRUE(sawSnack(u("تم إرسال أمر الشراء")));
    ASSERT_TRUE(until([&] { return page->order()->status == u("sent") && !page->busy(); }));
    EXPECT_TRUE(visible("poSend").empty());

    // Refused, the confirmation sends nothing; while it is asked, the button does not pulse.
    click(shown("poReceive"));
    // While the confirmation is open, nothing has been sent, so the receive button must not be
    // busy.
    QPushButton* cancel = buttonNamed(u("تراجع"));
    EXPECT_FALSE(find<kit::BusyButton>("poReceive")->isBusy()) << "nothing is sent yet";
    click(cancel);
    ASSERT_TRUE(until([&] { return !page->busy(); }));
    EXPECT_EQ(posts(poPath + "/receive"), 0u);
    ASSERT_TRUE(until([&] {  // the refused dialog has left
        for (auto* b : window->findChildren<QPushButton*>())
            if (b->text() == u("تراجع") && b->isVisible()) return false;
        return true;
    }));

    // This time the confirmation is accepted: one receive POST is sent, and receive and cancel
    // disappear from the page.
    click(shown("poReceive"));
    click(buttonNamed(u("استلام")));
    ASSERT_TRUE(sawSnack(u("تم استلام البضاعة وتحديث المخزون"))) << QStringList(snacks.begin(), snacks.end()).join(u(" | ")).toStdString();
    ASSERT_TRUE(until([&] { return page->order()->status == u("received") && !page->busy(); }));
    ASSERT_EQ(posts(poPath + "/receive"), 1u);
    EXPECT_TRUE(visible("poReceive").empty());
    EXPECT_TRUE(visible("poCancel").empty());

    // A double press opens one sheet and pays once; the amount is typed in Arabic-Indic digits.
    QWidget* pay = shown("poPay");
    click(pay);
    click(pay);
    ASSERT_NE(top("purchasePaySheet"), nullptr);
    // The amount field starts at the order's total as a whole number. The typed Arabic-Indic
    // digits must reach the store as 10000.
    EXPECT_EQ(find<QLineEdit>("payAmount")->text(), QString::number(static_cast<int64_t>(first.total)));
    find<QLineEdit>("payAmount")->setText(u("١٠٠٠٠"));
    click(find("method_bank_transfer"));
    click(find("paySubmit"));
    ASSERT_TRUE(sawSnack(u("تم تسجيل الدفعة")));
    ASSERT_TRUE(until([&] { return page->order()->paidAmount == 10000 && !page->busy(); }));
    const auto paid = requests("POST", poPath + "/pay");
    ASSERT_EQ(paid.size(), 1u);
    EXPECT_EQ(paid[0].json()["amount"], 10000.0);
    EXPECT_EQ(paid[0].json()["method"], "bank_transfer");

    click(shown("poReturn"));
    ASSERT_NE(top("purchaseReturnSheet"), nullptr);
    // With nothing chosen, submit asks for a choice and is disabled. Two taps on returnMore make
    // its label count 2 pieces.
    EXPECT_EQ(find<QPushButton>("returnSubmit")->text(), u("اختر القطع المرتجعة"));
    EXPECT_FALSE(find<QPushButton>("returnSubmit")->isEnabled());
    click(find("returnMore"));
    click(find("returnMore"));
    EXPECT_EQ(find<QPushButton>("returnSubmit")->text(), u("سجّل المرتجع (2 قطعة)"));
    click(find("returnSubmit"));
    ASSERT_TRUE(sawSnack(u("تم تسجيل المرتجع للمورد")));
    ASSERT_TRUE(until([&] { return page->order()->returnedAmount > 0 && !page->busy(); }));
    ASSERT_TRUE(until([&] { return find<QLabel>("poReturnedValue") != nullptr; }));
    harness::drainEvents(400);  // the sheet's exit has ended
    harness::saveScreenshot(window.get(), QStringLiteral("inventory_purchase_order"));

    // changed() tells the list behind it to read its rows again, which the larger GET count after
    // goBack confirms.
    EXPECT_TRUE(page->changed());
    page->goBack();
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/inventory/purchase-orders").size() > listLoads; }));

    // Stock is the earlier total plus the first line's ordered quantity, less the 2 returned. For
    // example, 20 before and 12 ordered gives 30.
    EXPECT_EQ(stockOf(variant), stockBefore + first.items[0].quantity - 2);
    const auto log = runTask(InventoryAdminService::movements(1));
    bool bought = false;
    for (const InventoryMovement& m : log.items) bought |= m.typeLabel() == u("شراء");
    EXPECT_TRUE(bought);
}

// Opening an order and leaving with no action must not cause another GET of the list. The short
// drain gives any reload the time to show.
TEST_F(PurchaseOrdersTest, LeavingWithoutAChangeDoesNotReloadTheList) {
    auto* list = open<PurchaseOrdersScreen>();
    ASSERT_TRUE(until([&] { return list->list()->model()->rowCount() > 0; }));
    const size_t loads = requests("GET", "/dashboard/inventory/purchase-orders").size();
    QListView* view = list->list();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    auto* page = window->findChild<PurchaseOrderScreen*>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(until([&] { return page->order() != nullptr; }));
    page->goBack();
    harness::drainEvents(200);
    EXPECT_EQ(requests("GET", "/dashboard/inventory/purchase-orders").size(), loads);
}

// The send route answers 422 with a message. The page shows that text, enables both actions again
// and reports no change.
TEST_F(PurchaseOrdersTest, AFailedActionShowsTheServersTextAndFreesTheButtons) {
    const PurchaseOrder po = runTask(InventoryAdminService::purchaseOrders()).items.at(0);
    answer("/dashboard/inventory/purchase-orders/" + po.id.toStdString() + "/send",
           fakestore::Response::json({{"message", "تعذّر الإرسال الآن."}}, 422));
    // The page is pushed directly onto the stack rather than opened from the list.
    auto* page = new PurchaseOrderScreen(po.id);
    (void)root->push(page);
    click(shown("poSend"));
    ASSERT_TRUE(sawSnack(u("تعذّر الإرسال الآن.")));
    ASSERT_TRUE(until([&] { return !page->busy(); }));
    EXPECT_TRUE(find("poSend")->isEnabled());
    EXPECT_TRUE(find("poReceive")->isEnabled());
    EXPECT_FALSE(page->changed());
}

// A payment to the supplier carries no reference the store could know it again by. When its
// answer is lost after the store recorded it, the owner reads that it may have been recorded
// and the order, read again before its buttons come back, shows what the store holds: one
// payment per press, never the same money paid twice.
TEST_F(PurchaseOrdersTest, APaymentWhoseAnswerWasLostShowsTheOrderAsTheStoreHoldsIt) {
    const PurchaseOrder po = runTask(InventoryAdminService::purchaseOrders()).items.at(0);
    const std::string poPath = "/dashboard/inventory/purchase-orders/" + po.id.toStdString();
    auto* page = new PurchaseOrderScreen(po.id);
    (void)root->push(page);
    ASSERT_TRUE(until([&] { return page->order() != nullptr && shown("poPay") != nullptr; }));
    // These baselines come from the page itself, so the loop can add 1000 and one payment for each
    // round.
    double paid = page->order()->paidAmount;
    const size_t payments = page->order()->payments.size();
    size_t sent = 0;
    // Each way of losing the answer is tried in turn on the same page. Each round the store
    // records the press once, so the paid amount, the POST count and the payment count each rise
    // by exactly one press.
    for (const harness::LostAnswer& way : harness::lostAnswers()) {
        SCOPED_TRACE(way.name);
        harness::loseAnswers(server, "POST", api(poPath + "/pay"), way);
        snacks.clear();
        click(shown("poPay"));
        ASSERT_NE(top("purchasePaySheet"), nullptr);
        find<QLineEdit>("payAmount")->setText(u("1000"));
        click(find("paySubmit"));
        // The snack must report an unknown outcome, not success or failure.
        ASSERT_TRUE(sawSnack(OutcomeUnknownError::kOutcomeUnknown));
        paid += 1000;
        ASSERT_TRUE(until([&] { return !page->busy(); }));
        EXPECT_EQ(page->order()->paidAmount, paid) << "read again before the buttons came back";
        EXPECT_EQ(posts(poPath + "/pay"), ++sent);
        EXPECT_EQ(page->order()->payments.size(), payments + sent);
        EXPECT_TRUE(page->changed()) << "the list behind it reads its rows again";
    }
}

// An order still open whose every line is in: "receive all" claims no success and sends nothing.
TEST_F(PurchaseOrdersTest, ReceivingAllWithNothingLeftSaysSoAndSendsNothing) {
    const PurchaseOrder po = runTask(InventoryAdminService::purchaseOrders()).items.at(0);
    const std::string poPath = "/dashboard/inventory/purchase-orders/" + po.id.toStdString();
    // The GET answer is replaced with a partial order whose every line has received_quantity equal
    // to quantity, so nothing is left to receive.
    Json record = runTask(ApiClient::get(QString::fromStdString(poPath)))["data"];
    record["status"] = "partial";
    ASSERT_FALSE(record["items"].empty());
    for (Json& line : record["items"]) line["received_quantity"] = line["quantity"];
    answer("GET", poPath, Json{{"data", record}});
    auto* page = new PurchaseOrderScreen(po.id);
    (void)root->push(page);
    click(shown("poReceive"));
    // The screen says nothing is left, asks for no confirmation, sends no receive and reports no
    // change.
    ASSERT_TRUE(sawSnack(u("لا توجد كميات متبقية للاستلام")));
    EXPECT_FALSE(sawSnack(u("تم استلام البضاعة وتحديث المخزون"), 300));
    EXPECT_TRUE(visible("confirmDeleteDialog").empty()) << "nothing to confirm";
    EXPECT_EQ(posts(poPath + "/receive"), 0u);
    ASSERT_TRUE(until([&] { return !page->busy(); }));
    EXPECT_FALSE(page->changed());
}

TEST_F(PurchaseOrdersTest, AnOrderThatCannotBeFetchedLeavesOnlyTheWayBack) {
    // Order id 404 answers 404 with a message. The page shows the message as a snack, then a load
    // error with its own text, no retry button and the plain title.
    answer("/dashboard/inventory/purchase-orders/404", fakestore::Response::json({{"message", "أمر الشراء غير موجود."}}, 404));
    auto* page = new PurchaseOrderScreen(QStringLiteral("404"));
    (void)root->push(page);
    ASSERT_TRUE(sawSnack(u("أمر الشراء غير موجود.")));
    auto* view = page->findChild<kit::LoadView*>();
    ASSERT_TRUE(until([&] { return view->state() == kit::LoadView::State::Error; }));
    EXPECT_EQ(view->errorText(), u("تعذّر جلب الأمر"));
    EXPECT_FALSE(view->retryButton()->isVisibleTo(page));
    EXPECT_EQ(page->title(), u("أمر شراء"));
}

class SupplierReturnTest : public PurchaseOrdersTest {
protected:
    // Waits until the supplier picker has been filled, so later steps can choose from it.
    SupplierReturnScreen* openReturn() {
        auto* s = open<SupplierReturnScreen>();
        auto* supplier = find<QComboBox>("supplierPick");
        EXPECT_TRUE(until([&] { return supplier->count() > 0; }));
        return s;
    }
    // Prefers a product with at least one unit in total, so it can be returned. Otherwise it falls
    // back to the first row; at() throws on an empty page.
    QString someProduct() {
        const StockPage page = runTask(InventoryService::levels(QString(), QString(), std::nullopt, 1));
        for (const StockLevel& l : page.items)
            if (l.totalQuantity >= 1) return l.productName;
        return page.items.at(0).productName;
    }
    // Types the query, waits for results, and taps the first result card by emitting tapped rather
    // than clicking. It then waits for a line card; the screen also empties the search box, as the
    // next test checks.
    void addFirstResult(const QString& q) {
        auto* search = find<QLineEdit>("supplierReturnSearch");
        search->setText(q);
        ASSERT_TRUE(until([&] { return !visible("searchResult").empty(); }));
        auto* card = qobject_cast<kit::TapCard*>(visible("searchResult").front());
        ASSERT_NE(card, nullptr);
        Q_EMIT card->tapped();
        ASSERT_TRUE(until([&] { return !visible("returnLineCard").empty(); }));
    }
};

// With one active warehouse the picker is hidden, and its id goes both into the product search and
// into the request sent.
TEST_F(SupplierReturnTest, WithOneWarehouseItsIdIsUsedAndTheChecksComeInOrder) {
    const auto places = runTask(InventoryAdminService::warehouses());
    ASSERT_EQ(places.size(), 1u);  // the seeded second warehouse is stopped
    auto* screen = openReturn();
    EXPECT_FALSE(find("warehousePick")->isVisibleTo(screen));
    EXPECT_TRUE(find<FilterChip>("settle_credit")->isSelected());
    EXPECT_EQ(find<QLabel>("settlementHint")->text(), u("تنقص القيمة مما له"));
    EXPECT_FALSE(find("saveSupplierReturn")->isEnabled());  // nothing to return yet

    addFirstResult(someProduct());
    const auto searches = requests("GET", "/dashboard/pos/products/search");
    ASSERT_FALSE(searches.empty());
    EXPECT_EQ(searches.back().param("warehouse_id"), places[0].id.toStdString());
    EXPECT_TRUE(find<QLineEdit>("supplierReturnSearch")->text().isEmpty());

    // The checks come in order: the missing supplier is reported first, then the missing price.
    click(find("saveSupplierReturn"));
    ASSERT_TRUE(sawSnack(u("اختر المورد")));
    auto* supplier = find<QComboBox>("supplierPick");
    supplier->setCurrentIndex(0);
    // activated is emitted by hand because setCurrentIndex, unlike a user's choice, does not send
    // it.
    Q_EMIT supplier->activated(0);
    click(shown("saveSupplierReturn"));
    ASSERT_TRUE(sawSnack(u("اكتب سعر الإرجاع لكل صنف")));
    // Removing the last line leaves nothing to send: the button waits for a line.
    click(find("lineRemove"));
    ASSERT_TRUE(gone("returnLineCard"));
    EXPECT_FALSE(find("saveSupplierReturn")->isEnabled());
    addFirstResult(someProduct());
    // The Arabic-Indic price reads as 2500. With a quantity of 1, the total shown is 2,500.
    find<QLineEdit>("linePrice")->setText(u("٢٥٠٠"));
    ASSERT_TRUE(until([&] { return find<QLabel>("returnValue")->text().startsWith(u("قيمة المرتجع: 2,500")); }));
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("inventory_supplier_return"));
    // Saving pops the screen, so the stack becomes one shorter.
    const int depth = root->depth();
    click(shown("saveSupplierReturn"));
    ASSERT_TRUE(sawSnack(u("تم تسجيل المرتجع للمورد")));
    ASSERT_TRUE(until([&] { return root->depth() == depth - 1; }));
    const auto sent = requests("POST", "/dashboard/inventory/supplier-returns");
    ASSERT_EQ(sent.size(), 1u);
    // The body carries the single warehouse, the default credit settlement and one unit at 2500,
    // and has no note key since none was typed.
    const Json body = sent[0].json();
    EXPECT_EQ(body["warehouse_id"], places[0].id.toStdString());
    EXPECT_EQ(body["settlement"], "credit");
    EXPECT_EQ(body["items"][0]["quantity"], 1);
    EXPECT_EQ(body["items"][0]["unit_cost"], 2500.0);
    EXPECT_FALSE(body.contains("note"));
}

TEST_F(SupplierReturnTest, ChangingTheWarehouseClearsLinesAndDropsASearchStillOnItsWay) {
    runTask(InventoryAdminService::createWarehouse(QString(), false, QString(), u("فرع حمص"), QString()));
    // The first search answers late, after the warehouse has changed.
    const Json late = {{"data", Json::array({{{"variant_id", "late"}, {"product_name", "متأخر"}, {"stock_quantity", 3}}})}};
    // The query "slow" is answered after 500 ms with a variant called "late". Every other query
    // gets one variant, v1, with 1 in stock.
    server.on("GET", api("/dashboard/pos/products/search"), [=](const fakestore::Request& r) {
        if (r.param("q") == "slow") {
            fakestore::Response slow = fakestore::Response::json(late);
            slow.delayMs = 500;
            return slow;
        }
        return fakestore::Response::json({{"data", Json::array({{{"variant_id", "v1"}, {"product_name", "صنف"},
                                                                 {"stock_quantity", 1}}})}});
    });
    auto* screen = openReturn();
    auto* place = find<QComboBox>("warehousePick");
    ASSERT_TRUE(place->isVisibleTo(screen));
    addFirstResult(u("صنف"));
    EXPECT_FALSE(find("lineMore")->isEnabled());  // one in stock: one is the most
    find<QLineEdit>("supplierReturnSearch")->setText(u("slow"));
    // Waits until the slow search has actually gone out before the warehouse changes.
    ASSERT_TRUE(until([&] { return requests("GET", "/dashboard/pos/products/search").back().param("q") == "slow"; }));
    // There are two warehouses, so this picks whichever index is not current.
    const int other = place->currentIndex() == 0 ? 1 : 0;
    place->setCurrentIndex(other);
    Q_EMIT place->activated(other);
    EXPECT_TRUE(gone("returnLineCard"));
    harness::drainEvents(700);  // the late answer has come back by now
    // The late answer arrived after the change and was dropped: no results are shown.
    EXPECT_TRUE(visible("searchResult").empty());
}

// Each tile must push exactly one screen carrying the expected object name. The screen is then
// popped so the next tile starts from the hub.
TEST_F(PurchaseOrdersTest, TheHubOpensEachOfItsFiveSections) {
    const struct {
        const char* tile;
        const char* screen;
    } tiles[] = {{"hub_stock", "inventoryScreen"},
                 {"hub_movements", "movementsScreen"},
                 {"hub_suppliers", "suppliersScreen"},
                 {"hub_warehouses", "warehousesScreen"},
                 {"hub_purchase_orders", "purchaseOrdersScreen"}};
    open<InventoryHubScreen>();
    for (const auto& t : tiles) {
        const int depth = root->depth();
        click(shown(t.tile));
        ASSERT_TRUE(until([&] { return root->depth() == depth + 1; })) << t.tile;
        EXPECT_NE(window->findChild<QWidget*>(QString::fromLatin1(t.screen)), nullptr) << t.tile;
        root->pop();
        ASSERT_TRUE(until([&] { return root->depth() == depth; })) << t.tile;
    }
}

}  // namespace
}  // namespace inventory_test
