/*
 * Thin coroutine wrappers over ApiClient for the dashboard's traffic report, live visitors, store
 * links and referral programme. Each call builds a path and sometimes a query, awaits one request
 * and turns the JSON answer into a model. No state is kept between calls, and nothing here catches
 * an error, so a failed request reaches the caller as ApiClient raised it.
 */
#include "services/traffic_service.h"

#include "core/api_client.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "services/service_common.h"

namespace {

const QString kLinks = QStringLiteral("/dashboard/store-links");
const QString kProgram = QStringLiteral("/dashboard/referral-program");

// The time is moved to local time before its date is taken, so the string is the user's calendar
// day rather than the UTC one.
QString localDate(const QDateTime& t) { return t.toLocalTime().date().toString(QStringLiteral("yyyy-MM-dd")); }

}  // namespace

QString TrafficService::firstDay(int days) {
    // Going back days - 1 whole days includes today in the period: days = 7 gives the date six
    // days ago, days = 1 gives today. The cast makes the multiplication 64-bit.
    const QDateTime start = app_clock::now().addSecs(-static_cast<qint64>(days - 1) * 24 * 3600);
    return localDate(start);
}

QCoro::Task<TrafficReport> TrafficService::report(int days) {
    TextFields q;
    q.set(QStringLiteral("from"), firstDay(days));
    const QString path = QStringLiteral("/dashboard/traffic");
    auto call = ApiClient::get(path, q);
    Json answer = co_await std::move(call);
    // An answer that is not an object, such as null or an array, gives a report built from an
    // empty object, so TrafficReport only ever receives an object.
    co_return TrafficReport(answer.is_object() ? std::move(answer) : Json::object());
}

QCoro::Task<LiveVisitors> TrafficService::live() {
    const QString path = QStringLiteral("/dashboard/traffic/live");
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    co_return LiveVisitors::fromJson(answer);
}

QCoro::Task<StoreLinksPage> TrafficService::links(QString kind) {
    TextFields q;
    q.set(QStringLiteral("kind"), kind);
    auto call = ApiClient::get(kLinks, q);
    const Json answer = co_await std::move(call);
    StoreLinksPage page;
    const Json& data = json::field(answer, "data");
    // If "data" is absent or not an array, the page has no links. Elements that are not objects
    // are skipped.
    if (data.is_array())
        for (const Json& e : data)
            if (e.is_object()) page.links.emplace_back(e);
    page.storeUrl = formatters::asString(json::field(answer, "store_url"));
    co_return page;
}

QCoro::Task<StoreLink> TrafficService::create(Json body) {
    auto call = ApiClient::post(kLinks, body);
    const Json answer = co_await std::move(call);
    co_return StoreLink(services::dataObject(answer));
}

QCoro::Task<StoreLink> TrafficService::update(QString id, Json body) {
    // The id goes through ApiClient::pathSegment rather than being appended as it is. update and
    // del build the same path.
    const QString path = kLinks + QLatin1Char('/') + ApiClient::pathSegment(id);
    auto call = ApiClient::patch(path, body);
    const Json answer = co_await std::move(call);
    co_return StoreLink(services::dataObject(answer));
}

QCoro::Task<> TrafficService::del(QString id) {
    const QString path = kLinks + QLatin1Char('/') + ApiClient::pathSegment(id);
    auto call = ApiClient::del(path);
    (void)co_await std::move(call);
}

QCoro::Task<ReferralProgram> TrafficService::program() {
    auto call = ApiClient::get(kProgram);
    const Json answer = co_await std::move(call);
    // The reply's data object is decoded into a ReferralProgram.
    co_return ReferralProgram::fromJson(services::dataObjectOrEmpty(answer));
}

QCoro::Task<ReferralProgram> TrafficService::saveProgram(ReferralProgram program) {
    const Json body = program.toJson();
    auto call = ApiClient::put(kProgram, body);
    const Json answer = co_await std::move(call);
    // saveProgram returns the server's version, decoded exactly as program() decodes it, not the
    // value that was sent.
    co_return ReferralProgram::fromJson(services::dataObjectOrEmpty(answer));
}
