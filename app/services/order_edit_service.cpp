/*
 * Wraps the order editing endpoints: load reads the editable snapshot, search lists the variants
 * that match q, and save sends the whole edited order in one PUT. Every path starts from the order
 * id, encoded as one segment. A successful save bumps both the orders and the stock change
 * notices.
 */
#include "services/order_edit_service.h"
#include "services/change_notices.h"

#include "core/api_client.h"
#include "services/service_common.h"

namespace {
// The id comes from outside: it goes into the path as one encoded segment.
QString orderEditOrderPath(const QString& id) { return QStringLiteral("/dashboard/orders/") + ApiClient::pathSegment(id); }
}  // namespace

QCoro::Task<OrderEditState> OrderEditService::load(QString orderId) {
    const QString path = orderEditOrderPath(orderId) + QStringLiteral("/edit");
    const Json answer = co_await ApiClient::get(path);
    co_return OrderEditState::fromJson(services::dataObject(answer));
}

QCoro::Task<std::vector<OrderEditPick>> OrderEditService::search(QString orderId, QString q) {
    TextFields query;
    query.set(QStringLiteral("q"), q);
    const QString path = orderEditOrderPath(orderId) + QStringLiteral("/edit/products");
    // The "q" field is sent even when it is empty, since nothing here checks it.
    const Json answer = co_await ApiClient::get(path, query);
    co_return services::listOf<OrderEditPick>(answer);
}

QCoro::Task<OrderEditResult> OrderEditService::save(QString orderId, std::vector<OrderEditLine> lines,
                                                    double shippingAmount,
                                                    std::vector<std::pair<QString, QString>> shippingAddress,
                                                    QString notes, std::optional<OrderEditDiscount> discount) {
    const Json body = order_edit::saveBody(lines, shippingAmount, shippingAddress, notes, discount);
    const QString path = orderEditOrderPath(orderId);
    const Json answer = co_await ApiClient::put(path, body);
    // The notices are bumped only after the PUT returns, so a save that throws announces nothing.
    services::changes::orders().bump();
    services::changes::stock().bump();
    co_return OrderEditResult::fromJson(answer);
}
