#pragma once

// The network plugin's parts, shared by its files: the multi handle's driver and the transfer
// every request and download is (network_multi.cpp), the head of an answer, the APIs'
// exchanges (network_exchange.cpp) and the downloads from elsewhere (network_download.cpp).
// Nothing here leaves the plugin.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QObject>
#include <QString>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <curl/curl.h>

#include "platform/network.h"

namespace kavrel_net {

using http::Headers;
using http::Request;
using http::Response;
using net::Fault;
using namespace std::chrono_literals;

// A JSON answer of an API larger than this is no answer of ours (the largest, a catalogue page
// or a report, is about a megabyte): it is refused as it arrives, after decompression, so a
// small compressed body cannot grow into the memory of the counter. Parsed, JSON text takes
// ten times its size and more.
constexpr curl_off_t kMaxApiBody = 16LL * 1024 * 1024;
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

// Seconds a kept connection may lie idle before it is not reused.
long idleAgeSeconds();
bool hasHeader(const Headers& headers, const char* name);
// Certificates trusted besides the system's, added to the TLS context libcurl made.
CURLcode addTrust(CURL*, void* context, void* pems);

// A large answer is read in few large pieces, each one turn of the event loop.
constexpr long kReadBuffer = 64 * 1024;

class Transfer {
public:
    Transfer();
    virtual ~Transfer();
    Transfer(const Transfer&) = delete;
    Transfer& operator=(const Transfer&) = delete;

    CURL* easy() const { return easy_; }
    bool added = false;

    // libcurl is done with it (removed from the multi handle already).
    virtual void finished(CURLcode code) = 0;
    // Its deadline (multi::setDeadline) has come.
    virtual void expired() {}

    // Where its deadline is kept, while it has one.
    std::multimap<std::chrono::steady_clock::time_point, Transfer*>::iterator deadline;
    bool hasDeadline = false;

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

    // The sockets libcurl opened and has not closed yet.
    static std::set<curl_socket_t>& openSockets();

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

// The multi handle, on the window's thread (network_multi.cpp).
namespace multi {
// The transfer leaves now: on a kept connection it is written before this returns.
void add(Transfer* t);
// Takes the transfer out, unfinished (inside one of libcurl's callbacks, as soon as it returns).
void remove(Transfer* t);
// Taken out from inside a callback, and not yet gone: its callbacks stop it.
bool abandoned(Transfer* t);
// What answers are handed over on (the window's thread).
QObject* context();
// Closes the kept connections: now, when nothing runs, else when the last transfer ends.
void closeIdle();
// Kept connections that their servers have not closed.
int idleCount();
// Calls t->expired() after `in`, unless set again or cleared first. One timer serves every
// transfer's deadline: a timer of each transfer's own cost a registration, a connection and an
// object a request.
void setDeadline(Transfer* t, std::chrono::milliseconds in);
void clearDeadline(Transfer* t);
// While libcurl's ended transfers are handed over on a turn of the event loop: a waiter given to
// resumeAfterTurn() is resumed as soon as that hand-over ends, with no event of its own.
bool delivering();
void resumeAfterTurn(std::coroutine_handle<> waiter);
// Resumes the waiter on a later turn of the event loop.
void resumeLater(std::coroutine_handle<> waiter);
}  // namespace multi

// ---- the head of an answer, as libcurl hands it over line by line

// Heads no server of ours sends: larger than this in all, or more interim answers before the
// final one than this. Such a server is broken, not the network.
constexpr qint64 kMaxHeadBytes = 64 * 1024;
constexpr int kMaxInterimHeads = 8;

struct HeadReader {
    Response response;
    bool whole = false;  // the final head (not an interim 1xx) has ended
    // Why the head cannot be trusted (the transfer stops), or none.
    const char* malformed = nullptr;
    std::optional<QByteArray> length;
    qint64 bytes = 0;  // of every line so far
    int interim = 0;   // heads before the one read now

    // False to stop the transfer. Only a header's name and value are copied out of the line.
    bool line(const char* data, size_t size) {
        QByteArrayView text(data, static_cast<qsizetype>(size));
        if ((bytes += static_cast<qint64>(size)) > kMaxHeadBytes) malformed = "a head larger than any server sends";
        if (malformed) return false;
        while (!text.isEmpty() && (text.back() == '\n' || text.back() == '\r')) text.chop(1);
        if (text.startsWith("HTTP/")) {  // a new head: an interim one is forgotten
            if (response.status != 0 && ++interim > kMaxInterimHeads) {
                malformed = "interim answers without end";
                return false;
            }
            response = Response();
            response.headers.reserve(16);
            length.reset();
            const qsizetype space = text.indexOf(' ');
            response.status = space > 0 ? text.sliced(space + 1).first(std::min<qsizetype>(3, text.size() - space - 1)).toInt() : 0;
            // No request of ours asks to switch protocols: what follows is no HTTP answer.
            if (response.status == 101) malformed = "a switch of protocols no request asked for";
            return !malformed;
        }
        if (text.isEmpty()) {
            if (response.status >= 200) whole = true;
            return !malformed;
        }
        if ((text.front() == ' ' || text.front() == '\t') && !response.headers.empty()) {
            QByteArray& last = response.headers.back().second;  // a folded line continues the last
            last += ' ';
            last += text.trimmed();
            return true;
        }
        const qsizetype colon = text.indexOf(':');
        if (colon <= 0) return true;
        const QByteArrayView value = text.sliced(colon + 1).trimmed();
        // libcurl reads "1x" as 1 and the last of two lengths; either is an answer no one
        // can trust to end where it says.
        if (text.first(colon).compare("content-length", Qt::CaseInsensitive) == 0) {
            bool digits = !value.isEmpty();
            for (char c : value) digits = digits && c >= '0' && c <= '9';
            if (!digits || (length && *length != value)) malformed = "a malformed Content-Length";
            length = value.toByteArray();
        }
        response.headers.emplace_back(text.first(colon).toByteArray(), value.toByteArray());
        return !malformed;
    }
};

// An API exchange (network_exchange.cpp).
QCoro::Task<net::Exchanged> send(Request request);

// A download with its redirects (network_download.cpp).
std::unique_ptr<net::FetchJob> startFetch(net::Fetch fetch, QObject* context, std::function<void(net::Fetched)> done);

}  // namespace kavrel_net
