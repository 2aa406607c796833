#pragma once

#include <QString>

#include "screens/accounting/accounting_routes.h"
#include "screens/addons/addons_routes.h"
#include "screens/analytics/analytics_routes.h"
#include "screens/assistant/assistant_routes.h"
#include "screens/auth/auth_routes.h"
#include "screens/channels/channels_routes.h"
#include "screens/coupons/coupons_routes.h"
#include "screens/customers/customers_routes.h"
#include "screens/design/design_routes.h"
#include "screens/digital/digital_routes.h"
#include "screens/guidance/guidance_routes.h"
#include "screens/home/home_routes.h"
#include "screens/inventory/inventory_routes.h"
#include "screens/orders/orders_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/pricing/pricing_routes.h"
#include "screens/products/products_routes.h"
#include "screens/settings/settings_routes.h"
#include "screens/shell/shell_routes.h"

// The screens that other areas open, one small struct each with named fields, declared in
// their area's <area>_routes.h. A screen's area registers a factory for its route
// (screens::registerRoute); until it does, opening the route shows a placeholder page with
// the screen's Arabic title.
namespace routes {

using Route = Join<AuthRoutes, ShellRoutes, HomeRoutes, PosRoutes, ProductsRoutes, PricingRoutes, OrdersRoutes,
                   CustomersRoutes, CouponsRoutes, AnalyticsRoutes, InventoryRoutes, AccountingRoutes, AddonsRoutes,
                   DigitalRoutes, SettingsRoutes, DesignRoutes, GuidanceRoutes, AssistantRoutes, ChannelsRoutes>;

// The route's name (object names, logs, tests).
QString nameOf(const Route& route);

}  // namespace routes
