// The multi handle's driver: libcurl's multi interface on the window's event loop, a socket
// notifier per socket libcurl watches and one timer for its time-outs; and the transfer every
// request and download is, with the easy handles kept for the next.
#include <QCoreApplication>
#include <QPointer>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <coroutine>
#include <vector>
#include <cstdlib>
#include <map>
#include <set>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "plugins/network/network_internal.h"

namespace kavrel_net {

namespace {
// Read once while the multi handle lives (a test sets another between its handles), not with
// every transfer: the environment is searched line by line.
long& keptIdleAge() {
    static long seconds = 0;
    return seconds;
}
}  // namespace

long idleAgeSeconds() {
    long& kept = keptIdleAge();
    if (kept > 0) return kept;
    kept = kIdleAgeSeconds;
    const char* set = std::getenv("KAVREL_HTTP_IDLE_AGE_MS");
    const long ms = set && *set ? std::strtol(set, nullptr, 10) : 0;
    if (ms > 0) kept = std::max(1L, (ms + 999) / 1000);  // libcurl counts whole seconds
    return kept;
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

namespace {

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
        act(CURL_SOCKET_TIMEOUT, 0, false);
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
        clearDeadline(t);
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
        connect(&timer_, &QTimer::timeout, this, [this] { onTimeout(); });
        limits_.setSingleShot(true);
        connect(&limits_, &QTimer::timeout, this, [this] { onLimits(); });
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
        keptIdleAge() = 0;
        timer_.stop();
        for (auto& [s, watch] : watches_) unwatch(watch);
        watches_.clear();
        // Ended transfers still to be handed over on the next turn: the timer is their turn.
        if (!later_.empty()) arm(0);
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
    // libcurl moves its next time-out with nearly every step of every transfer, and setting the
    // timer each time cost a timer's registration or two a request: the timer only ever moves
    // to an earlier time. Running early (or for a time-out libcurl has dropped), it calls libcurl,
    // which finds nothing due, and is then set to libcurl's next time-out (onTimeout).
    static int onTimer(CURLM*, long ms, void* self) {
        auto* m = static_cast<Multi*>(self);
        if (ms < 0) return 0;
        if (ms == 0 && m->inCurl_ > 0) {
            m->now_ = true;
            return 0;
        }
        m->arm(ms);
        return 0;
    }

    void arm(long ms) {
        ms = std::min<long>(ms, 24L * 3600 * 1000);
        const auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        if (timer_.isActive() && dueAt_ <= due) return;
        dueAt_ = due;
        timer_.start(static_cast<int>(ms));
    }

    // The timer runs for libcurl's time-out, for waiters to resume, or early: libcurl is called
    // only when one of its time-outs has come.
    void onTimeout() {
        long next = -1;
        if (multi_ && curl_multi_timeout(multi_, &next) == CURLM_OK && next == 0) act(CURL_SOCKET_TIMEOUT, 0);
        if (!later_.empty()) {
            std::vector<std::coroutine_handle<>> waiters;
            waiters.swap(later_);
            for (std::coroutine_handle<> waiter : waiters) waiter.resume();
        }
        if (!multi_ || timer_.isActive()) return;
        if (curl_multi_timeout(multi_, &next) == CURLM_OK && next >= 0) arm(next);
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
            arm(0);
        }
    }

    // `fromLoop`: called on a turn of the event loop (a socket or the timer), where the ended
    // transfers' waiters may run at once; else (a transfer being added) they run on a later turn.
    void act(curl_socket_t s, int flags, bool fromLoop = true) {
        if (!multi_) return;
        int running = 0;
        ++inCurl_;
        curl_multi_socket_action(multi_, s, flags, &running);
        --inCurl_;
        runDue();
        int left = 0;
        // A transfer's end may start another (the next picture of a map), which calls in again
        // from inside this loop: the ends still to be handed over here keep their own way.
        const bool outer = delivering_;
        delivering_ = fromLoop;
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
            delivering_ = fromLoop;
        }
        delivering_ = outer;
        closeIfAsked();
        if (ready_.empty()) return;
        std::vector<std::coroutine_handle<>> ready;
        ready.swap(ready_);
        for (std::coroutine_handle<> waiter : ready) waiter.resume();
        ready.clear();
        if (ready_.empty()) ready_.swap(ready);  // its room kept for the next turn
    }

public:
    bool delivering() const { return delivering_; }
    void resumeAfterTurn(std::coroutine_handle<> waiter) { ready_.push_back(waiter); }
    // On the next turn, by the timer at once: a posted event cost a wake-up of the loop (a
    // write and a read) where a due timer costs nothing more than the turn.
    void resumeLater(std::coroutine_handle<> waiter) {
        later_.push_back(waiter);
        arm(0);
    }

    void setDeadline(Transfer* t, std::chrono::milliseconds in) {
        clearDeadline(t);
        const Clock::time_point at = Clock::now() + in;
        t->deadline = deadlines_.emplace(at, t);
        t->hasDeadline = true;
        if (!limits_.isActive() || at < limitsAt_) armLimits(at);
    }
    // The timer stays: running for nothing, it finds nothing due.
    void clearDeadline(Transfer* t) {
        if (!t->hasDeadline) return;
        deadlines_.erase(t->deadline);
        t->hasDeadline = false;
    }

private:
    using Clock = std::chrono::steady_clock;

    void armLimits(Clock::time_point at) {
        limitsAt_ = at;
        const auto ms = std::chrono::ceil<std::chrono::milliseconds>(at - Clock::now()).count();
        limits_.start(static_cast<int>(std::clamp<long long>(ms, 0, 24LL * 3600 * 1000)));
    }

    void onLimits() {
        // A transfer ended by its limit may set or clear others' (its caller starting another).
        while (!deadlines_.empty() && deadlines_.begin()->first <= Clock::now()) {
            Transfer* t = deadlines_.begin()->second;
            clearDeadline(t);
            t->expired();
        }
        if (!deadlines_.empty() && !limits_.isActive()) armLimits(deadlines_.begin()->first);
    }

    CURLM* multi_ = nullptr;
    QTimer timer_;
    QTimer limits_;  // the transfers' deadlines
    Clock::time_point limitsAt_;  // when it runs, while it is active
    std::multimap<Clock::time_point, Transfer*> deadlines_;
    std::vector<std::coroutine_handle<>> ready_;  // waiters resumed at the end of this turn
    std::vector<std::coroutine_handle<>> later_;  // waiters resumed on the next turn
    bool delivering_ = false;
    std::chrono::steady_clock::time_point dueAt_;  // when the timer runs, while it is active
    std::map<curl_socket_t, Watch> watches_;
    std::set<Transfer*> transfers_;
    std::set<Transfer*> abandoned_;
    int inCurl_ = 0;
    bool now_ = false;  // libcurl asked to be called again at once
    bool closeAsked_ = false;
};

}  // namespace

Transfer::Transfer() : easy_(HandlePool::take()) {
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

std::set<curl_socket_t>& Transfer::openSockets() {
    static std::set<curl_socket_t> all;
    return all;
}

int Transfer::closeSocket(void*, curl_socket_t s) {
    openSockets().erase(s);
    if (Multi* m = Multi::current()) m->closed(s);
    return ::close(s);
}

Transfer::~Transfer() {
    if (Multi* m = Multi::current()) m->forget(this);
    HandlePool::give(easy_);
}

namespace multi {
void add(Transfer* t) { Multi::get().add(t); }
void remove(Transfer* t) { Multi::get().remove(t); }
bool abandoned(Transfer* t) { return Multi::get().abandoned(t); }
QObject* context() { return &Multi::get(); }
void closeIdle() { Multi::get().closeIdle(); }
int idleCount() { return Multi::get().idleCount(); }
void setDeadline(Transfer* t, std::chrono::milliseconds in) { Multi::get().setDeadline(t, in); }
void clearDeadline(Transfer* t) {
    if (Multi* m = Multi::current()) m->clearDeadline(t);
}
bool delivering() {
    Multi* m = Multi::current();
    return m && m->delivering();
}
void resumeAfterTurn(std::coroutine_handle<> waiter) { Multi::get().resumeAfterTurn(waiter); }
void resumeLater(std::coroutine_handle<> waiter) {
    if (Multi* m = Multi::current()) {
        m->resumeLater(waiter);
        return;
    }
    QMetaObject::invokeMethod(QCoreApplication::instance(), [waiter] { waiter.resume(); }, Qt::QueuedConnection);
}
}  // namespace multi

}  // namespace kavrel_net
