// The order edit and invoice pages in the screen registry: the order detail opens them by
// route.

#include "screens/orders/order_edit_screen.h"
#include "screens/orders/order_invoice_screen.h"
#include "screens/screen_registry.h"
#include "screens/orders/orders_routes.h"

namespace {

const bool orderEditRegistered = [] {
    screens::registerRoute<routes::OrderEdit>([](const routes::OrderEdit& r) { return new OrderEditScreen(r.orderId); });
    screens::registerRoute<routes::OrderInvoice>(
        [](const routes::OrderInvoice& r) { return new InvoiceScreen(r.orderId, r.number); });
    return true;
}();

}  // namespace
