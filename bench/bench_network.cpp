// The program's HTTP exchange beside raw libcurl, in the same run and interleaved: the CPU the
// window's thread spends per small GET and per sale POST, 1 and 6 in flight, against the same
// local server. The floor is libcurl's multi interface driven by socket actions from a bare
// poll() loop, with the options and header lines the program's transfers use; the figure is
// http::exchange as the API client calls it (the network plugin on the window's event loop).
// Each round runs both sides, in alternating order; the report gives the median of the
// rounds' ratios, their spread, and the load average.

#include <QCoreApplication>
#include <QEventLoop>
#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <poll.h>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/http_transport.h"
#include "fakestore/fakestore.h"

namespace {

using namespace std::chrono_literals;

// Gives the CPU time of the calling thread alone, in microseconds, so work on other threads is not
// counted. For example, 2 s and 500,000 ns give 2,000,500 µs.
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Gives the one-minute load average, or -1 when getloadavg cannot supply it, so a missing value
// shows in the counters as -1.
double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

// Interpolates linearly between sorted neighbours, and returns 0 for an empty vector. The vector
// is taken by value, so sorting leaves the caller's order alone. With 21 ratios, q=0.5 gives
// at=10.0, which is exactly v[10]. With 4 values, q=0.5 gives at=1.5, so v[1]+0.5*(v[2]-v[1]).
double quantile(std::vector<double> v, double q) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const double at = q * static_cast<double>(v.size() - 1);
    const size_t lo = static_cast<size_t>(at);
    // hi is clamped so that q=1 (at=size-1) does not read past the end. The interpolation weight
    // is then 0 anyway.
    const size_t hi = std::min(lo + 1, v.size() - 1);
    return v[lo] + (v[hi] - v[lo]) * (at - static_cast<double>(lo));
}

// What the store answers: a shift's state for the GET, a recorded sale for the POST.
const std::string kShift =
    R"({"data":{"id":"s-1","status":"open","opened_at":"2026-12-17T08:00:00Z","opening_balance":50000,"cash_sales":125000,"card_sales":0,"warehouse_id":"w-1"}})";
const std::string kSaleAnswer =
    R"({"data":{"id":"t-1","reference":"POS-000123","total":3750,"paid":5000,"change":1250,"status":"completed","client_reference":"6f1c3f2e-2b7a-4d0e-9d3c-1c2b3a4d5e6f"}})";
const std::string kSaleBody =
    R"({"pos_session_id":"s-1","items":[{"variant_id":"v1","quantity":1,"unit_price":2500},{"variant_id":"v2","quantity":1,"unit_price":1250}],"payments":[{"method":"cash","amount":5000}],"client_reference":"6f1c3f2e-2b7a-4d0e-9d3c-1c2b3a4d5e6f","sold_at":"2026-12-17T09:00:00.000Z"})";

// The header lines the API client sends, and those the plugin adds, as they leave.
std::vector<std::string> headerLines(bool withBody) {
    // Both sides send this same list. Only the POST adds Content-Type. "Expect:" with no value
    // keeps libcurl from adding its own Expect header to the POST.
    std::vector<std::string> lines{"Accept: application/json"};
    if (withBody) lines.emplace_back("Content-Type: application/json");
    lines.emplace_back("X-Tenant-Subdomain: demo");
    lines.emplace_back("Authorization: Bearer 1|aVeryOrdinaryLookingSanctumTokenOfFortyCharacters");
    lines.emplace_back("X-App-Platform: windows");
    lines.emplace_back("Expect:");
    lines.emplace_back("Accept-Language: en,*");
    lines.emplace_back("User-Agent: Mozilla/5.0");
    lines.emplace_back("Accept-Encoding: gzip, deflate");
    return lines;
}

// ---- the floor: libcurl's multi interface from a bare poll() loop

class RawCurl {
public:
    // The socket and timer callbacks write libcurl's wishes into watched_ and timeoutMs_, which
    // turn() reads on its next wait. The limit of six connections per host matches the largest
    // inFlight the benchmark uses. The two header lists are built once and shared by every handle.
    RawCurl() {
        multi_ = curl_multi_init();
        curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &RawCurl::onSocket);
        curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &RawCurl::onTimer);
        curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
        curl_multi_setopt(multi_, CURLMOPT_MAX_HOST_CONNECTIONS, 6L);
        curl_multi_setopt(multi_, CURLMOPT_MAXCONNECTS, 24L);
        for (bool body : {false, true}) {
            // This is a reference to the member pointer, so curl_slist_append's returned head is
            // stored back into getHeaders_ or postHeaders_.
            curl_slist*& list = body ? postHeaders_ : getHeaders_;
            for (const std::string& line : headerLines(body)) list = curl_slist_append(list, line.c_str());
        }
    }
    // Every handle ever created is in all_, whether in use or not. free_ holds only pointers that
    // are also in all_, so deleting through all_ frees each handle once.
    ~RawCurl() {
        for (Easy* e : all_) {
            curl_easy_cleanup(e->easy);
            delete e;
        }
        curl_multi_cleanup(multi_);
        curl_slist_free_all(getHeaders_);
        curl_slist_free_all(postHeaders_);
    }

    // Sends `count` requests, `inFlight` at a time; false when one failed.
    bool run(const std::string& url, bool post, int count, int inFlight) {
        // The inner loop tops the transfers up to inFlight, and each turn() then reaps the ended
        // ones. With count=300 and inFlight=6, six start at once, and each completion lets one
        // more start until done reaches 300. turn() is called before && ok, so a failure does not
        // stop the run.
        int started = 0, done = 0;
        bool ok = true;
        while (done < count) {
            while (started < count && started - done < inFlight) {
                start(url, post);
                ++started;
            }
            ok = turn(done) && ok;
        }
        return ok;
    }

private:
    // A pooled transfer: its libcurl handle, the buffers for the answer's headers and body, and
    // libcurl's error text.
    struct Easy {
        CURL* easy = nullptr;
        std::string head, body;
        char error[CURL_ERROR_SIZE];
    };

    // Reuses a freed handle when one is there. curl_easy_reset clears its options, which is why
    // every option is set again below.
    void start(const std::string& url, bool post) {
        Easy* e;
        if (free_.empty()) {
            all_.push_back(new Easy);
            e = all_.back();
            e->easy = curl_easy_init();
        } else {
            e = free_.back();
            free_.pop_back();
            curl_easy_reset(e->easy);
        }
        e->head.clear();
        e->body.clear();
        CURL* c = e->easy;
        curl_easy_setopt(c, CURLOPT_BUFFERSIZE, 64L * 1024);
        // CURLOPT_PRIVATE lets turn() get this Easy back from a finished handle.
        curl_easy_setopt(c, CURLOPT_PRIVATE, e);
        curl_easy_setopt(c, CURLOPT_ERRORBUFFER, e->error);
        curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(c, CURLOPT_TCP_KEEPALIVE, 1L);
        curl_easy_setopt(c, CURLOPT_TCP_KEEPIDLE, 30L);
        curl_easy_setopt(c, CURLOPT_TCP_KEEPINTVL, 10L);
        curl_easy_setopt(c, CURLOPT_MAXAGE_CONN, 60L);
        curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
        curl_easy_setopt(c, CURLOPT_URL, url.c_str());
        curl_easy_setopt(c, CURLOPT_PATH_AS_IS, 1L);
        // CURLOPT_POSTFIELDS does not copy the body; it points at kSaleBody's storage, which lives
        // as long as the program.
        if (post) {
            curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, "POST");
            curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(kSaleBody.size()));
            curl_easy_setopt(c, CURLOPT_POSTFIELDS, kSaleBody.c_str());
        }
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, post ? postHeaders_ : getHeaders_);
        // Content decoding is off, so the body is kept as it came over the wire.
        curl_easy_setopt(c, CURLOPT_HTTP_CONTENT_DECODING, 0L);
        curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(64) * 1024 * 1024);
        curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, &RawCurl::onHead);
        curl_easy_setopt(c, CURLOPT_HEADERDATA, e);
        curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &RawCurl::onBody);
        curl_easy_setopt(c, CURLOPT_WRITEDATA, e);
        curl_easy_setopt(c, CURLOPT_PREREQFUNCTION, &RawCurl::onSend);
        curl_easy_setopt(c, CURLOPT_PREREQDATA, e);
        curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 15000L);
        curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, 30000L);
        // After the handle is added, a timeout action makes libcurl begin the transfer at once. It
        // then reports the transfer's socket through onSocket, before the next poll.
        curl_multi_add_handle(multi_, c);
        int running = 0;
        curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
    }

    // One wait and what it woke; counts the ended transfers into `done`.
    bool turn(int& done) {
        // The poll set is rebuilt from watched_ on every turn, because libcurl may add, change or
        // drop sockets between turns.
        std::vector<pollfd> fds;
        for (const auto& [s, what] : watched_) {
            short events = 0;
            if (what == CURL_POLL_IN || what == CURL_POLL_INOUT) events |= POLLIN;
            if (what == CURL_POLL_OUT || what == CURL_POLL_INOUT) events |= POLLOUT;
            fds.push_back(pollfd{s, events, 0});
        }
        // timeoutMs_ of -1 means libcurl has no timer pending, so poll waits up to 1,000 ms.
        // Otherwise poll waits only as long as libcurl asked, and 0 means return at once.
        const int ready = ::poll(fds.data(), fds.size(), timeoutMs_ < 0 ? 1000 : static_cast<int>(timeoutMs_));
        int running = 0;
        // When poll times out or fails, a timeout action lets libcurl run its due timers, such as
        // connect and transfer timeouts.
        if (ready <= 0) {
            curl_multi_socket_action(multi_, CURL_SOCKET_TIMEOUT, 0, &running);
        } else {
            for (const pollfd& p : fds) {
                if (!p.revents) continue;
                int flags = 0;
                // A hang-up is passed to libcurl as readable, so it reads the close and ends the
                // transfer.
                if (p.revents & (POLLIN | POLLHUP)) flags |= CURL_CSELECT_IN;
                if (p.revents & POLLOUT) flags |= CURL_CSELECT_OUT;
                if (p.revents & POLLERR) flags |= CURL_CSELECT_ERR;
                curl_multi_socket_action(multi_, p.fd, flags, &running);
            }
        }
        bool ok = true;
        int left = 0;
        // Drains every finished transfer. A transfer counts as ok only with CURLE_OK, status 200
        // and a non-empty body.
        while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            Easy* e = nullptr;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &e);
            long status = 0;
            curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
            ok = ok && msg->data.result == CURLE_OK && status == 200 && !e->body.empty();
            // The handle is removed from the multi before it goes back to free_, so start() can
            // add it again.
            curl_multi_remove_handle(multi_, msg->easy_handle);
            free_.push_back(e);
            ++done;
        }
        return ok;
    }

    // Keeps each socket's wanted directions in watched_, and drops the socket when libcurl asks
    // for its removal.
    static int onSocket(CURL*, curl_socket_t s, int what, void* self, void*) {
        auto* r = static_cast<RawCurl*>(self);
        if (what == CURL_POLL_REMOVE)
            r->watched_.erase(s);
        else
            r->watched_[s] = what;
        return 0;
    }
    // Stores libcurl's next timeout. -1 clears it, and turn() then falls back to a 1,000 ms wait.
    static int onTimer(CURLM*, long ms, void* self) {
        static_cast<RawCurl*>(self)->timeoutMs_ = ms;
        return 0;
    }
    static int onSend(void*, char*, char*, int, int) { return CURL_PREREQFUNC_OK; }
    // Both write callbacks append the chunk and return its full size. Returning less would make
    // libcurl abort the transfer. libcurl always passes 1 as the item size, so the byte count is
    // the third argument.
    static size_t onHead(char* data, size_t, size_t size, void* self) {
        static_cast<Easy*>(self)->head.append(data, size);
        return size;
    }
    static size_t onBody(char* data, size_t, size_t size, void* self) {
        static_cast<Easy*>(self)->body.append(data, size);
        return size;
    }

    CURLM* multi_;
    curl_slist* getHeaders_ = nullptr;
    curl_slist* postHeaders_ = nullptr;
    // Maps each socket to the CURL_POLL_* value libcurl last gave for it.
    std::map<curl_socket_t, int> watched_;
    long timeoutMs_ = -1;
    std::vector<Easy*> all_;
    std::vector<Easy*> free_;
};

// ---- the program's exchange

http::Request programRequest(const QUrl& url, bool post) {
    // Carries the same five header values as the first lines of headerLines. The body is
    // kSaleBody, so both sides send identical requests.
    http::Request request;
    request.method = post ? "POST" : "GET";
    request.url = url;
    request.headers.emplace_back("Accept", "application/json");
    if (post) request.headers.emplace_back("Content-Type", "application/json");
    request.headers.emplace_back("X-Tenant-Subdomain", "demo");
    request.headers.emplace_back("Authorization", "Bearer 1|aVeryOrdinaryLookingSanctumTokenOfFortyCharacters");
    request.headers.emplace_back("X-App-Platform", "windows");
    if (post) {
        request.body = QByteArray::fromStdString(kSaleBody);
        request.repeatable = true;
    }
    return request;
}

// Sends `count` requests through http::exchange, `inFlight` at a time, on the event loop.
bool runProgram(const QUrl& url, bool post, int count, int inFlight) {
    // Runs the requests as coroutines on a local event loop. Each finished request starts the next
    // one, which keeps inFlight going until count have started.
    QEventLoop loop;
    int started = 0, done = 0;
    bool ok = true;
    // Declared before the coroutine lambda so that the coroutine can call it once it is assigned
    // below.
    std::function<void()> startOne;
    // Any exception marks the run failed. done is still counted, so the loop still ends.
    auto one = [&]() -> QCoro::Task<> {
        try {
            auto call = http::exchange(programRequest(url, post));
            http::Response answer = co_await std::move(call);
            ok = ok && answer.status == 200 && !answer.body.isEmpty();
        } catch (...) {
            ok = false;
        }
        ++done;
        if (started < count) startOne();
        if (done == count) loop.quit();
    };
    std::vector<QCoro::Task<>> running;
    // Reserving count slots means push_back never reallocates while tasks already running are held
    // in the vector.
    running.reserve(static_cast<size_t>(count));
    startOne = [&] {
        ++started;
        running.push_back(one());
    };
    while (started < std::min(inFlight, count)) startOne();
    // If every request ended before this point, quit has already been called. exec would then wait
    // with nothing left to end it, so it is skipped.
    if (done < count) loop.exec();
    return ok;
}

// args: 0 for the small GET, 1 for the sale POST; requests in flight; the store's time to
// answer in milliseconds (0: at once, so the answer is often read before the request's call
// returns; 1: after the request left, as over a network, read when its socket wakes the loop).
void BM_ExchangeBesideRawCurl(benchmark::State& state) {
    // range(0) selects GET or POST, range(1) the number in flight, and range(2) the store's delay
    // in milliseconds.
    const bool post = state.range(0) == 1;
    const int inFlight = static_cast<int>(state.range(1));
    const int answerMs = static_cast<int>(state.range(2));
    constexpr int kRounds = 21;
    // Gives 120 requests per side per round with a delay and 300 without, rounded down to a
    // multiple of inFlight. With inFlight=6, 120/6*6=120.
    const int perRound = (answerMs > 0 ? 120 : 300) / inFlight * inFlight;

    fakestore::Server server;
    server.on("GET", "/api/v1/pos/sessions/current", [answerMs](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::text(kShift, 200, "application/json");
        r.delayMs = answerMs;
        return r;
    });
    server.on("POST", "/api/v1/pos/sales", [answerMs](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::text(kSaleAnswer, 200, "application/json");
        r.delayMs = answerMs;
        return r;
    });
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    const std::string url = server.origin() + (post ? "/api/v1/pos/sales" : "/api/v1/pos/sessions/current");
    const QUrl qurl(QString::fromStdString(url));

    // One RawCurl lives across all rounds, so its connections stay open between them.
    RawCurl raw;
    // Connections opened and libraries warmed up on both sides before anything is counted.
    if (!raw.run(url, post, 2 * inFlight, inFlight) || !runProgram(qurl, post, 2 * inFlight, inFlight)) {
        state.SkipWithError("a warm-up request failed");
        return;
    }
    std::vector<double> ratios, oursUs, floorUs;
    bool ok = true;
    // With Iterations(1) this body runs once and holds all 21 rounds. A failed request stops the
    // remaining rounds.
    for (auto _ : state) {
        for (int round = 0; round < kRounds && ok; ++round) {
            double ours = 0, bare = 0;
            const auto program = [&] {
                const double t0 = threadCpuUs();
                ok = runProgram(qurl, post, perRound, inFlight) && ok;
                ours = (threadCpuUs() - t0) / perRound;
            };
            const auto floor = [&] {
                const double t0 = threadCpuUs();
                ok = raw.run(url, post, perRound, inFlight) && ok;
                bare = (threadCpuUs() - t0) / perRound;
            };
            // The order alternates so that drift in load or warm state falls on both sides evenly.
            if (round % 2 == 0) {
                program();
                floor();
            } else {
                floor();
                program();
            }
            server.clearRequests();
            oursUs.push_back(ours);
            floorUs.push_back(bare);
            // A ratio of 1.5 means, for example, 45 µs of the program's thread CPU per request
            // against 30 µs for raw libcurl.
            ratios.push_back(ours / bare);
        }
    }
    // The counters are still filled after an error, from the rounds that ran.
    if (!ok) state.SkipWithError("a request failed");
    state.counters["ratio_median"] = quantile(ratios, 0.5);
    state.counters["ratio_p10"] = quantile(ratios, 0.1);
    state.counters["ratio_p90"] = quantile(ratios, 0.9);
    state.counters["ours_cpu_us"] = quantile(oursUs, 0.5);
    state.counters["floor_cpu_us"] = quantile(floorUs, 0.5);
    state.counters["load_avg_1m"] = loadAverage();
    http::closeIdleConnections();
    server.stop();
}
// The args give 2×2×2 = 8 cases. Each case is one iteration, since each one runs its own 21
// rounds.
BENCHMARK(BM_ExchangeBesideRawCurl)
    ->ArgsProduct({{0, 1}, {1, 6}, {0, 1}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

// A QCoreApplication must exist before the benchmarks run, because runProgram creates a
// QEventLoop. That is why this main replaces BENCHMARK_MAIN.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
