/*
 * Builds the storefront-sharing message from the API client's storefront URL and hands it to the
 * platform share facility.
 */
#include "core/share_store.h"

#include "core/api_client.h"
#include "platform/platform.h"

namespace share_store {

QString shareText(const QString& channel) {
    const QString url = ApiClient::storefrontUrl.value_or(QString());
    if (url.isEmpty()) return {};
    // Example: channel "app" gives the fixed invitation line, a line break, then the URL followed
    // by "?ref=app".
    return QStringLiteral("صار عنّا متجر أونلاين 🛍️ اطلبوا منّا مباشرةً:") + '\n' + url +
           QStringLiteral("?ref=") + channel;
}

QCoro::Task<> shareStoreLink(QString channel) {
    const QString text = shareText(channel);
    if (text.isEmpty()) co_return;
    try {
        co_await platform::share().shareText(text, QString());
    } catch (...) {
    }
}

}  // namespace share_store
