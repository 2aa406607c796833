// How fast ApiClient turns a large answer into JSON: a page of 2,000 products (about
// 1 MB) served by the fake store on 127.0.0.1, fetched and decoded through ApiClient::get,
// and the same page decoded into product records through ProductsService::list. The parse
// and the decode run on workers, so rates are per wall-clock second, not per second of the
// calling thread; the longest gap of a 1 ms timer on the calling thread is noted beside an
// idle run of the same timer.

#include <QCoreApplication>
#include <QCoroTimer>
#include <QTimer>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>

#include <dlfcn.h>
#include <httplib.h>
#include <time.h>

#include "bench_support.h"
#include "core/http_transport.h"
#include "platform/network.h"
#include "core/api_client.h"
#include "fakestore/server.h"
#include "services/products_service.h"

namespace {

using bench_support::runToEnd;

fakestore::Json productPage(int count) {
    fakestore::Json page = fakestore::Json::object();
    fakestore::Json items = fakestore::Json::array();
    for (int i = 0; i < count; ++i) {
        fakestore::Json variants = fakestore::Json::array();
        for (int v = 0; v < 1; ++v) {
            variants.push_back({{"id", i * 10 + v},
                                {"name", v == 0 ? "أحمر / M" : "أزرق / L"},
                                {"price", 125000.5 + v},
                                {"stock", (i * 7 + v) % 40},
                                {"sku", "SKU-" + std::to_string(i) + "-" + std::to_string(v)},
                                {"barcode", std::to_string(6291041500213LL + i * 10 + v)},
                                {"is_active", true}});
        }
        items.push_back({{"id", 100000 + i},
                         {"name", "قميص قطني رقم " + std::to_string(i)},
                         {"slug", "product-" + std::to_string(i)},
                         {"base_price", 125000.5},
                         {"compare_at_price", nullptr},
                         {"cost_price", 90000},
                         {"status", i % 3 ? "active" : "draft"},
                         {"track_inventory", true},
                         {"category", {{"id", i % 25}, {"name", "ملابس"}}},
                         {"images", {{{"id", i}, {"url", "https://cdn.example.test/p/" + std::to_string(i) + ".jpg"}}}},
                         {"variants", variants},
                         {"description", "قطن"},
                         {"created_at", "2024-05-01T10:00:00Z"}});
    }
    page["data"] = items;
    page["meta"] = {{"current_page", 1}, {"last_page", 3}, {"per_page", count}, {"total", count * 3}};
    return page;
}


void BM_DecodeProductPage(benchmark::State& state) {
    fakestore::Server server;
    if (!server.start()) {
        state.SkipWithError("the fake server did not start");
        return;
    }
    const std::string body = productPage(2000).dump();
    server.on("GET", "/api/v1/dashboard/products", [&body](const fakestore::Request&) {
        fakestore::Response r;
        r.body = body;
        return r;
    });
    qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(server.origin()));
    ApiClient::token = QStringLiteral("bench");
    ApiClient::subdomain = QStringLiteral("demo");
    const QString path = QStringLiteral("/dashboard/products");

    size_t items = 0;
    for (auto _ : state) {
        const Json page = runToEnd(ApiClient::get(path));
        items = page["data"].size();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["answer_bytes"] = static_cast<double>(body.size());
    state.counters["products"] = static_cast<double>(items);
    server.stop();
}
BENCHMARK(BM_DecodeProductPage)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// Gaps of a 1 ms precise timer on the calling thread.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const auto now = std::chrono::steady_clock::now();
            longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
            last_ = now;
        });
        last_ = std::chrono::steady_clock::now();
        timer_.start();
    }
    double longest() const { return longest_; }

private:
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    double longest_ = 0;
};

QCoro::Task<> idle(int ms) { co_await QCoro::sleepFor(std::chrono::milliseconds(ms)); }

// The page fetched and decoded into records, as the products list does.
void BM_DecodeProductPageIntoRecords(benchmark::State& state) {
    fakestore::Server server;
    if (!server.start()) {
        state.SkipWithError("the fake server did not start");
        return;
    }
    const std::string body = productPage(2000).dump();
    server.on("GET", "/api/v1/dashboard/products", [&body](const fakestore::Request&) {
        fakestore::Response r;
        r.body = body;
        return r;
    });
    qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(server.origin()));
    ApiClient::token = QStringLiteral("bench");
    ApiClient::subdomain = QStringLiteral("demo");

    double idleGap = 0;
    {
        StallProbe probe;
        runToEnd(idle(300));
        idleGap = probe.longest();
    }
    size_t items = 0;
    StallProbe probe;
    for (auto _ : state) {
        const auto page = runToEnd(ProductsService::list());
        items = page.items.size();
        benchmark::DoNotOptimize(page);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
    state.counters["products"] = static_cast<double>(items);
    state.counters["longest_gap_ms"] = probe.longest();
    state.counters["idle_gap_ms"] = idleGap;
    server.stop();
}
BENCHMARK(BM_DecodeProductPageIntoRecords)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

// The decode alone, without the network, to show what the exchange itself costs.
void BM_ParseProductPageOnly(benchmark::State& state) {
    const std::string body = productPage(2000).dump();
    for (auto _ : state) {
        auto parsed = json::tryParse(body);
        benchmark::DoNotOptimize(parsed);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * body.size()));
}
BENCHMARK(BM_ParseProductPageOnly)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The window thread's CPU per exchange through the network facility: a small GET, a sale POST
// and a catalogue page, one at a time and six in flight. The floor is the same requests from a
// bare client (cpp-httplib, one kept connection) on the same thread, in the same run. When
// KAVREL_COMPARE_NETWORK_PLUGIN names another build of the network plugin, its exchanges run
// interleaved with ours, round by round, and the ratio is reported beside the floor's.
// Args: what (0 small GET, 1 sale POST, 2 page), requests in flight.
double threadCpuUs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

net::Facility* comparedFacility() {
    static net::Facility* other = []() -> net::Facility* {
        const QByteArray path = qgetenv("KAVREL_COMPARE_NETWORK_PLUGIN");
        if (path.isEmpty()) return nullptr;
        void* library = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        auto entry = reinterpret_cast<void* (*)()>(dlsym(library, "kavrel_plugin_facility"));
        return entry ? static_cast<net::Facility*>(entry()) : nullptr;
    }();
    return other;
}

void BM_TransportCpu(benchmark::State& state) {
    const int what = static_cast<int>(state.range(0));
    const int inFlight = static_cast<int>(state.range(1));
    fakestore::Server server;
    if (!server.start()) {
        state.SkipWithError("the fake server did not start");
        return;
    }
    const std::string small = R"({"data":{"id":"s-1","status":"open","opened_at":"2026-12-14T09:00:00Z","opening_balance":0}})";
    const std::string page = productPage(1850).dump();
    const std::string sale = R"({"data":{"id":"t-1","invoice_number":"POS-000123","total":125000.5,"status":"completed"}})";
    server.on("GET", "/api/v1/small", [&](const fakestore::Request&) { return fakestore::Response::text(small, 200, "application/json"); });
    server.on("GET", "/api/v1/page", [&](const fakestore::Request&) { return fakestore::Response::text(page, 200, "application/json"); });
    server.on("POST", "/api/v1/sale", [&](const fakestore::Request&) { return fakestore::Response::text(sale, 201, "application/json"); });
    const char* path = what == 0 ? "/api/v1/small" : what == 1 ? "/api/v1/sale" : "/api/v1/page";
    const std::string saleBody = R"({"pos_session_id":"s-1","payment_method":"cash","items":[{"variant_id":"v-1","quantity":2,"unit_price":62500.25}],"discount_amount":0,"paid_amount":125000.5,"client_reference":"7d1c2c1e-5b7e-4a53-9a51-6f1f4e2b9c10","sold_at":"2026-12-14T09:00:00.000Z"})";
    const http::Headers headers{{"Accept", "application/json"}, {"Content-Type", "application/json"},
                                {"X-Tenant-Subdomain", "demo"}, {"Authorization", "Bearer bench-token-0123456789"}};
    const int perRound = what == 2 ? 12 : 240;

    const auto through = [&](net::Facility* network) -> QCoro::Task<int> {
        int ok = 0;
        for (int sent = 0; sent < perRound; sent += inFlight) {
            std::vector<QCoro::Task<net::Exchanged>> running;
            for (int i = 0; i < inFlight; ++i) {
                http::Request request;
                request.method = what == 1 ? "POST" : "GET";
                request.url = QUrl(QString::fromStdString(server.origin()) + QLatin1String(path));
                request.headers = headers;
                if (what == 1) request.body = QByteArray::fromStdString(saleBody);
                running.push_back(network->exchange(std::move(request)));
            }
            for (auto& task : running) {
                const net::Exchanged out = co_await std::move(task);
                if (out.fault == net::Fault::None && out.response.status < 300) ++ok;
            }
        }
        co_return ok;
    };
    httplib::Client plain(server.origin());
    plain.set_keep_alive(true);
    plain.set_tcp_nodelay(true);
    httplib::Headers plainHeaders;
    for (const auto& [name, value] : headers) plainHeaders.emplace(name.toStdString(), value.toStdString());
    const auto floor = [&] {
        int ok = 0;
        for (int i = 0; i < perRound; ++i) {
            auto res = what == 1 ? plain.Post(path, plainHeaders, saleBody, "application/json") : plain.Get(path, plainHeaders);
            if (res && res->status < 300) ++ok;
        }
        return ok;
    };

    net::Facility* ours = net::facility();
    net::Facility* other = comparedFacility();
    double oursUs = 0, otherUs = 0, floorUs = 0;
    int64_t oursOk = 0, otherOk = 0, floorOk = 0;
    // Connections made before the measuring: the cost of a kept connection is what is compared.
    (void)runToEnd(through(ours));
    if (other) (void)runToEnd(through(other));
    int round = 0;
    for (auto _ : state) {
        const auto measureOurs = [&] {
            const double t0 = threadCpuUs();
            oursOk += runToEnd(through(ours));
            oursUs += threadCpuUs() - t0;
        };
        const auto measureOther = [&] {
            if (!other) return;
            const double t0 = threadCpuUs();
            otherOk += runToEnd(through(other));
            otherUs += threadCpuUs() - t0;
        };
        if (round++ % 2 == 0) {
            measureOurs();
            measureOther();
        } else {
            measureOther();
            measureOurs();
        }
        const double t0 = threadCpuUs();
        floorOk += floor();
        floorUs += threadCpuUs() - t0;
    }
    if (oursOk > 0 && floorOk > 0) {
        state.counters["ours_cpu_us_per_request"] = oursUs / static_cast<double>(oursOk);
        state.counters["floor_cpu_us_per_request"] = floorUs / static_cast<double>(floorOk);
        state.counters["ours_over_floor"] = (oursUs / oursOk) / (floorUs / floorOk);
    }
    if (otherOk > 0 && oursOk > 0) {
        state.counters["other_cpu_us_per_request"] = otherUs / static_cast<double>(otherOk);
        state.counters["ours_over_other"] = (oursUs / oursOk) / (otherUs / otherOk);
        state.counters["other_over_floor"] = (otherUs / otherOk) / (floorUs / floorOk);
    }
    state.counters["answer_bytes"] = static_cast<double>(what == 0 ? small.size() : what == 1 ? sale.size() : page.size());
    state.counters["load_avg_1m"] = [] {
        double load[1] = {0};
        return getloadavg(load, 1) == 1 ? load[0] : -1.0;
    }();
    server.stop();
}
BENCHMARK(BM_TransportCpu)->Args({0, 1})->Args({0, 6})->Args({1, 1})->Args({1, 6})->Args({2, 1})
    ->Iterations(12)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
