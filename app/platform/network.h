#pragma once

// The network, in its plugin (kavrel_network): the program's HTTP client for its APIs and for
// pictures and feeds from elsewhere, on libcurl. libcurl and its TLS library are loaded with
// the first request rather than with the program: nothing goes on the network before the
// first frame.
//
// What a plugin knows of the module is this interface: it throws nothing of the module's own
// and calls nothing in it.

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

class QObject;

namespace http {

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

struct Request {
    QByteArray method;
    QUrl url;
    Headers headers;                 // sent in this order, after Host
    std::optional<QByteArray> body;  // none: no body and no length
    std::chrono::milliseconds limit{30000};
    // The limit ends when the answer's head arrives, and the body then has the limit again:
    // an upload's answer that trickles in still ends.
    bool limitUntilHead = false;
    // After the head, an answer from which nothing arrives for this long is given up.
    std::chrono::milliseconds stallLimit{30000};
    // Carries its own client reference, which the server records once: safe to send again.
    bool repeatable = false;
    // An answer larger than this (inflated) is refused as it arrives; -1: the cap of the
    // APIs' JSON answers.
    qint64 maxBytes = -1;
    // When set and gone before the answer, the request is abandoned (Fault::Cancelled).
    QPointer<QObject> caller;
    QList<QByteArray> extraCaPem;  // certificates trusted besides the system's (a test's server)
};

// An answer with a status; transport failures never get this far.
struct Response {
    int status = 0;
    QByteArray body;  // decompressed when the server compressed it
    Headers headers;  // in arrival order, names as sent

    // The first value of that header, case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const {
        for (const auto& [key, value] : headers) {
            if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
        }
        return {};
    }
};

}  // namespace http

namespace net {

inline constexpr const char* kPlugin = "kavrel_network";

// Bytes a second below which a download with an idle limit is given up once that long has
// passed: a server that sends a byte now and then holds a picture's download open for ever.
inline constexpr long kMinDownloadRate = 1024;

// Certificate: the server's certificate was refused (untrusted, expired, another host's).
// Cancelled: the request's caller went first.
enum class Fault { None, NoConnection, Timeout, Protocol, Certificate, Cancelled };

struct Exchanged {
    Fault fault = Fault::None;
    http::Response response;  // when there is no fault
    QString error;            // why it failed, in the HTTP library's words; never a header or body
    // The request went out on a connection: whatever ended it then, the server may have acted.
    bool sent = false;
};

// A plain download from the web.
struct Fetch {
    QUrl url;
    http::Headers headers;
    // Redirects are followed where no less safe (never from https to http); with this set,
    // each one only if it says so.
    std::function<bool(const QUrl&)> allowRedirect;
    std::chrono::milliseconds limit{0};  // for the whole download; 0: none
    // Slower than net::kMinDownloadRate for this long (nothing arriving, or a trickle); 0: none.
    std::chrono::milliseconds idleLimit{0};
    qint64 maxBytes = -1;                    // announced or arrived; -1: the facility's own cap
    QList<QByteArray> extraCaPem;            // certificates trusted besides the system's
    std::function<void(qint64 received, qint64 total)> progress;
};

struct Fetched {
    enum class End { Done, Failed, TimedOut, TooLarge };
    End end = End::Failed;
    int status = 0;  // 0 when no answer came
    QByteArray body;
    QString error;  // the HTTP library's text, when it failed
};

// A running download: abort() ends it, which then reports a failure.
class FetchJob {
public:
    virtual ~FetchJob() = default;
    virtual void abort() = 0;
};

class Facility {
public:
    virtual ~Facility() = default;

    virtual QCoro::Task<Exchanged> exchange(http::Request request) = 0;
    virtual void closeIdleConnections() = 0;
    virtual int idleConnectionCount() = 0;

    // `done` runs once, on the event loop, unless `context` is gone by then.
    virtual std::unique_ptr<FetchJob> fetch(Fetch fetch, QObject* context, std::function<void(Fetched)> done) = 0;
};

// Loaded on first use; nullptr when the plugin or libcurl cannot be loaded.
Facility* facility();

// Only if already loaded.
Facility* loadedFacility();

// The reason the plugin could not be loaded.
QString whyMissing();

// Runs the download to its end; a failure that says why when the plugin is missing.
QCoro::Task<Fetched> download(Fetch fetch);

}  // namespace net
