#include "services/digital_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "core/text_fields.h"
#include "services/service_common.h"

namespace {

QString digitalPath(const QString& orderId) {
    return QStringLiteral("/dashboard/orders/") + ApiClient::pathSegment(orderId) + QStringLiteral("/digital");
}

QString entitlementPath(const QString& orderId, const QString& entitlementId, const char* action) {
    return digitalPath(orderId) + QLatin1Char('/') + ApiClient::pathSegment(entitlementId) + QLatin1Char('/') +
           QLatin1String(action);
}

std::optional<QString> optionalText(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

OrderDigital fromData(const Json& answer) { return OrderDigital::fromJson(services::dataObjectOrEmpty(answer)); }

}  // namespace

DigitalEntitlement DigitalEntitlement::fromJson(const Json& j) {
    DigitalEntitlement e;
    e.entitlementId = formatters::asString(json::field(j, "entitlement_id"));
    e.productName = formatters::asString(json::field(j, "product_name"));
    e.kind = formatters::asString(json::field(j, "kind"));
    e.status = formatters::asString(json::field(j, "status"));
    e.downloadCount = formatters::asInt(json::field(j, "download_count"));
    if (!json::field(j, "download_limit").is_null()) e.downloadLimit = formatters::asInt(json::field(j, "download_limit"));
    e.codesCount = formatters::asInt(json::field(j, "codes_count"));
    e.codesRevealed = json::field(j, "codes_revealed") == Json(true);
    e.deliveredText = optionalText(j, "delivered_text");
    e.deliveryEta = optionalText(j, "delivery_eta");
    e.revokeReason = optionalText(j, "revoke_reason");
    if (auto t = Fmt::tryDate(json::field(j, "expires_at"))) e.expiresAt = t->toLocalTime();
    const Json& values = json::field(j, "checkout_values");
    if (values.is_object()) {
        for (auto it = values.begin(); it != values.end(); ++it)
            e.checkoutValues.emplace_back(QString::fromStdString(it.key()),
                                          it.value().is_null() ? QString() : formatters::asString(it.value()));
    }
    return e;
}

OrderDigital OrderDigital::fromJson(const Json& j) {
    OrderDigital d;
    d.ready = json::field(j, "ready") == Json(true);
    d.hasDigitalItems = json::field(j, "has_digital_items") == Json(true);
    const Json& list = json::field(j, "entitlements");
    if (list.is_array()) {
        for (const Json& e : list)
            if (e.is_object()) d.entitlements.push_back(DigitalEntitlement::fromJson(e));
    }
    return d;
}

QCoro::Task<OrderDigital> DigitalService::forOrder(QString orderId) {
    const QString path = digitalPath(orderId);
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    co_return fromData(answer);
}

QCoro::Task<OrderDigital> DigitalService::fulfill(QString orderId) {
    const QString path = digitalPath(orderId) + QStringLiteral("/fulfill");
    auto call = ApiClient::post(path, Json::object());
    const Json answer = co_await std::move(call);
    co_return fromData(answer);
}

QCoro::Task<QString> DigitalService::resend(QString orderId) {
    const QString path = digitalPath(orderId) + QStringLiteral("/resend");
    auto call = ApiClient::post(path, Json::object());
    const Json answer = co_await std::move(call);
    co_return services::messageOr(answer, QString());
}

QCoro::Task<OrderDigital> DigitalService::deliver(QString orderId, QString entitlementId, QString text,
                                                  std::optional<QString> picturePath) {
    const QString path = entitlementPath(orderId, entitlementId, "deliver");
    TextFields fields;
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) fields.set(QStringLiteral("text"), trimmed);
    QStringList files;
    if (picturePath && !picturePath->isEmpty()) files << *picturePath;
    const QString part = QStringLiteral("file");
    auto call = ApiClient::postMultipart(path, fields, files, part);
    const Json answer = co_await std::move(call);
    co_return fromData(answer);
}

QCoro::Task<OrderDigital> DigitalService::revoke(QString orderId, QString entitlementId) {
    const QString path = entitlementPath(orderId, entitlementId, "revoke");
    Json body = Json::object();
    body["reason"] = "أوقفه المتجر";
    auto call = ApiClient::post(path, body);
    const Json answer = co_await std::move(call);
    co_return fromData(answer);
}

QCoro::Task<OrderDigital> DigitalService::restore(QString orderId, QString entitlementId) {
    const QString path = entitlementPath(orderId, entitlementId, "restore");
    auto call = ApiClient::post(path, Json::object());
    const Json answer = co_await std::move(call);
    co_return fromData(answer);
}

namespace {

QString setupPath(const QString& productId) {
    return QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(productId) + QStringLiteral("/digital");
}

}  // namespace

DigitalVariantRow DigitalVariantRow::fromJson(const Json& j) {
    DigitalVariantRow r;
    r.id = formatters::asString(json::field(j, "id"));
    r.name = formatters::asString(json::field(j, "name"));
    if (!json::field(j, "available").is_null()) r.available = formatters::asInt(json::field(j, "available"));
    return r;
}

ProductDigitalSetup ProductDigitalSetup::fromJson(const Json& j) {
    ProductDigitalSetup s;
    if (j.is_object()) s.raw = j;
    return s;
}

std::vector<DigitalVariantRow> ProductDigitalSetup::variants() const {
    std::vector<DigitalVariantRow> out;
    const Json& list = json::field(raw, "variants");
    if (list.is_array()) {
        for (const Json& v : list)
            if (v.is_object()) out.push_back(DigitalVariantRow::fromJson(v));
    }
    return out;
}

QCoro::Task<ProductDigitalSetup> DigitalSetupService::load(QString productId) {
    const QString path = setupPath(productId);
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    co_return ProductDigitalSetup::fromJson(services::dataObjectOrEmpty(answer));
}

QCoro::Task<ProductDigitalSetup> DigitalSetupService::save(QString productId, Json body) {
    const QString path = setupPath(productId);
    auto call = ApiClient::put(path, body);
    const Json answer = co_await std::move(call);
    co_return ProductDigitalSetup::fromJson(services::dataObjectOrEmpty(answer));
}

QCoro::Task<> DigitalSetupService::upload(QString productId, QString filePath, bool sample) {
    const QString path = setupPath(productId) + QStringLiteral("/files");
    const TextFields fields{{QStringLiteral("is_sample"), sample ? QStringLiteral("1") : QStringLiteral("0")}};
    const QStringList files{filePath};
    const QString part = QStringLiteral("file");
    auto call = ApiClient::postMultipart(path, fields, files, part);
    (void)co_await std::move(call);
}

QCoro::Task<QString> DigitalSetupService::addCodes(QString productId, QString codes, std::optional<QString> variantId) {
    const QString path = setupPath(productId) + QStringLiteral("/codes");
    Json body = Json::object();
    body["codes"] = codes.toStdString();
    if (variantId) body["variant_id"] = variantId->toStdString();
    auto call = ApiClient::post(path, body);
    const Json answer = co_await std::move(call);
    co_return services::messageOr(answer, QString());
}
