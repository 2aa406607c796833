/*
 * Route descriptions for the orders area. Each struct gives its screen's name in kName and its
 * title in kTitle, and carries the fields that screen is opened with. OrdersRoutes lists all five
 * for the route list.
 */
#pragma once

#include <QString>

#include "screens/route_list.h"

// Orders. The screens of this area that other areas open.
namespace routes {

struct Orders {
    static constexpr const char* kName = "OrdersScreen";
    static constexpr const char* kTitle = "الطلبات";
    QString status;  // empty: every status
};
struct OrderDetail {
    static constexpr const char* kName = "OrderDetailScreen";
    static constexpr const char* kTitle = "تفاصيل الطلب";
    QString orderId;
};
// Carries no field, so this screen is opened the same way every time.
struct ManualOrder {
    static constexpr const char* kName = "ManualOrderScreen";
    static constexpr const char* kTitle = "طلب يدوي";
};
struct OrderEdit {
    static constexpr const char* kName = "OrderEditScreen";
    static constexpr const char* kTitle = "تعديل الطلب";
    QString orderId;
};
struct OrderInvoice {
    static constexpr const char* kName = "InvoiceScreen";
    static constexpr const char* kTitle = "الفاتورة";
    QString orderId;
    QString number;
};

using OrdersRoutes = List<Orders, OrderDetail, ManualOrder, OrderEdit, OrderInvoice>;

}  // namespace routes
