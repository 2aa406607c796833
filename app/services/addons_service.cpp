/*
 * Decodes the store's add-on state documents into Addon and AddonsState, and wraps the add-on
 * endpoints. Each of fetch, enable, disable and dismiss sends its request and passes the answer
 * through apply. apply decodes the answer before handing it to ApiClient::applyAddons, so a
 * document that fails to decode throws before the client sees it. refresh skips cashier and
 * sales-counter accounts and swallows any failure, leaving the last applied state in place.
 */
#include "services/addons_service.h"

#include "core/api_client.h"
#include "core/formatters.h"
#include "models/decode_error.h"

namespace {

// A null value gives no value; any value that is not text throws a DecodeError naming the key.
std::optional<QString> optionalText(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) throw DecodeError(std::string("add-on key \"") + key + "\" is not a text");
    return QString::fromStdString(v.get<std::string>());
}

// Returns a pointer into obj, so the list is walked without copying; null gives nullptr, and any
// value that is not an array throws.
const Json* listOrNull(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return nullptr;
    if (!v.is_array()) throw DecodeError(std::string("add-on key \"") + key + "\" is not a list");
    return &v;
}

}  // namespace

Addon Addon::fromJson(const Json& j) {
    Addon a;
    a.key = formatters::asString(json::field(j, "key"));
    a.title = formatters::asString(json::field(j, "title"));
    a.blurb = formatters::asString(json::field(j, "blurb"));
    if (const Json* points = listOrNull(j, "points")) {
        for (const Json& p : *points) a.points << formatters::asString(p);
    }
    // Only a real boolean true enables; a null, numeric or text value counts as false.
    a.enabled = json::field(j, "enabled").is_boolean() && json::field(j, "enabled").get<bool>();
    a.suggestion = optionalText(j, "suggestion");
    a.setup = optionalText(j, "setup");
    return a;
}

AddonsState AddonsState::fromJson(const Json& j) {
    AddonsState s;
    const Json& mode = json::field(j, "mode");
    if (!mode.is_null()) s.mode = formatters::asString(mode);
    const Json& published = json::field(j, "published");
    // Only an explicit false unpublishes: null, true or a value of any other type leaves published
    // true.
    s.published = !(published.is_boolean() && !published.get<bool>());
    if (const Json* list = listOrNull(j, "addons")) {
        for (const Json& item : *list) {
            // Entries that are not objects are skipped, so one odd entry does not fail the whole
            // document.
            if (item.is_object()) s.addons.push_back(Addon::fromJson(item));
        }
    }
    return s;
}

QCoro::Task<AddonsState> AddonsService::apply(Json document) {
    // Decoded first: a document the catalogue cannot read must not change the menus either.
    AddonsState state = AddonsState::fromJson(document);
    co_await ApiClient::applyAddons(document);
    co_return state;
}

QCoro::Task<AddonsState> AddonsService::fetch() {
    const Json answer = co_await ApiClient::get(QStringLiteral("/dashboard/addons"));
    auto state = co_await apply(answer);
    co_return state;
}

QCoro::Task<AddonsState> AddonsService::enable(QString key, QString from) {
    Json body = Json::object();
    body["from"] = from.toStdString();
    // The key goes through pathSegment before it is placed between the fixed path parts.
    const QString path = QStringLiteral("/dashboard/addons/") + ApiClient::pathSegment(key) +
                         QStringLiteral("/enable");
    const Json answer = co_await ApiClient::post(path, body);
    auto state = co_await apply(answer);
    co_return state;
}

QCoro::Task<AddonsState> AddonsService::disable(QString key) {
    const QString path = QStringLiteral("/dashboard/addons/") + ApiClient::pathSegment(key) +
                         QStringLiteral("/disable");
    const Json answer = co_await ApiClient::post(path, Json::object());
    auto state = co_await apply(answer);
    co_return state;
}

QCoro::Task<AddonsState> AddonsService::dismiss(QString key) {
    const QString path = QStringLiteral("/dashboard/addons/") + ApiClient::pathSegment(key) +
                         QStringLiteral("/dismiss");
    const Json answer = co_await ApiClient::post(path, Json::object());
    auto state = co_await apply(answer);
    co_return state;
}

QCoro::Task<> AddonsService::refresh() {
    // Cashier and sales-counter accounts end here without sending any request.
    if (ApiClient::role == QStringLiteral("cashier") || ApiClient::accountKind == QStringLiteral("pos"))
        co_return;
    try {
        (void)co_await fetch();
    } catch (...) {
        // The previous add-on state stays; nothing to tell the user.
    }
}
