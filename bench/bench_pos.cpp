// The counter's offline road: an offline sale until it is committed, at catalogue sizes from
// 1,000 to 200,000 rows and with 0 or 10,000 operations already queued; scanning and
// searching the catalogue; and replaying 2,000 queued sales against the seeded store (the
// store devstore serves) on 127.0.0.1.

#include <httplib.h>

#include <QCoreApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QCoroNetworkReply>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "bench_support.h"
#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/formatters.h"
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

// A catalogue of `rows` rows and a queue of `queued` operations in a fresh folder.
void fill(int rows, int queued) {
    runToEnd(OfflineStore::saveCatalog(catalogRows(rows)));
    if (queued == 0) return;
    std::vector<PendingOp> ops;
    ops.reserve(static_cast<size_t>(queued));
    for (int i = 0; i < queued; ++i) {
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = offline_store::generateUuidV4();
        op.payload = Json{{"pos_session_id", "@offline"},
                          {"items", Json::parse(R"([{"variant_id":"v1","quantity":1,"unit_price":2500}])")},
                          {"client_reference", op.ref.toStdString()},
                          {"sold_at", "2026-12-14T09:00:00.000Z"}};
        op.meta = Json{{"label", "بيع — قطعة واحدة"}, {"total", 2500}};
        ops.push_back(std::move(op));
    }
    runToEnd(OfflineStore::saveQueue(std::move(ops)));
}

std::string closedOrigin() {
    fakestore::Server probe;
    (void)probe.start();
    const std::string origin = probe.origin();
    probe.stop();
    return origin;
}

std::vector<PosSaleLine> threeLines(const std::vector<PosProduct>& products, int i) {
    std::vector<PosSaleLine> lines;
    for (int k = 0; k < 3; ++k)
        lines.push_back(PosSaleLine{products[static_cast<size_t>((i * 31 + k * 977) % products.size())], 1});
    return lines;
}

// The whole offline sale, as the checkout calls it: the refused connection to the store,
// the queued operation and the lowered stock committed together.
void BM_OfflineSale(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int queued = static_cast<int>(state.range(1));
    FreshPrefs prefs;
    qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(closedOrigin()));
    fill(rows, queued);
    // A few products are enough to sell; reading all of them is not part of a sale.
    std::vector<PosProduct> products;
    for (int k = 0; k < 50; ++k) {
        char code[16];
        std::snprintf(code, sizeof code, "62%011d", (k * 3989) % rows + 1);
        products.push_back(runToEnd(PosService::searchLocal(QString::fromLatin1(code))).at(0));
    }
    int i = 0;
    for (auto _ : state) {
        auto sold = runToEnd(PosService::sellSmart({.lines = threeLines(products, i), .method = QStringLiteral("cash"), .sessionId = QStringLiteral("@offline"), .discount = 0, .paid = 5000, .subtotal = 3750, .tax = 0, .total = 3750}));
        if (!sold.offline) state.SkipWithError("the sale went online");
        ++i;
    }
    qunsetenv("KAVREL_API_ORIGIN");
}
BENCHMARK(BM_OfflineSale)
    ->ArgsProduct({{1000, 10000, 50000, 200000}, {0, 10000}})
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

// The durable part alone: from the call to the commit of the operation and its stock.
void BM_SaleCommit(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int queued = static_cast<int>(state.range(1));
    FreshPrefs prefs;
    fill(rows, queued);
    int i = 0;
    for (auto _ : state) {
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = offline_store::generateUuidV4();
        op.payload = Json{{"client_reference", op.ref.toStdString()}};
        op.createdAt = PosService::soldAtNow();
        std::vector<std::pair<QString, int64_t>> stock;
        for (int k = 0; k < 3; ++k) stock.emplace_back(QStringLiteral("v%1").arg((i * 31 + k * 977) % rows + 1), -1);
        if (!runToEnd(OfflineStore::enqueueWithStock(std::move(op), std::move(stock))))
            state.SkipWithError("not committed");
        ++i;
    }
}
BENCHMARK(BM_SaleCommit)
    ->ArgsProduct({{1000, 10000, 50000, 200000}, {0, 10000}})
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

// The floor: the same transaction as a sale's (the queued row and three stock changes, each a
// read and a write of the catalogue row) on a bare connection to the same file, with the same
// journal and sync settings, and nothing else of the store around it.
class FloorSale {
public:
    explicit FloorSale(const std::string& path)
        : db_(path, SQLite::OPEN_READWRITE),
          insert_(db_, "INSERT INTO queue(ref, type, created_at, error, payload, meta, owner) VALUES(?, 'sale', ?, NULL, ?, '{}', 'demo')"),
          find_(db_, "SELECT pos, row FROM catalog WHERE variant_id=? ORDER BY pos LIMIT 1"),
          update_(db_, "UPDATE catalog SET row=? WHERE pos=?") {
        db_.setBusyTimeout(5000);  // the store's checkpoint may be under way on its own thread
        db_.exec("PRAGMA journal_mode=WAL");
        db_.exec("PRAGMA synchronous=FULL");
        db_.exec("PRAGMA cache_size=-16384");
    }
    void checkpoint() { db_.exec("PRAGMA wal_checkpoint(TRUNCATE)"); }
    void run(int i, int rows) {
        const std::string ref = offline_store::generateUuidV4().toStdString();
        SQLite::Transaction tx(db_, SQLite::TransactionBehavior::IMMEDIATE);
        insert_.reset();
        insert_.bind(1, ref);
        insert_.bind(2, PosService::soldAtNow().toStdString());
        insert_.bind(3, Json{{"client_reference", ref}}.dump());
        insert_.exec();
        for (int k = 0; k < 3; ++k) {
            find_.reset();
            find_.bind(1, "v" + std::to_string((i * 31 + k * 977) % rows + 1));
            if (!find_.executeStep()) continue;
            const int64_t pos = find_.getColumn(0).getInt64();
            Json row = Json::parse(find_.getColumn(1).getString());
            find_.reset();
            row["stock_quantity"] = formatters::asInt(row["stock_quantity"]) - 1;
            update_.reset();
            update_.bind(1, row.dump());
            update_.bind(2, pos);
            update_.exec();
        }
        tx.commit();
    }

private:
    SQLite::Database db_;
    SQLite::Statement insert_, find_, update_;
};

// The floor of BM_SaleCommit, on its own.
void BM_SaleCommitFloor(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int queued = static_cast<int>(state.range(1));
    FreshPrefs prefs;
    fill(rows, queued);
    OfflineStore::dropCachesForTest();
    FloorSale floor(OfflineStore::databasePath().toStdString());
    int i = 0;
    for (auto _ : state) floor.run(i++, rows);
}
BENCHMARK(BM_SaleCommitFloor)
    ->ArgsProduct({{1000, 10000, 50000, 200000}, {0, 10000}})
    ->Iterations(500)
    ->Unit(benchmark::kMicrosecond);

// ---- the sale beside its floor, in one run
// On a machine that other work shares, figures taken a minute apart do not compare: the load
// moves more than the change does. So the sale and its floor take turns in rounds (which goes
// first alternates), each round gives one ratio, and the figure is the median of the rounds'
// ratios with their least and greatest beside it, and the load average of the run.


double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

double medianOf(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// args: catalogue rows, queued operations, and 0 for the commit alone (from the call to the
// committed operation and stock), 1 for the whole offline sale as the checkout calls it (the
// refused connection to the store included) or 2 for that refused attempt alone (the sale's
// post to a store that is not there, up to its failure), the part of a whole sale that no
// change to the sale or the queue can make cheaper.
void BM_SaleBesideFloor(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    const int queued = static_cast<int>(state.range(1));
    const bool whole = state.range(2) == 1;
    const bool attemptOnly = state.range(2) == 2;
    const QByteArray attemptBody = QByteArray::fromStdString(
        Json{{"pos_session_id", "@offline"}, {"items", Json::array()}, {"client_reference", "bench"}}.dump());
    constexpr int kRounds = 11;
    constexpr int kPerRound = 40;
    FreshPrefs prefs;
    qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(closedOrigin()));
    fill(rows, queued);
    std::vector<PosProduct> products;
    for (int k = 0; k < 50; ++k) {
        char code[16];
        std::snprintf(code, sizeof code, "62%011d", (k * 3989) % rows + 1);
        products.push_back(runToEnd(PosService::searchLocal(QString::fromLatin1(code))).at(0));
    }
    FloorSale floor(OfflineStore::databasePath().toStdString());
    // The store folds its log into the main file a moment after a write, on its own thread;
    // left alone, that fold would fall into whichever side runs next. Here it runs between
    // the turns, untimed, for both sides alike (a sale does not wait for it either).
    OfflineStore::setCheckpointDelay(-1);
    const auto fold = [&] { floor.checkpoint(); };
    const auto oneSale = [&](int i) {
        if (attemptOnly) {
            auto refused = [&]() -> QCoro::Task<bool> {
                try {
                    (void)co_await ApiClient::postEncoded(QStringLiteral("/dashboard/pos/transactions"), attemptBody, true);
                } catch (const ApiException& e) {
                    co_return !e.statusCode.has_value();
                }
                co_return false;
            };
            return runToEnd(refused());
        }
        if (whole) {
            auto sold = runToEnd(PosService::sellSmart({.lines = threeLines(products, i), .method = QStringLiteral("cash"),
                                                        .sessionId = QStringLiteral("@offline"), .discount = 0, .paid = 5000,
                                                        .subtotal = 3750, .tax = 0, .total = 3750}));
            return sold.offline;
        }
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = offline_store::generateUuidV4();
        op.payload = Json{{"client_reference", op.ref.toStdString()}};
        op.createdAt = PosService::soldAtNow();
        std::vector<std::pair<QString, int64_t>> stock;
        for (int k = 0; k < 3; ++k) stock.emplace_back(QStringLiteral("v%1").arg((i * 31 + k * 977) % rows + 1), -1);
        return runToEnd(OfflineStore::enqueueWithStock(std::move(op), std::move(stock)));
    };
    // Wall time, where the disk's flush weighs most (and a disk shared with other work moves
    // it most), and the CPU of the whole process (every thread: the database thread's too).
    struct Spent {
        double wallUs = 0, cpuUs = 0;
    };
    std::vector<double> ratios, cpuRatios, saleUs, floorUs, saleCpuUs, floorCpuUs;
    int i = 0;
    bool failed = false;
    const auto processCpuUs = [] {
        rusage r{};
        getrusage(RUSAGE_SELF, &r);
        return (r.ru_utime.tv_sec + r.ru_stime.tv_sec) * 1e6 + r.ru_utime.tv_usec + r.ru_stime.tv_usec;
    };
    const auto timed = [&](const auto& body) {
        const double cpu0 = processCpuUs();
        const auto from = std::chrono::steady_clock::now();
        body();
        const double wall = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - from).count();
        return Spent{wall / kPerRound, (processCpuUs() - cpu0) / kPerRound};
    };
    for (auto _ : state) {
        for (int round = 0; round < kRounds && !failed; ++round) {
            Spent sale, bare;
            const auto sales = [&] {
                sale = timed([&] {
                    for (int k = 0; k < kPerRound; ++k) failed = !oneSale(i++) || failed;
                });
            };
            const auto floors = [&] {
                bare = timed([&] {
                    for (int k = 0; k < kPerRound; ++k) floor.run(i++, rows);
                });
            };
            if (round % 2 == 0) {
                sales();
                fold();
                floors();
            } else {
                floors();
                fold();
                sales();
            }
            fold();
            saleUs.push_back(sale.wallUs);
            floorUs.push_back(bare.wallUs);
            saleCpuUs.push_back(sale.cpuUs);
            floorCpuUs.push_back(bare.cpuUs);
            ratios.push_back(sale.wallUs / bare.wallUs);
            cpuRatios.push_back(sale.cpuUs / bare.cpuUs);
        }
    }
    if (failed) state.SkipWithError("a sale was not kept offline");
    state.counters["ratio"] = medianOf(ratios);
    state.counters["ratio_min"] = *std::min_element(ratios.begin(), ratios.end());
    state.counters["ratio_max"] = *std::max_element(ratios.begin(), ratios.end());
    state.counters["cpu_ratio"] = medianOf(cpuRatios);
    state.counters["cpu_ratio_min"] = *std::min_element(cpuRatios.begin(), cpuRatios.end());
    state.counters["cpu_ratio_max"] = *std::max_element(cpuRatios.begin(), cpuRatios.end());
    state.counters["sale_us"] = medianOf(saleUs);
    state.counters["floor_us"] = medianOf(floorUs);
    state.counters["sale_cpu_us"] = medianOf(saleCpuUs);
    state.counters["floor_cpu_us"] = medianOf(floorCpuUs);
    state.counters["load_avg_1m"] = loadAverage();
    OfflineStore::setCheckpointDelay(1000);
    qunsetenv("KAVREL_API_ORIGIN");
}
BENCHMARK(BM_SaleBesideFloor)
    ->ArgsProduct({{10000, 50000, 200000}, {0, 10000}, {0, 1}})
    ->Args({10000, 0, 2})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_ScanLookup(benchmark::State& state) {
    const int rows = static_cast<int>(state.range(0));
    FreshPrefs prefs;
    fill(rows, 0);
    int64_t i = 0;
    for (auto _ : state) {
        char code[24];
        std::snprintf(code, sizeof code, "62%011lld", static_cast<long long>((i++ * 7919) % rows + 1));
        auto found = runToEnd(PosService::scanLocal(QString::fromLatin1(code)));
        if (found.empty()) state.SkipWithError("not found");
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(BM_ScanLookup)->Arg(50000)->Arg(200000)->Unit(benchmark::kMicrosecond);

void BM_SearchLocal50k(benchmark::State& state) {
    FreshPrefs prefs;
    fill(50000, 0);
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

std::vector<PendingOp> queuedSales(int count) {
    std::vector<PendingOp> ops;
    for (int i = 0; i < count; ++i) {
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
    return ops;
}

// The queue replayed against the seeded store (the one devstore serves), in wall-clock
// time, with a 10,000-row catalogue on the device. The floor is the same sales posted by a
// plain HTTP client, one at a time, into the same store: its rate is the store's own, and
// the CPU the process spends then is the store's work plus a bare client's. Each iteration
// runs both, in alternating order, because the store slows a little as its sales add up,
// and then posts the same sales through the program's client alone.
void BM_Replay2000(benchmark::State& state) {
    constexpr int kSales = 2000;
    FreshPrefs prefs;
    fill(10000, 0);
    fakestore::Server server;
    fakestore::SeededStore store(server);
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(server.origin()));
    const std::string token = store.signIn(fakestore::SeededStore::kOwnerEmail, "demo");
    ApiClient::token = QString::fromStdString(token);
    httplib::Client plain(server.origin());
    // One connection kept open, as the app's client does.
    plain.set_keep_alive(true);
    plain.set_tcp_nodelay(true);
    const httplib::Headers headers{{"Authorization", "Bearer " + token}, {"X-Tenant-Subdomain", "demo"},
                                   {"Accept", "application/json"}};
    std::string shift;  // the shift the first replay opened

    const auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    struct Cpu {
        double user = 0, sys = 0;
    };
    const auto cpu = [&](int who) {
        rusage r{};
        getrusage(who, &r);
        return Cpu{ms(r.ru_utime), ms(r.ru_stime)};
    };
    int64_t sent = 0;
    double mainUserMs = 0, mainSysMs = 0;  // the window's thread during the replay
    double replaySecs = 0, replayCpuMs = 0;  // the whole process during the replay
    int64_t ok = 0;
    double plainSecs = 0, plainCpuMs = 0;

    const auto replay = [&] {
        const Cpu t0 = cpu(RUSAGE_THREAD);
        const Cpu p0 = cpu(RUSAGE_SELF);
        const auto from = std::chrono::steady_clock::now();
        const SyncOutcome outcome = runToEnd(SyncService::syncPending());
        replaySecs += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        const Cpu t1 = cpu(RUSAGE_THREAD);
        const Cpu p1 = cpu(RUSAGE_SELF);
        mainUserMs += t1.user - t0.user;
        mainSysMs += t1.sys - t0.sys;
        replayCpuMs += (p1.user + p1.sys) - (p0.user + p0.sys);
        sent += outcome.synced;
        return outcome.synced == kSales && outcome.pending == 0;
    };
    // The queued sales as posted into the shift the first replay opened.
    const auto saleBodies = [&] {
        std::vector<Json> bodies;
        for (const PendingOp& op : queuedSales(kSales)) {
            Json body = op.payload;
            body["pos_session_id"] = shift;
            bodies.push_back(std::move(body));
        }
        return bodies;
    };
    // Runs one leg, adding its wall time and the process's CPU to the given totals.
    const auto measured = [&](const auto& leg, double& secs, double& cpuMs) {
        const Cpu p0 = cpu(RUSAGE_SELF);
        const auto from = std::chrono::steady_clock::now();
        leg();
        secs += std::chrono::duration<double>(std::chrono::steady_clock::now() - from).count();
        const Cpu p1 = cpu(RUSAGE_SELF);
        cpuMs += (p1.user + p1.sys) - (p0.user + p0.sys);
    };
    const auto postPlain = [&] {
        if (shift.empty()) {
            auto current = plain.Get("/api/v1/dashboard/pos/sessions/current", headers);
            if (current && current->status == 200)
                shift = formatters::asString(json::field(json::field(Json::parse(current->body), "data"), "id")).toStdString();
        }
        std::vector<std::string> bodies;
        for (const Json& body : saleBodies()) bodies.push_back(body.dump());
        measured(
            [&] {
                for (const std::string& body : bodies) {
                    auto res = plain.Post("/api/v1/dashboard/pos/transactions", headers, body, "application/json");
                    if (res && res->status < 300) ++ok;
                }
            },
            plainSecs, plainCpuMs);
    };

    // The same sales posted through the program's own client alone, one at a time, with no
    // queue around them: what Qt's network stack and the client cost per request, the least a
    // replay through that client can cost.
    double clientSecs = 0, clientCpuMs = 0;
    int64_t clientOk = 0;
    const auto postThroughClient = [&] {
        std::vector<Json> bodies = saleBodies();
        const auto postAll = [&bodies]() -> QCoro::Task<int64_t> {
            int64_t n = 0;
            for (Json& body : bodies) {
                try {
                    (void)co_await ApiClient::post(QStringLiteral("/dashboard/pos/transactions"), std::move(body));
                    ++n;
                } catch (const ApiException&) {
                }
            }
            co_return n;
        };
        measured([&] { clientOk += runToEnd(postAll()); }, clientSecs, clientCpuMs);
    };

    // The same sales posted through Qt's network access manager alone, with the client's
    // headers and nothing else: how much of the client's cost per request is Qt's own.
    double qtSecs = 0, qtCpuMs = 0;
    int64_t qtOk = 0;
    QNetworkAccessManager nam;
    const auto postThroughQt = [&] {
        std::vector<QByteArray> bodies;
        for (const Json& body : saleBodies()) bodies.push_back(QByteArray::fromStdString(body.dump()));
        const QUrl url(QString::fromStdString(server.origin()) + QStringLiteral("/api/v1/dashboard/pos/transactions"));
        const QByteArray bearer = "Bearer " + QByteArray::fromStdString(token);
        const auto postAll = [&]() -> QCoro::Task<int64_t> {
            int64_t n = 0;
            for (const QByteArray& body : bodies) {
                QNetworkRequest request(url);
                request.setRawHeader("Accept", "application/json");
                request.setRawHeader("Content-Type", "application/json");
                request.setRawHeader("X-Tenant-Subdomain", "demo");
                request.setRawHeader("Authorization", bearer);
                QNetworkReply* reply = nam.post(request, body);
                co_await reply;
                const QByteArray answer = reply->readAll();
                if (reply->error() == QNetworkReply::NoError && !answer.isEmpty()) ++n;
                reply->deleteLater();
            }
            co_return n;
        };
        measured([&] { qtOk += runToEnd(postAll()); }, qtSecs, qtCpuMs);
    };

    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        runToEnd(OfflineStore::saveQueue(queuedSales(kSales)));
        // The first round replays first: the plain client posts into the shift it opened.
        const bool plainFirst = round++ % 2 == 1;
        if (plainFirst) postPlain();
        state.ResumeTiming();
        const bool complete = replay();
        state.PauseTiming();
        if (!plainFirst) postPlain();
        postThroughClient();
        postThroughQt();
        state.ResumeTiming();
        if (!complete) {
            state.SkipWithError("replay incomplete");
            break;
        }
    }
    state.counters["sales_per_s"] = benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate);
    if (sent > 0 && ok > 0 && replaySecs > 0 && plainSecs > 0) {
        const double rate = static_cast<double>(sent) / replaySecs;
        const double storeRate = static_cast<double>(ok) / plainSecs;
        state.counters["replay_per_s"] = rate;
        state.counters["store_alone_per_s"] = storeRate;
        state.counters["rate_vs_store"] = rate / storeRate;
        state.counters["main_thread_user_ms_per_sale"] = mainUserMs / static_cast<double>(sent);
        state.counters["main_thread_sys_ms_per_sale"] = mainSysMs / static_cast<double>(sent);
        state.counters["process_cpu_ms_per_sale"] = replayCpuMs / static_cast<double>(sent);
        state.counters["plain_cpu_ms_per_sale"] = plainCpuMs / static_cast<double>(ok);
        // The client's own cost: what the replay spends per sale beyond the store's work and
        // a bare client's.
        state.counters["client_cpu_ms_per_sale_over_plain"] =
            replayCpuMs / static_cast<double>(sent) - plainCpuMs / static_cast<double>(ok);
        if (clientOk > 0 && clientSecs > 0) {
            const double perPost = clientCpuMs / static_cast<double>(clientOk);
            state.counters["client_alone_per_s"] = static_cast<double>(clientOk) / clientSecs;
            // Qt's network stack and the client per request, beyond a bare client's.
            state.counters["client_alone_cpu_ms_per_post_over_plain"] = perPost - plainCpuMs / static_cast<double>(ok);
            // What the replay adds to its requests: the queue, the removals, the shift.
            state.counters["replay_cpu_ms_per_sale_over_client_alone"] = replayCpuMs / static_cast<double>(sent) - perPost;
            if (qtOk > 0 && qtSecs > 0) {
                const double perQtPost = qtCpuMs / static_cast<double>(qtOk);
                state.counters["qt_alone_per_s"] = static_cast<double>(qtOk) / qtSecs;
                state.counters["qt_alone_cpu_ms_per_post_over_plain"] = perQtPost - plainCpuMs / static_cast<double>(ok);
                // The client's own part of a request: what it spends beyond Qt's.
                state.counters["client_cpu_ms_per_post_over_qt_alone"] = perPost - perQtPost;
            }
        }
    }
    state.counters["store_alone_ok"] = static_cast<double>(ok);
    server.stop();
    qunsetenv("KAVREL_API_ORIGIN");
}
BENCHMARK(BM_Replay2000)->Iterations(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
