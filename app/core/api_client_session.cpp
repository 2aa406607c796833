// The session that ApiClient carries: restore, sign-in, sign-out, account details,
// rights and add-ons.
#include <QCoreApplication>
#include <QTimer>
#include <stdexcept>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/completer.h"
#include "core/first_frame.h"
#include "core/formatters.h"
#include "core/http_transport.h"
#include "core/prefs.h"
#include "core/swr_cache.h"
#include "platform/platform.h"

namespace {

const QString kAuthToken = QStringLiteral("auth_token");
const QString kSubdomain = QStringLiteral("store_subdomain");
const QString kStoreName = QStringLiteral("store_name");
const QString kStoreLogo = QStringLiteral("store_logo_url");
const QString kUserName = QStringLiteral("user_name");
const QString kCurrency = QStringLiteral("store_currency");
const QString kStoreType = QStringLiteral("store_type");
const QString kAccountKind = QStringLiteral("account_kind");
const QString kRole = QStringLiteral("user_role");
const QString kStoreRole = QStringLiteral("user_store_role");
const QString kPermissions = QStringLiteral("user_permissions");
const QString kStorefront = QStringLiteral("store_storefront_url");
const QString kDashboard = QStringLiteral("store_dashboard_url");
const QString kAddons = QStringLiteral("addons_json");
const QString kInstallMarker = QStringLiteral("install_marker");

// Everything this app keeps in the secure credential store; the store offers no way
// to list its entries.
const QStringList kSecureEntries = {kAuthToken, QStringLiteral("saved_login_identifier"),
                                    QStringLiteral("saved_login_password")};

std::optional<QString> storeLogoValue;
// Set by a start that found no install marker, completed once the marker is on disk.
std::shared_ptr<async::Completer<bool>> installMarkerWrite;
int featuresTickValue = 0;

struct UnexpectedPreference : std::runtime_error {
    explicit UnexpectedPreference(const QString& key)
        : std::runtime_error("preference \"" + key.toStdString() + "\" holds a value of an unexpected type") {}
};

// A stored value of another type than the session keeps there stops the restore.
std::optional<QString> storedText(const Prefs& prefs, const QString& key) {
    if (!prefs.contains(key)) return std::nullopt;
    auto value = prefs.getString(key);
    if (!value) throw UnexpectedPreference(key);
    return value;
}

std::optional<QStringList> storedTextList(const Prefs& prefs, const QString& key) {
    if (!prefs.contains(key)) return std::nullopt;
    auto value = prefs.getStringList(key);
    if (!value) throw UnexpectedPreference(key);
    return value;
}

std::optional<QString> nonEmpty(std::optional<QString> text) {
    if (text && text->isEmpty()) return std::nullopt;
    return text;
}

QString text(const Json& obj, std::string_view key) { return formatters::asString(json::field(obj, key)); }

// The platform's version text, or "" when it fails or takes longer than the limit.
QCoro::Task<QString> readAppVersion(std::chrono::milliseconds limit) {
    async::Completer<QString> result;
    auto ask = [](async::Completer<QString> done) -> QCoro::Task<> {
        QString version;
        try {
            version = co_await platform::appVersion().version();
        } catch (...) {
        }
        done.complete(version);
    };
    async::spawn(ask(result));
    QTimer::singleShot(limit, QCoreApplication::instance(), [result]() mutable { result.complete(QString()); });
    co_return co_await result.wait();
}

QCoro::Task<> wipeSecureStore() {
    for (const QString& key : kSecureEntries) {
        try {
            co_await platform::secureStore().remove(key);
        } catch (...) {
        }
    }
}

// A plain token of an earlier version into the secure store, then out of the file and its
// backup copy (or it would stay in clear there), whatever the secure store answered. Both are
// writes, so they follow the first frame; until then the next start finds the plain copy and
// moves it again. A session changed meanwhile (signed out, or signed in anew) is not
// overwritten with this one.
QCoro::Task<bool> movePlainToken(QString plain) {
    co_await first_frame::passed();
    if (ApiClient::token == plain) {
        try {
            co_await platform::secureStore().write(kAuthToken, plain);
        } catch (...) {
        }
    }
    co_return co_await Prefs::instance().removeEverywhere(kAuthToken);
}

// The token from the secure store, or a plain copy left by an earlier version, which moves
// there. A store this start has just wiped is not asked again: it holds nothing of this
// installation.
QCoro::Task<std::optional<QString>> restoreToken(Prefs& prefs, bool storeWiped) {
    const std::optional<QString> plain = nonEmpty(prefs.getString(kAuthToken));
    if (plain) {
        ApiClient::token = plain;
        co_await first_frame::settle(movePlainToken(*plain));
        co_return plain;
    }
    if (storeWiped) co_return std::nullopt;
    try {
        co_return nonEmpty(co_await platform::secureStore().read(kAuthToken));
    } catch (...) {
        co_return std::nullopt;
    }
}

// Reads "addons_json"; a damaged value stops at the field where it breaks.
void restoreAddons(const QString& stored) {
    const std::optional<Json> parsed = json::tryParse(stored.toStdString());
    if (!parsed || !parsed->is_object()) return;
    const Json& mode = json::field(*parsed, "mode");
    ApiClient::addonsMode = mode.is_null() ? QStringLiteral("off") : formatters::asString(mode);
    const Json& off = json::field(*parsed, "off");
    if (!off.is_null() && !off.is_array()) return;
    QStringList keys;
    if (off.is_array()) {
        for (const Json& key : off) {
            const QString k = formatters::asString(key);
            if (!keys.contains(k)) keys << k;
        }
    }
    ApiClient::addonsOff = keys;
    const Json& suggested = json::field(*parsed, "suggested");
    ApiClient::addonsSuggested = suggested.is_number() ? static_cast<int>(formatters::asInt(suggested)) : 0;
    ApiClient::walletEnabled = json::field(*parsed, "wallet") != Json(false);
}

QString addonsJson() {
    Json stored = Json::object();
    stored["mode"] = ApiClient::addonsMode.toStdString();
    Json off = Json::array();
    for (const QString& key : ApiClient::addonsOff) off.push_back(key.toStdString());
    stored["off"] = off;
    stored["suggested"] = ApiClient::addonsSuggested;
    stored["wallet"] = ApiClient::walletEnabled;
    return QString::fromStdString(stored.dump());
}

void requireValidSubdomain(const QString& subdomain) {
    if (!ApiClient::isValidSubdomain(subdomain)) throw ApiException(ApiException::kInvalidSubdomain);
}

}  // namespace

// ------------------------------------------------------------------------ observables

ApiClientNotifier& ApiClient::notifier() {
    static auto* notifier = new ApiClientNotifier();
    return *notifier;
}

std::optional<QString> ApiClient::storeLogo() { return storeLogoValue; }

int ApiClient::featuresTick() { return featuresTickValue; }

void ApiClient::notifyFeaturesChanged() {
    ++featuresTickValue;
    Q_EMIT notifier().featuresTickChanged(featuresTickValue);
}

void ApiClient::setStoreLogoValue(std::optional<QString> url) {
    if (url && url->isEmpty()) url.reset();
    if (url == storeLogoValue) return;
    storeLogoValue = std::move(url);
    Q_EMIT notifier().storeLogoChanged(storeLogoValue.value_or(QString()));
}

// ------------------------------------------------------------------------ lifecycle

QCoro::Task<> ApiClient::settleInstallMarker() {
    if (auto pending = installMarkerWrite) {
        (void)co_await pending->wait();
        if (installMarkerWrite == pending) installMarkerWrite.reset();
    }
}

QCoro::Task<> ApiClient::restore() {
    if (!appVersion) appVersion = co_await readAppVersion(limits.appVersion);

    auto& prefs = Prefs::instance();
    co_await prefs.load();

    // A fresh installation starts without anything an earlier one left behind.
    // The marker goes to disk after the first frame; a start killed before that finds no
    // marker and wipes again, which loses nothing as long as nothing goes into the secure
    // store before the marker is on disk that the next start could not put back: a sign-in
    // waits for the marker (see settleInstallMarker), and a plain token of an earlier version
    // leaves the file only with the marker's write or after it.
    const bool freshInstall = prefs.getBool(kInstallMarker) != true;
    if (freshInstall) {
        // The wipe is a write too, and the keychain may take a while to answer: it follows the
        // first frame, before the marker, and everything that reads or writes the secure store
        // waits for the marker. A plain token of an earlier version also moves into the store
        // after the frame and must not land among the wipe's removals: for that rare start
        // the wipe comes first, before the frame.
        const bool plainToken = nonEmpty(prefs.getString(kAuthToken)).has_value();
        if (plainToken) co_await wipeSecureStore();
        auto written = std::make_shared<async::Completer<bool>>();
        installMarkerWrite = written;
        auto write = [](std::shared_ptr<async::Completer<bool>> done, bool wipe) -> QCoro::Task<bool> {
            bool ok = false;
            try {
                if (wipe) {
                    co_await first_frame::passed();
                    co_await wipeSecureStore();
                }
                ok = co_await Prefs::instance().setBool(kInstallMarker, true);
            } catch (...) {
                // A sign-in waiting for the marker must not wait forever.
                done->complete(false);
                throw;
            }
            done->complete(ok);
            co_return ok;
        };
        co_await first_frame::settle(write(written, !plainToken));
    }

    token = co_await restoreToken(prefs, freshInstall);

    // A stored address that is not one DNS label is never used to build a host.
    const std::optional<QString> storedSubdomain = nonEmpty(storedText(prefs, kSubdomain));
    subdomain = storedSubdomain && isValidSubdomain(*storedSubdomain) ? storedSubdomain : std::nullopt;
    // A store is named only while signed in to it: a session that did not come back (its
    // token lost with the keyring) leaves no name in the title bar.
    storeName = token && subdomain ? storedText(prefs, kStoreName) : std::nullopt;
    setStoreLogoValue(storedText(prefs, kStoreLogo));
    userName = storedText(prefs, kUserName);
    currency = storedText(prefs, kCurrency).value_or(QStringLiteral("SYP"));
    storeType = storedText(prefs, kStoreType).value_or(QStringLiteral("retail"));
    accountKind = storedText(prefs, kAccountKind).value_or(QStringLiteral("store"));
    role = storedText(prefs, kRole).value_or(QStringLiteral("owner"));
    storeRole = storedText(prefs, kStoreRole);
    permissions = storedTextList(prefs, kPermissions);
    storefrontUrl = storedText(prefs, kStorefront);
    dashboardUrl = storedText(prefs, kDashboard);
    if (const auto addons = storedText(prefs, kAddons)) restoreAddons(*addons);
}

QCoro::Task<> ApiClient::saveSession(QString storeName_, QString subdomain_, QString token_,
                                     QString userName_) {
    requireValidSubdomain(subdomain_);
    storeName = storeName_;
    subdomain = subdomain_;
    token = token_;
    userName = userName_;
    unauthorizedFired = false;

    co_await settleInstallMarker();
    try {
        co_await platform::secureStore().write(kAuthToken, token_);
    } catch (...) {
        // The token then lives in memory for this run only; it is never written in clear.
    }
    auto& prefs = Prefs::instance();
    co_await prefs.remove(kAuthToken);
    co_await prefs.setString(kSubdomain, subdomain_);
    co_await prefs.setString(kStoreName, storeName_);
    co_await prefs.setString(kUserName, userName_);
    co_await prefs.setString(kCurrency, currency);
}

QCoro::Task<> ApiClient::clearSession() {
    SwrCache::clear();
    // Pictures fetched with this token must not outlive the session; the picture cache
    // (in the ui layer) empties itself on this signal.
    Q_EMIT notifier().sessionCleared();
    token.reset();
    subdomain.reset();
    storeName.reset();
    userName.reset();
    storeRole.reset();
    permissions.reset();
    storefrontUrl.reset();
    dashboardUrl.reset();
    role = QStringLiteral("owner");
    addonsMode = QStringLiteral("off");
    addonsOff.clear();
    walletEnabled = true;
    addonsSuggested = 0;
    setStoreLogoValue(std::nullopt);

    try {
        co_await platform::secureStore().remove(kAuthToken);
    } catch (...) {
    }
    auto& prefs = Prefs::instance();
    co_await prefs.remove(kAuthToken);
    const QStringList keys = {kSubdomain, kStoreName, kStoreLogo,  kUserName,   kRole,
                              kStoreRole, kPermissions, kAddons, kStorefront, kDashboard};
    for (const QString& key : keys) co_await prefs.remove(key);
    notifyFeaturesChanged();
}

QCoro::Task<> ApiClient::applyMeta(std::optional<Json> user, std::optional<Json> store) {
    auto& prefs = Prefs::instance();
    co_await prefs.load();

    if (user && user->is_object() && user->contains("role")) {
        role = text(*user, "role");
        co_await prefs.setString(kRole, role);
        const Json& list = json::field(*user, "permissions");
        if (list.is_array()) {
            QStringList rights;
            for (const Json& item : list) rights << formatters::asString(item);
            permissions = rights;
            storeRole = text(*user, "store_role");
        } else {
            permissions.reset();
            storeRole.reset();
        }
        if (permissions) {
            co_await prefs.setStringList(kPermissions, *permissions);
            co_await prefs.setString(kStoreRole, *storeRole);
        } else {
            co_await prefs.remove(kPermissions);
            co_await prefs.remove(kStoreRole);
        }
    }

    if (store && store->is_object()) {
        if (store->contains("logo_url")) co_await setStoreLogo(text(*store, "logo_url"));
        if (const QString url = text(*store, "storefront_url"); !url.isEmpty()) {
            storefrontUrl = url;
            co_await prefs.setString(kStorefront, url);
        }
        if (const QString url = text(*store, "dashboard_url"); !url.isEmpty()) {
            dashboardUrl = url;
            co_await prefs.setString(kDashboard, url);
        }
        if (const QString code = text(*store, "currency"); !code.isEmpty()) {
            currency = code;
            co_await prefs.setString(kCurrency, code);
        }
        if (const QString type = text(*store, "store_type"); !type.isEmpty()) {
            storeType = type;
            co_await prefs.setString(kStoreType, type);
        }
        const Json& kind = json::field(*store, "account_kind");
        accountKind = (kind.is_null() ? QStringLiteral("store") : formatters::asString(kind)) == QStringLiteral("pos")
                          ? QStringLiteral("pos")
                          : QStringLiteral("store");
        co_await prefs.setString(kAccountKind, accountKind);
    }
}

QCoro::Task<> ApiClient::setStoreLogo(std::optional<QString> url) {
    setStoreLogoValue(std::move(url));
    auto& prefs = Prefs::instance();
    if (storeLogoValue) {
        co_await prefs.setString(kStoreLogo, *storeLogoValue);
    } else {
        co_await prefs.remove(kStoreLogo);
    }
}

QCoro::Task<> ApiClient::updateSubdomain(QString subdomain_, QString storefrontUrl_) {
    requireValidSubdomain(subdomain_);
    subdomain = subdomain_;
    if (!storefrontUrl_.isEmpty()) storefrontUrl = storefrontUrl_;
    auto& prefs = Prefs::instance();
    co_await prefs.setString(kSubdomain, subdomain_);
    if (storefrontUrl) co_await prefs.setString(kStorefront, *storefrontUrl);
}

// ------------------------------------------------------------------------ rights

bool ApiClient::isCashier() { return role == QStringLiteral("cashier"); }

bool ApiClient::isStaffOnly() { return isCashier() || permissions.has_value(); }

bool ApiClient::ownerAreas() { return !permissions.has_value(); }

// ".manage" does not imply ".view": each query looks for its own entry.
bool ApiClient::canView(const QString& area) {
    return !permissions || permissions->contains(area + QStringLiteral(".view"));
}

bool ApiClient::canManage(const QString& area) {
    return !permissions || permissions->contains(area + QStringLiteral(".manage"));
}

bool ApiClient::isDigitalOrService() {
    return storeType == QStringLiteral("digital") || storeType == QStringLiteral("game_topup");
}

// ------------------------------------------------------------------------ add-ons

QCoro::Task<> ApiClient::applyAddons(Json answer) {
    const Json& modeValue = json::field(answer, "mode");
    const QString mode = modeValue.is_null() ? QString::fromUtf8("off") : formatters::asString(modeValue);
    QStringList off;
    const Json& items = json::field(answer, "addons");
    if (items.is_array()) {
        for (const Json& item : items) {
            if (!item.is_object() || json::field(item, "enabled") == Json(true) || !item.contains("key")) continue;
            const QString key = formatters::asString(json::field(item, "key"));
            if (!off.contains(key)) off << key;
        }
    }
    const Json& suggestedValue = json::field(answer, "suggested");
    const int suggested = suggestedValue.is_number() ? static_cast<int>(formatters::asInt(suggestedValue)) : 0;
    const Json& walletValue = json::field(answer, "wallet_enabled");
    const bool wallet = walletValue.is_boolean() ? walletValue.get<bool>() : walletEnabled;

    bool sameSet = off.size() == addonsOff.size();
    for (const QString& key : addonsOff) sameSet = sameSet && off.contains(key);
    // Compared with the mode as received, so an unknown mode counts as a change each time.
    const bool changed = !(mode == addonsMode && suggested == addonsSuggested && wallet == walletEnabled && sameSet);

    walletEnabled = wallet;
    const QStringList known = {QString::fromUtf8("off"), QString::fromUtf8("simple"), QString::fromUtf8("all")};
    addonsMode = known.contains(mode) ? mode : QString::fromUtf8("off");
    addonsOff = off;
    addonsSuggested = suggested;

    co_await Prefs::instance().setString(kAddons, addonsJson());
    if (changed) notifyFeaturesChanged();
}

bool ApiClient::addonsActive() { return addonsMode != QStringLiteral("off"); }

bool ApiClient::addonOn(const QString& key) { return !addonsActive() || !addonsOff.contains(key); }

// ------------------------------------------------------------------------ tests

void ApiClient::resetForTest() {
    http::closeIdleConnections();
    token.reset();
    subdomain.reset();
    storeName.reset();
    userName.reset();
    currency = QStringLiteral("SYP");
    storeType = QStringLiteral("retail");
    accountKind = QStringLiteral("store");
    role = QStringLiteral("owner");
    storeRole.reset();
    permissions.reset();
    storefrontUrl.reset();
    dashboardUrl.reset();
    addonsMode = QStringLiteral("off");
    addonsOff.clear();
    addonsSuggested = 0;
    walletEnabled = true;
    appVersion.reset();
    storeLogoValue.reset();
    installMarkerWrite.reset();
    featuresTickValue = 0;
    onUnauthorized = nullptr;
    onTasksCompleted = nullptr;
    onResponse = nullptr;
    unauthorizedFired = false;
    limits = Limits{};
}
