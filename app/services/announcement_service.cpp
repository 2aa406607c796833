/*
 * Decodes the announcement feed and calls the announcement endpoints without letting failures
 * reach the caller. fetch reads the running version once and sends it as a query field together
 * with the platform and community fields, then decodes the answer; any failure yields an empty
 * payload. The version is produced by askVersion, which is started with async::spawn and reports
 * through a Completer, so runningVersion only waits on that completer. markRead posts a popup read
 * mark and ignores errors.
 */
#include "services/announcement_service.h"

#include "core/api_client.h"
#include "core/async.h"
#include "core/completer.h"
#include "core/formatters.h"
#include "models/decode_error.h"
#include "platform/platform.h"

namespace {

// A present, non-blank text kept exactly; blank or null is absent; another type fails.
std::optional<QString> announcementOptionalText(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return std::nullopt;
    if (!v.is_string()) throw DecodeError(std::string("announcement key \"") + key + "\" is not a text");
    const QString text = QString::fromStdString(v.get<std::string>());
    // Text that is only spaces counts as absent, while text with surrounding spaces is kept with
    // those spaces.
    if (text.trimmed().isEmpty()) return std::nullopt;
    return text;
}

// Unlike announcementOptionalText, a non-null value of any type is passed through asString instead
// of being rejected, and the result is trimmed.
std::optional<QString> trimmedOrNone(const Json& obj, const char* key) {
    const Json& v = json::field(obj, key);
    if (v.is_null()) return std::nullopt;
    const QString text = formatters::asString(v).trimmed();
    if (text.isEmpty()) return std::nullopt;
    return text;
}

}  // namespace

Announcement Announcement::fromJson(const Json& j) {
    Announcement a;
    a.id = formatters::asString(json::field(j, "id"));
    a.title = formatters::asString(json::field(j, "title"));
    a.body = formatters::asString(json::field(j, "body"));
    const Json& kind = json::field(j, "kind");
    // A null kind keeps the field's default.
    if (!kind.is_null()) a.kind = formatters::asString(kind);
    a.imageUrl = announcementOptionalText(j, "image_url");
    a.actionUrl = announcementOptionalText(j, "action_url");
    a.actionLabel = announcementOptionalText(j, "action_label");
    return a;
}

AnnouncementsPayload AnnouncementsPayload::fromJson(const Json& j) {
    AnnouncementsPayload p;
    const Json& data = json::field(j, "data");
    // A data field that is missing or is not a list gives no items; entries that are not objects
    // are skipped.
    if (data.is_array()) {
        for (const Json& item : data) {
            if (item.is_object()) p.items.push_back(Announcement::fromJson(item));
        }
    }
    const Json& app = json::field(j, "app");
    if (app.is_object()) {
        p.latestVersion = trimmedOrNone(app, "latest_version");
        p.updateUrl = trimmedOrNone(app, "update_url");
        p.communityUrl = trimmedOrNone(app, "community_url");
        const Json& due = json::field(app, "community_due");
        // Only a boolean true marks the community sheet as due.
        p.communityDue = due.is_boolean() && due.get<bool>();
    }
    return p;
}

namespace {
// The platform's version with its build number, or "" when it cannot be read.
QCoro::Task<> askVersion(async::Completer<QString> done) {
    QString text;
    try {
        QString version = co_await platform::appVersion().version();
        QString build;
        try {
            // A failed build-number read leaves build empty, and the version alone is kept.
            build = co_await platform::appVersion().buildNumber();
        } catch (...) {
        }
        version = version.trimmed();
        build = build.trimmed();
        // The build is joined with '+' only when both parts are present and the version has no '+'
        // of its own, so a version that already carries a build is not extended twice.
        if (!version.isEmpty() && !build.isEmpty() && !version.contains(QLatin1Char('+')))
            version += QLatin1Char('+') + build;
        text = version;
    } catch (...) {
    }
    // complete runs on every path, so the waiting call never hangs; a failed version read
    // completes with an empty text.
    done.complete(text);
}
}  // namespace

QCoro::Task<std::optional<QString>> AnnouncementService::runningVersion() {
    // The running program's version does not change while it runs: read it once.
    static std::optional<QString> known;
    // Returned as a fresh value: this compiler may move out of a variable named in co_return.
    if (known) co_return std::optional<QString>(QString(*known));
    async::Completer<QString> result;
    async::spawn(askVersion(result));
    const QString text = co_await result.wait();
    // An empty text is not cached, so the next call asks the platform again.
    if (text.isEmpty()) co_return std::nullopt;
    known = text;
    std::optional<QString> version = text;
    co_return version;
}

QCoro::Task<AnnouncementsPayload> AnnouncementService::fetch() {
    try {
        const std::optional<QString> version = co_await runningVersion();
        TextFields query;
        query.set(QStringLiteral("platform"), QStringLiteral("windows"));
        if (version) query.set(QStringLiteral("app_version"), *version);
        query.set(QStringLiteral("community_sheet"), QStringLiteral("1"));
        const Json answer = co_await ApiClient::get(QStringLiteral("/dashboard/announcements/active"), query);
        co_return AnnouncementsPayload::fromJson(answer);
    } catch (...) {
        // Failures of the version read, the request and the decoding all end here with an empty
        // payload.
        co_return AnnouncementsPayload{};
    }
}

QCoro::Task<> AnnouncementService::markRead(QString id) {
    try {
        Json body = Json::object();
        body["source"] = "popup";
        const QString path = QStringLiteral("/dashboard/announcements/") + ApiClient::pathSegment(id) +
                             QStringLiteral("/read");
        (void)co_await ApiClient::post(path, body);
    } catch (...) {
        // A failed mark-read is not repeated; the server shows it again next time.
    }
}
