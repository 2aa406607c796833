// The seeded store's inventory through the app's services: stock kept per warehouse,
// adjustments and transfers written to the log, the warehouse rules and the rights.

#include "api/api_fixture.h"
#include "fakestore/seeded_store.h"
#include "services/inventory_service.h"

using namespace api_test;
using fakestore::SeededStore;

namespace {

// Runs the app's inventory and admin services against a seeded fake store and checks what the
// store answers and records. Each test gets a fresh SeededStore on the fixture's server and is
// signed in as its owner. Helpers find the default warehouse, add a warehouse by name, or take the
// first stock row. The tests cover: status filters agreeing with the stats, transfers and
// adjustments that move stock per warehouse and write the movement log (read with the latest
// entries first), the warehouse, supplier and purchase-order rules answered with 422 or 404, and
// staff without the right refused with 403.
QString s(const char* text) { return QString::fromUtf8(text); }

// Holds the seeded store in a member so it lasts the whole test, which lets a test switch accounts
// later through signInAs.
class FakeInventory : public ApiTest {
protected:
    // The order matters: the base set-up runs first, then the store is seeded on its server, and
    // only then can signing in ask it for an account's token.
    void SetUp() override {
        ApiTest::SetUp();
        seeded = std::make_unique<SeededStore>(server);
        signInAs(SeededStore::kOwnerEmail);
    }
    // Hands the seeded store's token, with the demo subdomain, to signedIn, so every later service
    // call goes out as that account. An empty token stops only this helper (an ASSERT returns from
    // the function it is in), not the test that called it.
    void signInAs(const char* email) {
        const std::string token = seeded->signIn(email);
        ASSERT_FALSE(token.empty());
        signedIn(QString::fromStdString(token), QString::fromLatin1(SeededStore::kDemoSubdomain));
    }
    // Scans the active warehouses for the one flagged default. If none is flagged, it records a
    // failure and returns an empty Warehouse, so the caller goes on with an empty id.
    Warehouse defaultWarehouse() {
        for (const Warehouse& w : harness::runTask(InventoryAdminService::warehouses()))
            if (w.isDefault) return w;
        ADD_FAILURE() << "no default warehouse";
        return {};
    }
    // Creates a warehouse giving only its name (the other arguments empty or false). It then
    // returns the first warehouse of that name from the list read with true; with duplicate names
    // that may be an older one.
    Warehouse addWarehouse(const char* name) {
        harness::runTask(InventoryAdminService::createWarehouse(QString(), false, QString(), s(name), QString()));
        for (const Warehouse& w : harness::runTask(InventoryAdminService::warehouses(true)))
            if (w.name == s(name)) return w;
        ADD_FAILURE() << "not created";
        return {};
    }
    // Takes the first row of the unfiltered stock list; an empty list is a failure and gives an
    // empty StockLevel.
    StockLevel firstLevel() {
        const StockPage page = harness::runTask(InventoryService::levels(QString(), QString(), std::nullopt));
        if (page.items.empty()) ADD_FAILURE() << "no stock rows";
        return page.items.empty() ? StockLevel{} : page.items.front();
    }
    std::unique_ptr<SeededStore> seeded;
};

// The low, out and in pages must each hold only their own status, and their sizes must add up to
// the unfiltered list, so that every row has exactly one of the three. The low page must also
// match lowStockCount.
TEST_F(FakeInventory, StatusFiltersSplitTheCatalogueAndTheFiguresAgree) {
    const StockStats stats = harness::runTask(InventoryService::stats());
    int64_t counted = 0;
    for (const char* status : {"low", "out", "in"}) {
        const StockPage page = harness::runTask(InventoryService::levels(QString(), s(status), std::nullopt));
        for (const StockLevel& l : page.items) EXPECT_EQ(l.status, s(status));
        if (QLatin1String(status) == QLatin1String("low")) {
            EXPECT_EQ(static_cast<int64_t>(page.items.size()), stats.lowStockCount);
        }
        counted += static_cast<int64_t>(page.items.size());
    }
    const StockPage all = harness::runTask(InventoryService::levels(QString(), QString(), std::nullopt));
    EXPECT_EQ(counted, static_cast<int64_t>(all.items.size()));
    EXPECT_GT(stats.stockValue, 0);
    // A scanned barcode finds its variant.
    const StockPage scanned = harness::runTask(InventoryService::levels(s("6291041500213"), QString(), std::nullopt));
    ASSERT_EQ(scanned.items.size(), 1u);
    EXPECT_EQ(scanned.items[0].sku, s("WAT-05"));
}

// With T the variant's total, moving 4 from home to the branch leaves 4 in the branch, T−4 at home
// and still T in all. For example, T = 100 gives 4, 96 and 100.
TEST_F(FakeInventory, ATransferMovesUnitsBetweenWarehousesAndLogsBothSides) {
    const Warehouse home = defaultWarehouse();
    const Warehouse branch = addWarehouse("فرع حمص");
    const StockLevel before = firstLevel();
    (void)harness::runTask(InventoryService::transfer(home.id, 4, branch.id, before.variantId));

    const StockPage inBranch = harness::runTask(InventoryService::levels(QString(), QString(), branch.id));
    const auto moved = std::find_if(inBranch.items.begin(), inBranch.items.end(),
                                    [&](const StockLevel& l) { return l.variantId == before.variantId; });
    ASSERT_NE(moved, inBranch.items.end());
    EXPECT_EQ(moved->stockQuantity, 4);
    EXPECT_EQ(moved->totalQuantity, before.totalQuantity);  // a move changes no total
    EXPECT_EQ(moved->quantityIn(home.id), before.totalQuantity - 4);

    // The first log page starts with the transfer's two sides: the branch's +4 ending at 4, then
    // home's −4 ending at T−4.
    const auto log = harness::runTask(InventoryAdminService::movements(1));
    ASSERT_GE(log.items.size(), 2u);
    EXPECT_EQ(log.items[0].type, s("transfer"));
    EXPECT_EQ(log.items[0].quantityChange, 4);
    EXPECT_EQ(log.items[0].quantityAfter, 4);
    EXPECT_EQ(log.items[1].quantityChange, -4);
    EXPECT_EQ(log.items[1].quantityAfter, before.totalQuantity - 4);

    // More than the source holds, or the same warehouse, is refused.
    EXPECT_EQ(apiFailure(InventoryService::transfer(branch.id, 5, home.id, before.variantId)).statusCode, 422);
    EXPECT_EQ(apiFailure(InventoryService::transfer(home.id, 1, home.id, before.variantId)).statusCode, 422);
}

// The branch starts at 0. An increase of 6 answers 6, then damage of 2 answers 4 (the answer is
// that warehouse's quantity). In the log the set is newest, damage −2 is next, and the first
// increase, logged as "adjustment", is third and names who did it.
TEST_F(FakeInventory, AnAdjustmentInOneWarehouseAnswersItsStockAndIsLogged) {
    const Warehouse branch = addWarehouse("فرع حمص");
    const StockLevel row = firstLevel();
    EXPECT_EQ(harness::runTask(InventoryService::adjust(s("increase"), QString(), 6, row.variantId, branch.id)), 6);
    EXPECT_EQ(harness::runTask(InventoryService::adjust(s("damage"), s("wet"), 2, row.variantId, branch.id)), 4);
    // Without a warehouse the default one is counted; the answer is the new total (3 + the 4 in the branch).
    EXPECT_EQ(harness::runTask(InventoryService::adjust(s("set"), QString(), 3, row.variantId)), 7);
    const auto log = harness::runTask(InventoryAdminService::movements(1));
    ASSERT_GE(log.items.size(), 3u);
    EXPECT_EQ(log.items[1].type, s("damage"));
    EXPECT_EQ(log.items[1].quantityChange, -2);
    EXPECT_EQ(log.items[2].type, s("adjustment"));
    ASSERT_TRUE(log.items[2].performer.has_value());
}

// The default warehouse can be neither deleted nor stopped. A branch holding even 1 unit can be
// neither. Once the unit is back home and the branch is made default, the old home is still
// refused stopping, since it now holds units. An empty warehouse can be stopped, which drops it
// from the active list, switched back on, and deleted.
TEST_F(FakeInventory, TheDefaultAndAWarehouseHoldingUnitsCannotBeDeletedOrStopped) {
    const Warehouse home = defaultWarehouse();
    EXPECT_EQ(apiFailure(InventoryAdminService::deleteWarehouse(home.id)).statusCode, 422);
    EXPECT_EQ(apiFailure(InventoryAdminService::updateWarehouse(home.id, std::nullopt, false)).statusCode, 422);

    const Warehouse branch = addWarehouse("فرع حمص");
    const StockLevel row = firstLevel();
    (void)harness::runTask(InventoryService::transfer(home.id, 1, branch.id, row.variantId));
    EXPECT_EQ(apiFailure(InventoryAdminService::deleteWarehouse(branch.id)).statusCode, 422);
    EXPECT_EQ(apiFailure(InventoryAdminService::updateWarehouse(branch.id, std::nullopt, false)).statusCode, 422);

    (void)harness::runTask(InventoryService::transfer(branch.id, 1, home.id, row.variantId));
    // Passing true as the second argument makes the branch the default, as the next line checks.
    harness::runTask(InventoryAdminService::updateWarehouse(branch.id, true));
    EXPECT_EQ(defaultWarehouse().id, branch.id);
    EXPECT_EQ(apiFailure(InventoryAdminService::updateWarehouse(home.id, std::nullopt, false)).statusCode, 422);

    const Warehouse empty = addWarehouse("مستودع فارغ");
    harness::runTask(InventoryAdminService::updateWarehouse(empty.id, std::nullopt, false));
    auto active = harness::runTask(InventoryAdminService::warehouses());
    EXPECT_TRUE(std::none_of(active.begin(), active.end(), [&](const Warehouse& w) { return w.id == empty.id; }));
    harness::runTask(InventoryAdminService::updateWarehouse(empty.id, std::nullopt, true));
    harness::runTask(InventoryAdminService::deleteWarehouse(empty.id));
    for (const Warehouse& w : harness::runTask(InventoryAdminService::warehouses(true))) EXPECT_NE(w.id, empty.id);
}

// The seeded store has one supplier, so the new one is second. Its name comes back without the
// surrounding spaces, the empty phone comes back absent, and deleting the same id a second time
// answers 404.
TEST_F(FakeInventory, SuppliersAreAddedWithTheirOptionalFieldsAndDeletedById) {
    harness::runTask(InventoryAdminService::createSupplier(s("أبو علي"), QString(), s("  مورد الزيت "), QString()));
    auto list = harness::runTask(InventoryAdminService::suppliers());
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].name, s("مورد الزيت"));
    EXPECT_EQ(list[1].contactPerson, s("أبو علي"));
    EXPECT_FALSE(list[1].phone.has_value());
    harness::runTask(InventoryAdminService::deleteSupplier(list[1].id));
    EXPECT_EQ(harness::runTask(InventoryAdminService::suppliers()).size(), 1u);
    EXPECT_EQ(apiFailure(InventoryAdminService::deleteSupplier(list[1].id)).statusCode, 404);
}

// The same fixture is switched to the staff account. The ApiException for levels carries the
// store's own message text, and admin reads and deletes are refused with 403 as well.
TEST_F(FakeInventory, StaffWithoutTheInventoryRightIsRefusedWithTheServersMessage) {
    signInAs(SeededStore::kStaffEmail);
    const ApiException levels = apiFailure(InventoryService::levels(QString(), QString(), std::nullopt));
    EXPECT_EQ(levels.statusCode, 403);
    EXPECT_EQ(levels.message, s("ليست لديك صلاحية لهذه العملية."));
    EXPECT_EQ(apiFailure(InventoryAdminService::suppliers()).statusCode, 403);
    EXPECT_EQ(apiFailure(InventoryAdminService::deleteWarehouse(s("1"))).statusCode, 403);
}

// The seeded first order is a draft. A payment of 100 blocks cancelling, and a refund of 150 (more
// than was paid) is refused. The order can be received straight from draft. Returning one more
// than was received is refused; returning 2 is accepted. The returned amount is 2 × (line total ÷
// quantity): for example, 10 units costing 5000 give 1000.
TEST_F(FakeInventory, APurchaseOrderCancelsOnlyUntouchedAndTakesBackOnlyWhatCame) {
    const PurchaseOrder draft = harness::runTask(InventoryAdminService::purchaseOrders()).items.at(0);
    ASSERT_EQ(draft.status, s("draft"));
    harness::runTask(InventoryAdminService::payPO(draft.id, s("cash"), QString(), 100));
    EXPECT_EQ(apiFailure(InventoryAdminService::cancelPO(draft.id)).statusCode, 422);
    EXPECT_EQ(apiFailure(InventoryAdminService::refundPO(draft.id, s("cash"), QString(), 150)).statusCode, 422);

    harness::runTask(InventoryAdminService::receiveAll(draft));  // straight from a draft
    const PurchaseOrder received = harness::runTask(InventoryAdminService::purchaseOrder(draft.id));
    EXPECT_EQ(received.status, s("received"));
    const PurchaseOrderItem& first = received.items.at(0);
    const std::vector<PurchaseReturnLine> tooMany = {{first.id, first.receivedQuantity + 1}};
    EXPECT_EQ(apiFailure(InventoryAdminService::returnPO(draft.id, tooMany, QString())).statusCode, 422);
    const std::vector<PurchaseReturnLine> two = {{first.id, 2}};
    harness::runTask(InventoryAdminService::returnPO(draft.id, two, s("معيب")));
    const PurchaseOrder returned = harness::runTask(InventoryAdminService::purchaseOrder(draft.id));
    EXPECT_EQ(returned.items.at(0).returnedQuantity, 2);
    EXPECT_DOUBLE_EQ(returned.returnedAmount, 2 * first.total / static_cast<double>(first.quantity));
    const auto log = harness::runTask(InventoryAdminService::movements(1));
    ASSERT_FALSE(log.items.empty());
    EXPECT_EQ(log.items[0].type, s("return"));
    EXPECT_EQ(log.items[0].quantityChange, -2);
    // The receipt must have written at least one purchase entry somewhere on the first log page.
    bool bought = false;
    for (const InventoryMovement& m : log.items) bought |= m.type == s("purchase");
    EXPECT_TRUE(bought);
}

// After 4 units move into the branch, a search limited to the branch reports those 4. A supplier
// return of 5 from the branch is more than it holds and is refused. A return of 3 leaves 1 there
// and lowers the variant's total by 3.
TEST_F(FakeInventory, ASupplierReturnLeavesItsWarehouseWhoseStockTheSearchCounts) {
    const Warehouse home = defaultWarehouse();
    const Warehouse branch = addWarehouse("فرع حمص");
    const StockLevel row = firstLevel();
    (void)harness::runTask(InventoryService::transfer(home.id, 4, branch.id, row.variantId));
    const auto found = harness::runTask(InventoryAdminService::searchInWarehouse(row.productName, branch.id));
    const auto hit = std::find_if(found.begin(), found.end(), [&](const PosProduct& p) { return p.variantId == row.variantId; });
    ASSERT_NE(hit, found.end());
    EXPECT_EQ(hit->stockQuantity, 4);

    const QString supplier = harness::runTask(InventoryAdminService::suppliers()).at(0).id;
    const std::vector<SupplierReturnLine> five = {{row.variantId, 5, 1000}};
    EXPECT_EQ(apiFailure(InventoryAdminService::createSupplierReturn(five, QString(), s("cash"), supplier, branch.id)).statusCode,
              422);
    const std::vector<SupplierReturnLine> three = {{row.variantId, 3, 1000}};
    harness::runTask(InventoryAdminService::createSupplierReturn(three, QString(), s("credit"), supplier, branch.id));
    const StockPage inBranch = harness::runTask(InventoryService::levels(QString(), QString(), branch.id));
    const auto left = std::find_if(inBranch.items.begin(), inBranch.items.end(),
                                   [&](const StockLevel& l) { return l.variantId == row.variantId; });
    ASSERT_NE(left, inBranch.items.end());
    EXPECT_EQ(left->stockQuantity, 1);
    EXPECT_EQ(left->totalQuantity, row.totalQuantity - 3);
}

}  // namespace
