/*
 * Reads the merchant's notification switches from one dashboard path and writes single switches
 * back to that same path. fetch decodes the answer's "data" object into categories plus the
 * "always" sentence.
 */
#include "services/notification_prefs_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "models/decode_error.h"

namespace {
const QString kPath = QStringLiteral("/dashboard/notification-prefs");
}

NotificationCategory NotificationCategory::fromJson(const Json& j) {
    NotificationCategory c;
    c.key = formatters::asString(json::field(j, "key"));
    c.label = formatters::asString(json::field(j, "label"));
    c.hint = formatters::asString(json::field(j, "hint"));
    c.enabled = json::field(j, "enabled") == Json(true);
    return c;
}

QCoro::Task<NotificationPrefs> NotificationPrefsService::fetch() {
    const QString path = kPath;
    const Json answer = co_await ApiClient::get(path);
    const Json data = json::field(answer, "data");
    // Not an object: a failure with a retry, never a skeleton that waits for ever.
    if (!data.is_object()) throw DecodeError("notification preferences: \"data\" is not an object");
    NotificationPrefs prefs;
    const Json list = json::field(data, "categories");
    // A missing or non-array "categories" yields an empty list, and items that are not objects are
    // skipped without error.
    if (list.is_array())
        for (const Json& item : list)
            if (item.is_object()) prefs.categories.push_back(NotificationCategory::fromJson(item));
    const Json& always = json::field(data, "always");
    // A null "always" becomes an empty string rather than being passed to asString.
    prefs.always = always.is_null() ? QString() : formatters::asString(always);
    co_return prefs;
}

QCoro::Task<> NotificationPrefsService::set(QString key, bool enabled) {
    Json body = Json::object();
    body[key.toStdString()] = enabled;
    const QString path = kPath;
    (void)co_await ApiClient::put(path, body);
}
