// The counter screen itself with a catalogue of 50,000 rows: opening it on the cached
// catalogue, a keyboard-wedge scan (keys and Enter) until the line shows in the cart,
// offline and against the seeded store on 127.0.0.1, and one typed letter until the grid
// shows the answer. The peak memory of the process is reported with the opening.

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <benchmark/benchmark.h>
#include <chrono>
#include <ctime>
#include <QAbstractListModel>
#include <QListView>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "core/api_client.h"
#include "core/formatters.h"
#include "core/paths.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "fakestore/fakestore.h"
#include "fakestore/seeded_pos.h"
#include "fakestore/seeded_store.h"
#include "screens/pos/pos_screen.h"
#include "screens/pos/product_grid.h"
#include "services/offline_store.h"
#include "services/change_notices.h"
#include "services/pos_service.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/font_warmup.h"
#include "ui/theme.h"

namespace {

using bench_support::runToEnd;

constexpr int kRows = 50000;

double peakMb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Turns the window's event loop until `done` holds. The loop sleeps between events as the
// program's own loop does (a 1 ms timer wakes it to look again): a loop that never sleeps
// makes the window's thread look busy to the system's scheduler, which on a loaded machine
// then shares the processor out to it as to any spinning thread. KAVREL_BENCH_SPIN=1 keeps
// the loop spinning, as the figures measured before this loop slept were.
bool waitFor(const std::function<bool()>& done, int ms = 30000) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    static const bool spin = qEnvironmentVariableIntValue("KAVREL_BENCH_SPIN") == 1;
    QTimer wake;
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(1);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        if (spin)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        else
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

std::string closedOrigin() {
    fakestore::Server probe;
    (void)probe.start();
    const std::string origin = probe.origin();
    probe.stop();
    return origin;
}

QString codeOf(int n) { return QStringLiteral("62%1").arg(n, 11, 10, QLatin1Char('0')); }

std::vector<Json> catalogRows(int count) {
    std::vector<Json> rows;
    rows.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        rows.push_back(Json{{"variant_id", "v" + std::to_string(i + 1)},
                            {"product_id", "p" + std::to_string(i + 1)},
                            {"product_name", "منتج تجريبي رقم " + std::to_string(i + 1)},
                            {"variant_name", "Default"},
                            {"sku", "SKU-" + std::to_string(i + 1)},
                            {"barcode", codeOf(i + 1).toStdString()},
                            {"price", 1000 + (i % 50) * 250},
                            {"stock_quantity", 100},
                            {"allow_backorder", false},
                            {"tax_rate", 0},
                            {"image_url", nullptr}});
    }
    return rows;
}

// A window like the app's with a fresh support folder, the cached catalogue, an open
// shift, and the store either unreachable or the seeded one on 127.0.0.1.
struct Counter {
    QTemporaryDir dir;
    std::unique_ptr<fakestore::Server> server;
    std::unique_ptr<fakestore::SeededStore> store;
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    bool online = false;
    // How many times the grid was handed a whole catalogue: a new list, or a newer copy of
    // the one shown, which the grid repaints in place.
    int gridLoads = 0;

    explicit Counter(bool online_) : online(online_) {
        paths::setAppSupportDir(dir.path());
        Prefs::install(std::make_shared<SafePrefsStore>());
        OfflineStore::dropCachesForTest();
        ApiClient::subdomain = QStringLiteral("demo");
        ApiClient::currency = QStringLiteral("SYP");
        runToEnd(Prefs::instance().load());
        if (online) {
            server = std::make_unique<fakestore::Server>();
            (void)server->start();
            store = std::make_unique<fakestore::SeededStore>(*server);
            fakestore::pos::seedProducts(store->state(), "demo", kRows);
            ApiClient::token = QString::fromStdString(store->signIn(fakestore::SeededStore::kOwnerEmail, "demo"));
            qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(server->origin()));
        } else {
            ApiClient::token = QStringLiteral("bench");
            qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(closedOrigin()));
        }
        runToEnd(OfflineStore::saveCatalog(catalogRows(kRows)));
        (void)runToEnd(PosService::openSessionSmart(0));
        window = std::make_unique<QWidget>();
        window->setLayoutDirection(Qt::RightToLeft);
        window->resize(1280, 800);
        root = new Navigator(window.get());
        root->setTransition(Navigator::Transition::None);
        root->setGeometry(window->rect());
        notifications::setAppNavigator(root);
        notifications::setAppMessenger(root);
        window->show();
    }
    ~Counter() {
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        QCoreApplication::processEvents();
        qunsetenv("KAVREL_API_ORIGIN");
        Prefs::install(nullptr);
        OfflineStore::dropCachesForTest();
    }

    // Opens the counter and waits until the grid shows the whole snapshot. The grid is made
    // once the shift and the stored catalogue are read, sometimes with the catalogue in it.
    PosScreen* open() {
        auto* screen = new PosScreen;
        (void)root->push(screen);
        ProductGrid* grid = nullptr;
        const bool shown = waitFor([&] {
            if (!grid) {
                grid = screen->findChild<ProductGrid*>(QStringLiteral("productGrid"));
                if (!grid) return false;
                ProductGridModel* model = grid->productModel();
                gridLoads = model->count() == kRows ? 1 : 0;
                QObject::connect(model, &QAbstractItemModel::modelReset, screen, [this] { ++gridLoads; });
                QObject::connect(model, &QAbstractItemModel::dataChanged, screen,
                                 [this, model](const QModelIndex& from, const QModelIndex& to) {
                                     if (from.row() == 0 && to.row() == model->count() - 1) ++gridLoads;
                                 });
            }
            return grid->isVisible() && grid->productModel()->count() == kRows;
        });
        if (!shown) return nullptr;
        window->repaint();
        return screen;
    }

    // Online, the counter downloads the catalogue once after it opened and shows the fresh
    // copy; the scans measured are the ones a cashier makes after that.
    bool settle() {
        if (!online) return true;
        return waitFor([&] { return gridLoads >= 2; }, 180000);
    }
};

void keys(QWidget* target, const QString& text) {
    for (const QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

void enter(QWidget* target) {
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
}

void BM_CounterOpen(benchmark::State& state) {
    Counter counter(false);
    state.counters["seeded_peak_MB"] = peakMb();
    for (auto _ : state) {
        PosScreen* screen = counter.open();
        if (!screen) {
            state.SkipWithError("the counter did not show the catalogue");
            break;
        }
        state.PauseTiming();
        counter.root->pop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["peak_MB"] = peakMb();
}
BENCHMARK(BM_CounterOpen)->Iterations(10)->Unit(benchmark::kMillisecond);

// Online, from the counter's opening until it shows the freshly downloaded catalogue, and
// the longest stretch in that time during which the window could not answer a key.
void BM_OnlineRefresh(benchmark::State& state) {
    Counter counter(true);
    double longest = 0;
    for (auto _ : state) {
        PosScreen* screen = counter.open();
        if (!screen) {
            state.SkipWithError("the counter did not open");
            break;
        }
        auto last = std::chrono::steady_clock::now();
        const bool fresh = waitFor([&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
            last = now;
            return counter.gridLoads >= 2;
        }, 60000);
        if (!fresh) {
            state.SkipWithError("the catalogue was not refreshed");
            break;
        }
        state.PauseTiming();
        counter.root->pop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["longest_stall_ms"] = longest;
}
BENCHMARK(BM_OnlineRefresh)->Iterations(3)->Unit(benchmark::kMillisecond);

// Keys of a 13-digit code and Enter into the search field, until the cart's badge counts it
// and the window has painted what the scan changed.
void BM_ScanToCart(benchmark::State& state) {
    const bool online = state.range(0) != 0;
    Counter counter(online);
    PosScreen* screen = counter.open();
    if (!screen || !counter.settle()) {
        state.SkipWithError("the counter did not open");
        return;
    }
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("posSearch"));
    auto* badge = screen->findChild<QLabel*>(QStringLiteral("cartBadge"));
    auto* clear = screen->findChild<QToolButton*>(QStringLiteral("cartClear"));
    int inCart = 0;
    int i = 0;
    for (auto _ : state) {
        const QString code = codeOf((i * 7919) % kRows + 1);
        keys(field, code);
        enter(field);
        ++inCart;
        const QString want = Fmt::number(inCart);
        if (!waitFor([&] { return badge->isVisible() && badge->text() == want; }, 10000)) {
            state.SkipWithError("the scan did not reach the cart");
            break;
        }
        // What the window shows at its next frame: the layouts and the regions the scan made
        // dirty, painted now (the cart's own lines, badge and totals, the emptied field, the
        // scan message).
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        ++i;
        if (inCart == 20) {
            // A long cart is not the case measured: start a new customer.
            state.PauseTiming();
            clear->click();
            inCart = 0;
            QCoreApplication::processEvents();
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ScanToCart)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// The lookup alone, without the screen: what the answer of the store (or of the device)
// costs of a scan.
void BM_ScanLookup(benchmark::State& state) {
    const bool online = state.range(0) != 0;
    Counter counter(online);
    int i = 0;
    for (auto _ : state) {
        const QString code = codeOf((i * 7919) % kRows + 1);
        auto found = runToEnd(PosService::scanSmart(code));
        if (found.matches.size() != 1) state.SkipWithError("no match");
        ++i;
    }
}
BENCHMARK(BM_ScanLookup)->Arg(0)->Arg(1)->Iterations(200)->Unit(benchmark::kMillisecond);

// One letter typed into the field until the grid holds the answer and is painted (the
// 400 ms pause of search as you type is set to nothing here).
void BM_SearchLetter(benchmark::State& state) {
    const bool online = state.range(0) != 0;
    PosScreen::searchDelay = std::chrono::milliseconds(0);
    Counter counter(online);
    PosScreen* screen = counter.open();
    if (!screen || !counter.settle()) {
        state.SkipWithError("the counter did not open");
        return;
    }
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("posSearch"));
    auto* grid = screen->findChild<ProductGrid*>(QStringLiteral("productGrid"));
    int resets = 0;
    QObject::connect(grid->productModel(), &QAbstractItemModel::modelReset, grid, [&] { ++resets; });
    // Letters of every product's name, so that each answer fills the grid anew.
    const QString letters[] = {QStringLiteral("م"), QStringLiteral("ن"), QStringLiteral("ت"), QStringLiteral("ج")};
    int i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        field->clear();
        QCoreApplication::processEvents();
        const int before = resets;
        state.ResumeTiming();
        keys(field, letters[i % 4]);
        if (!waitFor([&] { return resets > before && grid->isVisible(); }, 10000)) {
            state.SkipWithError("the grid did not change");
            break;
        }
        grid->viewport()->repaint();
        ++i;
    }
    PosScreen::searchDelay = std::chrono::milliseconds(400);
}
BENCHMARK(BM_SearchLetter)->Arg(0)->Arg(1)->Iterations(60)->Unit(benchmark::kMillisecond);

// ---- stalls of the window: a 1 ms precise timer on the window's thread notes the longest
// gap between two of its ticks while the work runs; the same probe over an idle event loop
// is the floor of the run.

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
    }
    void start() {
        longest_ = 0;
        cpuFrom_ = threadCpuMs();
        last_ = std::chrono::steady_clock::now();
        timer_.start();
    }
    // The stretch since the last tick counts too: work that ends without a turn of the
    // event loop held the window all along.
    double stop() {
        timer_.stop();
        const auto now = std::chrono::steady_clock::now();
        cpu_ = threadCpuMs() - cpuFrom_;
        return std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
    }
    // The processor time the window's thread spent between start() and stop().
    double cpuMs() const { return cpu_; }

private:
    static double threadCpuMs() {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
    }

    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    double longest_ = 0;
    double cpuFrom_ = 0;
    double cpu_ = 0;
};

double idleGap() {
    StallProbe probe;
    probe.start();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    waitFor([&] { return std::chrono::steady_clock::now() > until; });
    return probe.stop();
}

void BM_StallIdle(benchmark::State& state) {
    double worst = 0;
    for (auto _ : state) worst = std::max(worst, idleGap());
    state.counters["longest_gap_ms"] = worst;
}
BENCHMARK(BM_StallIdle)->Iterations(3)->Unit(benchmark::kMillisecond);

// The counter opened on 50,000 cached rows until the grid shows them all; online, until it
// also shows the freshly downloaded copy.
void BM_StallCounterOpen(benchmark::State& state) {
    const bool online = state.range(0) != 0;
    Counter counter(online);
    StallProbe probe;
    double worst = 0;
    for (auto _ : state) {
        probe.start();
        PosScreen* screen = counter.open();
        const bool settled = screen && counter.settle();
        worst = std::max(worst, probe.stop());
        if (!settled) {
            state.SkipWithError("the counter did not open");
            break;
        }
        state.PauseTiming();
        counter.root->pop();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = worst;
    state.counters["idle_gap_ms"] = idleGap();
}
BENCHMARK(BM_StallCounterOpen)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// A download and replace of the 50,000-row catalogue from the seeded store, with the
// counter open; with range 1, a scan is read into the counter while it runs and the time
// until the cart counts it is noted.
void BM_StallRefresh(benchmark::State& state) {
    const bool scan = state.range(0) != 0;
    Counter counter(true);
    PosScreen* screen = counter.open();
    if (!screen || !counter.settle()) {
        state.SkipWithError("the counter did not open");
        return;
    }
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("posSearch"));
    auto* badge = screen->findChild<QLabel*>(QStringLiteral("cartBadge"));
    auto* clear = screen->findChild<QToolButton*>(QStringLiteral("cartClear"));
    StallProbe probe;
    double worst = 0;
    double scanMs = 0;
    int i = 0;
    for (auto _ : state) {
        counter.server->clearRequests();
        bool done = false;
        auto refresh = [&done]() -> QCoro::Task<> {
            (void)co_await PosService::refreshCatalog();
            done = true;
        };
        probe.start();
        auto running = refresh();
        if (scan) {
            // Once the download's answer is in, while it is prepared and written.
            waitFor([&] {
                for (const auto& r : counter.server->requests())
                    if (r.path.find("products/catalog") != std::string::npos) return true;
                return false;
            }, 10000);
            const auto from = std::chrono::steady_clock::now();
            keys(field, codeOf((i++ * 7919) % kRows + 1));
            enter(field);
            if (!waitFor([&] { return badge->isVisible() && badge->text() == Fmt::number(1); }, 10000)) {
                state.SkipWithError("the scan did not reach the cart");
                break;
            }
            scanMs = std::max(scanMs, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - from).count());
            state.counters["refresh_done_at_scan"] = done ? 1 : 0;
        }
        waitFor([&] { return done; }, 60000);
        worst = std::max(worst, probe.stop());
        state.PauseTiming();
        clear->click();
        counter.server->clearRequests();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["longest_gap_ms"] = worst;
    state.counters["idle_gap_ms"] = idleGap();
    if (scan) state.counters["scan_to_cart_ms"] = scanMs;
}
BENCHMARK(BM_StallRefresh)->Arg(0)->Arg(1)->Iterations(3)->Unit(benchmark::kMillisecond);

// ---- the same stalls on a loaded machine, each beside its floor. With range 8, eight
// threads spin beside the window's thread for the whole run (as seven other programs
// building at once would load it); the floor is a bare list of as many rows in the same
// window, opened and refreshed in the same run, under the same load, interleaved with the
// counter. Each iteration notes the longest gap of each; the medians and their ratio are the
// figures to read.

class BusyThreads {
public:
    explicit BusyThreads(int count) {
        for (int i = 0; i < count; ++i)
            threads_.emplace_back([this] {
                uint64_t x = 1;
                while (!stop_.load(std::memory_order_relaxed)) x = x * 6364136223846793005ULL + 1;
                sink_.fetch_add(x, std::memory_order_relaxed);
            });
    }
    ~BusyThreads() {
        stop_ = true;
        for (std::thread& t : threads_) t.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> sink_{0};
    std::vector<std::thread> threads_;
};

double loadAverage() {
    QFile f(QStringLiteral("/proc/loadavg"));
    if (!f.open(QIODevice::ReadOnly)) return 0;
    return f.readAll().split(' ').value(0).toDouble();
}

// The floor's rows: short texts, one list model, replaced whole as the counter's catalogue is.
class BareRows : public QAbstractListModel {
public:
    using Rows = std::shared_ptr<const std::vector<QString>>;
    static Rows make(int count, int generation) {
        auto rows = std::make_shared<std::vector<QString>>();
        rows->reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) rows->push_back(QStringLiteral("منتج تجريبي رقم %1 · %2").arg(i + 1).arg(generation));
        return rows;
    }
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() || !rows_ ? 0 : static_cast<int>(rows_->size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !rows_ || index.row() >= rowCount()) return {};
        return rows_->at(static_cast<size_t>(index.row()));
    }
    void set(Rows rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    // A newer copy of as many rows: repainted where they stand.
    void update(Rows rows) {
        rows_ = std::move(rows);
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }

private:
    Rows rows_;
};

// A page holding a bare wrapping list of tiles the counter's size.
QListView* bareListPage(Navigator* root, BareRows* model) {
    auto* page = new QWidget;
    auto* col = new QVBoxLayout(page);
    auto* view = new QListView;
    view->setViewMode(QListView::ListMode);
    view->setFlow(QListView::LeftToRight);
    view->setWrapping(true);
    view->setResizeMode(QListView::Adjust);
    view->setUniformItemSizes(true);
    view->setLayoutMode(QListView::Batched);
    view->setBatchSize(240);
    view->setGridSize(QSize(224, 210));
    view->setModel(model);
    col->addWidget(view);
    (void)root->push(page);
    return view;
}

void popPage(Navigator* root) {
    root->pop();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t m = v.size() / 2;
    return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

// Each iteration's longest gap, of the counter and of the floor: their medians, the ratio of
// the medians, and the worst of each.
// With the processor time of the window's thread over each (median of the iterations).
void reportGaps(benchmark::State& state, const std::vector<double>& gaps, const std::vector<double>& floors,
                const std::vector<double>& cpu, const std::vector<double>& floorCpu) {
    const double gap = median(gaps);
    const double floor = median(floors);
    state.counters["gap_ms"] = gap;
    state.counters["floor_ms"] = floor;
    state.counters["ratio"] = floor > 0 ? gap / floor : 0;
    state.counters["worst_gap_ms"] = gaps.empty() ? 0 : *std::max_element(gaps.begin(), gaps.end());
    state.counters["worst_floor_ms"] = floors.empty() ? 0 : *std::max_element(floors.begin(), floors.end());
    state.counters["window_cpu_ms"] = median(cpu);
    state.counters["floor_cpu_ms"] = median(floorCpu);
    state.counters["load1"] = loadAverage();
}

// The opening on 50,000 cached rows (offline, so that the store's answers do not vary),
// until the grid shows them all; the floor opens a bare list of 50,000 rows.
void BM_LoadedOpenGap(benchmark::State& state) {
    const int busy = static_cast<int>(state.range(0));
    Counter counter(false);
    BareRows bare;
    const BareRows::Rows bareRows = BareRows::make(kRows, 0);
    BusyThreads load(busy);
    StallProbe probe;
    std::vector<double> gaps;
    std::vector<double> floors;
    std::vector<double> cpu;
    std::vector<double> floorCpu;
    for (auto _ : state) {
        probe.start();
        bare.set(bareRows);
        QListView* view = bareListPage(counter.root, &bare);
        const bool bareShown = waitFor([&] { return view->isVisible(); });
        counter.window->repaint();
        floors.push_back(probe.stop());
        floorCpu.push_back(probe.cpuMs());
        state.PauseTiming();
        popPage(counter.root);
        bare.set(nullptr);
        state.ResumeTiming();

        probe.start();
        PosScreen* screen = counter.open();
        gaps.push_back(probe.stop());
        cpu.push_back(probe.cpuMs());
        if (!screen || !bareShown) {
            state.SkipWithError("the counter did not show the catalogue");
            break;
        }
        state.PauseTiming();
        popPage(counter.root);
        state.ResumeTiming();
    }
    reportGaps(state, gaps, floors, cpu, floorCpu);
}
BENCHMARK(BM_LoadedOpenGap)->Arg(0)->Arg(8)->Iterations(7)->Unit(benchmark::kMillisecond);

// A download and replace of the 50,000-row catalogue from the seeded store with the counter
// open, until the grid shows the new copy; the floor replaces a bare list's 50,000 rows with
// a copy made on a worker, as the counter's copy is read there.
void BM_LoadedRefreshGap(benchmark::State& state) {
    const int busy = static_cast<int>(state.range(0));
    Counter counter(true);
    PosScreen* screen = counter.open();
    if (!screen || !counter.settle()) {
        state.SkipWithError("the counter did not open");
        return;
    }
    BareRows bare;
    bare.set(BareRows::make(kRows, 0));
    BusyThreads load(busy);
    StallProbe probe;
    std::vector<double> gaps;
    std::vector<double> floors;
    std::vector<double> cpu;
    std::vector<double> floorCpu;
    int generation = 0;
    for (auto _ : state) {
        // The floor: a page over the counter, refreshed, then gone.
        state.PauseTiming();
        QListView* view = bareListPage(counter.root, &bare);
        waitFor([&] { return view->isVisible(); });
        counter.window->repaint();
        state.ResumeTiming();
        probe.start();
        auto making = QtConcurrent::run([g = ++generation] { return BareRows::make(kRows, g); });
        waitFor([&] { return making.isFinished(); });
        bare.update(making.result());
        view->viewport()->repaint();
        floors.push_back(probe.stop());
        floorCpu.push_back(probe.cpuMs());
        state.PauseTiming();
        popPage(counter.root);
        state.ResumeTiming();

        // The counter: the refresh it makes itself when the catalogue moved elsewhere (a few
        // rows changed at the store; download, store, read back), until the grid holds the
        // new copy and is painted.
        state.PauseTiming();
        for (int k = 0; k < 20; ++k) {
            const std::string id = "v" + std::to_string((generation * 7919 + k * 2503) % kRows + 1);
            fakestore::pos::nameVariant(counter.store->state(), "demo", id, "منتج معدّل " + std::to_string(generation),
                                        "Default");
        }
        state.ResumeTiming();
        auto* grid = screen->findChild<ProductGrid*>(QStringLiteral("productGrid"));
        const int loads = counter.gridLoads;
        probe.start();
        services::changes::stock().bump();
        const bool refreshed = waitFor([&] { return counter.gridLoads > loads; }, 180000);
        grid->viewport()->repaint();
        gaps.push_back(probe.stop());
        cpu.push_back(probe.cpuMs());
        if (!refreshed) {
            state.SkipWithError("the catalogue was not refreshed");
            break;
        }
    }
    reportGaps(state, gaps, floors, cpu, floorCpu);
}
BENCHMARK(BM_LoadedRefreshGap)->Arg(0)->Arg(8)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::registerFonts();
    AppTheme::applyTo(app);
    // As the program does in the idle turns after its first frame.
    font_warmup::warmAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
