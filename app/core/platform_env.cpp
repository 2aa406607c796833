#include "core/platform_env.h"

#include <QUrl>

#include "platform/platform.h"

namespace platform_env {

std::optional<QUrl> safeExternalUrl(const std::optional<QString>& url) {
    const QString text = url.value_or(QString()).trimmed();
    if (text.isEmpty()) return std::nullopt;
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid()) return std::nullopt;
    if (uri.scheme().compare(QStringLiteral("https"), Qt::CaseInsensitive) != 0) return std::nullopt;
    if (uri.host().isEmpty()) return std::nullopt;
    return uri;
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
