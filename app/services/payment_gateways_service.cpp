/*
 * Wraps the payment gateway endpoints: listing the gateway descriptors, linking one with
 * credentials, turning it on or off, and unlinking it. Each gateway path is the base path plus the
 * key as one encoded segment. accountOf turns a "data" that is not an object into null, so callers
 * can test for a missing account.
 */
#include "services/payment_gateways_service.h"

#include "core/api_client.h"
#include "core/formatters.h"

namespace {

const QString kGateways = QStringLiteral("/dashboard/payment-gateways");

QString gatewayPath(const QString& key) { return kGateways + QLatin1Char('/') + ApiClient::pathSegment(key); }

Json accountOf(const Json& answer) {
    const Json& data = json::field(answer, "data");
    // A list, a string or a missing "data" all give null rather than an account of the wrong
    // shape.
    return data.is_object() ? data : Json(nullptr);
}

}  // namespace

QCoro::Task<std::vector<Json>> PaymentGatewaysService::list() {
    auto call = ApiClient::get(kGateways);
    const Json answer = co_await std::move(call);
    std::vector<Json> out;
    const Json& data = json::field(answer, "data");
    if (data.is_array())
        for (const Json& d : data)
            if (d.is_object()) out.push_back(d);
    co_return out;
}

QCoro::Task<GatewayLinkAnswer> PaymentGatewaysService::link(QString key, Json credentials) {
    Json body = Json::object();
    body["credentials"] = std::move(credentials);
    const QString path = gatewayPath(key);
    auto call = ApiClient::put(path, body);
    const Json answer = co_await std::move(call);
    const Json& message = json::field(answer, "message");
    // A null message gives an empty QString, and any other value becomes text through asString.
    co_return GatewayLinkAnswer{accountOf(answer), message.is_null() ? QString() : formatters::asString(message)};
}

QCoro::Task<Json> PaymentGatewaysService::setEnabled(QString key, bool enabled) {
    Json body = Json::object();
    body["enabled"] = enabled;
    const QString path = gatewayPath(key);
    auto call = ApiClient::patch(path, body);
    const Json answer = co_await std::move(call);
    co_return accountOf(answer);
}

QCoro::Task<> PaymentGatewaysService::unlink(QString key) {
    const QString path = gatewayPath(key);
    // The answer is discarded, so only a thrown failure tells the caller that the unlink did not
    // happen.
    auto call = ApiClient::del(path);
    (void)co_await std::move(call);
}
