#include "core/api_client.h"

#include "core/prefs.h"
#include "core/swr_cache.h"
#include "platform/platform.h"

QCoro::Task<> ApiClient::restore() {
    auto& prefs = Prefs::instance();
    co_await prefs.load();
    try {
        token = co_await platform::secureStore().read(QStringLiteral("auth_token"));
    } catch (...) {
        token.reset();
    }
    subdomain = prefs.getString(QStringLiteral("store_subdomain"));
    storeName = prefs.getString(QStringLiteral("store_name"));
    userName = prefs.getString(QStringLiteral("user_name"));
    role = prefs.getString(QStringLiteral("user_role")).value_or(QStringLiteral("owner"));
    storefrontUrl = prefs.getString(QStringLiteral("store_storefront_url"));
}

QCoro::Task<> ApiClient::clearSession() {
    SwrCache::clear();
    token.reset();
    subdomain.reset();
    storeName.reset();
    userName.reset();
    storefrontUrl.reset();
    role = QStringLiteral("owner");
    try {
        co_await platform::secureStore().remove(QStringLiteral("auth_token"));
    } catch (...) {
    }
    auto& prefs = Prefs::instance();
    for (const char* key : {"store_subdomain", "store_name", "user_name", "user_role"}) {
        co_await prefs.remove(QString::fromLatin1(key));
    }
}
