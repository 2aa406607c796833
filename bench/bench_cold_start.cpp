// Cold start of the host program, offscreen: from process start to the first frame shown, and
// the peak resident memory once that frame is painted, each as a ratio to a bare Qt Widgets
// window (bench_bare_window) started in the same run, the two interleaved, so the machine's
// load moves both alike. The peak of the whole run is given too: the program exits right after
// its first frame, and that run also holds the work the program leaves until after it (the
// writes it held back, the fonts it loads in its idle turns) and its exit. Three profiles:
//   empty      a fresh installation: no file in the application-support folder;
//   returning  a signed-in user: the preferences file and a 50,000-row catalogue in the
//              counter's database, which the program opens before the counter is used;
//   upgrade    a user of an earlier version whose 50,000 rows still sit in the preferences
//              file, to be moved into the database.
// Targets: 1.5x the bare window for the empty and returning profiles (first frame and peak
// memory), 2.5x for the upgrade's first frame. Read the counters `frame_ratio` and
// `frame_rss_ratio` (`run_rss_ratio` for the whole run).
// KAVREL_COLD_START_HOST=PATH measures another build of the host program (an earlier one, to
// compare a change with what it changes) against the same bare window.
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
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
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
#ifndef KAVREL_BARE_WINDOW_PATH
#error "KAVREL_BARE_WINDOW_PATH must name the bare window program"
#endif

namespace {

struct Start {
    double firstFrameMs = -1;
    double frameRssMb = -1;  // peak resident memory when the first frame is painted
    double runRssMb = -1;    // peak resident memory of the whole run, to its exit
};

enum class Profile { Empty, Returning, Upgrade };

const char* labelOf(Profile kind) {
    switch (kind) {
        case Profile::Empty: return "empty profile";
        case Profile::Returning: return "returning user: preferences and 50,000 rows in the database";
        case Profile::Upgrade: return "upgrade: 50,000 rows in an old preferences file";
    }
    return "";
}

std::vector<Json> catalogueRows() {
    std::vector<Json> rows;
    rows.reserve(50000);
    for (int i = 0; i < 50000; ++i) {
        char code[16];
        std::snprintf(code, sizeof code, "62%011d", i + 1);
        rows.push_back(Json{{"variant_id", "v" + std::to_string(i + 1)},
                            {"product_name", "منتج تجريبي رقم " + std::to_string(i + 1)},
                            {"variant_name", "Default"}, {"sku", "SKU-" + std::to_string(i + 1)},
                            {"barcode", code}, {"price", 1000}, {"stock_quantity", 100},
                            {"allow_backorder", false}, {"tax_rate", 0}, {"image_url", nullptr}});
    }
    return rows;
}

// The preferences of a signed-in owner of the store "demo", as the program keeps them. The
// token is the plain copy an earlier version left in the file: this machine has no secure
// store service, and the program moves that copy (after the first frame) and stays signed in.
Json signedInPrefs() {
    const std::string p = SafePrefsStore::kKeyPrefix.toStdString();
    Json all = Json::object();
    all[p + "install_marker"] = true;
    all[p + "auth_token"] = "bench-token";
    all[p + "store_subdomain"] = "demo";
    all[p + "store_name"] = "متجر التجربة";
    all[p + "user_name"] = "المالك";
    all[p + "store_currency"] = "SYP";
    all[p + "user_role"] = "owner";
    return all;
}

void writePrefs(const QString& dir, const Json& all) {
    QFile f(dir + QLatin1Char('/') + SafePrefsStore::kFileName);
    if (f.open(QIODevice::WriteOnly)) f.write(QByteArray::fromStdString(all.dump()));
}

// A folder with the files of a profile, made once per kind and copied for every run.
QString profileDir(Profile kind) {
    static QTemporaryDir returning, upgrade;
    static bool madeReturning = false, madeUpgrade = false;
    if (kind == Profile::Returning && !madeReturning) {
        madeReturning = true;
        std::vector<Json> rows = catalogueRows();
        paths::setAppSupportDir(returning.path());
        Prefs::install(std::make_shared<SafePrefsStore>());
        ApiClient::subdomain = QStringLiteral("demo");
        bench_support::runToEnd(Prefs::instance().load());
        bench_support::runToEnd(OfflineStore::saveCatalog(rows));
        OfflineStore::dropCachesForTest();
        OfflineStore::close();
        Prefs::install(nullptr);
        writePrefs(returning.path(), signedInPrefs());
    }
    if (kind == Profile::Upgrade && !madeUpgrade) {
        madeUpgrade = true;
        Json all = signedInPrefs();
        const std::string p = SafePrefsStore::kKeyPrefix.toStdString();
        all[p + "pos_catalog_json"] = Json(catalogueRows()).dump();
        all[p + "pos_data_owner"] = "demo";
        writePrefs(upgrade.path(), all);
    }
    // A forked child starts with this process's pages and counts them in its own peak: the
    // memory that made the profile goes back to the system before any run.
    malloc_trim(0);
    switch (kind) {
        case Profile::Empty: return QString();
        case Profile::Returning: return returning.path();
        case Profile::Upgrade: return upgrade.path();
    }
    return QString();
}

// One start of a program to its first frame, in a fresh copy of the profile's folder.
Start startOnce(const char* program, const QString& profile) {
    QTemporaryDir dir;
    if (!profile.isEmpty()) {
        for (const QString& name : QDir(profile).entryList(QDir::Files))
            QFile::copy(profile + QLatin1Char('/') + name, dir.filePath(name));
        // The copies are written out before the clock starts: a returning user's files are
        // long on disk.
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
        setenv("KAVREL_MEASURE_START", "1", 1);  // the start-up figures are printed only when asked
        setenv("KAVREL_INSTANCE_KEY", key.c_str(), 1);
        setenv("KAVREL_APP_SUPPORT_DIR", support.c_str(), 1);
        // A signed-in start asks the store for news after its first frame: never the internet,
        // a closed port of this machine.
        setenv("KAVREL_API_ORIGIN", "http://127.0.0.1:9", 1);
        execl(program, program, static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipefd[1]);
    Start r;
    std::string out;
    char buf[256];
    ssize_t n;
    while ((n = read(pipefd[0], buf, sizeof buf)) > 0) {
        out.append(buf, static_cast<size_t>(n));
        if (r.firstFrameMs < 0 && out.find("first-frame-ms=") != std::string::npos) {
            r.firstFrameMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        }
    }
    close(pipefd[0]);
    if (const size_t at = out.find("frame-peak-rss-kb="); at != std::string::npos)
        r.frameRssMb = std::atof(out.c_str() + at + std::strlen("frame-peak-rss-kb=")) / 1024.0;
    int status = 0;
    struct rusage usage {};
    wait4(pid, &status, 0, &usage);
    r.runRssMb = static_cast<double>(usage.ru_maxrss) / 1024.0;  // ru_maxrss is in KiB
    return r;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

const char* hostProgram() {
    static const QByteArray other = qgetenv("KAVREL_COLD_START_HOST");
    return other.isEmpty() ? KAVREL_MOBILE_PATH : other.constData();
}

// Each iteration starts the bare window and the program once, in turns (the bare window first
// in one iteration, second in the next); the iteration's time is the program's.
void BM_ColdStart(benchmark::State& state) {
    const auto kind = static_cast<Profile>(state.range(0));
    const QString profile = profileDir(kind);
    const char* host = hostProgram();
    std::vector<double> frames, bareFrames, rss, bareRss, runRss, bareRunRss;
    bool bareFirst = true;
    for (auto _ : state) {
        Start bare, app;
        if (bareFirst) bare = startOnce(KAVREL_BARE_WINDOW_PATH, QString());
        app = startOnce(host, profile);
        if (!bareFirst) bare = startOnce(KAVREL_BARE_WINDOW_PATH, QString());
        bareFirst = !bareFirst;
        if (app.firstFrameMs < 0 || bare.firstFrameMs < 0 || app.frameRssMb <= 0 || bare.frameRssMb <= 0) {
            state.SkipWithError(app.firstFrameMs < 0 ? "the host did not report a first frame"
                                                     : "the bare window did not report a first frame");
            return;
        }
        state.SetIterationTime(app.firstFrameMs / 1000.0);
        frames.push_back(app.firstFrameMs);
        bareFrames.push_back(bare.firstFrameMs);
        rss.push_back(app.frameRssMb);
        bareRss.push_back(bare.frameRssMb);
        runRss.push_back(app.runRssMb);
        bareRunRss.push_back(bare.runRssMb);
    }
    state.counters["first_frame_ms"] = median(frames);
    state.counters["bare_frame_ms"] = median(bareFrames);
    state.counters["frame_ratio"] = median(frames) / median(bareFrames);
    state.counters["frame_rss_mb"] = median(rss);
    state.counters["bare_frame_rss_mb"] = median(bareRss);
    state.counters["frame_rss_ratio"] = median(rss) / median(bareRss);
    state.counters["run_rss_mb"] = median(runRss);
    state.counters["run_rss_ratio"] = median(runRss) / median(bareRunRss);
    double load[1] = {-1};
    (void)getloadavg(load, 1);
    state.counters["load_avg_1m"] = load[0];
    state.SetLabel(labelOf(kind));
}
BENCHMARK(BM_ColdStart)->DenseRange(0, 2)->UseManualTime()->Iterations(15)->Unit(benchmark::kMillisecond);

// KAVREL_COLD_START_PROFILES=DIR: the folders of the returning user and the upgrade are copied
// to DIR/returning and DIR/upgrade, for a driver that starts the programs itself
// (bench/cold_start_driver.py), and nothing is measured.
bool exportProfiles() {
    const QString to = qEnvironmentVariable("KAVREL_COLD_START_PROFILES");
    if (to.isEmpty()) return false;
    for (const auto& [kind, name] : {std::pair{Profile::Returning, "returning"}, std::pair{Profile::Upgrade, "upgrade"}}) {
        const QString from = profileDir(kind);
        const QString dest = to + QLatin1Char('/') + QLatin1String(name);
        QDir().mkpath(dest);
        for (const QString& file : QDir(from).entryList(QDir::Files)) {
            QFile::remove(dest + QLatin1Char('/') + file);
            QFile::copy(from + QLatin1Char('/') + file, dest + QLatin1Char('/') + file);
        }
        std::printf("%s\n", qPrintable(dest));
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (exportProfiles()) return 0;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
