// The counter's offline road: scanning and searching a 50,000-row catalogue snapshot, an
// offline sale with a 10,000-row snapshot until its queue entry is on disk, and replaying
// 500 queued sales against the seeded store (the store devstore serves) on 127.0.0.1.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/api_client.h"
#include "services/offline_store.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "fakestore/fakestore.h"
#include "fakestore/seeded_pos.h"
#include "services/pos_service.h"
#include "services/sync_service.h"

namespace {

using bench_support::runToEnd;


// A fresh preferences file in its own folder for one benchmark.
struct FreshPrefs {
    QTemporaryDir dir;
    FreshPrefs() {
        paths::setAppSupportDir(dir.path());
        Prefs::install(std::make_shared<SafePrefsStore>());
        OfflineStore::dropCachesForTest();
        ApiClient::token = QStringLiteral("bench");
        ApiClient::subdomain = QStringLiteral("demo");
        runToEnd(Prefs::instance().load());
    }
    ~FreshPrefs() {
        Prefs::install(nullptr);
        OfflineStore::dropCachesForTest();
    }
};

std::vector<Json> catalogRows(int count) {
    std::vector<Json> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "62%011d", i + 1);
        rows.push_back(Json{{"variant_id", "v" + std::to_string(i + 1)},
                            {"product_id", "p" + std::to_string(i + 1)},
                            {"product_name", "منتج تجريبي رقم " + std::to_string(i + 1)},
                            {"variant_name", i % 4 ? "Default" : "كبير"},
                            {"sku", "SKU-" + std::to_string(i + 1)},
                            {"barcode", code},
                            {"price", 1000 + (i % 50) * 250},
                            {"stock_quantity", 100},
                            {"allow_backorder", false},
                            {"tax_rate", 0},
                            {"image_url", nullptr}});
    }
    return rows;
}

void BM_ScanLookup50k(benchmark::State& state) {
    FreshPrefs prefs;
    runToEnd(OfflineStore::saveCatalog(catalogRows(50000)));
    int i = 0;
    for (auto _ : state) {
        char code[16];
        std::snprintf(code, sizeof code, "62%011d", (i++ * 7919) % 50000 + 1);
        auto found = runToEnd(PosService::searchLocal(QString::fromLatin1(code)));
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ScanLookup50k)->Unit(benchmark::kMicrosecond);

void BM_SearchLocal50k(benchmark::State& state) {
    FreshPrefs prefs;
    runToEnd(OfflineStore::saveCatalog(catalogRows(50000)));
    const QString queries[] = {QStringLiteral("رقم 4999"), QStringLiteral("sku-123"), QStringLiteral("لا شيء يطابق"),
                               QStringLiteral("منتج")};
    const QString query = queries[state.range(0)];
    for (auto _ : state) {
        auto found = runToEnd(PosService::searchLocal(query));
        benchmark::DoNotOptimize(found);
    }
    state.SetLabel(query.toStdString());
}
// 0: a name found late, 1: SKU letters, 2: no match (every row looked at), 3: many matches.
BENCHMARK(BM_SearchLocal50k)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

std::string closedOrigin() {
    fakestore::Server probe;
    (void)probe.start();
    const std::string origin = probe.origin();
    probe.stop();
    return origin;
}

void BM_OfflineSale10k(benchmark::State& state) {
    FreshPrefs prefs;
    qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(closedOrigin()));
    runToEnd(OfflineStore::saveCatalog(catalogRows(10000)));
    const auto products = runToEnd(OfflineStore::catalog());
    int i = 0;
    for (auto _ : state) {
        if (i % 50 == 49) {
            state.PauseTiming();
            runToEnd(OfflineStore::saveQueue({}));
            state.ResumeTiming();
        }
        std::vector<PosSaleLine> lines;
        for (int k = 0; k < 3; ++k) lines.push_back(PosSaleLine{products[static_cast<size_t>((i * 31 + k * 977) % 10000)], 1});
        auto sold = runToEnd(PosService::sellSmart(std::move(lines), QStringLiteral("cash"), QStringLiteral("@offline"),
                                                   0, 5000, 3750, 0, 3750));
        if (!sold.offline) state.SkipWithError("the sale went online");
        ++i;
    }
    qunsetenv("KAVREL_API_ORIGIN");
}
BENCHMARK(BM_OfflineSale10k)->Iterations(200)->Unit(benchmark::kMillisecond);

void BM_Replay500(benchmark::State& state) {
    FreshPrefs prefs;
    fakestore::Server server;
    fakestore::SeededStore store(server);
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(server.origin()));
    ApiClient::token = QString::fromStdString(store.signIn(fakestore::SeededStore::kOwnerEmail, "demo"));
    int64_t sent = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<PendingOp> ops;
        for (int i = 0; i < 500; ++i) {
            PendingOp op;
            op.type = QStringLiteral("sale");
            op.ref = offline_store::generateUuidV4();
            op.payload = Json{{"pos_session_id", "@offline"},
                              {"items", Json::parse(R"([{"variant_id":"v1","quantity":1,"unit_price":2500}])")},
                              {"payments", Json::parse(R"([{"method":"cash","amount":2500}])")},
                              {"client_reference", op.ref.toStdString()},
                              {"sold_at", "2026-12-14T09:00:00.000Z"}};
            ops.push_back(std::move(op));
        }
        runToEnd(OfflineStore::saveQueue(std::move(ops)));
        state.ResumeTiming();
        const SyncOutcome outcome = runToEnd(SyncService::syncPending());
        if (outcome.synced != 500 || outcome.pending != 0) state.SkipWithError("replay incomplete");
        sent += outcome.synced;
    }
    state.counters["sales_per_s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    server.stop();
    qunsetenv("KAVREL_API_ORIGIN");
}
BENCHMARK(BM_Replay500)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
