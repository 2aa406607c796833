#pragma once

#include <QImage>
#include <QMap>
#include <QObject>
#include <QSize>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>

// A network picture decoded at a size capped to what the screen can show. The cache key
// is (url, cap): the headers are not part of it.
class CappedNetworkImage {
public:
    // The cap for a view of this layout size: the larger side times the pixel ratio when
    // both sides are given, finite and positive; else the main view's shorter physical
    // side, never below 1080.
    static int capFor(std::optional<double> width, std::optional<double> height);
    static int capFor(std::optional<double> width, std::optional<double> height, double pixelRatio,
                      double shortestPhysicalSide);
    // The decode size for an intrinsic size: natural (none) when the shorter side is not
    // above the cap, else the shorter side becomes the cap and the aspect ratio is kept.
    static std::optional<QSize> targetSize(int width, int height, int cap);
};

// Who may receive the bearer token with a picture.
namespace image_auth {

using UrlCheck = std::function<bool(const QUrl&)>;

// The headers to send for `url`: an "Authorization" header (any case) is dropped unless
// `mayCarryToken` accepts the URL.
QMap<QString, QString> headersFor(const QUrl& url, const QMap<QString, QString>& headers,
                                  const UrlCheck& mayCarryToken);
// The app's rule: only the store API's scheme, host and port (ApiClient::isApiUrl).
QMap<QString, QString> headersFor(const QUrl& url, const QMap<QString, QString>& headers);
// The store's authorisation for a picture on the store API (ApiClient::imageAuthHeaders).
QMap<QString, QString> storeHeaders(const QUrl& url);

}  // namespace image_auth

// The process-wide cache of decoded pictures and the loads in flight.
namespace image_cache {

// How a picture is decoded: capped (shorter side at most `size`), at a fixed width
// (`size`), or at its natural size.
struct Key {
    enum class Mode { Capped, Width, Natural };
    QString url;
    Mode mode = Mode::Capped;
    int size = 0;
    bool operator==(const Key& o) const { return url == o.url && mode == o.mode && size == o.size; }
};

// One fetch and decode, shared by every view that asks for the same key meanwhile.
class Load : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    std::function<void()> abort;  // ends the download, which then fails
Q_SIGNALS:
    void progress(qint64 received, qint64 total);
    void finished(const QImage& image);
    void failed(const QString& error);
};

// A decoded picture for `key`, if cached. A picture that was fetched with the store's
// token is served only while that token is the session's (never after sign-out or to
// another store); with or without headers, one (url, cap) is one entry.
std::optional<QImage> lookup(const Key& key);
// The running load for `key`, or a new one with these headers (already filtered).
Load* load(const Key& key, const QMap<QString, QString>& headers);
// Abandons the load in flight for `key`, if any: what asked for it no longer needs it (a
// map tile that left the view). Its views see it fail.
void cancel(const Key& key);
// Empties the cache and abandons every load in flight (called at sign-out).
void clear();
int size();

}  // namespace image_cache
