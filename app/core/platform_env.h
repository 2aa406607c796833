#pragma once

#include <QCoroTask>
#include <QUrl>
#include <QString>
#include <optional>

// Facts about the platform this build runs on, and the one safe way to open links.
namespace platform_env {

constexpr bool isDesktopPlatform = true;
constexpr bool isWindowsDesktop = true;
constexpr bool isMobilePlatform = false;
constexpr bool isIOSPlatform = false;

// Opens an https link with a host in the system browser; anything else gives false. With a
// development origin on the loopback (KAVREL_API_ORIGIN=http://127.0.0.1:PORT), a plain-http
// link to that same host opens too: the local store's storefront.
QCoro::Task<bool> launchExternalSafe(std::optional<QString> url);

// Whether `url` lies on the loopback host of the development origin (none in production).
bool isLocalDevelopmentLink(const QUrl& url);

// The check alone: the link that would be opened, or none.
std::optional<QUrl> safeExternalUrl(const std::optional<QString>& url);

}  // namespace platform_env
