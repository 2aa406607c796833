/*
 * Reads and saves the store's design as part of the shared settings record, and looks up products
 * for the home sections. Each call is a coroutine that awaits one request and lets its failure
 * reach the caller.
 */
#include "services/store_design_service.h"

#include "core/api_client.h"
#include "services/settings_service.h"

QCoro::Task<StoreDesign> StoreDesignService::fetch() {
    auto reading = SettingsService::fetch();
    const Json settings = co_await std::move(reading);
    // The whole settings record is fetched, and only the design's keys are taken from it.
    co_return StoreDesign::fromSettings(settings);
}

QCoro::Task<> StoreDesignService::save(StoreDesign design) {
    Json body = design.toSettings();
    auto writing = SettingsService::update(std::move(body));
    co_await std::move(writing);
}

// Both look-ups ask the same dashboard product list. Only the query differs: search text with a
// page of 12, or a comma-joined id list with a page of 100.
QCoro::Task<Json> StoreDesignService::searchProducts(QString text) {
    TextFields query;
    query.set(QStringLiteral("search"), text);
    query.set(QStringLiteral("per_page"), QStringLiteral("12"));
    const QString path = QStringLiteral("/dashboard/products");
    auto asking = ApiClient::get(path, query);
    co_return co_await std::move(asking);
}

QCoro::Task<Json> StoreDesignService::productsByIds(QStringList ids) {
    TextFields query;
    query.set(QStringLiteral("ids"), ids.join(QLatin1Char(',')));
    query.set(QStringLiteral("per_page"), QStringLiteral("100"));
    const QString path = QStringLiteral("/dashboard/products");
    auto asking = ApiClient::get(path, query);
    co_return co_await std::move(asking);
}
