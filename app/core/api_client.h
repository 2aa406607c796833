#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QMap>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "core/text_fields.h"

class QUrl;
class ApiClientNotifier;

// A file downloaded by ApiClient::getBytes.
struct ByteDownload {
    QByteArray bytes;
    // A plain file name from "content-disposition": no folders, no "..", nothing Windows forbids.
    std::optional<QString> filename;
};

// Time limits of whole exchanges, replaceable so tests take milliseconds.
struct ApiLimits {
    std::chrono::milliseconds request{30000};
    std::chrono::milliseconds multipartHead{60000};  // until the response head
    std::chrono::milliseconds download{90000};
    std::chrono::milliseconds central{30000};
    std::chrono::milliseconds appVersion{3000};  // the platform's version query at restore
};

// The one way to the store API, and the signed-in session it carries. Process-wide and
// static; used from the user-interface thread only.
//
// Every verb completes with a JSON object or fails with ApiException. Ids taken from
// outside go into paths through pathSegment(); a store subdomain becomes part of a host
// name only when it is a single DNS label.
class ApiClient {
public:
    // ---------------------------------------------------------------- endpoint
    // Parent domain of the store hosts and host of the central API; the environment
    // variable KAVREL_SERVICE_DOMAIN replaces it.
    static inline const QString kServiceDomain = QStringLiteral("kavrel.app");
    static QString serviceDomain();
    // KAVREL_API_ORIGIN ("http://127.0.0.1:PORT") sends central and store calls to that
    // origin; the store is then named by the "X-Tenant-Subdomain" header alone.
    static std::optional<QString> devOrigin();
    // The store's API base; the central base while no valid subdomain is set.
    static QString baseUrl();
    static QString centralBaseUrl();
    // Where the store's web pages live (the web hand-off link).
    static QString storeWebOrigin();

    // One DNS label: ^[a-z0-9](?:[a-z0-9-]{0,61}[a-z0-9])?$
    static bool isValidSubdomain(const QString& subdomain);
    // An id or key as one path segment: percent-encoded, so "/", "?", "#" or ".." in it
    // cannot change which endpoint is reached.
    static QString pathSegment(const QString& id);
    // True when url has the scheme, host and port of the store API base: only such
    // URLs may carry the bearer token.
    static bool isApiUrl(const QUrl& url);
    // {"Authorization": "Bearer " + token} for an image on the store API; empty for any
    // other URL or without a token.
    static QMap<QString, QString> imageAuthHeaders(const QUrl& url);
    // A downloaded file's suggested name reduced to a plain file name; none when
    // nothing usable remains.
    static std::optional<QString> safeFileName(const QString& suggested);

    using Limits = ApiLimits;
    static inline Limits limits;

    // ---------------------------------------------------------------- verbs
    // A query map replaces any query written in the path.
    static QCoro::Task<Json> get(QString path, std::optional<TextFields> query = std::nullopt);
    static QCoro::Task<Json> post(QString path, Json body,
                                  std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    // A body already written as JSON, sent as these very bytes: a caller that keeps the body
    // too (the counter queues a sale whose answer did not come) encodes it once. `repeatable`
    // when the body names itself with a "client_reference".
    static QCoro::Task<Json> postEncoded(QString path, QByteArray json, bool repeatable,
                                         std::optional<std::chrono::milliseconds> timeout = std::nullopt);
    static QCoro::Task<Json> put(QString path, Json body);
    static QCoro::Task<Json> patch(QString path, Json body);
    // DELETE; the body is sent only when given.
    static QCoro::Task<Json> del(QString path, std::optional<Json> body = std::nullopt);
    // Every file is read before anything is sent; an unreadable file fails with the file
    // system's error, not an ApiException.
    static QCoro::Task<Json> postMultipart(QString path, TextFields fields, QStringList filePaths,
                                           QString fileField = QStringLiteral("images[]"));
    static QCoro::Task<ByteDownload> getBytes(QString path,
                                              std::optional<TextFields> query = std::nullopt);

    // ---------------------------------------------------------------- central API
    // A 409 whose object has "choose_store" true completes with that object.
    static QCoro::Task<Json> loginCentral(QString identifier, QString password,
                                          QString subdomain = QString());
    // A 429 with a numeric "retry_after" fails with OtpCooldownException.
    static QCoro::Task<Json> centralPost(QString path, Json body);
    static QCoro::Task<Json> otpSend(QString channel, QString destination);
    static QCoro::Task<Json> otpVerify(QString channel, QString code, QString destination);
    // POST "/auth/register" on the store's host, or the central base without a subdomain.
    // (`register` is a reserved word in C++.)
    static QCoro::Task<Json> registerStore(QString subdomain, Json body);
    // A link that opens the web dashboard signed in; none when signed out or on any failure.
    static QCoro::Task<std::optional<QString>> webHandoffUrl();

    // ---------------------------------------------------------------- session
    static inline std::optional<QString> token;
    static inline std::optional<QString> subdomain;
    static inline std::optional<QString> storeName;
    static inline std::optional<QString> userName;
    static inline QString currency = QStringLiteral("SYP");
    static inline QString storeType = QStringLiteral("retail");
    static inline QString accountKind = QStringLiteral("store");
    static inline QString role = QStringLiteral("owner");
    static inline std::optional<QString> storeRole;
    // None means the owner, who may do everything.
    static inline std::optional<QStringList> permissions;
    static inline std::optional<QString> storefrontUrl;
    static inline std::optional<QString> dashboardUrl;
    static inline QString addonsMode = QStringLiteral("off");
    static inline QStringList addonsOff;  // a set, kept in the order received
    static inline int addonsSuggested = 0;
    static inline bool walletEnabled = true;
    static inline std::optional<QString> appVersion;

    // Observable: changes are announced through notifier().
    static std::optional<QString> storeLogo();
    static int featuresTick();
    static ApiClientNotifier& notifier();

    static bool isSignedIn() { return token.has_value() && subdomain.has_value(); }

    static QCoro::Task<> restore();
    // Awaits the install marker's write when a first start left it pending: anything put
    // in the secure store before it would be wiped by a start that still finds no marker.
    static QCoro::Task<> settleInstallMarker();
    static QCoro::Task<> saveSession(QString storeName, QString subdomain, QString token,
                                     QString userName);
    static QCoro::Task<> clearSession();
    static QCoro::Task<> applyMeta(std::optional<Json> user, std::optional<Json> store);
    static QCoro::Task<> setStoreLogo(std::optional<QString> url);
    // Refuses (ApiException) a subdomain that is not one DNS label; nothing changes then.
    static QCoro::Task<> updateSubdomain(QString subdomain, QString storefrontUrl);

    // Rights.
    static bool isCashier();
    static bool isStaffOnly();
    static bool ownerAreas();
    static bool canView(const QString& area);
    static bool canManage(const QString& area);
    static bool isDigitalOrService();

    // Add-ons.
    static QCoro::Task<> applyAddons(Json answer);
    static bool addonsActive();
    static bool addonOn(const QString& key);
    static void notifyFeaturesChanged();

    // ---------------------------------------------------------------- hooks
    static inline std::function<void()> onUnauthorized;
    static inline std::function<void(const std::vector<Json>&)> onTasksCompleted;
    static inline std::function<void(const QString& method, const QString& path, int status)>
        onResponse;
    // The 401 latch: set by the first 401 answer, cleared only by saveSession.
    static inline bool unauthorizedFired = false;

    // Back to the state of a fresh process: session, hooks, latch, limits, version.
    static void resetForTest();

private:
    static void setStoreLogoValue(std::optional<QString> url);
};

namespace api_client {
// The fallback when value is null or absent, else the value as text.
QString asStringOr(const Json& value, const QString& fallback);
}  // namespace api_client
