#pragma once

#include <QString>
#include <optional>

// The 11-character id of a YouTube video named by a bare id or a link to it; none for
// anything else (channels, playlists without a video, other sites).
std::optional<QString> youtubeId(const QString& text);

namespace product_video {

// Where the video stills come from; tests point it at the local fake store.
inline QString thumbnailOrigin = QStringLiteral("https://i.ytimg.com");
QString thumbnailUrl(const QString& id);
QString watchUrl(const QString& id);

}  // namespace product_video
