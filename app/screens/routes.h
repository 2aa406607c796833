#pragma once

#include <QString>

#include "screens/accounting/accounting_routes.h"
#include "screens/addons/addons_routes.h"
#include "screens/ai_tools/ai_tools_routes.h"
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

// Every area's routes, gathered: for what must see them all (the check that each has an Arabic
// title and a name of its own). A screen includes only the areas' headers of the routes it
// opens, never this one.
namespace routes {

namespace detail {
template <typename... Lists>
struct Join;
template <typename... Rs>
struct Join<List<Rs...>> {
    using type = List<Rs...>;
};
template <typename... As, typename... Bs, typename... Rest>
struct Join<List<As...>, List<Bs...>, Rest...> : Join<List<As..., Bs...>, Rest...> {};
}  // namespace detail

using All = typename detail::Join<AuthRoutes, ShellRoutes, HomeRoutes, PosRoutes, ProductsRoutes, PricingRoutes,
                                  OrdersRoutes, CustomersRoutes, CouponsRoutes, AnalyticsRoutes, InventoryRoutes,
                                  AccountingRoutes, AddonsRoutes, DigitalRoutes, SettingsRoutes, DesignRoutes,
                                  GuidanceRoutes, AssistantRoutes, AiToolsRoutes, ChannelsRoutes>::type;

}  // namespace routes
