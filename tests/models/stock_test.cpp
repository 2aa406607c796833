/*
 * Checks decoding of the stock records: StockLevel with its per-warehouse quantities and the
 * quantityIn lookup, the StockStats counters, InventoryMovement's display name, performer and type
 * label, and Warehouse's optional texts and flags. Each test decodes JSON through fromJson and
 * compares the fields. Numeric text is read as numbers, and list entries that are not objects are
 * skipped.
 */
#include <gmock/gmock.h>

#include "model_test_util.h"
#include "models/stock.h"

using model_test::parse;
using ::testing::IsEmpty;

TEST(StockLevelDecode, DefaultsTotalsAndWarehouses) {
    const StockLevel e = StockLevel::fromJson(Json::object());
    EXPECT_EQ(e.variantId, "");
    EXPECT_EQ(e.stockQuantity, 0);
    EXPECT_EQ(e.totalQuantity, 0);
    EXPECT_EQ(e.status, "");
    EXPECT_THAT(e.warehouses, IsEmpty());

    // When total_quantity is absent or null, the total falls back to stock_quantity (9). An
    // explicit 0 is kept, so only a missing value triggers the fallback.
    EXPECT_EQ(StockLevel::fromJson(parse(R"({"stock_quantity": 9})")).totalQuantity, 9);
    EXPECT_EQ(StockLevel::fromJson(parse(R"({"stock_quantity": 9, "total_quantity": null})"))
                  .totalQuantity,
              9);
    EXPECT_EQ(
        StockLevel::fromJson(parse(R"({"stock_quantity": 9, "total_quantity": 0})")).totalQuantity,
        0);

    // The "x" entry is dropped, leaving three warehouses. Warehouse 1 appears twice and quantityIn
    // returns the first match, 4 rather than 99. The text id and quantity ("2", "6") are read as
    // numbers, and an unlisted id gives 0.
    const StockLevel l = StockLevel::fromJson(parse(R"({"warehouses": [
        {"warehouse_id": 1, "name": "Main", "quantity": 4}, "x",
        {"warehouse_id": "2", "quantity": "6"}, {"warehouse_id": 1, "quantity": 99}]})"));
    ASSERT_EQ(l.warehouses.size(), 3u);
    EXPECT_EQ(l.quantityIn(QStringLiteral("1")), 4);  // the first entry wins
    EXPECT_EQ(l.quantityIn(QStringLiteral("2")), 6);
    EXPECT_EQ(l.quantityIn(QStringLiteral("3")), 0);
}

TEST(StockStatsDecode, Defaults) {
    const StockStats e = StockStats::fromJson(Json::object());
    EXPECT_EQ(e.stockValue, 0);
    EXPECT_EQ(e.lowStockCount, 0);
    EXPECT_EQ(e.outOfStockCount, 0);
    // Counts given as text are parsed, so "3" becomes 3.
    EXPECT_EQ(StockStats::fromJson(parse(R"({"stock_value": "1e6", "low_stock_count": "3"})"))
                  .lowStockCount,
              3);
}

TEST(InventoryMovementDecode, DisplayNameAndPerformer) {
    const InventoryMovement e = InventoryMovement::fromJson(Json::object());
    EXPECT_EQ(e.type, "");
    // An empty movement gets the fixed fallback product name and has neither a performer nor a
    // timestamp.
    EXPECT_EQ(e.name, QStringLiteral("منتج"));
    EXPECT_EQ(e.quantityChange, 0);
    EXPECT_FALSE(e.createdAt || e.performer);

    // Each row sets only the variant. A default-looking name ("Default", the localised default
    // after trimming, or empty) shows the product name alone. Any other name is joined after " — "
    // without trimming. A product that is not an object leaves just the variant name, and a
    // variant that is not an object yields the fallback.
    const struct {
        const char* variant;
        QString expected;
    } names[] = {
        {R"({"name": "Default", "product": {"name": "Shirt"}})", QStringLiteral("Shirt")},
        {R"({"name": "  افتراضي ", "product": {"name": "Shirt"}})", QStringLiteral("Shirt")},
        {R"({"name": "", "product": {"name": "Shirt"}})", QStringLiteral("Shirt")},
        {R"({"name": "XL", "product": {"name": "Shirt"}})", QStringLiteral("Shirt — XL")},
        {R"({"name": " XL ", "product": {"name": "Shirt"}})", QStringLiteral("Shirt —  XL ")},
        {R"({"name": "XL", "product": "Shirt"})", QStringLiteral("XL")},
        {R"({"product": {"name": null}})", QStringLiteral("منتج")},
        {R"("Shirt")", QStringLiteral("منتج")},
    };
    for (const auto& n : names) {
        Json j = Json::object();
        j["variant"] = parse(n.variant);
        EXPECT_EQ(InventoryMovement::fromJson(j).name, n.expected) << n.variant;
    }

    // performer needs an object whose name is not blank after trimming, and the stored name is
    // trimmed, so " Rami " becomes "Rami".
    EXPECT_FALSE(InventoryMovement::fromJson(parse(R"({"performer": {"name": "   "}})")).performer);
    EXPECT_FALSE(InventoryMovement::fromJson(parse(R"({"performer": "Rami"})")).performer);
    EXPECT_EQ(InventoryMovement::fromJson(parse(R"({"performer": {"name": " Rami "}})")).performer,
              QString("Rami"));
}

TEST(InventoryMovementDerived, TypeLabel) {
    const struct {
        const char* type;
        QString label;
    } cases[] = {
        {"purchase", QStringLiteral("شراء")},        {"sale", QStringLiteral("بيع")},
        {"adjustment", QStringLiteral("تعديل")},     {"return", QStringLiteral("إرجاع")},
        {"damage", QStringLiteral("تالف")},          {"transfer", QStringLiteral("نقل")},
        {"initial", QStringLiteral("رصيد ابتدائي")}, {"count", QStringLiteral("count")},
    };
    // Each known type maps to a localised label, while an unknown type such as "count" is shown as
    // sent.
    for (const auto& c : cases) {
        InventoryMovement m;
        m.type = QString::fromUtf8(c.type);
        EXPECT_EQ(m.typeLabel(), c.label);
    }
}

TEST(WarehouseDecode, DefaultsAndOptionalTexts) {
    const Warehouse e = Warehouse::fromJson(Json::object());
    EXPECT_EQ(e.id, "");
    EXPECT_FALSE(e.address || e.managerName);
    EXPECT_FALSE(e.isDefault);
    // isActive defaults to true. Since is_active 0 is not a JSON false, it stays true (last
    // check), while false turns it off.
    EXPECT_TRUE(e.isActive);
    EXPECT_EQ(e.units, 0);
    EXPECT_EQ(e.value, 0);
    EXPECT_EQ(e.variants, 0);

    // An empty address reads as none, and units given as "40" become 40.
    const Warehouse w = Warehouse::fromJson(parse(R"({"address": "", "manager_name": "Sami",
        "is_default": true, "is_active": false, "units": "40", "value": 1200.5})"));
    EXPECT_FALSE(w.address);
    EXPECT_EQ(w.managerName, QString("Sami"));
    EXPECT_TRUE(w.isDefault);
    EXPECT_FALSE(w.isActive);
    EXPECT_EQ(w.units, 40);
    EXPECT_TRUE(Warehouse::fromJson(parse(R"({"is_active": 0})")).isActive);
}
