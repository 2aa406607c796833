// How fast ApiClient turns a large answer into JSON: a page of 2,000 products (about
// 1 MB) served by the fake store on 127.0.0.1, fetched and decoded through ApiClient::get.

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/api_client.h"
#include "fakestore/server.h"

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
BENCHMARK(BM_DecodeProductPage)->Unit(benchmark::kMillisecond)->MinTime(2.0);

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
