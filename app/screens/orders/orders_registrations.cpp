// The order pages in the screen registry: the shell's orders destination, the dashboard,
// global search and the digital hub open them by route.

#include "screens/common/courier_area_picker.h"
#include "screens/orders/area_picker.h"
#include "screens/orders/manual_order_screen.h"
#include "screens/orders/order_detail_screen.h"
#include "screens/orders/orders_screen.h"
#include "screens/screen_registry.h"
#include "screens/orders/orders_routes.h"

namespace {

const bool ordersRegistered = [] {
    screens::registerRoute<routes::Orders>([](const routes::Orders& r) { return new OrdersScreen(r.status); });
    screens::registerRoute<routes::OrderDetail>([](const routes::OrderDetail& r) { return new OrderDetailScreen(r.orderId); });
    screens::registerRoute<routes::ManualOrder>([](const routes::ManualOrder&) { return new ManualOrderScreen; });
    common::courierAreaPicker = [](QWidget* context, QString carrier) {
        return area_picker_sheet::showAreaPicker(context, carrier);
    };
    return true;
}();

}  // namespace
