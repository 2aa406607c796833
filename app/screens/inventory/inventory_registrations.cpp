// The inventory screens in the screen registry, so the hub and the help centre open them by route.

#include "screens/inventory/inventory_hub_screen.h"
#include "screens/inventory/movements_screen.h"
#include "screens/inventory/purchase_orders_screen.h"
#include "screens/inventory/stock_screen.h"
#include "screens/inventory/suppliers_screen.h"
#include "screens/inventory/warehouses_screen.h"
#include "screens/screen_registry.h"
#include "screens/inventory/inventory_routes.h"

namespace {

// The lambda runs once during static initialisation and registers one factory per inventory route;
// the bool exists only to trigger that run. Each factory ignores the route's fields and builds a
// fresh screen, so opening a route twice gives two separate screens.
const bool inventoryRegistered = [] {
    screens::registerRoute<routes::Stock>([](const routes::Stock&) { return new InventoryScreen; });
    screens::registerRoute<routes::Warehouses>([](const routes::Warehouses&) { return new WarehousesScreen; });
    screens::registerRoute<routes::Suppliers>([](const routes::Suppliers&) { return new SuppliersScreen; });
    screens::registerRoute<routes::Movements>([](const routes::Movements&) { return new MovementsScreen; });
    screens::registerRoute<routes::InventoryHub>([](const routes::InventoryHub&) { return new InventoryHubScreen; });
    screens::registerRoute<routes::PurchaseOrders>([](const routes::PurchaseOrders&) { return new PurchaseOrdersScreen; });
    return true;
}();

}  // namespace
