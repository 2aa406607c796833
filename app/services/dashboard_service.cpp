/*
 * Fetches the home dashboard and the profit-and-loss and tax reports. The dashboard answer is read
 * from its top level: stats fall back to an empty object, while each list is read strictly by
 * dashboardListAt. The two reports go through accounting_api::report with a from/to day range and
 * are decoded from their data object.
 */
#include "services/dashboard_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "services/accounting_api.h"
#include "services/service_common.h"

namespace {

// The object elements of answer[key]; none when missing or null; DecodeError for a non-list.
template <typename T>
std::vector<T> dashboardListAt(const Json& answer, std::string_view key) {
    std::vector<T> items;
    const Json& list = json::field(answer, key);
    if (list.is_null()) return items;
    if (!list.is_array()) throw services::DecodeError("a list in the dashboard answer is not a list");
    for (const Json& item : list) {
        // Non-object items are dropped silently, so a list of mixed entries keeps only its
        // objects.
        if (item.is_object()) items.push_back(T::fromJson(item));
    }
    return items;
}

TextFields period(const QDateTime& from, const QDateTime& to) {
    // Only the day of each bound is sent, through Fmt::ymd; the time of day is dropped.
    TextFields query;
    query.set(QStringLiteral("from"), Fmt::ymd(from));
    query.set(QStringLiteral("to"), Fmt::ymd(to));
    return query;
}

}  // namespace

DashboardData DashboardData::fromJson(const Json& answer) {
    DashboardData d;
    const Json& stats = json::field(answer, "stats");
    // A missing or non-object stats value is decoded as an empty object, so the figures take
    // DashboardStats' defaults instead of failing.
    d.stats = DashboardStats::fromJson(stats.is_object() ? stats : Json::object());
    d.chartPoints = dashboardListAt<ChartPoint>(answer, "chart_data");
    d.recentOrders = dashboardListAt<OrderSummary>(answer, "recent_orders");
    return d;
}

QCoro::Task<DashboardData> DashboardService::fetch() {
    const QString path = QStringLiteral("/dashboard/stats");
    const Json answer = co_await ApiClient::get(path);
    co_return DashboardData::fromJson(answer);
}

QCoro::Task<PnlReport> AccountingService::profitLoss(QDateTime from, QDateTime to) {
    // The report's one transport, shared with AccountingApi; this service decodes its summary.
    const TextFields query = period(from, to);
    const QString name = QStringLiteral("profit-loss");
    const Json answer = co_await accounting_api::report(name, query);
    co_return PnlReport::fromJson(services::dataObject(answer));
}

QCoro::Task<TaxReport> AccountingService::taxReport(QDateTime from, QDateTime to) {
    const TextFields query = period(from, to);
    // Uses the same transport as profitLoss, with the report name tax.
    const QString name = QStringLiteral("tax");
    const Json answer = co_await accounting_api::report(name, query);
    co_return TaxReport::fromJson(services::dataObject(answer));
}
