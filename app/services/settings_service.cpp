/*
 * Reads and writes the store settings record on the dashboard API and uploads or removes the
 * store's images. Reads go through fetch, which strips write-only secrets, and writes go through
 * update, which sends a partial map. appendShippingZone chains the two: the fetch must finish
 * before the write, because the write sends the stored zones back whole. The image uploads share
 * one multipart helper and differ only in target path, file field name and the answer key that
 * holds the new address.
 */
#include "services/settings_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "services/service_common.h"
#include "services/store_settings.h"

namespace {

// Gives none when "data" is not an object or the key is absent or null; any other value is turned
// into text.
std::optional<QString> addressIn(const Json& answer, std::string_view key) {
    const Json& data = json::field(answer, "data");
    if (!data.is_object()) return std::nullopt;
    const Json& value = json::field(data, key);
    if (value.is_null()) return std::nullopt;
    return formatters::asString(value);
}

// Sends no text fields, only the one file under the given field name, then reads the address under
// key from the answer's "data".
QCoro::Task<std::optional<QString>> upload(QString target, QString field, QString file, std::string key) {
    const TextFields none;
    const QStringList files{file};
    const Json answer = co_await ApiClient::postMultipart(target, none, files, field);
    co_return addressIn(answer, key);
}

}  // namespace

QCoro::Task<Json> SettingsService::fetch() {
    const QString path = QStringLiteral("/dashboard/settings");
    const Json answer = co_await ApiClient::get(path);
    // Write-only secrets never reach a form or a log from here.
    co_return StoreSettings::withoutSecrets(services::dataObjectOrEmpty(answer));
}

QCoro::Task<> SettingsService::update(Json map) {
    const QString path = QStringLiteral("/dashboard/settings");
    (void)co_await ApiClient::put(path, map);
}

QCoro::Task<bool> SettingsService::applyProposed(Json settings) {
    // Checked before update is started, so a non-object or empty proposal never reaches the
    // server.
    if (!settings.is_object() || settings.empty()) co_return false;
    auto updating = update(std::move(settings));
    co_await std::move(updating);
    co_return true;
}

// For stored [{"name":"A"}, 5] and zone {"name":"B","fee":3}, the result is [{"name":"A"},
// {"name":"B","fee":3,"per_kg":0}]. A missing or non-list "shipping_zones" starts from an empty
// list.
Json SettingsService::zonesWith(const Json& stored, const Json& zone) {
    Json zones = Json::array();
    const Json& old = json::field(stored, "shipping_zones");
    if (old.is_array())
        for (const Json& z : old)
            if (z.is_object()) zones.push_back(z);
    Json added = Json::object();
    added["name"] = json::field(zone, "name");
    added["fee"] = json::field(zone, "fee");
    const Json& perKg = json::field(zone, "per_kg");
    added["per_kg"] = perKg.is_null() ? Json(0) : perKg;
    zones.push_back(std::move(added));
    return zones;
}

QCoro::Task<> SettingsService::appendShippingZone(Json zone) {
    auto fetching = fetch();
    const Json stored = co_await std::move(fetching);
    Json body = Json::object();
    // Only the zones key is sent, so update leaves every other stored setting as it is.
    body["shipping_zones"] = zonesWith(stored, zone);
    auto updating = update(std::move(body));
    co_await std::move(updating);
}

QCoro::Task<std::optional<QString>> SettingsService::uploadLogo(QString path) {
    const QString target = QStringLiteral("/dashboard/settings/logo");
    const QString field = QStringLiteral("logo");
    auto result = co_await upload(target, field, path, "store_logo_url");
    co_return result;
}

QCoro::Task<> SettingsService::removeLogo() {
    const QString path = QStringLiteral("/dashboard/settings/logo");
    (void)co_await ApiClient::del(path);
}

QCoro::Task<std::optional<QString>> SettingsService::uploadFavicon(QString path) {
    const QString target = QStringLiteral("/dashboard/settings/favicon");
    const QString field = QStringLiteral("favicon");
    auto result = co_await upload(target, field, path, "store_favicon_url");
    co_return result;
}

QCoro::Task<> SettingsService::removeFavicon() {
    const QString path = QStringLiteral("/dashboard/settings/favicon");
    (void)co_await ApiClient::del(path);
}

QCoro::Task<std::optional<QString>> SettingsService::uploadSectionImage(QString path) {
    const QString target = QStringLiteral("/dashboard/settings/section-image");
    const QString field = QStringLiteral("image");
    auto result = co_await upload(target, field, path, "url");
    co_return result;
}

QCoro::Task<Json> SettingsService::changeSubdomain(QString subdomain) {
    Json body = Json::object();
    body["subdomain"] = subdomain.toStdString();
    const QString path = QStringLiteral("/dashboard/settings/subdomain");
    const Json answer = co_await ApiClient::post(path, body);
    co_return services::dataObjectOrEmpty(answer);
}
