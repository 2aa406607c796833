// Which lists learn of a write: each accepted write moves its families' change counters, and a
// refused one moves none (a list reloading after a refusal would hide that nothing changed).

#include <QDir>
#include <QFile>

#include "services/change_notices.h"
#include "services/customers_service.h"
#include "services/debt_service.h"
#include "services/digital_service.h"
#include "services/inventory_service.h"
#include "services/merchant_tools_service.h"
#include "services/orders_service.h"
#include "services/products_service.h"
#include "services/shipping_service.h"
#include "shape_table.h"
#include "services/text_util.h"

using namespace services_test;

namespace {

// Which of the four change counters a write should move, in the order values() reads them. Rows
// that give fewer than four flags leave the rest false, and {} expects no counter to move.
struct Families {
    bool products = false, stock = false, orders = false, customers = false;
};

// Snapshot of the products, stock, orders and customers counters. The test subtracts two snapshots
// index by index, so this order must match the four EXPECT_EQ lines at the end of the test.
std::array<int, 4> values() {
    return {services::changes::products().value(), services::changes::stock().value(),
            services::changes::orders().value(), services::changes::customers().value()};
}

// Each write as a named coroutine: GCC 12 cannot build these as lambdas inside the table.
QCoro::Task<> createOne() {
    // Empty images and default extras keep this a plain product create with no variants.
    const QStringList noImages;
    const ProductBodyExtras extras;
    const Json variants = Json::array();
    (void)co_await ProductsService::createProduct(true, s("Shirt"), QString(), 10, false, variants, noImages, extras);
}
QCoro::Task<> deleteOne() { co_await ProductsService::del(s("4")); }
QCoro::Task<> switchOff() { co_await ProductsService::toggleStatus(s("4"), false); }
QCoro::Task<> bulkDelete() {
    const QStringList ids{s("1"), s("2")};
    (void)co_await ProductsService::bulk(s("delete"), ids);
}
QCoro::Task<> adjustStock() { (void)co_await InventoryService::adjust(s("set"), QString(), 7, s("21")); }
QCoro::Task<> moveStock() { (void)co_await InventoryService::transfer(s("1"), 4, s("2"), s("21")); }
QCoro::Task<> shipOrder() { (void)co_await OrdersService::updateStatus(s("77"), s("shipped")); }
QCoro::Task<> dispatchOrder() { (void)co_await ShippingService::dispatchOrder(s("77")); }
QCoro::Task<> fulfilDigital() { (void)co_await DigitalService::fulfill(s("77")); }
QCoro::Task<> deliverDigital() {
    (void)co_await DigitalService::deliver(s("77"), s("e-1"), s("CODE-1234"), std::nullopt);
}
QCoro::Task<> manualOrder() { (void)co_await OrderToolsService::createManual(Json::object()); }
QCoro::Task<> payDebt() {
    (void)co_await DebtService::pay(s("5"), s("cash"), QString(), std::nullopt, 20, s("ref-1"));
}
QCoro::Task<> forgiveDebt() { (void)co_await DebtService::forgive(s("5"), s("خصم"), 5); }
QCoro::Task<> approveTopup() { co_await WalletMerchantService::approve(s("3")); }
QCoro::Task<> importCustomers() {
    // The import reads a real file, so a header and one customer row are written to the temp
    // directory before the call.
    const QString path = QDir::temp().filePath(s("customers-import.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) file.write("name,phone\nSami,0944000111\n");
    file.close();
    (void)co_await CustomerToolsService::importCsv(path);
}
// A plain fetch, in the table so that it checks a read moves no counter on either status.
QCoro::Task<> readList() { (void)co_await ProductsService::detail(s("9")); }

TEST_F(ServiceShapes, AcceptedWritesMoveTheirFamiliesAndRefusedOnesNone) {
    // One write: its label for the failure trace, a factory that starts a fresh coroutine for each
    // run, and the families it should move.
    struct Row {
        const char* name;
        std::function<QCoro::Task<>()> call;
        Families moves;
    };
    const std::vector<Row> rows = {
        {"product created", createOne, {true, true, false}},
        {"product deleted", deleteOne, {true, true, false}},
        {"product switched off", switchOff, {true, false, false}},
        {"bulk action", bulkDelete, {true, true, false}},
        {"stock adjusted", adjustStock, {false, true, false}},
        {"stock moved between warehouses", moveStock, {false, true, false}},
        {"order status", shipOrder, {false, false, true}},
        {"an order handed to the courier", dispatchOrder, {false, false, true}},
        {"an order's digital goods handed over", fulfilDigital, {false, false, true}},
        {"one digital item delivered by hand", deliverDigital, {false, false, true}},
        {"an order written by hand", manualOrder, {false, true, true, true}},
        {"a debt paid", payDebt, {false, false, false, true}},
        {"a debt forgiven", forgiveDebt, {false, false, false, true}},
        {"a wallet top-up approved", approveTopup, {false, false, false, true}},
        {"customers imported from a file", importCustomers, {false, false, false, true}},
        {"a read moves nothing", readList, {}},
    };
    // Each row runs twice, once accepted and once refused, and the counters are compared around
    // each run.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (const int status : {200, 422}) {
            SCOPED_TRACE(status);
            // Every request, whatever its method or path, gets the same reply for this pass. The
            // 200 body carries data.id, data.current_stock and shipment.id, so calls that read
            // those keys from a reply find them.
            server.on("*", ".*", [status](const api_test::Request&) {
                return status == 200 ? Response::json(Json{{"data", {{"id", 9}, {"current_stock", 7}}},
                                                           {"shipment", {{"id", 5}}}})
                                     : Response::json(Json{{"message", "مرفوض"}}, status);
            });
            const auto before = values();
            // A refused write may throw. Only a throw on the accepted pass is a failure, and the
            // counter checks below run either way.
            try {
                harness::runTask(row.call());
            } catch (const std::exception&) {
                EXPECT_EQ(status, 422) << "an accepted write failed";
            }
            const auto after = values();
            const bool accepted = status == 200;
            // A family moves by exactly one on an accepted write that names it and by zero
            // otherwise. For example, a refused product create leaves products and stock where
            // they were.
            EXPECT_EQ(after[0] - before[0], accepted && row.moves.products ? 1 : 0) << "products";
            EXPECT_EQ(after[1] - before[1], accepted && row.moves.stock ? 1 : 0) << "stock";
            EXPECT_EQ(after[2] - before[2], accepted && row.moves.orders ? 1 : 0) << "orders";
            EXPECT_EQ(after[3] - before[3], accepted && row.moves.customers ? 1 : 0) << "customers";
        }
    }
}

}  // namespace
