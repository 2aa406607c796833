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

#include "bench_support.h"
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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
