#include "models/integration_keys.h"

#include "core/formatters.h"

namespace integration_keys {

namespace {

QString settingText(const Json& settings, const char* key) {
    const Json& v = json::field(settings, key);
    return v.is_null() ? QString() : formatters::asString(v);
}

Json orNull(const QString& s) {
    const QString t = s.trimmed();
    return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

}  // namespace

Values fromSettings(const Json& settings) {
    Values v;
    v.pixelId = settingText(settings, "meta_pixel_id");
    v.whatsappNotifications = json::field(settings, "order_whatsapp_notifications") == Json(true);
    v.instanceId = settingText(settings, "whatsapp_instance_id");
    // A store that hands the token itself back holds one as surely as one that says so; the
    // token is only noted, never kept or shown.
    v.tokenStored = json::field(settings, "whatsapp_api_token_set") == Json(true) ||
                    !settingText(settings, "whatsapp_api_token").trimmed().isEmpty();
    return v;
}

Json body(const Values& v) {
    Json out = Json::object();
    out["meta_pixel_id"] = orNull(v.pixelId);
    out["order_whatsapp_notifications"] = v.whatsappNotifications;
    out["whatsapp_instance_id"] = orNull(v.instanceId);
    const QString token = v.token.trimmed();
    if (!token.isEmpty()) out["whatsapp_api_token"] = token.toStdString();
    return out;
}

}  // namespace integration_keys
