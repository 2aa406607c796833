// The kit's paged list with 10,000 loaded painted rows (the product cards): one screen of
// scrolling a frame, against a floor in the same run (a bare QListView of the same 10,000
// rows, same size, same scrolling), and the first page shown from the cache before the
// network answers.

#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QStringListModel>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>

#include "core/completer.h"
#include "core/swr_cache.h"
#include "screens/products/product_list_view.h"
#include "kit/paged_list.h"
#include "ui/theme.h"
#include "widgets/list_skeleton.h"

namespace {

constexpr int kRows = 10000;
constexpr int kPerPage = 500;
const QSize kPane(1000, 700);

struct Answer {
    std::vector<Product> items;
    int lastPage = 1;
};

Product product(int i) {
    Product p;
    p.id = QString::number(i + 1);
    p.name = QStringLiteral("منتج تجريبي رقم %1 بقماش قطني").arg(i + 1);
    p.effectivePrice = 1000 + (i % 50) * 250;
    p.totalStock = i % 13;
    p.status = i % 4 ? QStringLiteral("active") : QStringLiteral("draft");
    if (i % 5 == 0) p.compareAtPrice = p.effectivePrice * 1.25;
    return p;
}

QCoro::Task<Answer> pageOf(int page) {
    Answer a;
    a.lastPage = kRows / kPerPage;
    for (int i = (page - 1) * kPerPage; i < page * kPerPage; ++i) a.items.push_back(product(i));
    co_return a;
}

// Only a benchmark may spin the event loop like this.
template <typename F>
bool waitFor(F done, int ms) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// A paged list of painted product rows, every page loaded (the list asks them itself as
// the end comes near).
struct LoadedList {
    QWidget host;
    kit::PagedList<Product>* list;
    ProductListView* view;

    LoadedList() {
        host.resize(kPane);
        auto* col = new QVBoxLayout(&host);
        col->setContentsMargins(0, 0, 0, 0);
        list = new kit::PagedList<Product>(new ListSkeleton);
        view = new ProductListView;
        view->productModel()->setDisplay(QStringLiteral("SYP"), true);
        list->setPaintedView(view, view->productModel());
        list->setFetch([](int page) { return pageOf(page); });
        col->addWidget(list);
        host.show();
        list->restart();
        QScrollBar* bar = view->verticalScrollBar();
        waitFor([&] {
            if (list->count() >= kRows) return true;
            bar->setValue(bar->maximum());
            return false;
        }, 60000);
        bar->setValue(0);
        QApplication::processEvents();
    }
};

// One screen further down, painted at once; wraps at the end. Gives the milliseconds.
double scrollOneScreen(QAbstractItemView* view) {
    QScrollBar* bar = view->verticalScrollBar();
    QElapsedTimer t;
    t.start();
    int next = bar->value() + bar->pageStep();
    if (next > bar->maximum()) next = 0;
    bar->setValue(next);
    view->viewport()->repaint();
    return t.nsecsElapsed() / 1e6;
}

void BM_PagedListScrollVsFloor(benchmark::State& state) {
    LoadedList paged;
    if (paged.list->count() < kRows) {
        state.SkipWithError("the pages did not all load");
        return;
    }
    // The floor: a bare list view of the same rows (their names), nothing painted by us.
    QStringList names;
    for (const Product& p : paged.list->items()) names << p.name;
    QStringListModel floorModel(names);
    QListView floor;
    floor.setModel(&floorModel);
    floor.setUniformItemSizes(true);
    floor.resize(kPane);
    floor.show();
    QApplication::processEvents();

    double pagedMs = 0;
    double floorMs = 0;
    double worstMs = 0;
    int frames = 0;
    for (auto _ : state) {
        const double ms = scrollOneScreen(paged.view);
        floorMs += scrollOneScreen(&floor);
        pagedMs += ms;
        worstMs = std::max(worstMs, ms);
        ++frames;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rows"] = paged.list->count();
    state.counters["frame_ms"] = pagedMs / frames;
    state.counters["worst_ms"] = worstMs;
    state.counters["floor_ms"] = floorMs / frames;
    state.counters["ratio"] = floorMs > 0 ? pagedMs / floorMs : 0;
    state.counters["under_16ms"] = pagedMs / frames < 16.0 ? 1 : 0;
}
BENCHMARK(BM_PagedListScrollVsFloor)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The cached first page is on screen the moment the list starts, while the network has
// not answered; the fresh page replaces it when it does.
void BM_FirstPageFromCacheBeforeTheAnswer(benchmark::State& state) {
    const QString key = QStringLiteral("bench|products");
    auto first = pageOf(1);
    Answer cached;
    {
        QEventLoop loop;
        auto drive = [&]() -> QCoro::Task<> {
            cached = co_await std::move(first);
            loop.quit();
        };
        auto running = drive();
        if (cached.items.empty()) loop.exec();
    }
    int shownBeforeAnswer = 0;
    int rounds = 0;
    for (auto _ : state) {
        state.PauseTiming();
        SwrCache::keep(key, cached);
        QWidget host;
        host.resize(kPane);
        auto* col = new QVBoxLayout(&host);
        col->setContentsMargins(0, 0, 0, 0);
        auto* list = new kit::PagedList<Product>(new ListSkeleton);
        auto* view = new ProductListView;
        list->setPaintedView(view, view->productModel());
        async::Completer<int> network;
        list->setFetch([network](int page) {
            auto wait = [](async::Completer<int> gate, int page) -> QCoro::Task<Answer> {
                (void)co_await gate.wait();
                auto call = pageOf(page);
                co_return co_await std::move(call);
            };
            return wait(network, page);
        });
        list->setCacheKey([key] { return key; });
        col->addWidget(list);
        host.show();
        QApplication::processEvents();
        state.ResumeTiming();

        list->restart();
        view->viewport()->repaint();

        state.PauseTiming();
        ++rounds;
        if (list->loadView()->state() == kit::LoadView::State::Content && list->count() == kPerPage && !network.isDone())
            ++shownBeforeAnswer;
        network.complete(0);
        waitFor([&] { return list->loadView()->loadsStarted() == 1 && network.isDone(); }, 1000);
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["shown_before_answer"] = rounds ? double(shownBeforeAnswer) / rounds : 0;
}
BENCHMARK(BM_FirstPageFromCacheBeforeTheAnswer)->Unit(benchmark::kMicrosecond)->Iterations(50);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    AppTheme::registerFonts();
    AppTheme::applyTo(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
