// Cold start of the host program, offscreen: from process start to the first frame
// shown, and the peak resident memory of the whole run; for an empty profile and for a
// returning user whose counter keeps a 50,000-row catalogue (in the offline database, and,
// as an earlier version left it, in the preferences file).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <malloc.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QUuid>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "core/api_client.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "services/offline_store.h"

#ifndef KAVREL_MOBILE_PATH
#error "KAVREL_MOBILE_PATH must name the host program"
#endif

namespace {

struct RunResult {
    double firstFrameMs = -1;
    double peakRssMb = -1;
};

enum class Profile { Empty, Catalogue, CatalogueInPrefs };

// A folder with the files of a profile, made once per kind and copied for every run.
QString profileDir(Profile kind) {
    static QTemporaryDir withDb, inPrefs;
    static bool madeDb = false, madePrefs = false;
    std::vector<Json> rows;
    auto catalogue = [&] {
        if (!rows.empty()) return;
        for (int i = 0; i < 50000; ++i) {
            char code[16];
            std::snprintf(code, sizeof code, "62%011d", i + 1);
            rows.push_back(Json{{"variant_id", "v" + std::to_string(i + 1)},
                                {"product_name", "منتج تجريبي رقم " + std::to_string(i + 1)},
                                {"variant_name", "Default"}, {"sku", "SKU-" + std::to_string(i + 1)},
                                {"barcode", code}, {"price", 1000}, {"stock_quantity", 100},
                                {"allow_backorder", false}, {"tax_rate", 0}, {"image_url", nullptr}});
        }
    };
    if (kind == Profile::Catalogue && !madeDb) {
        madeDb = true;
        catalogue();
        paths::setAppSupportDir(withDb.path());
        Prefs::install(std::make_shared<SafePrefsStore>());
        ApiClient::subdomain = QStringLiteral("demo");
        bench_support::runToEnd(Prefs::instance().load());
        bench_support::runToEnd(OfflineStore::saveCatalog(rows));
        OfflineStore::dropCachesForTest();
        Prefs::install(nullptr);
    }
    if (kind == Profile::CatalogueInPrefs && !madePrefs) {
        madePrefs = true;
        catalogue();
        Json all = Json::object();
        all["kavrel.pos_catalog_json"] = Json(rows).dump();
        all["kavrel.pos_data_owner"] = "demo";
        QFile f(inPrefs.path() + QLatin1Char('/') + SafePrefsStore::kFileName);
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromStdString(all.dump()));
    }
    // A forked child starts with this process's pages and counts them in its own peak:
    // the memory that made the profile goes back to the system before any run.
    rows.clear();
    rows.shrink_to_fit();
    malloc_trim(0);
    return kind == Profile::Catalogue ? withDb.path() : kind == Profile::CatalogueInPrefs ? inPrefs.path() : QString();
}

RunResult runOnce(Profile kind) {
    const QString from = profileDir(kind);
    QTemporaryDir dir;
    if (!from.isEmpty()) {
        for (const QString& name : QDir(from).entryList(QDir::Files)) QFile::copy(from + QLatin1Char('/') + name, dir.filePath(name));
        // The copies are written out before the clock starts: a returning user's files are
        // long on disk, and the app's first durable write must not pay for flushing them.
        ::sync();
    }
    int pipefd[2];
    if (pipe(pipefd) != 0) return {};
    const std::string key = QUuid::createUuid().toString(QUuid::Id128).toStdString();
    const std::string support = dir.path().toStdString();
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 1);
        close(pipefd[0]);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("KAVREL_EXIT_AFTER_FIRST_FRAME", "1", 1);
        setenv("KAVREL_INSTANCE_KEY", key.c_str(), 1);
        setenv("KAVREL_APP_SUPPORT_DIR", support.c_str(), 1);
        execl(KAVREL_MOBILE_PATH, KAVREL_MOBILE_PATH, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    RunResult r;
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        if (r.firstFrameMs < 0 && out.find("first-frame-ms=") != std::string::npos) {
            r.firstFrameMs = std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
        }
    }
    close(pipefd[0]);
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.peakRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return r;
}

void BM_ColdStartToFirstFrame(benchmark::State& state) {
    const auto kind = static_cast<Profile>(state.range(0));
    (void)profileDir(kind);
    double frames = 0, rss = 0;
    int runs = 0;
    for (auto _ : state) {
        const RunResult r = runOnce(kind);
        if (r.firstFrameMs < 0) {
            state.SkipWithError("the host did not report a first frame");
            return;
        }
        state.SetIterationTime(r.firstFrameMs / 1000.0);
        frames += r.firstFrameMs;
        rss = std::max(rss, r.peakRssMb);
        ++runs;
    }
    state.counters["first_frame_ms"] = frames / runs;
    state.counters["peak_rss_mb"] = rss;
    state.SetLabel(kind == Profile::Empty ? "empty profile"
                   : kind == Profile::Catalogue ? "50,000 rows in the offline database"
                                                : "50,000 rows left in the preferences");
}
BENCHMARK(BM_ColdStartToFirstFrame)->DenseRange(0, 2)->UseManualTime()->Iterations(10)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
