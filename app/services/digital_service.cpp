/*
 * Reads and edits the digital side of orders and of products over the dashboard API. The order
 * calls build a path under the order's digital endpoint, await ApiClient, and decode the reply's
 * "data" through fromData into OrderDigital, except resend, which returns the server's message.
 * Product setup keeps the server's object whole in ProductDigitalSetup::raw, and each accessor
 * reads one field on demand with its own default. The digital_setup helpers check the editor's
 * typed form, turn it into a save body, make signing secrets and format file sizes.
 */
#include "services/digital_service.h"

#include <algorithm>
#include <cmath>

#include "core/api_client.h"
#include "core/formatters.h"
#include "core/text_fields.h"
#include "services/change_notices.h"
#include "services/service_common.h"

namespace {

// Every order call starts from this path; for order "A" it is "/dashboard/orders/A/digital", with
// the id passed through pathSegment.
QString digitalPath(const QString& orderId) {
    return QStringLiteral("/dashboard/orders/") + ApiClient::pathSegment(orderId) + QStringLiteral("/digital");
}

// For order "A", entitlement "B" and action "revoke" this gives
// "/dashboard/orders/A/digital/B/revoke".
QString entitlementPath(const QString& orderId, const QString& entitlementId, const char* action) {
    return digitalPath(orderId) + QLatin1Char('/') + ApiClient::pathSegment(entitlementId) + QLatin1Char('/') +
           QLatin1String(action);
}

// A null field gives none, which keeps it apart from empty text; any other value, numbers
// included, becomes text through asString.
std::optional<QString> digitalOptionalText(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

// "data" may be absent or null (nothing digital); anything but an object besides is a reply
// the client cannot read.
OrderDigital fromData(const Json& answer) {
    const Json& data = json::field(answer, "data");
    if (!data.is_null() && !data.is_object()) throw services::DecodeError("digital: data is not an object");
    // A null "data" becomes an empty object, so the result has ready and hasDigitalItems false and
    // no entitlements.
    return OrderDigital::fromJson(data.is_object() ? data : Json::object());
}

}  // namespace

DigitalEntitlement DigitalEntitlement::fromJson(const Json& j) {
    DigitalEntitlement e;
    e.entitlementId = formatters::asString(json::field(j, "entitlement_id"));
    e.productName = formatters::asString(json::field(j, "product_name"));
    e.kind = formatters::asString(json::field(j, "kind"));
    e.status = formatters::asString(json::field(j, "status"));
    e.downloadCount = formatters::asInt(json::field(j, "download_count"));
    // Unlike download_count, which is read whatever it holds, the limit stays unset when the field
    // is null.
    if (!json::field(j, "download_limit").is_null()) e.downloadLimit = formatters::asInt(json::field(j, "download_limit"));
    e.codesCount = formatters::asInt(json::field(j, "codes_count"));
    // Only a JSON boolean true counts; a string "true" or the number 1 reads as false.
    e.codesRevealed = json::field(j, "codes_revealed") == Json(true);
    e.deliveredText = digitalOptionalText(j, "delivered_text");
    e.deliveryEta = digitalOptionalText(j, "delivery_eta");
    e.revokeReason = digitalOptionalText(j, "revoke_reason");
    // An unreadable or missing date leaves expiresAt unset; a readable one is kept in local time.
    if (auto t = Fmt::tryDate(json::field(j, "expires_at"))) e.expiresAt = t->toLocalTime();
    const Json& values = json::field(j, "checkout_values");
    // A null value keeps its key with empty text rather than dropping the pair; a non-object field
    // gives no values.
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
    // List entries that are not objects are skipped without error, and so is a list that is not an
    // array.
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
    // The bump comes only after the reply arrives, so a failed call that throws from the await
    // leaves the orders list as it was.
    const Json answer = co_await std::move(call);
    // Handed over: the order's status may follow, and the orders list with it.
    services::changes::orders().bump();
    co_return fromData(answer);
}

QCoro::Task<QString> DigitalService::resend(QString orderId) {
    const QString path = digitalPath(orderId) + QStringLiteral("/resend");
    auto call = ApiClient::post(path, Json::object());
    const Json answer = co_await std::move(call);
    // The reply's message, or empty text when it has none.
    co_return services::messageOr(answer, QString());
}

QCoro::Task<OrderDigital> DigitalService::deliver(QString orderId, QString entitlementId, QString text,
                                                  std::optional<QString> picturePath) {
    const QString path = entitlementPath(orderId, entitlementId, "deliver");
    TextFields fields;
    const QString trimmed = text.trimmed();
    // Blank text is not sent at all, and a missing or empty picture path adds no file, so a call
    // may carry neither.
    if (!trimmed.isEmpty()) fields.set(QStringLiteral("text"), trimmed);
    QStringList files;
    if (picturePath && !picturePath->isEmpty()) files << *picturePath;
    const QString part = QStringLiteral("file");
    auto call = ApiClient::postMultipart(path, fields, files, part);
    const Json answer = co_await std::move(call);
    // Delivery can change the order's status like fulfill does, so the orders notice is bumped
    // here too; revoke and restore do not bump it.
    services::changes::orders().bump();
    co_return fromData(answer);
}

QCoro::Task<OrderDigital> DigitalService::revoke(QString orderId, QString entitlementId) {
    const QString path = entitlementPath(orderId, entitlementId, "revoke");
    Json body = Json::object();
    // The reason is always this fixed store wording; the caller cannot pass one.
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
    // A non-object leaves raw default-constructed, and every accessor below then returns its
    // fallback.
    if (j.is_object()) s.raw = j;
    return s;
}

namespace {

std::optional<int64_t> digitalOptionalWhole(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    if (v.is_null()) return std::nullopt;
    return formatters::asInt(v);
}

QString textOr(const Json& j, const char* key, const QString& fallback) {
    const Json& v = json::field(j, key);
    // Only a JSON string is taken; a number or null under the key gives the fallback.
    return v.is_string() ? QString::fromStdString(v.get<std::string>()) : fallback;
}

std::vector<Json> objectsOf(const Json& j, const char* key) {
    std::vector<Json> out;
    const Json& list = json::field(j, key);
    if (list.is_array())
        for (const Json& e : list)
            if (e.is_object()) out.push_back(e);
    return out;
}

}  // namespace

DigitalFileRow DigitalFileRow::fromJson(const Json& j) {
    DigitalFileRow f;
    f.id = formatters::asString(json::field(j, "id"));
    f.name = formatters::asString(json::field(j, "name"));
    f.size = formatters::asInt(json::field(j, "size"));
    f.isSample = json::field(j, "is_sample") == Json(true);
    return f;
}

std::optional<QString> ProductDigitalSetup::kind() const {
    const Json& v = json::field(raw, "digital_kind");
    if (!v.is_string()) return std::nullopt;
    return QString::fromStdString(v.get<std::string>());
}
// "download" when the field is missing or is not a string.
QString ProductDigitalSetup::accessMode() const { return textOr(raw, "access_mode", QStringLiteral("download")); }
std::optional<int64_t> ProductDigitalSetup::downloadLimit() const { return digitalOptionalWhole(raw, "download_limit"); }
std::optional<int64_t> ProductDigitalSetup::accessDays() const { return digitalOptionalWhole(raw, "access_days"); }
std::optional<int64_t> ProductDigitalSetup::pageLimit() const { return digitalOptionalWhole(raw, "read_page_limit"); }
QString ProductDigitalSetup::deliveryNote() const { return textOr(raw, "delivery_note", QString()); }
QString ProductDigitalSetup::deliveryEta() const { return textOr(raw, "delivery_eta", QString()); }
// A null duration reads as 30 days, the same default saveBody sends for a blank or unreadable
// field.
int64_t ProductDigitalSetup::membershipDays() const { return digitalOptionalWhole(raw, "membership_days").value_or(30); }
std::optional<double> ProductDigitalSetup::membershipDiscount() const {
    const Json& v = json::field(raw, "membership_discount");
    if (v.is_null()) return std::nullopt;
    return formatters::asDouble(v);
}
bool ProductDigitalSetup::membershipAll() const {
    const Json& scope = json::field(raw, "membership_scope");
    // Open to all unless the scope is an object holding "all" with a value other than true.
    const bool all = !scope.is_object() || !scope.contains("all") || scope["all"] == Json(true);
    // The scope only matters for membership products: kind "file" with scope {"all": false} still
    // reads as all.
    return all || kind() != QStringLiteral("membership");
}
std::optional<int64_t> ProductDigitalSetup::includedCount() const { return digitalOptionalWhole(raw, "membership_included_count"); }
bool ProductDigitalSetup::supplierEnabled() const { return json::field(json::field(raw, "supplier"), "enabled") == Json(true); }
QString ProductDigitalSetup::supplierUrl() const { return textOr(json::field(raw, "supplier"), "url", QString()); }
bool ProductDigitalSetup::supplierHasSecret() const {
    return json::field(json::field(raw, "supplier"), "has_secret") == Json(true);
}
bool ProductDigitalSetup::allowBackorder() const { return json::field(raw, "allow_backorder") == Json(true); }
std::optional<DigitalCodeCounts> ProductDigitalSetup::codes() const {
    const Json& c = json::field(raw, "codes");
    if (!c.is_object()) return std::nullopt;
    // Counts stay text; a null count shows as "0".
    const auto count = [&](const char* key) {
        const Json& v = json::field(c, key);
        return v.is_null() ? QStringLiteral("0") : formatters::asString(v);
    };
    return DigitalCodeCounts{count("available"), count("assigned"), count("void")};
}
std::vector<DigitalFileRow> ProductDigitalSetup::files() const {
    std::vector<DigitalFileRow> out;
    for (const Json& f : objectsOf(raw, "files")) out.push_back(DigitalFileRow::fromJson(f));
    return out;
}

std::vector<DigitalVariantRow> ProductDigitalSetup::variants() const {
    std::vector<DigitalVariantRow> out;
    for (const Json& v : objectsOf(raw, "variants")) out.push_back(DigitalVariantRow::fromJson(v));
    return out;
}

QStringList ProductDigitalSetup::warnings() const {
    QStringList out;
    const Json& list = json::field(raw, "warnings");
    // Each warning is turned into text, including those that are not strings.
    if (list.is_array())
        for (const Json& w : list) out << formatters::asString(w);
    return out;
}

QCoro::Task<ProductDigitalSetup> DigitalSetupService::load(QString productId) {
    const QString path = setupPath(productId);
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    // dataObjectOrEmpty gives fromJson an object or an empty one, so a reply without usable data
    // yields the all-default setup.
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

QCoro::Task<> DigitalSetupService::deleteFile(QString productId, QString fileId) {
    const QString path = setupPath(productId) + QStringLiteral("/files/") + ApiClient::pathSegment(fileId);
    auto call = ApiClient::del(path);
    (void)co_await std::move(call);
}

QCoro::Task<Json> DigitalSetupService::overview() {
    const QString path = QStringLiteral("/dashboard/digital/overview");
    auto call = ApiClient::get(path);
    const Json answer = co_await std::move(call);
    // The overview is handed back as raw JSON for the caller to read.
    co_return services::dataObjectOrEmpty(answer);
}

QCoro::Task<QString> DigitalSetupService::addCodes(QString productId, QString codes, std::optional<QString> variantId) {
    const QString path = setupPath(productId) + QStringLiteral("/codes");
    Json body = Json::object();
    body["codes"] = codes.toStdString();
    // variant_id is left out when no variant is chosen.
    if (variantId) body["variant_id"] = variantId->toStdString();
    auto call = ApiClient::post(path, body);
    const Json answer = co_await std::move(call);
    co_return services::messageOr(answer, QString());
}

namespace digital_setup {

namespace {

// A whole number as typed (Arabic-Indic digits and groups allowed); none when the text is
// not one.
std::optional<int64_t> typedWhole(const QString& text) {
    const std::optional<double> n = formatters::parseTypedNumber(text);
    // Fractions and magnitudes above 1e15 are refused, which keeps the cast in range: "٣٠" gives
    // 30, "2.5" gives none.
    if (!n || std::floor(*n) != *n || std::abs(*n) > 1e15) return std::nullopt;
    return static_cast<int64_t>(*n);
}

// Blank or whitespace-only text is a cleared field, not an unreadable one.
bool unreadableWhole(const QString& text) { return !text.trimmed().isEmpty() && !typedWhole(text); }

Json wholeOrNull(const QString& text) {
    // Because this goes through positiveWhole, "0" or "-5" is sent as null exactly like an empty
    // field.
    const auto n = positiveWhole(text);
    return n ? Json(*n) : Json(nullptr);
}

}  // namespace

std::optional<int64_t> positiveWhole(const QString& text) {
    const auto n = typedWhole(text);
    // Zero and negative whole numbers are rejected along with text that is not a whole number.
    if (!n || *n <= 0) return std::nullopt;
    return n;
}

QStringList unreadableFields(const SetupForm& form) {
    QStringList out;
    const auto check = [&](const QString& text, const char* label) {
        // Labels are collected in the order checked, so the caller gets them in form order.
        if (unreadableWhole(text)) out << QString::fromUtf8(label);
    };
    // Only the fields that belong to the chosen kind are checked; values left in fields of other
    // kinds are ignored.
    if (form.kind == QLatin1String("file")) {
        check(form.downloadLimit, "مرّات التنزيل");
        check(form.accessDays, "صالح (يوم)");
        check(form.pageLimit, "عدد الصفحات");
    } else if (form.kind == QLatin1String("manual")) {
        check(form.accessDays, "صالح (يوم)");
    } else if (form.kind == QLatin1String("membership")) {
        check(form.membershipDays, "المدّة (يوم)");
        // The discount may have decimals, so it is checked as any typed number rather than a whole
        // one.
        if (!form.membershipDiscount.trimmed().isEmpty() && !formatters::parseTypedNumber(form.membershipDiscount))
            out << QStringLiteral("خصم للأعضاء");
    }
    return out;
}

// digital_kind and delivery_note are always sent; the other keys depend on the kind, and a kind
// outside these three sends only those two.
Json saveBody(const SetupForm& form) {
    Json body = Json::object();
    body["digital_kind"] = form.kind.toStdString();
    body["delivery_note"] = form.deliveryNote.trimmed().toStdString();
    if (form.kind == QLatin1String("file")) {
        body["access_mode"] = form.accessMode.toStdString();
        body["download_limit"] = wholeOrNull(form.downloadLimit);
        body["access_days"] = wholeOrNull(form.accessDays);
        body["read_page_limit"] = wholeOrNull(form.pageLimit);
    } else if (form.kind == QLatin1String("manual")) {
        body["access_days"] = wholeOrNull(form.accessDays);
        body["delivery_eta"] = form.deliveryEta.trimmed().toStdString();
        Json supplier = Json::object();
        supplier["enabled"] = form.supplierEnabled;
        supplier["url"] = form.supplierUrl.trimmed().toStdString();
        const QString secret = form.secret.trimmed();
        // The secret key is omitted when the field is blank, so the body never carries an empty
        // secret.
        if (!secret.isEmpty()) supplier["secret"] = secret.toStdString();
        body["supplier"] = supplier;
    } else if (form.kind == QLatin1String("membership")) {
        // Empty, zero, negative or unreadable days fall back to 30.
        body["membership_days"] = positiveWhole(form.membershipDays).value_or(30);
        const QString discount = form.membershipDiscount.trimmed();
        // A blank discount and an unreadable one both become null here; unreadableFields is what
        // lets the caller refuse the latter.
        const auto value = discount.isEmpty() ? std::nullopt : formatters::parseTypedNumber(discount);
        body["membership_discount"] = value ? Json(*value) : Json(nullptr);
        Json scope = Json::object();
        scope["all"] = form.scopeAll;
        body["membership_scope"] = scope;
    }
    return body;
}

QString signingSecret(const std::function<quint32()>& randomByte) {
    QString out = QStringLiteral("kvs_");
    // Each of the twelve draws is masked to its low byte and written as two lowercase hex digits,
    // so 0x0A gives "0a" and the result is "kvs_" followed by 24 hex characters.
    for (int i = 0; i < 12; ++i) out += QStringLiteral("%1").arg(randomByte() & 0xFFu, 2, 16, QLatin1Char('0'));
    return out;
}

// Below a mebibyte in kibibytes rounded up (a 30 KB sample is "30 ك.ب", never "0.0 م.ب"), as
// the product editor's digital section writes sizes.
QString sizeText(int64_t bytes) {
    // 1048576 bytes and above are shown in mebibytes with one decimal: 1048576 gives "1.0 م.ب".
    if (bytes > 1048575) return QString::number(static_cast<double>(bytes) / 1048576.0, 'f', 1) + QStringLiteral(" م.ب");
    // Rounds up and clamps negatives to 0: 1048575 gives 1024, 30000 gives 30, 1 gives 1 and -5
    // gives "0 ك.ب".
    return QString::number((std::max<int64_t>(bytes, 0) + 1023) / 1024) + QStringLiteral(" ك.ب");
}

}  // namespace digital_setup
