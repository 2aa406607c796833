#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/customer_records.h"
#include "models/order.h"

// One page of the order list.
struct OrdersPage {
    std::vector<OrderSummary> items;
    int lastPage = 1;

    // From the whole list answer: the "data" rows and the page count of "meta".
    static OrdersPage fromJson(const Json& answer);
};

// The online store's orders.
class OrdersService {
public:
    static QCoro::Task<OrdersPage> list(QString search, std::optional<QString> status = std::nullopt, int page = 1);
    static QCoro::Task<OrderDetail> detail(QString id);
    // The order as it now stands.
    static QCoro::Task<OrderSummary> updateStatus(QString id, QString status);
    static QCoro::Task<Invoice> invoice(QString id);
    static QCoro::Task<QString> sendConfirmation(QString id);
    static QCoro::Task<ReviewRequest> reviewRequest(QString id);
};
