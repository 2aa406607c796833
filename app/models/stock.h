#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

struct WarehouseStock {
    QString id;
    QString name;
    int64_t quantity = 0;
};

// The stock of one variant, overall and per warehouse.
struct StockLevel {
    QString variantId;
    QString productName;
    QString variantName;
    QString sku;
    int64_t stockQuantity = 0;
    int64_t totalQuantity = 0;  // the stock figure when the server sends no total
    QString status;             // "out", "low", anything else: in stock
    std::vector<WarehouseStock> warehouses;

    static StockLevel fromJson(const Json& j);
    // The quantity of the first entry for that warehouse; 0 when it is not listed.
    [[nodiscard]] int64_t quantityIn(const QString& warehouseId) const;
};

struct StockStats {
    double stockValue = 0;
    int64_t lowStockCount = 0;
    int64_t outOfStockCount = 0;

    static StockStats fromJson(const Json& j);
};

// One line of the stock movement log.
struct InventoryMovement {
    QString type;
    QString name;
    int64_t quantityChange = 0;
    int64_t quantityAfter = 0;
    std::optional<QDateTime> createdAt;
    std::optional<QString> performer;

    static InventoryMovement fromJson(const Json& j);
    [[nodiscard]] QString typeLabel() const;
};

// A place where stock is stored.
struct Warehouse {
    QString id;
    QString name;
    std::optional<QString> address;      // strict: a JSON text or null
    std::optional<QString> managerName;  // strict: a JSON text or null
    bool isDefault = false;
    bool isActive = true;
    int64_t units = 0;
    double value = 0;
    int64_t variants = 0;

    static Warehouse fromJson(const Json& j);
};
