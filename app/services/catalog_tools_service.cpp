/*
 * Sends the single-product actions (storefront move, coming-soon flag) as one ApiClient call each.
 * Starts the product workbook export, which merchant_tools_service::exportAndShare fetches and
 * shares.
 */
#include "services/catalog_tools_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "core/json.h"
#include "core/text_fields.h"
#include "services/merchant_tools_service.h"

QCoro::Task<int> CatalogToolsService::moveProduct(QString productId, bool up) {
    const QString path = QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(productId) + QStringLiteral("/move");
    Json body = Json::object();
    body["direction"] = up ? "up" : "down";
    auto call = ApiClient::post(path, body);
    const Json answer = co_await std::move(call);
    // The reply's "changed" count is narrowed to int.
    co_return static_cast<int>(formatters::asInt(json::field(answer, "changed")));
}

QCoro::Task<bool> CatalogToolsService::setComingSoon(QString productId, bool value) {
    const QString path =
        QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(productId) + QStringLiteral("/coming-soon");
    Json body = Json::object();
    body["is_coming_soon"] = value;
    auto call = ApiClient::patch(path, body);
    const Json answer = co_await std::move(call);
    // Only a literal true counts, so a missing field reads as false.
    co_return json::field(answer, "is_coming_soon") == Json(true);
}

QCoro::Task<> ExportService::products(std::optional<QString> status) {
    TextFields query;
    query.set(QStringLiteral("format"), QStringLiteral("xlsx"));
    // An empty status is treated like no status, so the workbook covers all products.
    if (status && !status->isEmpty()) query.set(QStringLiteral("status"), *status);
    const QString path = QStringLiteral("/dashboard/products/export");
    const QString name = QStringLiteral("products.xlsx");
    std::optional<TextFields> q = query;
    auto call = merchant_tools_service::exportAndShare(path, name, q);
    co_await std::move(call);
}
