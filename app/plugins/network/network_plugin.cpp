// The network plugin: the program's HTTP/1.1 client (kept-alive connections per origin, TLS
// through the system's trust store, on the window's thread) and Qt's network access manager for
// downloads from elsewhere. Qt's manager hands every request to a thread of its own and back,
// and reads each answer's head a byte per system call; for the counter's queued sales that was
// most of the cost of a sale, hence a client of the program's own for its APIs.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <coroutine>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <zlib.h>

#include "platform/network.h"

namespace {

using http::Headers;
using http::Request;
using http::Response;
using net::Fault;

// A coroutine waits on it until it is set; it resumes on the event loop, never inside set().
// The awaiter holds a plain pointer: the waiting frame keeps the latch alive.
class Latch {
public:
    void set(bool value) {
        if (set_) return;
        set_ = true;
        value_ = value;
        if (!waiter_) return;
        const std::coroutine_handle<> waiter = std::exchange(waiter_, {});
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }
    bool isSet() const { return set_; }

    struct Awaiter {
        Latch* latch;
        bool await_ready() const noexcept { return latch->set_; }
        void await_suspend(std::coroutine_handle<> h) noexcept { latch->waiter_ = h; }
        bool await_resume() const noexcept { return latch->value_; }
    };
    Awaiter operator co_await() { return Awaiter{this}; }

private:
    bool set_ = false;
    bool value_ = false;
    std::coroutine_handle<> waiter_;
};

// As browsers and Qt's own manager: more requests to one origin wait for a connection.
constexpr int kConnectionsPerOrigin = 6;
// An answer's head larger than this is no answer of an API.
constexpr qsizetype kMaxHead = 256 * 1024;
// Compressed bodies above this are inflated on a worker, as large answers are parsed there.
constexpr qsizetype kInflateOnWorkerAbove = 64 * 1024;

struct DeleteLater {
    void operator()(QObject* o) const {
        if (o) o->deleteLater();
    }
};
using Socket = std::unique_ptr<QTcpSocket, DeleteLater>;

struct Connection {
    Socket socket;
    int served = 0;              // exchanges completed on it
    QObject* watcher = nullptr;  // while idle: the context of the socket's watch, its child
};

struct OriginState {
    int active = 0;  // connections lent out
    std::vector<Connection> idle;
    std::deque<std::shared_ptr<Latch>> waiting;
};

void closeIdle();

// Connections by origin ("https://host:443"). Entries are never erased, so a lent slot may
// keep a pointer to its origin's state.
std::map<QString, OriginState>& origins() {
    static std::map<QString, OriginState>* all = [] {
        qAddPostRoutine(closeIdle);
        return new std::map<QString, OriginState>();
    }();
    return *all;
}

// An idle connection goes as soon as its server closes it or sends anything unasked.
void watchIdle(OriginState* state, Connection& connection) {
    QTcpSocket* socket = connection.socket.get();
    connection.watcher = new QObject(socket);
    auto drop = [state, socket] {
        auto& idle = state->idle;
        for (auto it = idle.begin(); it != idle.end(); ++it) {
            if (it->socket.get() == socket) {
                idle.erase(it);  // deletes the socket, and its watch with it, after this signal
                return;
            }
        }
    };
    QObject::connect(socket, &QAbstractSocket::disconnected, connection.watcher, drop);
    QObject::connect(socket, &QIODevice::readyRead, connection.watcher, drop);
    QObject::connect(socket, &QAbstractSocket::errorOccurred, connection.watcher, drop);
}

// Ends the watch of a connection taken out of the idle ones.
void unwatch(Connection& connection) {
    delete connection.watcher;
    connection.watcher = nullptr;
}

// The right to use one connection to an origin, returned when it goes.
class Slot {
public:
    explicit Slot(OriginState* state) : state_(state) {}
    Slot(Slot&& other) noexcept : state_(std::exchange(other.state_, nullptr)) {}
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;
    Slot& operator=(Slot&& other) noexcept {
        if (this != &other) {
            release();
            state_ = std::exchange(other.state_, nullptr);
        }
        return *this;
    }
    ~Slot() { release(); }

    void release() {
        if (!state_) return;
        OriginState* state = std::exchange(state_, nullptr);
        --state->active;
        while (!state->waiting.empty()) {
            auto next = std::move(state->waiting.front());
            state->waiting.pop_front();
            if (next->isSet()) continue;  // gave up waiting
            next->set(true);
            break;
        }
    }

    // An idle connection still open, or none.
    std::optional<Connection> takeIdle() {
        while (!state_->idle.empty()) {
            Connection c = std::move(state_->idle.back());
            state_->idle.pop_back();
            unwatch(c);
            if (c.socket->state() == QAbstractSocket::ConnectedState && c.socket->bytesAvailable() == 0) return c;
        }
        return std::nullopt;
    }

    void putBack(Connection c) {
        watchIdle(state_, c);
        state_->idle.push_back(std::move(c));
    }

private:
    OriginState* state_;
};

// Waits for a free connection to the origin, up to the deadline.
QCoro::Task<std::optional<Slot>> acquire(OriginState* state, QDeadlineTimer deadline) {
    while (state->active >= kConnectionsPerOrigin) {
        auto turn = std::make_shared<Latch>();
        state->waiting.push_back(turn);
        QObject guard;
        QTimer::singleShot(std::max<qint64>(0, deadline.remainingTime()), &guard, [turn] { turn->set(false); });
        if (!co_await *turn) co_return std::nullopt;
    }
    ++state->active;
    co_return Slot(state);
}

// What "Accept-Language" Qt's manager sent, so the servers see the same.
QByteArray acceptLanguage() {
    static const QByteArray value = [] {
        const QString system = QLocale::system().name().replace(QLatin1Char('_'), QLatin1Char('-'));
        if (system == QLatin1String("C")) return QByteArray("en,*");
        if (system.startsWith(QLatin1String("en-"))) return (system + QLatin1String(",*")).toLatin1();
        return (system + QLatin1String(",en,*")).toLatin1();
    }();
    return value;
}

bool hasHeader(const Headers& headers, const char* name) {
    for (const auto& header : headers) {
        if (header.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

QByteArray requestBytes(const Request& request, bool tls) {
    QByteArray target = request.url.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment |
                                              QUrl::FullyEncoded);
    if (!target.startsWith('/')) target.prepend('/');
    QByteArray host = request.url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = '[' + host + ']';
    const int port = request.url.port();
    if (port != -1 && port != (tls ? 443 : 80)) host += ':' + QByteArray::number(port);

    QByteArray out;
    out.reserve(256 + (request.body ? request.body->size() : 0));
    out += request.method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : request.headers) out += name + ": " + value + "\r\n";
    if (request.body) out += "Content-Length: " + QByteArray::number(request.body->size()) + "\r\n";
    if (!hasHeader(request.headers, "Accept-Encoding")) out += "Accept-Encoding: gzip, deflate\r\n";
    if (!hasHeader(request.headers, "Accept-Language")) out += "Accept-Language: " + acceptLanguage() + "\r\n";
    if (!hasHeader(request.headers, "User-Agent")) out += "User-Agent: Mozilla/5.0\r\n";
    out += "Connection: keep-alive\r\n\r\n";
    if (request.body) out += *request.body;
    return out;
}

// Whether a comma-separated header value holds the token.
bool hasToken(const QByteArray& value, const char* token) {
    for (const QByteArray& part : value.split(',')) {
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0) return true;
    }
    return false;
}

// gzip or zlib ("deflate", which some servers send raw): none when the data is not whole.
std::optional<QByteArray> inflate(const QByteArray& data, bool rawDeflate) {
    z_stream stream{};
    if (inflateInit2(&stream, rawDeflate ? -MAX_WBITS : MAX_WBITS + 32) != Z_OK) return std::nullopt;
    QByteArray out;
    out.resize(std::max<qsizetype>(4096, data.size() * 4));
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    qsizetype produced = 0;
    while (rc == Z_OK) {
        if (produced == out.size()) {
            if (out.size() > std::numeric_limits<qsizetype>::max() / 4) break;
            out.resize(out.size() * 2);
        }
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
        stream.avail_out = static_cast<uInt>(std::min<qsizetype>(out.size() - produced, std::numeric_limits<uInt>::max()));
        const uInt before = stream.avail_out;
        rc = ::inflate(&stream, Z_NO_FLUSH);
        produced += before - stream.avail_out;
        if (rc == Z_BUF_ERROR && stream.avail_out != 0) break;  // the input ended early
        if (rc == Z_BUF_ERROR) rc = Z_OK;
    }
    inflateEnd(&stream);
    if (rc != Z_STREAM_END) return std::nullopt;
    out.truncate(produced);
    return out;
}

std::optional<QByteArray> decodeBody(const QByteArray& body, const QByteArray& coding) {
    if (coding == "gzip" || coding == "x-gzip") return inflate(body, false);
    if (coding == "deflate") {
        if (auto zlib = inflate(body, false)) return zlib;
        return inflate(body, true);
    }
    return body;
}

struct Outcome {
    Fault fault = Fault::None;
    bool silent = true;  // not a byte of the answer arrived
    bool reusable = false;
    Response response;
};

// One request and its answer on one connection, driven by the socket's signals.
class Exchange : public QObject {
public:
    Exchange(QTcpSocket* socket, QByteArray method, bool limitUntilHead)
        : socket_(socket), headOnly_(method == "HEAD"), limitUntilHead_(limitUntilHead) {
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] {
            finish(Fault::Timeout);
            socket_->abort();
        });
        connect(socket_, &QIODevice::readyRead, this, [this] { readAvailable(); });
        connect(socket_, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) { ended(); });
        connect(socket_, &QAbstractSocket::disconnected, this, [this] { ended(); });
    }

    QCoro::Task<Outcome> run(const QByteArray& wire, qint64 msLeft) {
        timer_.start(std::max<qint64>(0, msLeft));
        socket_->write(wire);
        // On a connection already open the request leaves now, not at the next turn of the
        // event loop; a connection still being made sends it once made.
        auto* tls = qobject_cast<QSslSocket*>(socket_);
        if (tls ? tls->isEncrypted() : socket_->state() == QAbstractSocket::ConnectedState) socket_->flush();
        co_await done_;
        co_return std::move(out_);
    }

private:
    enum class Phase { Head, Fixed, ChunkSize, ChunkData, ChunkEnd, Trailers, UntilClose, Done };

    void finish(Fault fault) {
        if (done_.isSet()) return;
        timer_.stop();
        socket_->disconnect(this);
        out_.fault = fault;
        if (fault != Fault::None) out_.reusable = false;
        phase_ = Phase::Done;
        done_.set(true);
    }

    void readAvailable() {
        if (done_.isSet()) return;
        const QByteArray data = socket_->readAll();
        if (data.isEmpty()) return;
        out_.silent = false;
        in_ += data;
        if (!consume()) finish(Fault::Protocol);
    }

    // The connection closed or failed: whole only when the answer ran until the close.
    void ended() {
        if (done_.isSet()) return;
        readAvailable();
        if (done_.isSet()) return;
        if (phase_ == Phase::UntilClose) {
            out_.reusable = false;
            complete();
            return;
        }
        finish(Fault::NoConnection);
    }

    void complete() {
        if (!in_.isEmpty()) out_.reusable = false;  // bytes nobody asked for
        finish(Fault::None);
    }

    bool parseHead(const QByteArray& head) {
        const QList<QByteArray> lines = head.split('\n');
        QByteArray status = lines.value(0);
        if (status.endsWith('\r')) status.chop(1);
        // "HTTP/1.1 200 OK"
        if (!status.startsWith("HTTP/1.") || status.size() < 12 || status.at(8) != ' ') return false;
        const bool http10 = status.at(7) == '0';
        bool ok = false;
        const int code = status.mid(9, 3).toInt(&ok);
        if (!ok || code < 100 || code > 999 || (status.size() > 12 && status.at(12) != ' ')) return false;
        Headers headers;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            QByteArray line = lines.at(i);
            if (line.endsWith('\r')) line.chop(1);
            if (line.isEmpty()) continue;
            if ((line.at(0) == ' ' || line.at(0) == '\t') && !headers.empty()) {
                headers.back().second += ' ' + line.trimmed();  // a folded line continues the last
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) return false;
            const QByteArray name = line.left(colon);
            if (name.contains(' ') || name.contains('\t')) return false;
            headers.emplace_back(name, line.mid(colon + 1).trimmed());
        }
        out_.response.status = code;
        out_.response.headers = std::move(headers);
        const QByteArray connection = out_.response.header("connection");
        out_.reusable = http10 ? hasToken(connection, "keep-alive") : !hasToken(connection, "close");
        return true;
    }

    // The head is read: how the body ends.
    bool frameBody() {
        const int status = out_.response.status;
        if (headOnly_ || status == 204 || status == 304) {
            complete();
            return true;
        }
        const Response& r = out_.response;
        bool chunked = false, coded = false;
        for (const auto& [name, value] : r.headers) {
            if (name.compare("transfer-encoding", Qt::CaseInsensitive) != 0) continue;
            coded = true;
            const QList<QByteArray> codings = value.split(',');
            chunked = codings.last().trimmed().compare("chunked", Qt::CaseInsensitive) == 0;
        }
        if (coded) {
            if (!chunked) {
                out_.reusable = false;
                phase_ = Phase::UntilClose;
                return true;
            }
            phase_ = Phase::ChunkSize;
            return true;
        }
        std::optional<qint64> length;
        for (const auto& [name, value] : r.headers) {
            if (name.compare("content-length", Qt::CaseInsensitive) != 0) continue;
            bool ok = false;
            const qint64 n = value.toLongLong(&ok);
            if (!ok || n < 0 || value.startsWith('+') || (length && *length != n)) return false;
            length = n;
        }
        if (!length) {
            out_.reusable = false;
            phase_ = Phase::UntilClose;
            return true;
        }
        remaining_ = *length;
        phase_ = Phase::Fixed;
        if (remaining_ == 0) complete();
        return true;
    }

    QByteArray line() {
        const qsizetype end = in_.indexOf('\n');
        if (end < 0) return {};
        QByteArray text = in_.left(end);
        in_.remove(0, end + 1);
        if (text.endsWith('\r')) text.chop(1);
        return text.isEmpty() ? QByteArray("") : text;  // empty, yet not null: a line was there
    }

    void takeBody(qsizetype n) {
        if (out_.response.body.isEmpty() && n == in_.size()) {
            out_.response.body = std::move(in_);
            in_.clear();
        } else {
            out_.response.body.append(in_.constData(), n);
            in_.remove(0, n);
        }
    }

    // False on an answer that breaks the protocol.
    bool consume() {
        for (;;) {
            switch (phase_) {
                case Phase::Head: {
                    const qsizetype end = in_.indexOf("\r\n\r\n");
                    if (end < 0) return in_.size() <= kMaxHead;
                    if (!parseHead(in_.left(end + 2))) return false;
                    in_.remove(0, end + 4);
                    const int status = out_.response.status;
                    if (status == 101) return false;
                    if (status >= 100 && status < 200) {  // an interim answer: the real one follows
                        out_.response = Response();
                        continue;
                    }
                    if (limitUntilHead_) timer_.stop();
                    if (!frameBody()) return false;
                    continue;
                }
                case Phase::Fixed: {
                    const qsizetype n = static_cast<qsizetype>(std::min<qint64>(remaining_, in_.size()));
                    takeBody(n);
                    remaining_ -= n;
                    if (remaining_ == 0) complete();
                    return true;
                }
                case Phase::ChunkSize: {
                    const QByteArray text = line();
                    if (text.isNull()) return in_.size() <= kMaxHead;
                    QByteArray size = text;
                    const qsizetype ext = size.indexOf(';');
                    if (ext >= 0) size.truncate(ext);
                    size = size.trimmed();
                    bool ok = false;
                    const qint64 n = size.toLongLong(&ok, 16);
                    if (!ok || n < 0 || size.startsWith('+') || size.startsWith('-')) return false;
                    remaining_ = n;
                    phase_ = n == 0 ? Phase::Trailers : Phase::ChunkData;
                    continue;
                }
                case Phase::ChunkData: {
                    if (in_.isEmpty()) return true;
                    const qsizetype n = static_cast<qsizetype>(std::min<qint64>(remaining_, in_.size()));
                    out_.response.body.append(in_.constData(), n);
                    in_.remove(0, n);
                    remaining_ -= n;
                    if (remaining_ > 0) return true;
                    phase_ = Phase::ChunkEnd;
                    continue;
                }
                case Phase::ChunkEnd: {
                    const QByteArray text = line();
                    if (text.isNull()) return in_.size() <= 2;
                    if (!text.isEmpty()) return false;
                    phase_ = Phase::ChunkSize;
                    continue;
                }
                case Phase::Trailers: {
                    const QByteArray text = line();
                    if (text.isNull()) return in_.size() <= kMaxHead;
                    if (text.isEmpty()) complete();
                    continue;
                }
                case Phase::UntilClose:
                    takeBody(in_.size());
                    return true;
                case Phase::Done:
                    return true;
            }
        }
    }

    QTcpSocket* socket_;
    const bool headOnly_;
    const bool limitUntilHead_;
    QTimer timer_;
    Latch done_;
    Outcome out_;
    QByteArray in_;
    Phase phase_ = Phase::Head;
    qint64 remaining_ = 0;
};

Socket connectTo(bool tls, const QString& host, quint16 port) {
    if (tls) {
        auto* socket = new QSslSocket();
        QSslConfiguration config = socket->sslConfiguration();
        config.setAllowedNextProtocols({QByteArrayLiteral("http/1.1")});
        socket->setSslConfiguration(config);
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        // The peer is verified against the system's trust store and the host name; an error
        // is never ignored, so nothing is written before a trusted handshake.
        socket->connectToHostEncrypted(host, port);
        return Socket(socket);
    }
    auto* socket = new QTcpSocket();
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    socket->connectToHost(host, port);
    return Socket(socket);
}

QCoro::Task<net::Exchanged> send(Request request) {
    const QString scheme = request.url.scheme().toLower();
    const bool tls = scheme == QLatin1String("https");
    if ((!tls && scheme != QLatin1String("http")) || request.url.host().isEmpty()) co_return net::Exchanged{Fault::Protocol, {}};
    const QString host = request.url.host();
    const quint16 port = static_cast<quint16>(request.url.port(tls ? 443 : 80));
    const QByteArray wire = requestBytes(request, tls);
    const QDeadlineTimer deadline(request.limit);

    OriginState* state = &origins()[scheme + QStringLiteral("://") + host + QLatin1Char(':') + QString::number(port)];
    std::optional<Slot> slot = co_await acquire(state, deadline);
    if (!slot) co_return net::Exchanged{Fault::Timeout, {}};

    for (int attempt = 0;; ++attempt) {
        std::optional<Connection> idle = attempt == 0 ? slot->takeIdle() : std::nullopt;
        Connection connection = idle ? std::move(*idle) : Connection{connectTo(tls, host, port), 0};
        const bool reused = connection.served > 0;
        Outcome outcome;
        {
            Exchange exchange(connection.socket.get(), request.method, request.limitUntilHead);
            outcome = co_await exchange.run(wire, deadline.remainingTime());
        }
        if (outcome.fault == Fault::None) {
            ++connection.served;
            if (outcome.reusable && connection.socket->state() == QAbstractSocket::ConnectedState) {
                slot->putBack(std::move(connection));
            } else {
                connection.socket->abort();
            }
            Response response = std::move(outcome.response);
            const QByteArray coding = response.header("content-encoding").trimmed().toLower();
            if (!coding.isEmpty() && coding != "identity" && !response.body.isEmpty()) {
                std::optional<QByteArray> plain;
                if (response.body.size() > kInflateOnWorkerAbove) {
                    auto inflating = [body = std::move(response.body), coding] { return decodeBody(body, coding); };
                    QFuture<std::optional<QByteArray>> inflated = QtConcurrent::run(std::move(inflating));
                    QFuture<void> finished(inflated);  // awaited as it is, it would copy the result here
                    co_await finished;
                    plain = inflated.takeResult();
                } else {
                    plain = decodeBody(response.body, coding);
                }
                if (!plain) co_return net::Exchanged{Fault::Protocol, {}};
                response.body = std::move(*plain);
            }
            co_return net::Exchanged{Fault::None, std::move(response)};
        }
        connection.socket->abort();
        // A kept-alive connection closed by its server while idle, found out only now.
        if (outcome.fault == Fault::NoConnection && outcome.silent && reused && attempt == 0 &&
            deadline.remainingTime() != 0)
            continue;
        co_return net::Exchanged{outcome.fault, {}};
    }
}

void closeIdle() {
    for (auto& [key, state] : origins()) {
        std::vector<Connection> idle = std::move(state.idle);
        state.idle.clear();
        // Deleted at once: at the application's end no event loop is left to delete them later.
        for (Connection& c : idle) {
            unwatch(c);
            c.socket->abort();
            delete c.socket.release();
        }
    }
}

int idleCount() {
    int n = 0;
    for (const auto& [key, state] : origins()) n += static_cast<int>(state.idle.size());
    return n;
}

// ---- downloads from elsewhere, through Qt's manager

// One manager for each set of certificates trusted besides the system's (none, but for a
// test's own server): a manager reuses its connections to a host whatever the request's own
// TLS configuration says.
std::map<QByteArray, QNetworkAccessManager*>& managers() {
    static std::map<QByteArray, QNetworkAccessManager*> all;
    return all;
}

// Runs first in the application object's destructor, on the window's thread. Deleting a
// manager deletes its replies without finishing them and stops its HTTP thread.
void deleteManagers() {
    auto all = std::move(managers());
    managers().clear();
    for (auto& [trust, m] : all) delete m;
}

QNetworkAccessManager& manager(const QList<QByteArray>& extraCaPem) {
    static const bool registered = [] {
        qAddPostRoutine(deleteManagers);
        return true;
    }();
    (void)registered;
    QNetworkAccessManager*& m = managers()[extraCaPem.join('\n')];
    if (!m) m = new QNetworkAccessManager();
    return *m;
}

class QtFetch final : public net::FetchJob {
public:
    explicit QtFetch(QNetworkReply* reply) : reply_(reply) {}
    void abort() override {
        if (reply_) reply_->abort();
    }

private:
    QPointer<QNetworkReply> reply_;
};

std::unique_ptr<net::FetchJob> fetchWithQt(net::Fetch fetch, QObject* context, std::function<void(net::Fetched)> done) {
    QNetworkRequest request(fetch.url);
    for (const auto& [name, value] : fetch.headers) request.setRawHeader(name, value);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         fetch.allowRedirect ? QNetworkRequest::UserVerifiedRedirectPolicy
                                             : QNetworkRequest::NoLessSafeRedirectPolicy);
    if (fetch.idleLimit.count() > 0) request.setTransferTimeout(static_cast<int>(fetch.idleLimit.count()));
    if (!fetch.extraCaPem.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        QList<QSslCertificate> authorities = tls.caCertificates();
        for (const QByteArray& pem : fetch.extraCaPem) authorities += QSslCertificate::fromData(pem);
        tls.setCaCertificates(authorities);
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = manager(fetch.extraCaPem).get(request);
    struct Ends {
        bool timedOut = false;
        bool tooLarge = false;
    };
    auto ends = std::make_shared<Ends>();
    if (fetch.allowRedirect) {
        QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, allow = fetch.allowRedirect](const QUrl& to) {
            if (allow(to))
                Q_EMIT reply->redirectAllowed();
            else
                reply->abort();
        });
    }
    // Too large is known from the announced length or from what has arrived: stop there,
    // before the whole body is held.
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply,
                     [reply, ends, max = fetch.maxBytes, progress = fetch.progress](qint64 received, qint64 total) {
                         if (max >= 0 && (received > max || total > max)) {
                             ends->tooLarge = true;
                             reply->abort();
                             return;
                         }
                         if (progress) progress(received, total);
                     });
    if (fetch.limit.count() > 0) {
        auto* timer = new QTimer(reply);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, reply, [reply, ends] {
            ends->timedOut = true;
            reply->abort();
        });
        QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
        timer->start(fetch.limit);
    }
    QObject::connect(reply, &QNetworkReply::finished, context ? context : reply, [reply, ends, done = std::move(done)] {
        net::Fetched out;
        out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (ends->timedOut) {
            out.end = net::Fetched::End::TimedOut;
        } else if (ends->tooLarge) {
            out.end = net::Fetched::End::TooLarge;
        } else if (reply->error() != QNetworkReply::NoError) {
            out.end = net::Fetched::End::Failed;
            out.error = reply->errorString();
        } else {
            out.end = net::Fetched::End::Done;
            out.body = reply->readAll();
        }
        done(std::move(out));
    });
    QObject::connect(reply, &QNetworkReply::finished, reply, &QObject::deleteLater);
    return std::make_unique<QtFetch>(reply);
}

class Network final : public net::Facility {
public:
    QCoro::Task<net::Exchanged> exchange(http::Request request) override { return send(std::move(request)); }
    void closeIdleConnections() override { closeIdle(); }
    int idleConnectionCount() override { return idleCount(); }
    std::unique_ptr<net::FetchJob> fetch(net::Fetch fetch, QObject* context,
                                         std::function<void(net::Fetched)> done) override {
        return fetchWithQt(std::move(fetch), context, std::move(done));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static Network network;
    return static_cast<net::Facility*>(&network);
}
