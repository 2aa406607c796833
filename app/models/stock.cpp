/*
 * Turns the server's stock JSON into the records the stock screens show: a variant's stock level
 * with its per-warehouse entries, the store-wide stock figures, one movement-log line, and a
 * warehouse. Each fromJson reads its fields by name through the model_util readers. quantityIn and
 * typeLabel then answer screen questions from the parsed record alone.
 */
#include "models/stock.h"

#include "models/model_util.h"

using namespace model_util;

StockLevel StockLevel::fromJson(const Json& j) {
    StockLevel l;
    l.variantId = text(j, "variant_id");
    l.productName = text(j, "product_name");
    l.variantName = text(j, "variant_name");
    l.sku = text(j, "sku");
    l.stockQuantity = integer(j, "stock_quantity");
    // With no "total_quantity" key the total copies the stock figure, so {"stock_quantity": 5}
    // gives a total of 5, not 0.
    l.totalQuantity = present(j, "total_quantity") ? integer(j, "total_quantity") : l.stockQuantity;
    l.status = text(j, "status");
    // Warehouse entries keep the order the server sends, which decides which entry quantityIn
    // finds first when an id repeats.
    l.warehouses = objectList<WarehouseStock>(j, "warehouses", [](const Json& w) {
        return WarehouseStock{text(w, "warehouse_id"), text(w, "name"), integer(w, "quantity")};
    });
    return l;
}

// Linear scan, first match wins; an unlisted warehouse reads as 0, the same as one that holds
// nothing.
int64_t StockLevel::quantityIn(const QString& warehouseId) const {
    for (const auto& w : warehouses)
        if (w.id == warehouseId) return w.quantity;
    return 0;
}

StockStats StockStats::fromJson(const Json& j) {
    return {real(j, "stock_value"), integer(j, "low_stock_count"),
            integer(j, "out_of_stock_count")};
}

InventoryMovement InventoryMovement::fromJson(const Json& j) {
    InventoryMovement m;
    m.type = text(j, "type");
    m.name = variantDisplayName(j);
    m.quantityChange = integer(j, "quantity_change");
    m.quantityAfter = integer(j, "quantity_after");
    m.createdAt = time(j, "created_at");
    const Json& performer = json::field(j, "performer");
    // The performer is set only when "performer" is an object whose name is not blank after
    // trimming; a missing, non-object or whitespace-only performer leaves it empty.
    if (performer.is_object()) {
        QString who = text(performer, "name").trimmed();
        if (!who.isEmpty()) m.performer = std::move(who);
    }
    return m;
}

QString InventoryMovement::typeLabel() const {
    static const std::pair<const char*, const char*> kLabels[] = {
        {"purchase", "شراء"}, {"sale", "بيع"},     {"adjustment", "تعديل"},     {"return", "إرجاع"},
        {"damage", "تالف"},   {"transfer", "نقل"}, {"initial", "رصيد ابتدائي"},
    };
    for (const auto& [key, label] : kLabels)
        if (type == QLatin1String(key)) return QString::fromUtf8(label);
    // An unknown type code is shown as the raw code itself.
    return type;
}

Warehouse Warehouse::fromJson(const Json& j) {
    Warehouse w;
    w.id = text(j, "id");
    w.name = text(j, "name");
    w.address = strictNonEmptyText(j, "address");
    w.managerName = strictNonEmptyText(j, "manager_name");
    w.isDefault = flag(j, "is_default");
    w.isActive = flagOn(j, "is_active");
    w.units = integer(j, "units");
    w.value = real(j, "value");
    w.variants = integer(j, "variants");
    return w;
}
