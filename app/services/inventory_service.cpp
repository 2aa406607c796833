/*
 * Wraps the server's dashboard inventory routes. Each method builds a query or JSON body, awaits
 * one ApiClient call and turns the answer into model records through the shared services helpers.
 * Calls that change stock counts (adjust, transfer, returnPO, receiveAll, createSupplierReturn)
 * bump the stock change notice once the call returns; warehouse, supplier, payment and status
 * calls do not. Nothing here catches, so a failing request reaches the caller, and the bump after
 * it is skipped.
 */
#include "services/inventory_service.h"
#include "services/change_notices.h"

#include <algorithm>

#include "core/api_client.h"
#include "core/formatters.h"

namespace {

// Every id placed in a path goes through ApiClient::pathSegment rather than being joined raw.
QString inventorySeg(const QString& id) { return ApiClient::pathSegment(id); }
// The base route of one purchase order; send, cancel, pay, refund, return and receive each append
// their own suffix to it.
QString poPath(const QString& id) {
    return QStringLiteral("/dashboard/inventory/purchase-orders/") + inventorySeg(id);
}

// The shared body for payPO and refundPO: amount and method are always sent, and note only when
// putIfNotEmpty accepts it.
Json moneyMove(double amount, const QString& method, const QString& note) {
    Json body = Json::object();
    body["amount"] = amount;
    body["method"] = method.toStdString();
    services::putIfNotEmpty(body, "note", note);
    return body;
}

}  // namespace

// Built the same way purchaseOrders and movements build their pages inline.
StockPage StockPage::fromJson(const Json& answer) {
    StockPage page;
    page.items = services::listOf<StockLevel>(answer);
    page.lastPage = services::lastPageAtTop(answer);
    return page;
}

// The page number is always sent, even the default 1; the three filters go through addFilter,
// which decides what an empty search or status or an absent warehouse adds.
QCoro::Task<StockPage> InventoryService::levels(QString search, QString status, std::optional<QString> warehouseId,
                                                int page) {
    TextFields query;
    services::addFilter(query, QStringLiteral("search"), search);
    services::addFilter(query, QStringLiteral("status"), status);
    services::addFilter(query, QStringLiteral("warehouse_id"), warehouseId);
    query.set(QStringLiteral("page"), QString::number(page));
    const QString path = QStringLiteral("/dashboard/inventory/stock/levels");
    const Json answer = co_await ApiClient::get(path, query);
    co_return StockPage::fromJson(answer);
}

// Unlike levels, the counters are read from the answer's data object rather than from the whole
// answer.
QCoro::Task<StockStats> InventoryService::stats() {
    const QString path = QStringLiteral("/dashboard/inventory/stock/stats");
    const Json answer = co_await ApiClient::get(path);
    co_return StockStats::fromJson(services::dataObject(answer));
}

// variant_id, action and quantity are always present, with quantity sent as given and its sign
// unchecked here; warehouse_id is considered only when given, and then passes through
// putIfNotEmpty like notes.
Json InventoryService::adjustBody(const QString& action, const QString& notes, int64_t quantity,
                                  const QString& variantId, const std::optional<QString>& warehouseId) {
    Json body = Json::object();
    body["variant_id"] = variantId.toStdString();
    body["action"] = action.toStdString();
    body["quantity"] = quantity;
    services::putIfNotEmpty(body, "notes", notes);
    if (warehouseId) services::putIfNotEmpty(body, "warehouse_id", *warehouseId);
    return body;
}

// All four fields are always sent as given; nothing here checks that the two warehouses differ or
// that quantity is positive.
Json InventoryService::transferBody(const QString& fromWarehouseId, int64_t quantity, const QString& toWarehouseId,
                                    const QString& variantId) {
    Json body = Json::object();
    body["variant_id"] = variantId.toStdString();
    body["from_warehouse_id"] = fromWarehouseId.toStdString();
    body["to_warehouse_id"] = toWarehouseId.toStdString();
    body["quantity"] = quantity;
    return body;
}

QCoro::Task<std::optional<int64_t>> InventoryService::adjust(QString action, QString notes, int64_t quantity,
                                                             QString variantId, std::optional<QString> warehouseId) {
    const Json body = adjustBody(action, notes, quantity, variantId, warehouseId);
    const QString path = QStringLiteral("/dashboard/inventory/stock/adjust");
    const Json answer = co_await ApiClient::post(path, body);
    // The bump comes before the answer is read, so stock views reload even when the answer does
    // not report the new stock.
    services::changes::stock().bump();
    // Without a "data" object the new stock is unknown; showing 0 would mislead.
    const Json& data = json::field(answer, "data");
    // For example, {"data":{"current_stock":12}} gives 12, while a missing data object or
    // {"data":{"current_stock":null}} gives nullopt.
    if (!data.is_object() || json::field(data, "current_stock").is_null()) co_return std::nullopt;
    co_return formatters::asInt(data["current_stock"]);
}

// The answer is handed back whole, unparsed.
QCoro::Task<Json> InventoryService::transfer(QString fromWarehouseId, int64_t quantity, QString toWarehouseId,
                                             QString variantId) {
    const Json body = transferBody(fromWarehouseId, quantity, toWarehouseId, variantId);
    const QString path = QStringLiteral("/dashboard/inventory/stock/transfer");
    const Json answer = co_await ApiClient::post(path, body);
    services::changes::stock().bump();
    co_return answer;
}

// ---------------------------------------------------------------- warehouses

QCoro::Task<std::vector<Warehouse>> InventoryAdminService::warehouses(bool all) {
    // Without all the request carries no query at all; with it, all=1 is added.
    std::optional<TextFields> query;
    if (all) query = TextFields{{QStringLiteral("all"), QStringLiteral("1")}};
    const QString path = QStringLiteral("/dashboard/inventory/warehouses");
    const Json answer = co_await ApiClient::get(path, query);
    co_return services::listOf<Warehouse>(answer);
}

// name and is_default are always sent; address, phone and manager name only when putIfNotEmpty
// accepts them.
QCoro::Task<> InventoryAdminService::createWarehouse(QString address, bool isDefault, QString managerName, QString name,
                                                     QString phone) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    services::putIfNotEmpty(body, "address", address);
    services::putIfNotEmpty(body, "phone", phone);
    services::putIfNotEmpty(body, "manager_name", managerName);
    body["is_default"] = isDefault;
    const QString path = QStringLiteral("/dashboard/inventory/warehouses");
    (void)co_await ApiClient::post(path, body);
}

// Only the flags that are given are sent; with neither, the PUT carries an empty object.
QCoro::Task<> InventoryAdminService::updateWarehouse(QString id, std::optional<bool> isDefault,
                                                     std::optional<bool> isActive) {
    Json body = Json::object();
    if (isDefault) body["is_default"] = *isDefault;
    if (isActive) body["is_active"] = *isActive;
    const QString path = QStringLiteral("/dashboard/inventory/warehouses/") + inventorySeg(id);
    (void)co_await ApiClient::put(path, body);
}

QCoro::Task<> InventoryAdminService::deleteWarehouse(QString id) {
    const QString path = QStringLiteral("/dashboard/inventory/warehouses/") + inventorySeg(id);
    (void)co_await ApiClient::del(path);
}

// ---------------------------------------------------------------- suppliers

QCoro::Task<std::vector<Supplier>> InventoryAdminService::suppliers() {
    const QString path = QStringLiteral("/dashboard/inventory/suppliers");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<Supplier>(answer);
}

// name is always sent; the other three fields only when putIfNotEmpty accepts them.
QCoro::Task<> InventoryAdminService::createSupplier(QString contactPerson, QString email, QString name, QString phone) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    services::putIfNotEmpty(body, "phone", phone);
    services::putIfNotEmpty(body, "email", email);
    services::putIfNotEmpty(body, "contact_person", contactPerson);
    const QString path = QStringLiteral("/dashboard/inventory/suppliers");
    (void)co_await ApiClient::post(path, body);
}

QCoro::Task<> InventoryAdminService::deleteSupplier(QString id) {
    const QString path = QStringLiteral("/dashboard/inventory/suppliers/") + inventorySeg(id);
    (void)co_await ApiClient::del(path);
}

// ---------------------------------------------------------------- purchase orders

QCoro::Task<services::Page<PurchaseOrder>> InventoryAdminService::purchaseOrders() {
    // Only the first page is ever asked for; lastPage is still filled in, so a caller can see that
    // more pages exist.
    const TextFields query{{QStringLiteral("page"), QStringLiteral("1")}};
    const QString path = QStringLiteral("/dashboard/inventory/purchase-orders");
    const Json answer = co_await ApiClient::get(path, query);
    services::Page<PurchaseOrder> page;
    page.items = services::listOf<PurchaseOrder>(answer);
    page.lastPage = services::lastPageAtTop(answer);
    co_return page;
}

QCoro::Task<PurchaseOrder> InventoryAdminService::purchaseOrder(QString id) {
    const QString path = poPath(id);
    const Json answer = co_await ApiClient::get(path);
    const Json& data = json::field(answer, "data");
    // Accepts either an answer that wraps the order in a data object or the order as the bare
    // answer.
    co_return PurchaseOrder::fromJson(data.is_object() ? data : answer);
}

// Both status actions post an empty object; the route alone carries the action.
QCoro::Task<> InventoryAdminService::sendPO(QString id) {
    const QString path = poPath(id) + QStringLiteral("/send");
    (void)co_await ApiClient::post(path, Json::object());
}

QCoro::Task<> InventoryAdminService::cancelPO(QString id) {
    const QString path = poPath(id) + QStringLiteral("/cancel");
    (void)co_await ApiClient::post(path, Json::object());
}

QCoro::Task<> InventoryAdminService::payPO(QString id, QString method, QString note, double amount) {
    const Json body = moneyMove(amount, method, note);
    const QString path = poPath(id) + QStringLiteral("/pay");
    (void)co_await ApiClient::post(path, body);
}

QCoro::Task<> InventoryAdminService::refundPO(QString id, QString method, QString note, double amount) {
    const Json body = moneyMove(amount, method, note);
    const QString path = poPath(id) + QStringLiteral("/refund");
    (void)co_await ApiClient::post(path, body);
}

// Each line carries the purchase order item id and quantity as given; the stock notice is bumped
// only after the post returns.
QCoro::Task<> InventoryAdminService::returnPO(QString id, std::vector<PurchaseReturnLine> items, QString note) {
    Json lines = Json::array();
    for (const PurchaseReturnLine& line : items) {
        Json item = Json::object();
        item["purchase_order_item_id"] = line.purchaseOrderItemId.toStdString();
        item["quantity"] = line.quantity;
        lines.push_back(item);
    }
    Json body = Json::object();
    body["items"] = lines;
    services::putIfNotEmpty(body, "note", note);
    const QString path = poPath(id) + QStringLiteral("/return");
    (void)co_await ApiClient::post(path, body);
    services::changes::stock().bump();
}

// Sends, for each item, only what is still outstanding, kept between zero and the ordered count.
// For example, quantity 10 with 4 received sends 6; 12 received of 10 gives 0 and is skipped; a
// negative quantity gives an ordered count of 0, so it is skipped; 5 ordered with -2 received
// gives 7, clamped to 5.
Json InventoryAdminService::receiveLines(const PurchaseOrder& po) {
    Json lines = Json::array();
    for (const PurchaseOrderItem& item : po.items) {
        const int64_t ordered = std::max<int64_t>(item.quantity, 0);
        const int64_t remaining = std::clamp<int64_t>(item.quantity - item.receivedQuantity, 0, ordered);
        if (remaining <= 0) continue;
        Json line = Json::object();
        line["purchase_order_item_id"] = item.id.toStdString();
        line["received_quantity"] = remaining;
        lines.push_back(line);
    }
    return lines;
}

QCoro::Task<> InventoryAdminService::receiveAll(PurchaseOrder purchaseOrder) {
    const Json lines = receiveLines(purchaseOrder);
    // With nothing outstanding, no request is made and the stock notice is not bumped.
    if (lines.empty()) co_return;
    Json body = Json::object();
    body["items"] = lines;
    const QString path = poPath(purchaseOrder.id) + QStringLiteral("/receive");
    (void)co_await ApiClient::post(path, body);
    services::changes::stock().bump();
}

// supplier_id and settlement are always sent; warehouse_id goes through putIfPresent; each line
// carries variant, quantity and unit cost as given.
QCoro::Task<> InventoryAdminService::createSupplierReturn(std::vector<SupplierReturnLine> items, QString note,
                                                          QString settlement, QString supplierId,
                                                          std::optional<QString> warehouseId) {
    Json body = Json::object();
    body["supplier_id"] = supplierId.toStdString();
    services::putIfPresent(body, "warehouse_id", warehouseId);
    body["settlement"] = settlement.toStdString();
    Json lines = Json::array();
    for (const SupplierReturnLine& line : items) {
        Json item = Json::object();
        item["variant_id"] = line.variantId.toStdString();
        item["quantity"] = line.quantity;
        item["unit_cost"] = line.unitCost;
        lines.push_back(item);
    }
    body["items"] = lines;
    services::putIfNotEmpty(body, "note", note);
    const QString path = QStringLiteral("/dashboard/inventory/supplier-returns");
    (void)co_await ApiClient::post(path, body);
    services::changes::stock().bump();
}

// Same page shape as levels: data rows plus the top-level last page.
QCoro::Task<services::Page<InventoryMovement>> InventoryAdminService::movements(int page) {
    const TextFields query{{QStringLiteral("page"), QString::number(page)}};
    const QString path = QStringLiteral("/dashboard/inventory/transactions");
    const Json answer = co_await ApiClient::get(path, query);
    services::Page<InventoryMovement> result;
    result.items = services::listOf<InventoryMovement>(answer);
    result.lastPage = services::lastPageAtTop(answer);
    co_return result;
}

// Uses the point-of-sale product search route; warehouse_id is added only when given, while q is
// always sent, even when empty.
QCoro::Task<std::vector<PosProduct>> InventoryAdminService::searchInWarehouse(QString q,
                                                                              std::optional<QString> warehouseId) {
    TextFields query;
    query.set(QStringLiteral("q"), q);
    if (warehouseId) query.set(QStringLiteral("warehouse_id"), *warehouseId);
    const QString path = QStringLiteral("/dashboard/pos/products/search");
    const Json answer = co_await ApiClient::get(path, query);
    co_return services::listOf<PosProduct>(answer);
}
