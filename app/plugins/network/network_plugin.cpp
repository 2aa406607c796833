// The network plugin: the program's HTTP client, on libcurl's multi interface driven by the
// window's event loop (a socket notifier per socket libcurl watches, one timer for its
// time-outs), with no thread of its own. libcurl keeps the connections per origin, speaks
// HTTP/1.1 or HTTP/2 (as the server offers), TLS against the system's trust store, gzip and
// deflate, and the proxy of the environment; the rules of the program stay here: the single
// retry, the size caps, the time limits, the error texts and the abandoned requests.
//
// Qt's network access manager hands every request to a thread of its own and back and reads
// each answer's head a byte per system call; for the counter's queued sales that was most of
// the cost of a sale. libcurl costs about as much as a bare client.
#include <QCoreApplication>
#include <QLocale>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <zlib.h>
#include <unistd.h>

#include "platform/network.h"

namespace {

using http::Headers;
using http::Request;
using http::Response;
using net::Fault;
using namespace std::chrono_literals;

// An answer of an API larger than this is no answer of ours (the largest, a catalogue page, is
// about a megabyte): it is refused as it arrives, after decompression, so a small compressed
// body cannot grow into the memory of the counter.
constexpr curl_off_t kMaxApiBody = 64LL * 1024 * 1024;
// The same for downloads that name no cap of their own.
constexpr curl_off_t kMaxDownload = 64LL * 1024 * 1024;
// Redirects a download follows.
constexpr int kMaxRedirects = 10;
// A kept connection idle for longer is not reused: a router may have forgotten it without a
// word, and a request on it would wait its whole limit. KAVREL_HTTP_IDLE_AGE_MS sets another.
constexpr long kIdleAgeSeconds = 60;
// As browsers: more requests to one origin wait for a connection.
constexpr long kConnectionsPerOrigin = 6;
// A connection is attempted for at most this long, inside the request's own limit.
constexpr std::chrono::milliseconds kConnectLimit = 15s;

// A coroutine waits on it until it is set; it resumes on the event loop, never inside set()
// and never at once: an exchange that fails as it starts (a refused connection) still ends
// on a later turn, as every answer does, so no caller sees its request end before it returns.
class Latch {
public:
    void set() {
        if (set_) return;
        set_ = true;
        if (waiter_) resumeLater(std::exchange(waiter_, {}));
    }
    bool isSet() const { return set_; }

    struct Awaiter {
        Latch* latch;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h) noexcept {
            if (latch->set_)
                resumeLater(h);
            else
                latch->waiter_ = h;
        }
        void await_resume() const noexcept {}
    };
    // Awaited as `co_await latch.wait()`.
    [[nodiscard]] Awaiter wait() { return Awaiter{this}; }

private:
    static void resumeLater(std::coroutine_handle<> waiter) {
        QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
    }

    bool set_ = false;
    std::coroutine_handle<> waiter_;
};

long idleAgeSeconds() {
    const char* set = std::getenv("KAVREL_HTTP_IDLE_AGE_MS");
    if (!set || !*set) return kIdleAgeSeconds;
    const long ms = std::strtol(set, nullptr, 10);
    if (ms <= 0) return kIdleAgeSeconds;
    return std::max(1L, (ms + 999) / 1000);  // libcurl counts whole seconds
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

// Certificates trusted besides the system's, added to the TLS context libcurl made.
CURLcode addTrust(CURL*, void* context, void* pems) {
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(context));
    for (const QByteArray& pem : *static_cast<const QList<QByteArray>*>(pems)) {
        BIO* bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
        while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(store, cert);
            X509_free(cert);
        }
        BIO_free(bio);
    }
    return CURLE_OK;
}

// ---- one transfer on the multi handle

class Multi;

// Easy handles are kept for the next transfer, with their buffers: a handle made and freed
// per request cost a tenth of a small request's CPU.
class HandlePool {
public:
    static CURL* take() {
        auto& free = handles();
        if (free.empty()) return curl_easy_init();
        CURL* easy = free.back();
        free.pop_back();
        curl_easy_reset(easy);
        return easy;
    }
    static void give(CURL* easy) {
        auto& free = handles();
        if (free.size() < 16)
            free.push_back(easy);
        else
            curl_easy_cleanup(easy);
    }

private:
    static std::vector<CURL*>& handles() {
        static std::vector<CURL*> free;
        return free;
    }
};

// A large answer is read in few large pieces, each one turn of the event loop.
constexpr long kReadBuffer = 64 * 1024;

class Transfer {
public:
    Transfer() : easy_(HandlePool::take()) {
        error_[0] = '\0';
        curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReadBuffer);
        curl_easy_setopt(easy_, CURLOPT_PRIVATE, this);
        curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, error_);
        curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy_, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(easy_, CURLOPT_TCP_KEEPIDLE, 30L);
        curl_easy_setopt(easy_, CURLOPT_TCP_KEEPINTVL, 10L);
        curl_easy_setopt(easy_, CURLOPT_MAXAGE_CONN, idleAgeSeconds());
        // The tunnel's own answer is no part of the server's.
        curl_easy_setopt(easy_, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(easy_, CURLOPT_OPENSOCKETFUNCTION, &Transfer::openSocket);
        curl_easy_setopt(easy_, CURLOPT_CLOSESOCKETFUNCTION, &Transfer::closeSocket);
    }
    virtual ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }
    bool added = false;

    // libcurl is done with it (removed from the multi handle already).
    virtual void finished(CURLcode code) = 0;

    // The failure in libcurl's words.
    QString errorText(CURLcode code) const {
        QString text = QString::fromUtf8(curl_easy_strerror(code));
        if (error_[0]) text += QStringLiteral(": ") + QString::fromUtf8(error_).trimmed();
        return text;
    }

    void trust(const QList<QByteArray>& pems) {
        if (pems.isEmpty()) return;
        trusted_ = pems;
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_FUNCTION, &addTrust);
        curl_easy_setopt(easy_, CURLOPT_SSL_CTX_DATA, &trusted_);
    }

    static std::set<curl_socket_t>& openSockets() {
        static std::set<curl_socket_t> all;
        return all;
    }

private:
    static curl_socket_t openSocket(void*, curlsocktype, curl_sockaddr* address) {
        const curl_socket_t s = ::socket(address->family, address->socktype, address->protocol);
        if (s != CURL_SOCKET_BAD) openSockets().insert(s);
        return s;
    }
    static int closeSocket(void*, curl_socket_t s);

    CURL* easy_;
    char error_[CURL_ERROR_SIZE];
    QList<QByteArray> trusted_;
};

// The multi handle, on the window's thread. libcurl says which sockets to watch and when to
// call it back; the event loop does the waiting.
class Multi : public QObject {
public:
    // None after the application's end.
    static Multi* current() { return instance(); }

    static Multi& get() {
        static Multi* multi = [] {
            curl_global_init(CURL_GLOBAL_DEFAULT);
            auto* m = new Multi();
            qAddPostRoutine([] { delete instance(); });
            return m;
        }();
        return *multi;
    }

    // The request leaves now: on a kept connection it is written before this returns.
    void add(Transfer* t) {
        ensure();
        transfers_.insert(t);
        t->added = true;
        ++inCurl_;
        curl_multi_add_handle(multi_, t->easy());
        --inCurl_;
        act(CURL_SOCKET_TIMEOUT, 0);
    }

    // Takes the transfer out, unfinished. Inside one of libcurl's callbacks that is not
    // allowed: then it goes as soon as libcurl returns.
    void remove(Transfer* t) {
        if (!transfers_.count(t)) return;  // finished, or gone, meanwhile
        if (inCurl_) {
            QTimer::singleShot(0, this, [this, t] { remove(t); });
            abandoned_.insert(t);
            return;
        }
        abandoned_.erase(t);
        t->added = false;
        transfers_.erase(t);
        curl_multi_remove_handle(multi_, t->easy());
        closeIfAsked();
    }
    bool abandoned(Transfer* t) const { return abandoned_.count(t) != 0; }

    // libcurl closed the socket: its notifiers go.
    void closed(curl_socket_t s) {
        auto found = watches_.find(s);
        if (found == watches_.end()) return;
        unwatch(found->second);
        watches_.erase(found);
    }
    // A transfer destroyed while libcurl may still call it back.
    void forget(Transfer* t) {
        abandoned_.erase(t);
        if (!transfers_.count(t)) return;
        t->added = false;
        transfers_.erase(t);
        if (multi_) curl_multi_remove_handle(multi_, t->easy());
    }

    // Closes the kept connections: now, when nothing runs, else when the last transfer ends.
    void closeIdle() {
        closeAsked_ = true;
        closeIfAsked();
    }

    // Kept connections that their servers have not closed (libcurl finds a closed one out
    // only when it next looks for a connection).
    int idleCount() const {
        int open = 0;
        for (const curl_socket_t s : Transfer::openSockets()) {
            pollfd p{s, POLLIN, 0};
            char byte = 0;
            if (::poll(&p, 1, 0) == 1 && ((p.revents & (POLLERR | POLLHUP)) || ::recv(s, &byte, 1, MSG_PEEK | MSG_DONTWAIT) <= 0))
                continue;
            ++open;
        }
        return std::max(0, open - static_cast<int>(transfers_.size()));
    }

private:
    struct Watch {
        QSocketNotifier* read = nullptr;
        QSocketNotifier* write = nullptr;
        bool wantRead = false;
    };

    static Multi*& instance() {
        static Multi* m = nullptr;
        return m;
    }
    Multi() {
        instance() = this;
        timer_.setSingleShot(true);
        connect(&timer_, &QTimer::timeout, this, [this] { act(CURL_SOCKET_TIMEOUT, 0); });
    }
    ~Multi() override {
        for (Transfer* t : std::set<Transfer*>(transfers_)) forget(t);
        drop();
        instance() = nullptr;
    }

    void ensure() {
        if (multi_) return;
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &Multi::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &Multi::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, kConnectionsPerOrigin);
        // Else the cache shrinks with the transfers running, and closes kept connections as
        // answers come in.
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, kConnectionsPerOrigin * 4);
    }

    void drop() {
        if (!multi_) return;
        CURLM* multi = std::exchange(multi_, nullptr);
        curl_multi_cleanup(multi);  // closes the cached connections
        timer_.stop();
        for (auto& [s, watch] : watches_) unwatch(watch);
        watches_.clear();
    }

    void closeIfAsked() {
        if (!closeAsked_ || !transfers_.empty() || inCurl_) return;
        closeAsked_ = false;
        drop();
    }

    static void unwatch(Watch& watch) {
        for (QSocketNotifier* n : {watch.read, watch.write}) {
            if (!n) continue;
            n->setEnabled(false);
            n->deleteLater();  // it may be the one whose signal is being delivered
        }
        watch = {};
    }

    // Turning a notifier on or off wakes the event loop up once more; the read notifier stays
    // on while its connection lies idle, and goes off only if the idle connection stirs (its
    // server closing it), which libcurl then finds out when it next looks.
    static int onSocket(CURL*, curl_socket_t s, int what, void* self, void*) {
        auto* m = static_cast<Multi*>(self);
        Watch& watch = m->watches_[s];
        const bool wantRead = what == CURL_POLL_IN || what == CURL_POLL_INOUT;
        const bool wantWrite = what == CURL_POLL_OUT || what == CURL_POLL_INOUT;
        watch.wantRead = wantRead;
        if (wantRead && !watch.read) {
            watch.read = new QSocketNotifier(s, QSocketNotifier::Read, m);
            QObject::connect(watch.read, &QSocketNotifier::activated, m, [m, s] {
                auto found = m->watches_.find(s);
                if (found != m->watches_.end() && !found->second.wantRead) {
                    found->second.read->setEnabled(false);
                    return;
                }
                m->act(s, CURL_CSELECT_IN);
            });
        }
        if (wantRead && !watch.read->isEnabled()) watch.read->setEnabled(true);
        if (wantWrite && !watch.write) {
            watch.write = new QSocketNotifier(s, QSocketNotifier::Write, m);
            QObject::connect(watch.write, &QSocketNotifier::activated, m, [m, s] { m->act(s, CURL_CSELECT_OUT); });
        }
        if (watch.write && watch.write->isEnabled() != wantWrite) watch.write->setEnabled(wantWrite);
        return 0;
    }

    // "As soon as possible" is as soon as libcurl returns, not a turn of the event loop later.
    static int onTimer(CURLM*, long ms, void* self) {
        auto* m = static_cast<Multi*>(self);
        if (ms < 0) {
            m->timer_.stop();
        } else if (ms == 0 && m->inCurl_ > 0) {
            m->timer_.stop();
            m->now_ = true;
        } else {
            m->timer_.start(static_cast<int>(std::min<long>(ms, 24L * 3600 * 1000)));
        }
        return 0;
    }

    // Calls libcurl again while it asked for it at once (a few times at most, then by the timer).
    void runDue() {
        for (int i = 0; now_ && multi_ && i < 4; ++i) {
            now_ = false;
            int running = 0;
            ++inCurl_;
            curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
            --inCurl_;
        }
        if (now_) {
            now_ = false;
            timer_.start(0);
        }
    }

    void act(curl_socket_t s, int flags) {
        if (!multi_) return;
        int running = 0;
        ++inCurl_;
        curl_multi_socket_action(multi_, s, flags, &running);
        --inCurl_;
        runDue();
        int left = 0;
        while (CURLMsg* msg = multi_ ? curl_multi_info_read(multi_, &left) : nullptr) {
            if (msg->msg != CURLMSG_DONE) continue;
            Transfer* t = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
            const CURLcode code = msg->data.result;
            if (!t) continue;
            t->added = false;
            transfers_.erase(t);
            abandoned_.erase(t);
            curl_multi_remove_handle(multi_, t->easy());
            t->finished(code);
        }
        closeIfAsked();
    }

    CURLM* multi_ = nullptr;
    QTimer timer_;
    std::map<curl_socket_t, Watch> watches_;
    std::set<Transfer*> transfers_;
    std::set<Transfer*> abandoned_;
    int inCurl_ = 0;
    bool now_ = false;  // libcurl asked to be called again at once
    bool closeAsked_ = false;
};

int Transfer::closeSocket(void*, curl_socket_t s) {
    openSockets().erase(s);
    if (Multi* m = Multi::current()) m->closed(s);
    return ::close(s);
}

Transfer::~Transfer() {
    if (Multi* m = Multi::current()) m->forget(this);
    HandlePool::give(easy_);
}

// ---- the head of an answer, as libcurl hands it over line by line

struct HeadReader {
    Response response;
    bool whole = false;  // the final head (not an interim 1xx) has ended
    bool malformed = false;
    std::optional<QByteArray> length;

    // False to stop the transfer.
    bool line(const char* data, size_t size) {
        QByteArray text(data, static_cast<qsizetype>(size));
        while (text.endsWith('\n') || text.endsWith('\r')) text.chop(1);
        if (text.startsWith("HTTP/")) {  // a new head: an interim one is forgotten
            response = Response();
            length.reset();
            const qsizetype space = text.indexOf(' ');
            response.status = space > 0 ? text.mid(space + 1, 3).toInt() : 0;
            return true;
        }
        if (text.isEmpty()) {
            if (response.status >= 200) whole = true;
            return !malformed;
        }
        if ((text.at(0) == ' ' || text.at(0) == '\t') && !response.headers.empty()) {
            response.headers.back().second += ' ' + text.trimmed();  // a folded line continues the last
            return true;
        }
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0) return true;
        const QByteArray name = text.left(colon);
        const QByteArray value = text.mid(colon + 1).trimmed();
        // libcurl reads "1x" as 1 and the last of two lengths; either is an answer no one
        // can trust to end where it says.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) {
            bool digits = !value.isEmpty();
            for (char c : value) digits = digits && c >= '0' && c <= '9';
            if (!digits || (length && *length != value)) malformed = true;
            length = value;
        }
        response.headers.emplace_back(name, value);
        return !malformed;
    }
};

// Whether the failure is the server's certificate.
bool isCertificate(CURLcode code) {
    switch (code) {
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_ISSUER_ERROR:
        case CURLE_SSL_INVALIDCERTSTATUS:
        case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
            return true;
        default:
            return false;
    }
}

// Whether the answer broke the protocol (as opposed to the connection failing).
bool isProtocol(CURLcode code, const char* error) {
    switch (code) {
        case CURLE_UNSUPPORTED_PROTOCOL:  // not HTTP at all, or a scheme that is not ours
        case CURLE_URL_MALFORMAT:
        case CURLE_WEIRD_SERVER_REPLY:
        case CURLE_BAD_CONTENT_ENCODING:
        case CURLE_FILESIZE_EXCEEDED:
        case CURLE_HTTP2:
        case CURLE_HTTP2_STREAM:
            return true;
        case CURLE_RECV_ERROR:  // libcurl's chunk parser says so in its text alone
            return std::strstr(error, "chunked") != nullptr;
        default:
            return false;
    }
}

// ---- the APIs' exchanges

// A compressed answer ("gzip", or "deflate" as zlib or raw, as servers send it), inflated as
// it arrives into the body, up to the cap. libcurl inflates too, but takes a compressed stream
// cut short for a whole one; an API answer cut short is a failure, never a shorter success.
class Inflater {
public:
    enum class State { Going, Done, Failed, TooLarge };

    explicit Inflater(const QByteArray& coding) : deflate_(coding == "deflate") { init(false); }
    ~Inflater() { inflateEnd(&z_); }
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    State feed(const char* data, size_t size, QByteArray& out, qint64 cap) {
        if (state_ != State::Going) return state_;
        // "deflate" is zlib by the standard and raw by some servers: told by its first bytes.
        if (deflate_ && !decided_) seen_.append(data, static_cast<qsizetype>(size));
        z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        z_.avail_in = static_cast<uInt>(size);
        for (;;) {
            const qsizetype before = out.size();
            const qsizetype room = std::max<qsizetype>(16 * 1024, qsizetype(z_.avail_in) * 4);
            out.resize(before + room);
            z_.next_out = reinterpret_cast<Bytef*>(out.data() + before);
            z_.avail_out = static_cast<uInt>(room);
            const int rc = inflate(&z_, Z_NO_FLUSH);
            out.resize(before + (room - static_cast<qsizetype>(z_.avail_out)));
            if (out.size() > cap) return state_ = State::TooLarge;
            if (rc == Z_DATA_ERROR && deflate_ && !decided_ && !raw_) {
                out.truncate(0);
                init(true);
                const QByteArray again = std::exchange(seen_, {});
                return feed(again.constData(), static_cast<size_t>(again.size()), out, cap);
            }
            if (out.size() > 0 || rc == Z_STREAM_END) decided_ = true, seen_.clear();
            if (rc == Z_STREAM_END) state_ = State::Done;  // anything after the stream is nobody's
            else if (rc != Z_OK && rc != Z_BUF_ERROR) state_ = State::Failed;
            if (state_ != State::Going) break;
            if (z_.avail_in == 0 && z_.avail_out != 0) break;  // all in, all out
            if (rc == Z_BUF_ERROR) break;                        // no progress possible
        }
        return state_;
    }
    bool whole() const { return state_ == State::Done; }

private:
    void init(bool raw) {
        if (initialised_) inflateEnd(&z_);
        z_ = z_stream{};
        raw_ = raw;
        initialised_ = inflateInit2(&z_, raw ? -MAX_WBITS : MAX_WBITS + 32) == Z_OK;
        if (!initialised_) state_ = State::Failed;
    }

    z_stream z_{};
    const bool deflate_;
    bool initialised_ = false;
    bool raw_ = false;
    bool decided_ = false;
    QByteArray seen_;
    State state_ = State::Going;
};

// The one retry rule: libcurl finds out that a kept connection was closed by its server only by
// using it, and then wants to send the request again. That happens once, on another connection
// (a new one unless another kept one is at hand), and only for a request that is safe to repeat: a read, or a request carrying its own client
// reference (the server records such a sale, shift or payment once). Any other request may
// have been acted on, and reports that the connection failed.
bool mayRepeat(const Request& request) {
    return request.method == "GET" || request.method == "HEAD" || request.repeatable;
}

class Exchange final : public Transfer {
public:
    struct Outcome {
        Fault fault = Fault::None;
        QString error;
        Response response;
        bool neverLeft = false;  // libcurl failed to set the transfer up: nothing was sent
    };

    Exchange(const Request& request, bool ownConnection) : request_(request) {
        CURL* e = easy();
        const QByteArray url = request.url.toEncoded(QUrl::FullyEncoded | QUrl::RemoveFragment);
        curl_easy_setopt(e, CURLOPT_URL, url.constData());
        curl_easy_setopt(e, CURLOPT_PATH_AS_IS, 1L);  // the path goes as encoded, dots and all
        if (request.method == "HEAD") {
            curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
        } else if (request.method != "GET") {
            curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, request.method.constData());
        }
        if (request.body) {
            body_ = *request.body;
            curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body_.size()));
            curl_easy_setopt(e, CURLOPT_POSTFIELDS, body_.constData());
        }
        for (const auto& [name, value] : request.headers) append(name + ": " + value);
        // Nothing of libcurl's own that the request did not ask for.
        if (!hasHeader(request.headers, "Accept")) append("Accept:");
        if (request.body && !hasHeader(request.headers, "Content-Type")) append("Content-Type:");
        append("Expect:");
        if (!hasHeader(request.headers, "Accept-Language")) append("Accept-Language: " + acceptLanguage());
        if (!hasHeader(request.headers, "User-Agent")) append("User-Agent: Mozilla/5.0");
        if (!hasHeader(request.headers, "Accept-Encoding")) append("Accept-Encoding: gzip, deflate");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
        // Inflated here as it arrives (Inflater); the cap counts the inflated bytes too.
        curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, kMaxApiBody);
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Exchange::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Exchange::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(e, CURLOPT_PREREQFUNCTION, &Exchange::onSend);
        curl_easy_setopt(e, CURLOPT_PREREQDATA, this);
        if (ownConnection) curl_easy_setopt(e, CURLOPT_FRESH_CONNECT, 1L);
        const long limit = static_cast<long>(std::max<qint64>(1, request.limit.count()));
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, std::min<long>(limit, kConnectLimit.count()));
        if (!request.limitUntilHead) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, limit);
        trust(request.extraCaPem);

        // The request's limit, also while it waits for a connection (libcurl does not count
        // that wait); for an upload, until the head, and then the stall limit.
        guard_.setSingleShot(true);
        QObject::connect(&guard_, &QTimer::timeout, [this] { end(Fault::Timeout, QStringLiteral("no answer within the limit")); });
        guard_.start(request.limit);
        if (request.caller) {
            QObject::connect(request.caller.data(), &QObject::destroyed, &guard_,
                             [this] { end(Fault::Cancelled, QStringLiteral("the caller went")); });
        }
    }
    ~Exchange() override { curl_slist_free_all(headers_); }

    QCoro::Task<Outcome> run() {
        Multi::get().add(this);
        co_await done_.wait();
        co_return std::move(out_);
    }

    void finished(CURLcode code) override {
        if (done_.isSet()) return;
        guard_.stop();
        if (code == CURLE_OK && !head_.whole) {
            out_.fault = Fault::NoConnection;
            out_.error = QStringLiteral("the connection closed inside the answer's head");
        } else if (code == CURLE_OK && inflater_ && !inflater_->whole()) {
            out_.fault = Fault::Protocol;
            out_.error = QStringLiteral("a compressed answer cut short");
        } else if (code == CURLE_OK) {
            long status = 0;
            curl_easy_getinfo(easy(), CURLINFO_RESPONSE_CODE, &status);
            out_.response = std::move(head_.response);
            out_.response.status = static_cast<int>(status);
            out_.response.body = std::move(body_in_);
            out_.fault = Fault::None;
        } else if (repeat_) {
            out_.fault = Fault::NoConnection;
            out_.error = QStringLiteral("the kept connection was closed by the server, and the request may not be repeated");
        } else if (head_.malformed) {
            out_.fault = Fault::Protocol;
            out_.error = QStringLiteral("a malformed Content-Length");
        } else if (tooLarge_) {
            out_.fault = Fault::Protocol;
            out_.error = QStringLiteral("an answer larger than %1 bytes").arg(kMaxApiBody);
        } else if (badCoding_) {
            out_.fault = Fault::Protocol;
            out_.error = QStringLiteral("a compressed answer that does not inflate");
        } else {
            out_.error = errorText(code);
            out_.neverLeft = code == CURLE_FAILED_INIT;
            out_.fault = code == CURLE_OPERATION_TIMEDOUT                   ? Fault::Timeout
                         : isCertificate(code)                              ? Fault::Certificate
                         : isProtocol(code, out_.error.toUtf8().constData()) ? Fault::Protocol
                                                                             : Fault::NoConnection;
        }
        done_.set();
    }

private:
    void append(const QByteArray& line) { headers_ = curl_slist_append(headers_, line.constData()); }

    // Ends the exchange before libcurl does.
    void end(Fault fault, const QString& why) {
        if (done_.isSet()) return;
        guard_.stop();
        Multi::get().remove(this);
        out_.fault = fault;
        out_.error = why;
        done_.set();
    }

    static size_t onHeader(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Exchange*>(self);
        if (Multi::get().abandoned(x)) return 0;
        if (!x->head_.line(data, size)) return 0;
        if (x->head_.whole && x->head_.length && x->body_in_.capacity() == 0 &&
            x->head_.response.header("content-encoding").isEmpty()) {
            const qint64 announced = x->head_.length->toLongLong();
            if (announced > 0 && announced <= kMaxApiBody) x->body_in_.reserve(static_cast<qsizetype>(announced));
        }
        if (x->head_.whole && x->request_.limitUntilHead && !x->stalling_) {
            x->stalling_ = true;
            x->guard_.start(x->request_.stallLimit);
        }
        return size;
    }

    static size_t onBody(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Exchange*>(self);
        if (Multi::get().abandoned(x)) return 0;
        if (x->stalling_) x->guard_.start(x->request_.stallLimit);
        if (!x->codingKnown_) {
            x->codingKnown_ = true;
            const QByteArray coding = x->head_.response.header("content-encoding").trimmed().toLower();
            if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") x->inflater_.emplace(coding);
        }
        if (x->inflater_) {
            switch (x->inflater_->feed(data, size, x->body_in_, kMaxApiBody)) {
                case Inflater::State::TooLarge:
                    x->tooLarge_ = true;
                    return 0;
                case Inflater::State::Failed:
                    x->badCoding_ = true;
                    return 0;
                default:
                    return size;
            }
        }
        if (x->body_in_.size() + static_cast<qint64>(size) > kMaxApiBody) {
            x->tooLarge_ = true;
            return 0;
        }
        x->body_in_.append(data, static_cast<qsizetype>(size));
        return size;
    }

    // Called before each sending of the request, on the connection it goes on: a second time
    // means libcurl found the kept connection closed before a byte of the answer and sends it
    // again on another; the rule above says whether it may.
    static int onSend(void* self, char*, char*, int, int) {
        auto* x = static_cast<Exchange*>(self);
        ++x->sends_;
        if (x->sends_ == 1 || (x->sends_ == 2 && mayRepeat(x->request_))) return CURL_PREREQFUNC_OK;
        x->repeat_ = true;
        return CURL_PREREQFUNC_ABORT;
    }

    Request request_;
    QByteArray body_;
    curl_slist* headers_ = nullptr;
    HeadReader head_;
    QByteArray body_in_;
    QTimer guard_;
    Latch done_;
    Outcome out_;
    int sends_ = 0;
    bool repeat_ = false;
    bool tooLarge_ = false;
    bool badCoding_ = false;
    bool stalling_ = false;
    bool codingKnown_ = false;
    std::optional<Inflater> inflater_;
};

QCoro::Task<net::Exchanged> send(Request request) {
    const QString scheme = request.url.scheme().toLower();
    if ((scheme != QLatin1String("https") && scheme != QLatin1String("http")) || request.url.host().isEmpty())
        co_return net::Exchanged{Fault::Protocol, {}, QStringLiteral("not an http(s) address")};
    // libcurl 7.88 may put a transfer on an HTTP/2 connection whose proxy tunnel is still being
    // set up, and fail it before a byte of it is sent ("no filter connected"); started again on
    // a connection of its own, it goes. That is no repeat: the request never left.
    const bool forCaller = !request.caller.isNull();
    for (int start = 0;; ++start) {
        if (forCaller && !request.caller)
            co_return net::Exchanged{Fault::Cancelled, {}, QStringLiteral("the caller went")};
        Exchange exchange(request, start > 0);
        Exchange::Outcome out = co_await exchange.run();
        if (out.neverLeft && start == 0) continue;
        co_return net::Exchanged{out.fault, std::move(out.response), std::move(out.error)};
    }
}

// ---- downloads from elsewhere

class Download final : public Transfer {
public:
    Download(const net::Fetch& fetch, const QUrl& url, std::function<void(Download*, CURLcode)> ended)
        : fetch_(fetch), ended_(std::move(ended)) {
        CURL* e = easy();
        const QByteArray encoded = url.toEncoded(QUrl::FullyEncoded | QUrl::RemoveFragment);
        curl_easy_setopt(e, CURLOPT_URL, encoded.constData());
        for (const auto& [name, value] : fetch.headers) headers_ = curl_slist_append(headers_, (name + ": " + value).constData());
        if (!hasHeader(fetch.headers, "User-Agent"))
            headers_ = curl_slist_append(headers_, "User-Agent: Mozilla/5.0");
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_);
        curl_easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
        cap_ = fetch.maxBytes >= 0 ? fetch.maxBytes : kMaxDownload;
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(cap_));
        curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &Download::onHeader);
        curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
        curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &Download::onBody);
        curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &Download::onProgress);
        curl_easy_setopt(e, CURLOPT_XFERINFODATA, this);
        curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(kConnectLimit.count()));
        if (fetch.limit.count() > 0) curl_easy_setopt(e, CURLOPT_TIMEOUT_MS, static_cast<long>(fetch.limit.count()));
        if (fetch.idleLimit.count() > 0) {
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_LIMIT, 1L);
            curl_easy_setopt(e, CURLOPT_LOW_SPEED_TIME, static_cast<long>(std::max<qint64>(1, (fetch.idleLimit.count() + 999) / 1000)));
        }
        trust(fetch.extraCaPem);
    }
    ~Download() override { curl_slist_free_all(headers_); }

    void finished(CURLcode code) override { ended_(this, code); }

    HeadReader head;
    QByteArray body;
    bool tooLarge = false;
    bool aborted = false;

private:
    static size_t onHeader(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Download*>(self);
        return x->aborted || !x->head.line(data, size) ? 0 : size;
    }
    static size_t onBody(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Download*>(self);
        if (x->aborted) return 0;
        // A redirect's own body is nobody's.
        if (x->head.response.status >= 300 && x->head.response.status < 400) return size;
        if (x->body.size() + static_cast<qint64>(size) > x->cap_) {
            x->tooLarge = true;
            return 0;
        }
        x->body.append(data, static_cast<qsizetype>(size));
        return size;
    }
    static int onProgress(void* self, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t) {
        auto* x = static_cast<Download*>(self);
        if (x->aborted) return 1;
        if (x->head.response.status >= 300 && x->head.response.status < 400) return 0;
        if (received == x->lastReceived_ && total == x->lastTotal_) return 0;
        x->lastReceived_ = received;
        x->lastTotal_ = total;
        if (x->fetch_.progress && (received > 0 || total > 0)) {
            // On the event loop: a listener may end this download, which libcurl does not
            // allow from inside its call.
            QMetaObject::invokeMethod(&Multi::get(), [progress = x->fetch_.progress, received, total] {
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
    CurlFetch(net::Fetch fetch, QObject* context, std::function<void(net::Fetched)> done)
        : fetch_(std::move(fetch)), context_(context), watchesContext_(context != nullptr), done_(std::move(done)) {
        if (context) {
            // Nobody to tell: the download stops.
            QObject::connect(context, &QObject::destroyed, this, [this] {
                if (current_) current_->aborted = true;
                stop();
            });
        }
        start(fetch_.url);
    }
    ~CurlFetch() override { stop(); }

    void abort() override {
        if (ended_ || !current_) return;
        current_->aborted = true;
        Multi::get().remove(current_.get());
        net::Fetched out;
        out.end = net::Fetched::End::Failed;
        out.error = QStringLiteral("aborted");
        deliver(std::move(out));
    }

private:
    void start(const QUrl& url) {
        url_ = url;
        current_ = std::make_unique<Download>(fetch_, url, [this](Download* d, CURLcode code) { ended(d, code); });
        Multi::get().add(current_.get());
    }

    void stop() {
        if (current_ && current_->added) Multi::get().remove(current_.get());
    }

    void ended(Download* d, CURLcode code) {
        net::Fetched out;
        long status = 0;
        curl_easy_getinfo(d->easy(), CURLINFO_RESPONSE_CODE, &status);
        out.status = static_cast<int>(status);
        if (code == CURLE_OK && status >= 300 && status < 400) {
            char* location = nullptr;
            curl_easy_getinfo(d->easy(), CURLINFO_REDIRECT_URL, &location);
            if (location) {
                const QUrl to = QUrl::fromEncoded(QByteArray(location));
                if (redirects_ >= kMaxRedirects) {
                    out.error = QStringLiteral("too many redirects");
                } else if (!followable(to)) {
                    out.error = QStringLiteral("a redirect not followed: %1").arg(to.scheme());
                } else {
                    ++redirects_;
                    QTimer::singleShot(0, this, [this, to] { start(to); });
                    return;
                }
                out.end = net::Fetched::End::Failed;
                deliver(std::move(out));
                return;
            }
        }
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
        const QString scheme = to.scheme().toLower();
        if (scheme != QLatin1String("https") && scheme != QLatin1String("http")) return false;
        if (url_.scheme().toLower() == QLatin1String("https") && scheme != QLatin1String("https")) return false;
        return !fetch_.allowRedirect || fetch_.allowRedirect(to);
    }

    void deliver(net::Fetched out) {
        if (ended_) return;
        ended_ = true;
        if (watchesContext_ && !context_) return;
        QObject* on = context_ ? context_.data() : static_cast<QObject*>(&Multi::get());
        auto done = std::make_shared<std::function<void(net::Fetched)>>(std::move(done_));
        auto value = std::make_shared<net::Fetched>(std::move(out));
        QMetaObject::invokeMethod(on, [done, value] { (*done)(std::move(*value)); }, Qt::QueuedConnection);
    }

    net::Fetch fetch_;
    QPointer<QObject> context_;
    const bool watchesContext_;
    std::function<void(net::Fetched)> done_;
    std::unique_ptr<Download> current_;
    QUrl url_;
    int redirects_ = 0;
    bool ended_ = false;
};

class Network final : public net::Facility {
public:
    QCoro::Task<net::Exchanged> exchange(http::Request request) override { return send(std::move(request)); }
    void closeIdleConnections() override { Multi::get().closeIdle(); }
    int idleConnectionCount() override { return Multi::get().idleCount(); }
    std::unique_ptr<net::FetchJob> fetch(net::Fetch fetch, QObject* context,
                                         std::function<void(net::Fetched)> done) override {
        return std::make_unique<CurlFetch>(std::move(fetch), context, std::move(done));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static Network network;
    return static_cast<net::Facility*>(&network);
}
