// Downloads from elsewhere: pictures, feeds and tiles, with their redirects (never from https
// to http), caps, time limits and progress.
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "plugins/network/network_internal.h"

namespace kavrel_net {

namespace {

// Runs one libcurl transfer for one URL. It reads the head through HeadReader, keeps the body up
// to the cap, and reports the end code through ended_.
class Download final : public Transfer {
public:
    // The Fetch is held by reference, so it must outlive the Download; in CurlFetch it is the
    // member fetch_.
    Download(const net::Fetch& fetch, const QUrl& url, std::function<void(Download*, CURLcode)> ended)
        : fetch_(fetch), ended_(std::move(ended)) {
        CURL* e = easy();
        // The fragment is dropped because it is never part of what a server receives.
        const QByteArray encoded = url.toEncoded(QUrl::FullyEncoded | QUrl::RemoveFragment);
        curl_easy_setopt(e, CURLOPT_URL, encoded.constData());
        for (const auto& [name, value] : fetch.headers) headers_ = curl_slist_append(headers_, (name + ": " + value).constData());
        // This default is added only when the caller sent no User-Agent of its own.
        if (!hasHeader(fetch.headers, "User-Agent"))
            headers_ = curl_slist_append(headers_, "User-Agent: Mozilla/5.0");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
        // An empty string makes libcurl offer every encoding it supports and decode the answer.
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        // A negative maxBytes means the default cap, while 0 is a real cap. For example, -1 gives
        // kMaxDownload.
        cap_ = fetch.maxBytes >= 0 ? fetch.maxBytes : kMaxDownload;
        // libcurl refuses a body whose announced size exceeds the cap; onBody catches bodies that
        // never announce a size.
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap_));
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Download::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Download::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        // Progress callbacks are off by default; this turns on the transfer-info function below.
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Download::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectLimit.count()));
        // A limit of zero or less sets no overall timeout.
        if (fetch.limit.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(fetch.limit.count()));
        if (fetch.idleLimit.count() > 0) {
            // A real rate, not "a byte now and then": one byte a second kept a picture's
            // download open for as long as the server cared to send.
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, net::kMinDownloadRate);
            // Seconds are rounded up, with at least 1. For example, 1500 ms gives (1500+999)/1000
            // = 2 s, and 200 ms gives 1 s.
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<qint64>(1, (fetch.idleLimit.count() + 999) / 1000)));
        }
        trust(fetch.extraCaPem);
    }
    ~Download() override { curl_slist_free_all(headers_); }

    void finished(CURLcode code) override { ended_(this, code); }

    HeadReader head;
    QByteArray body;
    // Set only by onBody, so that ended can count its own cap as TooLarge even though libcurl
    // reports a write error.
    bool tooLarge = false;
    // Once set, each callback fails the transfer the next time libcurl calls it.
    bool aborted = false;

private:
    static size_t onHeader(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Download*>(self);
        // Returning anything other than size makes libcurl fail the transfer.
        return x->aborted || !x->head.line(data, size) ? 0 : size;
    }
    static size_t onBody(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Download*>(self);
        if (x->aborted) return 0;
        // A redirect's own body is nobody's.
        if (x->head.response.status >= 300 && x->head.response.status < 400) return size;
        // For example, with a cap of 1000 and 900 bytes already kept, a 200-byte piece makes 1100,
        // so the download ends as too large.
        if (x->body.size() + static_cast<qint64>(size) > x->cap_) {
            x->tooLarge = true;
            return 0;
        }
        x->body.append(data, static_cast<qsizetype>(size));
        return size;
    }
    static int onProgress(void* self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
        auto* x = static_cast<Download*>(self);
        // A nonzero return makes libcurl abort the transfer.
        if (x->aborted) return 1;
        if (x->head.response.status >= 300 && x->head.response.status < 400) return 0;
        // Unchanged counts are skipped, so repeated calls queue no duplicate progress events.
        if (received == x->lastReceived_ && total == x->lastTotal_) return 0;
        x->lastReceived_ = received;
        x->lastTotal_ = total;
        // Progress is reported only once some bytes have arrived or a total is known.
        if (x->fetch_.progress && (received > 0 || total > 0)) {
            // On the event loop: a listener may end this download, which libcurl does not
            // allow from inside its call.
            QMetaObject::invokeMethod(multi::context(), [progress = x->fetch_.progress, received, total] {
                progress(static_cast<qint64>(received), static_cast<qint64>(total));
            }, Qt::QueuedConnection);
        }
        return 0;
    }

    const net::Fetch& fetch_;
    std::function<void(Download*, CURLcode)> ended_;
    curl_slist* headers_ = nullptr;
    qint64 cap_ = kMaxDownload;
    curl_off_t lastReceived_ = -1;
    curl_off_t lastTotal_ = -1;
};

// A download with its redirects, one transfer after another.
class CurlFetch final : public net::FetchJob, public QObject {
public:
    // With a context, the download stops when the context is destroyed and its result is dropped.
    // Without one, the result is delivered on multi::context().
    CurlFetch(net::Fetch fetch, QObject* context, std::function<void(net::Fetched)> done)
        : fetch_(std::move(fetch)), context_(context), watchesContext_(context != nullptr), done_(std::move(done)) {
        if (context) {
            // Nobody to tell: the download stops.
            QObject::connect(context, &QObject::destroyed, this, [this] {
                if (current_) current_->aborted = true;
                stop();
            });
        }
        // The first transfer starts at once, inside the constructor.
        start(fetch_.url);
    }
    // A transfer still in the multi handle is taken out, so libcurl no longer calls into a
    // Download that is being freed.
    ~CurlFetch() override { stop(); }

    void abort() override {
        // Does nothing once a result has been delivered or before any transfer exists.
        if (ended_ || !current_) return;
        current_->aborted = true;
        multi::remove(current_.get());
        net::Fetched out;
        out.end = net::Fetched::End::Failed;
        out.error = QStringLiteral("aborted");
        deliver(std::move(out));
    }

private:
    void start(const QUrl& url) {
        url_ = url;
        // Replacing current_ destroys the previous Download. The callback captures this, so it
        // reaches the CurlFetch that owns the transfer.
        current_ = std::make_unique<Download>(fetch_, url, [this](Download* d, CURLcode code) { ended(d, code); });
        multi::add(current_.get());
    }

    void stop() {
        if (current_ && current_->added) multi::remove(current_.get());
    }

    void ended(Download* d, CURLcode code) {
        net::Fetched out;
        long status = 0;
        curl_easy_getinfo(d->easy(), CURLINFO_RESPONSE_CODE, &status);
        out.status = static_cast<int>(status);
        // A redirect counts only when the transfer itself ended with CURLE_OK. A 3xx answer with
        // no Location falls through and ends as Done, with its status and an empty body, because
        // onBody skips 3xx bodies.
        if (code == CURLE_OK && status >= 300 && status < 400) {
            char* location = nullptr;
            curl_easy_getinfo(d->easy(), CURLINFO_REDIRECT_URL, &location);
            if (location) {
                const QUrl to = QUrl::fromEncoded(QByteArray(location));
                // redirects_ counts the redirects already followed; once it reaches kMaxRedirects,
                // the next redirect fails.
                if (redirects_ >= kMaxRedirects) {
                    out.error = QStringLiteral("too many redirects");
                } else if (!followable(to)) {
                    out.error = QStringLiteral("a redirect not followed: %1").arg(to.scheme());
                } else {
                    ++redirects_;
                    // The next transfer starts on a later turn, because start() replaces current_.
                    // Starting here would destroy the Download whose end is still being handled.
                    QTimer::singleShot(0, this, [this, to] { start(to); });
                    return;
                }
                out.end = net::Fetched::End::Failed;
                deliver(std::move(out));
                return;
            }
        }
        // The own cap in onBody and libcurl's cap on an announced size both end as TooLarge.
        if (d->tooLarge || code == CURLE_FILESIZE_EXCEEDED) {
            out.end = net::Fetched::End::TooLarge;
        } else if (code == CURLE_OPERATION_TIMEDOUT) {
            out.end = net::Fetched::End::TimedOut;
            out.error = d->errorText(code);
        } else if (code != CURLE_OK) {
            out.end = net::Fetched::End::Failed;
            out.error = d->errorText(code);
        } else {
            out.end = net::Fetched::End::Done;
            out.body = std::move(d->body);
        }
        deliver(std::move(out));
    }

    // Never from https to http, only to the web, and each one as the caller says.
    bool followable(const QUrl& to) const {
        // For example, https to http is refused, http to https is followed, and any non-web scheme
        // is refused.
        const QString scheme = to.scheme().toLower();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return false;
        if (url_.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")) return false;
        // With no allowRedirect callback, every http(s) target that passes the checks above is
        // followed.
        return !fetch_.allowRedirect || fetch_.allowRedirect(to);
    }

    void deliver(net::Fetched out) {
        // Only the first result goes out; later ones, such as a libcurl end after abort, are
        // dropped.
        if (ended_) return;
        ended_ = true;
        // The context existed but has been destroyed, so nobody is told.
        if (watchesContext_ && !context_) return;
        QObject* on = context_ ? context_.data() : static_cast<QObject*>(multi::context());
        // done_ is moved out, so the callback can run at most once. The queued lambda holds both
        // values by shared_ptr and moves the result out when it runs.
        auto done = std::make_shared<std::function<void(net::Fetched)>>(std::move(done_));
        auto value = std::make_shared<net::Fetched>(std::move(out));
        // The call is queued, so done runs on a later event-loop turn on the thread of on, never
        // inside libcurl or inside the caller of abort.
        QMetaObject::invokeMethod(on, [done, value] { (*done)(std::move(*value)); }, Qt::QueuedConnection);
    }

    net::Fetch fetch_;
    QPointer<QObject> context_;
    const bool watchesContext_;
    std::function<void(net::Fetched)> done_;
    std::unique_ptr<Download> current_;
    QUrl url_;
    // Redirects followed so far, checked against kMaxRedirects.
    int redirects_ = 0;
    bool ended_ = false;
};

}  // namespace

// The download starts at once; the result reaches done later on the event loop, unless the job is
// destroyed first.
std::unique_ptr<net::FetchJob> startFetch(net::Fetch fetch, QObject* context, std::function<void(net::Fetched)> done) {
    return std::make_unique<CurlFetch>(std::move(fetch), context, std::move(done));
}

}  // namespace kavrel_net
