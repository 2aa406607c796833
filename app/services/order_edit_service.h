#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "models/order_edit.h"

// The store API's order editing: the editable snapshot, the variants that can be added,
// and the save, whose business rules (stock, coupon, tax, difference) are the server's.
class OrderEditService {
public:
    static QCoro::Task<OrderEditState> load(QString orderId);
    // q is sent as given; the caller trims it.
    static QCoro::Task<std::vector<OrderEditPick>> search(QString orderId, QString q);
    static QCoro::Task<OrderEditResult> save(QString orderId, std::vector<OrderEditLine> lines, double shippingAmount,
                                             std::vector<std::pair<QString, QString>> shippingAddress, QString notes,
                                             std::optional<OrderEditDiscount> discount);
};
