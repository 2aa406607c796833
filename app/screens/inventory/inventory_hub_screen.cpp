/*
 * Builds the inventory landing page as a column of navigation tiles, one per inventory screen.
 * Each tile carries a factory that builds its screen on tap and pushes it onto the nearest
 * navigator.
 */
#include "screens/inventory/inventory_hub_screen.h"

#include <QPointer>
#include <QVBoxLayout>
#include <functional>

#include "core/async.h"
#include "screens/inventory/movements_screen.h"
#include "screens/inventory/purchase_orders_screen.h"
#include "screens/inventory/stock_screen.h"
#include "screens/inventory/suppliers_screen.h"
#include "screens/inventory/warehouses_screen.h"
#include "kit/controls.h"
#include "ui/navigator.h"

namespace {

struct InventoryHubTile {
    const char* id;
    const char* icon;
    const char* title;
    const char* subtitle;
    // Called on every tap, so each tap builds a fresh screen.
    std::function<QWidget*()> make;
};

}  // namespace

InventoryHubScreen::InventoryHubScreen(QWidget* parent) : kit::Page(QStringLiteral("المستودع"), Body::Scroll, parent) {
    setObjectName(QStringLiteral("inventoryHubScreen"));
    const InventoryHubTile tiles[] = {
        {"hub_stock", "box", "مستويات المخزون", "الكميات المتاحة لكل منتج ومتغيّر، وضبطها",
         [] { return new InventoryScreen; }},
        {"hub_movements", "arrow_sync", "حركات المخزون", "سجلّ الإضافات والخصومات والتالف",
         [] { return new MovementsScreen; }},
        {"hub_suppliers", "vehicle_truck", "الموردون", "إدارة موردي البضاعة", [] { return new SuppliersScreen; }},
        {"hub_warehouses", "building_shop", "المستودعات", "فروع ومواقع تخزين البضاعة",
         [] { return new WarehousesScreen; }},
        {"hub_purchase_orders", "document_text", "أوامر الشراء", "طلب واستلام البضاعة من الموردين",
         [] { return new PurchaseOrdersScreen; }},
    };
    QPointer<InventoryHubScreen> self(this);
    auto* list = new QWidget;
    list->setObjectName(QStringLiteral("hubTiles"));
    auto* col = new QVBoxLayout(list);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::sm);
    for (const InventoryHubTile& t : tiles) {
        // The tile table is a local array, so each factory is copied into its click lambda to
        // outlive the constructor.
        auto make = t.make;
        // The hub does not wait for the section: coming back leaves it as it was.
        col->addWidget(kit::card({kit::navTile(QString::fromLatin1(t.id), QString::fromLatin1(t.icon),
                                               QString::fromUtf8(t.title), QString::fromUtf8(t.subtitle), [self, make] {
                                                   // The guard and Navigator::of drop the tap when the
                                                   // hub is gone or has no navigator.
                                                   if (!self) return;
                                                   if (Navigator* nav = Navigator::of(self)) async::spawn(nav->push(make()));
                                               })}));
    }
    column()->addWidget(list);
    column()->addStretch(1);
}
