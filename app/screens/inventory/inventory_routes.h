/*
 * Compile-time names and Arabic titles for the inventory screens that other areas open, with one
 * struct per screen.
 */
#pragma once

// The inventory area's screens that other areas open.
namespace routes {

// Members are constexpr pointers to string literals, so they are read with no instance and no
// start-up order to mind.
struct Stock {
    static constexpr const char* kName = "InventoryScreen";
    static constexpr const char* kTitle = "المستودع";
};
struct Warehouses {
    static constexpr const char* kName = "WarehousesScreen";
    static constexpr const char* kTitle = "المستودعات";
};
struct Suppliers {
    static constexpr const char* kName = "SuppliersScreen";
    static constexpr const char* kTitle = "الموردون";
};
struct Movements {
    static constexpr const char* kName = "MovementsScreen";
    static constexpr const char* kTitle = "حركات المخزون";
};

struct PurchaseOrders {
    static constexpr const char* kName = "PurchaseOrdersScreen";
    static constexpr const char* kTitle = "أوامر الشراء";
};

}  // namespace routes
