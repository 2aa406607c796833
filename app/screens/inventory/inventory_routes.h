#pragma once

#include "screens/route_list.h"

// Stock and purchasing. The screens of this area that other areas open.
namespace routes {

struct InventoryHub {
    static constexpr const char* kName = "InventoryHubScreen";
    static constexpr const char* kTitle = "المستودع";
};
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

using InventoryRoutes = List<InventoryHub, Stock, Warehouses, Suppliers, Movements, PurchaseOrders>;

}  // namespace routes
