/*
 * Talks to the dashboard's order endpoints: a paged, filterable list, an order's detail, its
 * invoice and review request, a status change, and sending a confirmation. Each order path is
 * built from the id as one encoded segment. Only the status change bumps the orders change notice,
 * and it does so after the server has answered.
 */
#include "services/orders_service.h"
#include "services/change_notices.h"

#include "core/api_client.h"
#include "services/service_common.h"

namespace {
QString ordersOrderPath(const QString& id) { return QStringLiteral("/dashboard/orders/") + ApiClient::pathSegment(id); }
}  // namespace

OrdersPage OrdersPage::fromJson(const Json& answer) {
    OrdersPage page;
    page.items = services::listOf<OrderSummary>(answer);
    page.lastPage = services::lastPageByMeta(answer);
    return page;
}

// An empty search is left out of the query. Status goes through addFilter, and every request asks
// for the fixed kPageSize20 page size.
QCoro::Task<OrdersPage> OrdersService::list(QString search, std::optional<QString> status, int page) {
    TextFields query;
    services::addFilter(query, QStringLiteral("status"), status);
    if (!search.isEmpty()) query.set(QStringLiteral("search"), search);  // sent as typed
    query.set(QStringLiteral("page"), QString::number(page));
    query.set(QStringLiteral("per_page"), services::kPageSize20);
    const QString path = QStringLiteral("/dashboard/orders");
    const Json answer = co_await ApiClient::get(path, query);
    co_return OrdersPage::fromJson(answer);
}

QCoro::Task<OrderDetail> OrdersService::detail(QString id) {
    const QString path = ordersOrderPath(id);
    const Json answer = co_await ApiClient::get(path);
    co_return OrderDetail::fromJson(services::dataObject(answer));
}

QCoro::Task<OrderSummary> OrdersService::updateStatus(QString id, QString status) {
    Json body = Json::object();
    body["status"] = status.toStdString();
    const QString path = ordersOrderPath(id) + QStringLiteral("/status");
    const Json answer = co_await ApiClient::patch(path, body);
    // The notice is bumped before the answer is decoded, so listeners hear of the change even if
    // decoding the returned summary throws.
    services::changes::orders().bump();
    co_return OrderSummary::fromJson(services::dataObject(answer));
}

QCoro::Task<Invoice> OrdersService::invoice(QString id) {
    const QString path = ordersOrderPath(id) + QStringLiteral("/invoice");
    const Json answer = co_await ApiClient::get(path);
    co_return Invoice::fromJson(services::dataObject(answer));
}

QCoro::Task<QString> OrdersService::sendConfirmation(QString id) {
    const QString path = ordersOrderPath(id) + QStringLiteral("/send-confirmation");
    const Json answer = co_await ApiClient::post(path, Json::object());
    // The result is whatever messageOr picks from the answer, with the fixed confirmation text as
    // the alternative.
    co_return services::messageOr(answer, QString::fromUtf8("تم إرسال التأكيد للعميل"));
}

QCoro::Task<ReviewRequest> OrdersService::reviewRequest(QString id) {
    const QString path = ordersOrderPath(id) + QStringLiteral("/review-request");
    const Json answer = co_await ApiClient::get(path);
    co_return ReviewRequest::fromJson(services::dataObject(answer));
}
