/*
 * Computes decode caps and sizes, filters authorization headers, and keeps a process-wide LRU
 * cache of decoded pictures together with a table of loads in flight. load shares a running job
 * for the same key and auth digest, rejects non-web addresses, fetches through the network
 * facility with per-redirect checks, and decodes at the key's size. It stores the result only if
 * that job is still the current one for its key. Each entry remembers a digest of the
 * Authorization it was fetched with, and clear, hooked to sessionCleared, empties everything and
 * aborts every running job.
 */
#include "widgets/capped_network_image.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QHash>
#include <QImageReader>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <cmath>
#include <list>

#include "core/api_client.h"
#include "core/api_client_notifier.h"
#include "platform/network.h"
#include "ui/navigator.h"
#include "ui/notifications.h"

int CappedNetworkImage::capFor(std::optional<double> width, std::optional<double> height,
                               double pixelRatio, double shortestPhysicalSide) {
    const bool sized = width && height && std::isfinite(*width) && std::isfinite(*height) &&
                       *width > 0 && *height > 0;
    // For example, 200×120 at ratio 3 gives ceil(600), which is 600.
    if (sized) return int(std::ceil(std::max(*width, *height) * pixelRatio));
    // When unsized, a physical shorter side of 1440 gives 1440, while 900, or 0 with no view,
    // gives 1080.
    return shortestPhysicalSide > 1080 ? int(std::ceil(shortestPhysicalSide)) : 1080;
}

int CappedNetworkImage::capFor(std::optional<double> width, std::optional<double> height) {
    // The main view is the window of the root navigator; without one the ratio is 3.
    QWidget* root = notifications::appNavigator();
    QWidget* view = root ? root->window() : nullptr;
    const double ratio = view ? view->devicePixelRatioF() : 3.0;
    // The physical shorter side is the smaller logical side times the ratio.
    const double side = view ? std::min(view->width(), view->height()) * ratio : 0.0;
    return capFor(width, height, ratio, side);
}

std::optional<QSize> CappedNetworkImage::targetSize(int width, int height, int cap) {
    const int shorter = std::min(width, height);
    // A non-positive side, or a shorter side no larger than the cap, means no scaling.
    if (shorter <= 0 || cap >= shorter) return std::nullopt;
    // For 4000×3000 with cap 1080, the shorter side is 3000, so w=round(1440)=1440 and h=1080.
    const double w = std::round(double(width) * cap / shorter);  // halves away from zero
    const double h = std::round(double(cap) / shorter * height);
    return QSize(int(w), int(h));
}

namespace image_auth {

namespace {
bool isAuthorization(const QString& name) {
    return name.compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0;
}
}  // namespace

QMap<QString, QString> headersFor(const QUrl& url, const QMap<QString, QString>& headers,
                                  const UrlCheck& mayCarryToken) {
    QMap<QString, QString> out;
    // An empty checker lets no URL carry the token.
    const bool allowed = mayCarryToken && mayCarryToken(url);
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        // An authorization header in any letter case is dropped when not allowed, and every other
        // header is copied.
        if (isAuthorization(it.key()) && !allowed) continue;
        out.insert(it.key(), it.value());
    }
    return out;
}

QMap<QString, QString> headersFor(const QUrl& url, const QMap<QString, QString>& headers) {
    return headersFor(url, headers, [](const QUrl& u) { return ApiClient::isApiUrl(u); });
}

QMap<QString, QString> storeHeaders(const QUrl& url) { return ApiClient::imageAuthHeaders(url); }

}  // namespace image_auth

namespace image_cache {

namespace {

constexpr qint64 kMaxBytes = 100LL * 1024 * 1024;  // 100 MiB or 1000 pictures, whichever comes first
constexpr int kMaxEntries = 1000;

QString keyText(const Key& k) {
    // Mode and size are plain integers, so putting the url last keeps the text unambiguous even if
    // the url contains '|'.
    return QStringLiteral("%1|%2|%3").arg(int(k.mode)).arg(k.size).arg(k.url);
}

// A digest of the Authorization value a picture was fetched with ("" for none).
QByteArray authTag(const QMap<QString, QString>& headers) {
    // Returns the SHA-256 of the first authorization header in map order, or an empty array for
    // none; an empty tag marks a picture anyone may be served.
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it) {
        if (it.key().compare(QLatin1String("authorization"), Qt::CaseInsensitive) == 0)
            return QCryptographicHash::hash(it.value().toUtf8(), QCryptographicHash::Sha256);
    }
    return {};
}

// The tag of the session's own token, as imageAuthHeaders would send it.
QByteArray sessionTag() {
    const QString token = ApiClient::token.value_or(QString());
    // "-" is never a digest, so it never equals a stored tag.
    if (token.isEmpty()) return QByteArray("-");  // matches no tag: nothing is served
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + token);
    return authTag(headers);
}

struct Entry {
    QString key;
    QImage image;
    QByteArray auth;
    qint64 bytes = 0;
};

struct Cache {
    std::list<Entry> lru;  // most recent first
    // Maps key text to its list node. std::list iterators stay valid through splice and through
    // erasing other nodes.
    QHash<QString, std::list<Entry>::iterator> index;
    qint64 bytes = 0;
    // Jobs are keyed by key text, and runningAuth holds each job's digest. A QPointer reads null
    // once its Load is deleted.
    QHash<QString, QPointer<Load>> running;
    QHash<QString, QByteArray> runningAuth;

    void erase(const QString& key) {
        auto it = index.find(key);
        if (it == index.end()) return;
        bytes -= (*it)->bytes;
        lru.erase(*it);
        index.erase(it);
    }
    void put(const QString& key, const QImage& image, const QByteArray& auth) {
        // The old entry is removed first, so its bytes are not counted twice.
        erase(key);
        const qint64 size = image.sizeInBytes();
        // A picture bigger than the whole budget is not cached, and any old entry for the key is
        // already gone.
        if (size > kMaxBytes) return;
        lru.push_front(Entry{key, image, auth, size});
        index.insert(key, lru.begin());
        bytes += size;
        // Evicts from the back, the least recently used end, until both limits hold. The new front
        // entry alone never exceeds either limit.
        while (!lru.empty() && (bytes > kMaxBytes || int(lru.size()) > kMaxEntries))
            erase(lru.back().key);
    }
};

Cache& cache() {
    static Cache c;
    // Pictures fetched with one session's token must not outlive it.
    static const bool listening = [] {
        QObject::connect(&ApiClient::notifier(), &ApiClientNotifier::sessionCleared,
                         &ApiClient::notifier(), [] { clear(); });
        return true;
    }();
    (void)listening;
    return c;
}

QImage decode(const QByteArray& bytes, const Key& key, QString* error) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    const QSize natural = reader.size();
    // When the reader cannot tell the size, the picture decodes at its natural size.
    if (natural.isValid()) {
        if (key.mode == Key::Mode::Capped) {
            if (auto target =
                    CappedNetworkImage::targetSize(natural.width(), natural.height(), key.size))
                reader.setScaledSize(*target);
        } else if (key.mode == Key::Mode::Width && key.size > 0 && natural.width() > 0) {
            // For example, 800×600 at width 200 gives 200×150, and the height is never below 1.
            reader.setScaledSize(QSize(
                key.size,
                qMax(1, int(std::round(double(natural.height()) * key.size / natural.width())))));
        }
    }
    QImage image = reader.read();
    // The error is written only on failure and only when a pointer is given.
    if (image.isNull() && error) *error = reader.errorString();
    return image;
}

}  // namespace

std::optional<QImage> lookup(const Key& key) {
    Cache& c = cache();
    const QString k = keyText(key);
    auto it = c.index.find(k);
    if (it == c.index.end()) return std::nullopt;
    // Untagged entries are served to anyone. A tagged entry is served only while it matches the
    // current session's tag, and otherwise it is evicted.
    if (!(*it)->auth.isEmpty() && (*it)->auth != sessionTag()) {
        c.erase(k);
        return std::nullopt;
    }
    // Moves the node to the front; the iterator stays valid, so it is still read below.
    c.lru.splice(c.lru.begin(), c.lru, *it);
    return (*it)->image;
}

static bool isWebUrl(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}

Load* load(const Key& key, const QMap<QString, QString>& headers) {
    Cache& c = cache();
    const QString k = keyText(key);
    const QByteArray auth = authTag(headers);
    // A job is reused only while it is alive and carries the same auth digest. Otherwise a new job
    // replaces it in the table, and the old one finishes without caching.
    if (auto running = c.running.value(k); running && c.runningAuth.value(k) == auth)
        return running;

    auto* job = new Load();
    c.running.insert(k, job);
    c.runningAuth.insert(k, auth);

    // Failed after the caller has connected.
    auto failLater = [job, k](const QString& why) {
        // The table entries are removed now, while the failure is emitted on the next turn so the
        // caller can connect first; the job then deletes itself.
        cache().running.remove(k);
        cache().runningAuth.remove(k);
        QTimer::singleShot(0, job, [job, why] {
            Q_EMIT job->failed(why);
            job->deleteLater();
        });
        return job;
    };
    const QUrl url(key.url);
    // Pictures come from the web only: a "file:" or other address would read local files or
    // reach other handlers.
    if (!isWebUrl(url)) return failLater(QStringLiteral("unsupported address"));
    net::Facility* network = net::facility();
    // Without a network facility, the load fails with the facility's reason.
    if (!network) return failLater(net::whyMissing());

    net::Fetch fetch;
    fetch.url = url;
    for (auto it = headers.constBegin(); it != headers.constEnd(); ++it)
        fetch.headers.emplace_back(it.key().toUtf8(), it.value().toUtf8());
    // Redirects are checked one by one: a token never follows a redirect off the API.
    const bool carriesToken = !auth.isEmpty();
    fetch.allowRedirect = [carriesToken](const QUrl& to) {
        // Every redirect must be a web address, and when a token is sent it must also be an API
        // address.
        return isWebUrl(to) && (!carriesToken || ApiClient::isApiUrl(to));
    };
    fetch.idleLimit = std::chrono::milliseconds(30000);
    // The guard drops progress reported after the job has been deleted.
    fetch.progress = [guard = QPointer<Load>(job)](qint64 received, qint64 total) {
        if (guard) Q_EMIT guard->progress(received, total);
    };
    std::function<void(net::Fetched)> done = [job, key, k, auth](net::Fetched got) {
        Cache& c = cache();
        // The job may have been replaced, cancelled or cleared. It still reports to its views but
        // leaves the table and the cache alone.
        const bool current = c.running.value(k) == job;
        if (current) {
            c.running.remove(k);
            c.runningAuth.remove(k);
        }
        // Status 0 counts as answered, as does any 2xx status.
        const bool answered = got.status == 0 || (got.status >= 200 && got.status < 300);
        if (got.end != net::Fetched::End::Done || !answered) {
            // For example, a 404 with no error text reports "HTTP 404".
            Q_EMIT job->failed(got.error.isEmpty() ? QStringLiteral("HTTP %1").arg(got.status) : got.error);
        } else {
            QString error;
            const QImage image = decode(got.body, key, &error);
            if (image.isNull()) {
                Q_EMIT job->failed(error);
            } else {
                // Only the current job caches, so a superseded or cancelled load never stores a
                // picture.
                if (current) c.put(k, image, auth);
                Q_EMIT job->finished(image);
            }
        }
        job->deleteLater();
    };
    std::shared_ptr<net::FetchJob> running = network->fetch(std::move(fetch), job, std::move(done));
    // The abort closure keeps the shared fetch job alive for as long as the Load holds it.
    job->abort = [running] { running->abort(); };
    return job;
}

void cancel(const Key& key) {
    Cache& c = cache();
    const QString k = keyText(key);
    const QPointer<Load> job = c.running.value(k);
    // The key is dropped from the table before aborting, so the job's done handler no longer sees
    // it as current and does not cache.
    c.running.remove(k);
    c.runningAuth.remove(k);
    if (job && job->abort) job->abort();
}

void clear() {
    Cache& c = cache();
    c.lru.clear();
    c.index.clear();
    c.bytes = 0;
    // The copy is taken before clearing, so each abort runs against an emptied table and no
    // aborted job counts as current.
    const auto running = c.running;
    c.running.clear();
    c.runningAuth.clear();
    for (const auto& job : running) {
        if (job && job->abort) job->abort();
    }
}

// Counts cached entries, not loads in flight.
int size() { return int(cache().lru.size()); }

}  // namespace image_cache
