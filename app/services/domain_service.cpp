/*
 * Async wrappers over the dashboard API for the store's own domain and its staff accounts. Each
 * method builds a path and, where needed, a JSON body, awaits one ApiClient call and decodes the
 * answer. The domain calls that change the binding return the server's message, or a fixed
 * fallback text, together with the new domain state, both read from that same answer. The team
 * calls discard the answer, so only a thrown error reports a failure.
 */
#include "services/domain_service.h"

#include "core/api_client.h"
#include "services/service_common.h"

namespace {
// The id goes through ApiClient::pathSegment before it is joined, so setPassword, toggle and del
// each address exactly one user segment even when the id holds special characters.
QString userPath(const QString& id) { return QStringLiteral("/dashboard/users/") + ApiClient::pathSegment(id); }
}  // namespace

QCoro::Task<DomainState> DomainService::fetch() {
    const QString path = QStringLiteral("/dashboard/settings/domain");
    const Json answer = co_await ApiClient::get(path);
    co_return DomainState::fromJson(answer);
}

QCoro::Task<DomainChange> DomainService::save(QString domain) {
    Json body = Json::object();
    body["domain"] = domain.toStdString();
    const QString path = QStringLiteral("/dashboard/settings/domain");
    const Json answer = co_await ApiClient::post(path, body);
    // The message and the state both come from the one answer, so the caller can show the outcome
    // and the new binding without a second fetch.
    co_return DomainChange{services::messageOr(answer, QString::fromUtf8("تم الحفظ.")), DomainState::fromJson(answer)};
}

QCoro::Task<DomainState> DomainService::verify() {
    const QString path = QStringLiteral("/dashboard/settings/domain/verify");
    const Json answer = co_await ApiClient::post(path, Json::object());
    co_return DomainState::fromJson(answer);
}

QCoro::Task<DomainChange> DomainService::remove() {
    const QString path = QStringLiteral("/dashboard/settings/domain");
    const Json answer = co_await ApiClient::del(path);
    co_return DomainChange{services::messageOr(answer, QString::fromUtf8("أُلغي الربط.")),
                           DomainState::fromJson(answer)};
}

QCoro::Task<std::vector<TeamUser>> TeamService::list() {
    const QString path = QStringLiteral("/dashboard/users");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<TeamUser>(answer);
}

QCoro::Task<> TeamService::create(QString email, QString name, QString password, QString role) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    // An empty role is replaced by kDefaultRole here as well, so callers that pass an empty text
    // get the same result as the three-argument overload.
    body["role"] = (role.isEmpty() ? kDefaultRole : role).toStdString();
    const QString path = QStringLiteral("/dashboard/users");
    (void)co_await ApiClient::post(path, body);
}

QCoro::Task<> TeamService::setPassword(QString id, QString password) {
    Json body = Json::object();
    body["password"] = password.toStdString();
    const QString path = userPath(id) + QStringLiteral("/password");
    (void)co_await ApiClient::patch(path, body);
}

QCoro::Task<> TeamService::toggle(QString id) {
    const QString path = userPath(id) + QStringLiteral("/status");
    (void)co_await ApiClient::patch(path, Json::object());
}

QCoro::Task<> TeamService::del(QString id) {
    const QString path = userPath(id);
    (void)co_await ApiClient::del(path);
}
