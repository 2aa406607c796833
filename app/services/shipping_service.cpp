/*
 * Calls the store API for shipping areas, an order's shipment, shipment cancellation and waybills,
 * and for the two courier account links. The account checks and courier actions catch ApiException
 * and turn it into a result with a state and a message, so their callers read a refusal instead of
 * handling an exception. The other calls let errors through. Answers that must carry a shipment go
 * through shipmentOf, which throws DecodeError when the "shipment" object is missing. The
 * verification and webhook calls pass their own timeouts to the client.
 */
#include "services/shipping_service.h"

#include <chrono>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/formatters.h"
#include "services/change_notices.h"
#include "services/service_common.h"

using namespace std::chrono_literals;

namespace {

// Ids are passed through the client's path segment helper before being joined into a path.
QString shippingSeg(const QString& id) { return ApiClient::pathSegment(id); }

Shipment shipmentOf(const Json& answer) {
    const Json& shipment = json::field(answer, "shipment");
    if (!shipment.is_object()) throw services::DecodeError("the answer holds no \"shipment\" object");
    return Shipment::fromJson(shipment);
}

// The state record is decoded from the whole answer, beside its "message", and the result is
// marked "ok".
BabelResult babelOk(const Json& answer) {
    return BabelResult{QStringLiteral("ok"), formatters::asString(json::field(answer, "message")),
                       BabelState::fromJson(answer)};
}

}  // namespace

MirsalAccountCheck ShippingService::refusal(const ApiException& e) {
    MirsalAccountCheck check;
    // Only 422 gives "invalid"; every other status, 429 included, gives "unreachable". A 429 also
    // replaces the server's message with a fixed wait-and-retry notice, so it yields
    // {"unreachable", that notice}.
    check.state = e.statusCode == 422 ? QStringLiteral("invalid") : QStringLiteral("unreachable");
    check.message = e.statusCode == 429
                        ? QString::fromUtf8("حاولت كثيرًا في وقت قصير. انتظر دقيقة وحاول مرة أخرى.")
                        : e.message;
    return check;
}

QCoro::Task<std::vector<ShippingAreaGroup>> ShippingService::areas(std::optional<QString> carrier) {
    std::optional<TextFields> query;
    // Without a carrier no query is passed at all, rather than an empty one.
    if (carrier) {
        query.emplace();
        query->set(QStringLiteral("carrier"), *carrier);
    }
    const QString path = QStringLiteral("/dashboard/shipping/areas");
    const Json answer = co_await ApiClient::get(path, query);
    co_return services::listOf<ShippingAreaGroup>(answer);
}

QCoro::Task<MirsalAccountCheck> ShippingService::verifyAccount(QString email, QString password) {
    // The password goes straight to the request and is kept nowhere.
    Json body = Json::object();
    body["email"] = email.toStdString();
    body["password"] = password.toStdString();
    const QString path = QStringLiteral("/dashboard/shipping/mirsal/account");
    const std::chrono::milliseconds timeout = 30s;
    Json answer;
    try {
        answer = co_await ApiClient::post(path, body, timeout);
    } catch (const ApiException& e) {
        co_return refusal(e);
    }
    MirsalAccountCheck check;
    check.state = formatters::asString(json::field(answer, "state"));
    // An answer without a state, or with an empty one, counts as "valid".
    if (check.state.isEmpty()) check.state = QStringLiteral("valid");
    check.message = formatters::asString(json::field(answer, "message"));
    co_return check;
}

QCoro::Task<ShipmentCard> ShippingService::card(QString orderId) {
    const QString path = QStringLiteral("/dashboard/orders/") + shippingSeg(orderId) + QStringLiteral("/shipment");
    const Json answer = co_await ApiClient::get(path);
    co_return ShipmentCard::fromJson(answer);
}

QCoro::Task<Shipment> ShippingService::dispatchOrder(QString orderId) {
    const QString path = QStringLiteral("/dashboard/orders/") + shippingSeg(orderId) + QStringLiteral("/shipment");
    const Json answer = co_await ApiClient::post(path, Json::object());
    // Booked with the courier: the order moves on, and the orders list shows it.
    services::changes::orders().bump();
    co_return shipmentOf(answer);
}

QCoro::Task<Shipment> ShippingService::cancel(QString shipmentId) {
    Json body = Json::object();
    // The reason key is sent explicitly as null in the delete body rather than left out.
    body["reason"] = nullptr;
    const std::optional<Json> sent = body;
    const QString path = QStringLiteral("/dashboard/shipments/") + shippingSeg(shipmentId);
    const Json answer = co_await ApiClient::del(path, sent);
    co_return shipmentOf(answer);
}

QCoro::Task<QStringList> ShippingService::waybillUrls(QStringList shipmentIds) {
    Json ids = Json::array();
    for (const QString& id : shipmentIds) ids.push_back(id.toStdString());
    Json body = Json::object();
    body["shipment_ids"] = ids;
    const QString path = QStringLiteral("/dashboard/shipments/waybills");
    const Json answer = co_await ApiClient::post(path, body);
    QStringList urls;
    const Json& list = json::field(answer, "urls");
    // Empty links in "urls" are skipped. When none remain, the top-level "url" is used even if it
    // is empty, which keeps the list from being empty. {"urls":["","a"]} gives ["a"], and
    // {"url":"b"} gives ["b"].
    if (list.is_array()) {
        for (const Json& item : list) {
            const QString url = formatters::asString(item);
            if (!url.isEmpty()) urls << url;
        }
    }
    if (urls.isEmpty()) urls << formatters::asString(json::field(answer, "url"));
    co_return urls;
}

QCoro::Task<BabelState> BabelService::get() {
    const QString path = QStringLiteral("/dashboard/shipping/babel");
    const Json answer = co_await ApiClient::get(path);
    co_return BabelState::fromJson(answer);
}

QCoro::Task<BabelResult> BabelService::update(std::optional<bool> enabled, std::optional<QString> pickupType) {
    Json body = Json::object();
    // Each key is sent only when given, so update() with no arguments sends an empty object.
    if (enabled) body["enabled"] = *enabled;
    services::putIfPresent(body, "pickup_type", pickupType);
    const QString path = QStringLiteral("/dashboard/shipping/babel");
    Json answer;
    try {
        answer = co_await ApiClient::put(path, body);
    } catch (const ApiException& e) {
        co_return BabelResult{QStringLiteral("error"), e.message, std::nullopt};
    }
    co_return babelOk(answer);
}

QCoro::Task<BabelResult> BabelService::verifyAccount(QString password, QString username) {
    Json body = Json::object();
    body["username"] = username.toStdString();
    body["password"] = password.toStdString();
    const QString path = QStringLiteral("/dashboard/shipping/babel/account");
    const std::chrono::milliseconds timeout = 70s;
    Json answer;
    try {
        answer = co_await ApiClient::post(path, body, timeout);
    } catch (const ApiException& e) {
        // Reuses the other account check's mapping, so a refusal here reads the same way and
        // carries no state record.
        const MirsalAccountCheck refused = ShippingService::refusal(e);
        co_return BabelResult{refused.state, refused.message, std::nullopt};
    }
    QString state = formatters::asString(json::field(answer, "state"));
    if (state.isEmpty()) state = QStringLiteral("valid");
    co_return BabelResult{state, formatters::asString(json::field(answer, "message")), BabelState::fromJson(answer)};
}

QCoro::Task<BabelResult> BabelService::rewireWebhook() {
    const QString path = QStringLiteral("/dashboard/shipping/babel/webhook");
    const std::chrono::milliseconds timeout = 70s;
    Json answer;
    try {
        answer = co_await ApiClient::post(path, Json::object(), timeout);
    } catch (const ApiException& e) {
        co_return BabelResult{QStringLiteral("error"), e.message, std::nullopt};
    }
    co_return babelOk(answer);
}
