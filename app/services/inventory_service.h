#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/pos_records.h"
#include "models/purchasing.h"
#include "models/stock.h"
#include "services/service_common.h"

// One page of stock levels.
struct StockPage {
    std::vector<StockLevel> items;
    int lastPage = 0;

    // From the whole answer: the "data" rows and the top-level "last_page".
    static StockPage fromJson(const Json& answer);
};

// A line of a return of goods to the supplier of a purchase order.
struct PurchaseReturnLine {
    QString purchaseOrderItemId;
    int64_t quantity = 0;
};

// A line of a return of goods to a supplier outside a purchase order.
struct SupplierReturnLine {
    QString variantId;
    int64_t quantity = 0;
    double unitCost = 0;
};

// Stock levels, counters, adjustments and transfers.
class InventoryService {
public:
    static QCoro::Task<StockPage> levels(QString search, QString status, std::optional<QString> warehouseId,
                                         int page = 1);
    static QCoro::Task<StockStats> stats();
    // The new stock; none when the answer does not say (never a made-up 0).
    static QCoro::Task<std::optional<int64_t>> adjust(QString action, QString notes, int64_t quantity,
                                                      QString variantId,
                                                      std::optional<QString> warehouseId = std::nullopt);
    static QCoro::Task<Json> transfer(QString fromWarehouseId, int64_t quantity, QString toWarehouseId,
                                      QString variantId);

    // The bodies the two calls send.
    static Json adjustBody(const QString& action, const QString& notes, int64_t quantity, const QString& variantId,
                           const std::optional<QString>& warehouseId);
    static Json transferBody(const QString& fromWarehouseId, int64_t quantity, const QString& toWarehouseId,
                             const QString& variantId);
};

// Warehouses, suppliers, purchase orders, supplier returns and stock movements.
class InventoryAdminService {
public:
    static QCoro::Task<std::vector<Warehouse>> warehouses(bool all = false);
    static QCoro::Task<> createWarehouse(QString address, bool isDefault, QString managerName, QString name,
                                         QString phone);
    static QCoro::Task<> updateWarehouse(QString id, std::optional<bool> isDefault = std::nullopt,
                                         std::optional<bool> isActive = std::nullopt);
    static QCoro::Task<> deleteWarehouse(QString id);

    static QCoro::Task<std::vector<Supplier>> suppliers();
    static QCoro::Task<> createSupplier(QString contactPerson, QString email, QString name, QString phone);
    static QCoro::Task<> deleteSupplier(QString id);

    static QCoro::Task<services::Page<PurchaseOrder>> purchaseOrders();
    static QCoro::Task<PurchaseOrder> purchaseOrder(QString id);
    static QCoro::Task<> sendPO(QString id);
    static QCoro::Task<> cancelPO(QString id);
    static QCoro::Task<> payPO(QString id, QString method, QString note, double amount);
    static QCoro::Task<> refundPO(QString id, QString method, QString note, double amount);
    static QCoro::Task<> returnPO(QString id, std::vector<PurchaseReturnLine> items, QString note);
    // Receives everything still outstanding; sends nothing when nothing is.
    static QCoro::Task<> receiveAll(PurchaseOrder purchaseOrder);
    // The lines receiveAll sends (empty when everything is received).
    static Json receiveLines(const PurchaseOrder& purchaseOrder);
    static QCoro::Task<> createSupplierReturn(std::vector<SupplierReturnLine> items, QString note, QString settlement,
                                              QString supplierId, std::optional<QString> warehouseId);

    static QCoro::Task<services::Page<InventoryMovement>> movements(int page);
    static QCoro::Task<std::vector<PosProduct>> searchInWarehouse(QString q, std::optional<QString> warehouseId);
};
