// The APIs' exchanges: a request of the program's to its store, its one retry, its limits, its
// size caps and its inflated answer.
#include <QCoreApplication>
#include <QLocale>
#include <QTimer>
#include <algorithm>
#include <coroutine>
#include <cstring>
#include <memory>
#include <vector>
#include <zlib.h>

#include "plugins/network/network_internal.h"

namespace kavrel_net {

namespace {

// A coroutine waits on it until it is set; it resumes on the event loop, never inside set()
// (nor inside libcurl) and never at once: an exchange that fails as it starts (a refused connection) still ends
// on a later turn, as every answer does, so no caller sees its request end before it returns.
class Latch {
public:
    void set() {
        if (set_) return;
        set_ = true;
        if (!waiter_) return;
        // Set as libcurl's ended transfers are handed over on a turn of the event loop, the
        // waiter runs as soon as that hand-over ends: an event of its own cost a wake-up and a
        // turn of the loop a request.
        if (multi::delivering())
            multi::resumeAfterTurn(std::exchange(waiter_, {}));
        else
            resumeLater(std::exchange(waiter_, {}));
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
    static void resumeLater(std::coroutine_handle<> waiter) { multi::resumeLater(waiter); }

    bool set_ = false;
    std::coroutine_handle<> waiter_;
};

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
        // libcurl's own buffer refused a header line longer than any server sends (as "out of
        // memory" before 8.6, as "too large" since).
        case CURLE_OUT_OF_MEMORY:
#if LIBCURL_VERSION_NUM >= 0x080600
        case CURLE_TOO_LARGE:
#endif
            return true;
        case CURLE_RECV_ERROR:  // libcurl's chunk and head parsers say so in their text alone
            return std::strstr(error, "chunked") != nullptr || std::strstr(error, "header") != nullptr;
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

// The header lines of a request as libcurl sends them: the request's own, and none of
// libcurl's that the request did not ask for. The lists of the last few header sets are kept:
// an API's requests carry the same few headers, and a list built anew cost a dozen
// allocations a request. A list stays while a transfer that uses it runs.
std::shared_ptr<curl_slist> headerLines(const Headers& headers, bool withBody) {
    struct Kept {
        Headers headers;
        bool withBody;
        std::shared_ptr<curl_slist> lines;
    };
    static std::vector<Kept> kept;  // the most recent first
    for (auto it = kept.begin(); it != kept.end(); ++it) {
        if (it->withBody != withBody || it->headers != headers) continue;
        std::rotate(kept.begin(), it, it + 1);
        return kept.front().lines;
    }
    curl_slist* list = nullptr;
    const auto append = [&list](const QByteArray& line) { list = curl_slist_append(list, line.constData()); };
    for (const auto& [name, value] : headers) append(name + ": " + value);
    if (!hasHeader(headers, "Accept")) append("Accept:");
    if (withBody && !hasHeader(headers, "Content-Type")) append("Content-Type:");
    append("Expect:");
    if (!hasHeader(headers, "Accept-Language")) append("Accept-Language: " + acceptLanguage());
    if (!hasHeader(headers, "User-Agent")) append("User-Agent: Mozilla/5.0");
    if (!hasHeader(headers, "Accept-Encoding")) append("Accept-Encoding: gzip, deflate");
    std::shared_ptr<curl_slist> lines(list, &curl_slist_free_all);
    constexpr size_t kKeep = 4;
    if (kept.size() == kKeep) kept.pop_back();
    kept.insert(kept.begin(), Kept{headers, withBody, lines});
    return lines;
}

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
        bool sent = false;       // the request went out on a connection
    };

    Exchange(const Request& request, bool ownConnection)
        : mayRepeat_(mayRepeat(request)),
          limitUntilHead_(request.limitUntilHead),
          limit_(request.limit),
          stallLimit_(request.stallLimit),
          maxBytes_(request.maxBytes >= 0 ? request.maxBytes : kMaxApiBody) {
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
        headers_ = headerLines(request.headers, request.body.has_value());
        curl_easy_setopt(e, CURLOPT_HTTPHEADER, headers_.get());
        // Inflated here as it arrives (Inflater); the cap counts the inflated bytes too.
        curl_easy_setopt(e, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxBytes_));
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
        // that wait); for an upload, until the head, and then the limit again for the body,
        // with the stall limit inside it.
        multi::setDeadline(this, request.limit);
        if (request.caller) {
            callerGone_ = QObject::connect(request.caller.data(), &QObject::destroyed,
                                           [this] { end(Fault::Cancelled, QStringLiteral("the caller went")); });
        }
    }
    ~Exchange() override { QObject::disconnect(callerGone_); }

    void expired() override { end(Fault::Timeout, QStringLiteral("no answer within the limit")); }

    // Awaited as `co_await exchange.start()`; then outcome() holds how it ended. Not a task of
    // its own: a coroutine frame a request spared.
    [[nodiscard]] Latch::Awaiter start() {
        multi::add(this);
        return done_.wait();
    }
    Outcome& outcome() { return out_; }

    void finished(CURLcode code) override {
        if (done_.isSet()) return;
        multi::clearDeadline(this);
        out_.sent = sends_ > 0;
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
            out_.error = QString::fromLatin1(head_.malformed);
        } else if (tooLarge_) {
            out_.fault = Fault::Protocol;
            out_.error = QStringLiteral("an answer larger than %1 bytes").arg(maxBytes_);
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

    // Ends the exchange before libcurl does.
    void end(Fault fault, const QString& why) {
        if (done_.isSet()) return;
        multi::clearDeadline(this);
        multi::remove(this);
        out_.sent = sends_ > 0;
        out_.fault = fault;
        out_.error = why;
        done_.set();
    }

    static size_t onHeader(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Exchange*>(self);
        if (multi::abandoned(x)) return 0;
        if (!x->head_.line(data, size)) return 0;
        if (x->head_.whole && x->head_.length && x->body_in_.capacity() == 0 &&
            x->head_.response.header("content-encoding").isEmpty()) {
            const qint64 announced = x->head_.length->toLongLong();
            if (announced > 0 && announced <= x->maxBytes_) x->body_in_.reserve(static_cast<qsizetype>(announced));
        }
        if (x->head_.whole && x->limitUntilHead_ && !x->stalling_) {
            x->stalling_ = true;
            x->bodyEnd_ = std::chrono::steady_clock::now() + x->limit_;
            x->armStall();
        }
        return size;
    }

    // Until the next piece of the body: the stall limit, but never past the body's own end,
    // so a body trickled a byte at a time still ends.
    void armStall() {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(bodyEnd_ - std::chrono::steady_clock::now());
        multi::setDeadline(this, std::clamp(left, std::chrono::milliseconds(0), stallLimit_));
    }

    static size_t onBody(char* data, size_t, size_t size, void* self) {
        auto* x = static_cast<Exchange*>(self);
        if (multi::abandoned(x)) return 0;
        if (x->stalling_) x->armStall();
        if (!x->codingKnown_) {
            x->codingKnown_ = true;
            const QByteArray coding = x->head_.response.header("content-encoding").trimmed().toLower();
            if (coding == "gzip" || coding == "x-gzip" || coding == "deflate") x->inflater_.emplace(coding);
        }
        if (x->inflater_) {
            switch (x->inflater_->feed(data, size, x->body_in_, x->maxBytes_)) {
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
        if (x->body_in_.size() + static_cast<qint64>(size) > x->maxBytes_) {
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
        if (x->sends_ == 1 || (x->sends_ == 2 && x->mayRepeat_)) return CURL_PREREQFUNC_OK;
        x->repeat_ = true;
        return CURL_PREREQFUNC_ABORT;
    }

    // What it keeps of its request (the request itself is its caller's).
    const bool mayRepeat_;
    const bool limitUntilHead_;
    const std::chrono::milliseconds limit_;
    const std::chrono::milliseconds stallLimit_;
    const qint64 maxBytes_;
    std::chrono::steady_clock::time_point bodyEnd_;
    QByteArray body_;
    std::shared_ptr<curl_slist> headers_;
    HeadReader head_;
    QByteArray body_in_;
    QMetaObject::Connection callerGone_;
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

}  // namespace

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
        co_await exchange.start();
        Exchange::Outcome& out = exchange.outcome();
        if (out.neverLeft && start == 0) continue;
        co_return net::Exchanged{out.fault, std::move(out.response), std::move(out.error), out.sent};
    }
}

}  // namespace kavrel_net
