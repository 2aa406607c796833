#include "core/platform_env.h"

#include <QUrl>

#include "platform/platform.h"

namespace platform_env {

std::optional<QUrl> safeExternalUrl(const std::optional<QString>& url) {
    const QString text = url.value_or(QString()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid()) return std::nullopt;
    if (uri.host().isEmpty()) return std::nullopt;
    if (uri.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) == 0) return uri;
    if (uri.scheme().compare(QStringLiteral("http"), Qt::CaseInsensitive) == 0 && isLocalDevelopmentLink(uri)) return uri;
    return std::nullopt;
}

bool isLocalDevelopmentLink(const QUrl& url) {
    // A development build talks to a store on this machine, which serves its storefront on
    // the same loopback host without TLS. A production build (no development origin) never
    // opens a plain-http link, and a development one only on the origin's own host.
    const QUrl origin(qEnvironmentVariable("KAVREL_API_ORIGIN").trimmed(), QUrl::StrictMode);
    if (!origin.isValid() || origin.host().isEmpty()) return false;
    const QString host = origin.host();
    const bool loopback = host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") ||
                          host == QLatin1String("::1");
    return loopback && url.host() == host && url.userInfo().isEmpty();
}

QCoro::Task<bool> launchExternalSafe(std::optional<QString> url) {
    const auto uri = safeExternalUrl(url);
    if (!uri) co_return false;
    try {
        auto result = co_await platform::urlLauncher().open(*uri);
    co_return result;
    } catch (...) {
        co_return false;
    }
}

}  // namespace platform_env
