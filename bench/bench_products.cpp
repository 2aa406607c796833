// The product list with 10,000 loaded rows: filling the model, scrolling it a screen at a
// time with a full repaint, and fetching and decoding the thumbnails of 20 rows from the
// seeded store on 127.0.0.1; and the description reader on a 100 KB text with 20 tables.

#include <QApplication>
#include <QElapsedTimer>
#include <QPixmapCache>
#include <QScrollBar>
#include <benchmark/benchmark.h>

#include "core/api_client.h"
#include "fakestore/fakestore.h"
#include "models/description_format.h"
#include "screens/products/product_list_view.h"
#include "ui/theme.h"
#include "widgets/capped_network_image.h"

namespace {

// Only a benchmark may spin the event loop like this.
template <typename F>
bool waitFor(F done, int ms) {
    // Polls done() first and then handles events for at most 5 ms at a time, so it can run up to
    // one slice past ms before it returns false. It returns true as soon as done() holds.
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Row values come only from i, so every run gets the same rows. For example, i = 7 gives id "8",
// price 1000 + 7*250 = 2750, stock 7, status active, and no compare-at price. i = 0 gives a draft
// that is coming soon, with a compare-at price of 1250.
std::vector<Product> rows(int count, const std::string& imageOrigin = {}) {
    std::vector<Product> out;
    out.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        Product p;
        p.id = QString::number(i + 1);
        p.name = QStringLiteral("منتج تجريبي رقم %1 بقماش قطني").arg(i + 1);
        p.effectivePrice = 1000 + (i % 50) * 250;
        p.totalStock = i % 13;
        p.status = i % 4 ? QStringLiteral("active") : QStringLiteral("draft");
        if (i % 5 == 0) p.compareAtPrice = p.effectivePrice * 1.25;
        p.isComingSoon = i % 17 == 0;
        // With an origin, row i+1 gets origin + "/images/bench-(i+1).bmp". With no origin,
        // imageUrl is left unset.
        if (!imageOrigin.empty())
            p.imageUrl = QString::fromStdString(imageOrigin) + QStringLiteral("/images/bench-%1.bmp").arg(i + 1);
        out.push_back(std::move(p));
    }
    return out;
}

void BM_FillTenThousandRows(benchmark::State& state) {
    ProductListView view;
    view.resize(1000, 700);
    view.show();
    const std::vector<Product> data = rows(10000);
    // Each iteration loads the same 10,000 rows again and repaints at once, so the time covers
    // both the model reset and one full paint.
    for (auto _ : state) {
        view.productModel()->setProducts(data);
        view.viewport()->repaint();
    }
}
BENCHMARK(BM_FillTenThousandRows)->Unit(benchmark::kMillisecond);

// One screen further down per iteration, painted at once; wraps at the end.
void BM_ScrollTenThousandRows(benchmark::State& state) {
    ProductListView view;
    view.resize(1000, 700);
    view.show();
    view.productModel()->setDisplay(QStringLiteral("SYP"), true);
    view.productModel()->setProducts(rows(10000));
    // Handles the events left over from showing and filling the view before the loop reads the
    // scroll bar's range.
    QApplication::processEvents();
    QScrollBar* bar = view.verticalScrollBar();
    for (auto _ : state) {
        // A step past the maximum goes back to 0 instead of stopping at the end. The bottom screen
        // is painted only when value + pageStep lands exactly on the maximum or below it.
        int next = bar->value() + bar->pageStep();
        if (next > bar->maximum()) next = 0;
        bar->setValue(next);
        view.viewport()->repaint();
    }
    state.counters["rows"] = view.productModel()->rowCount();
}
BENCHMARK(BM_ScrollTenThousandRows)->Unit(benchmark::kMicrosecond);

// 20 visible rows whose pictures come from the store: fetched, decoded at the capped
// width and painted.
void BM_TwentyThumbnails(benchmark::State& state) {
    fakestore::Server server;
    if (!server.start()) {
        state.SkipWithError("no server");
        return;
    }
    fakestore::SeededStore store(server);
    ProductListView view;
    view.resize(1000, 10 * 92 + 20);
    view.show();
    int round = 0;
    for (auto _ : state) {
        // Clearing both caches and building the model are kept out of the timing. Only the repaint
        // and the wait for pictures are measured.
        state.PauseTiming();
        image_cache::clear();
        QPixmapCache::clear();
        std::vector<Product> data = rows(20, server.origin());
        // Adds the round number to each URL, so every iteration asks for new addresses. In round
        // 3, row 5 asks for ".../images/bench-5-3.bmp".
        for (Product& p : data) *p.imageUrl = p.imageUrl->replace(QStringLiteral(".bmp"), QStringLiteral("-%1.bmp").arg(round));
        ++round;
        view.productModel()->setProducts(data);
        state.ResumeTiming();
        view.viewport()->repaint();
        // Waits up to 10 s until every row's URL is in image_cache under the width key of 104. The
        // fetch and the decode therefore count toward the time.
        const bool all = waitFor([&] {
            for (const Product& p : data)
                if (!image_cache::lookup({*p.imageUrl, image_cache::Key::Mode::Width, 104})) return false;
            return true;
        }, 10000);
        // A second repaint draws the rows with the decoded pictures.
        view.viewport()->repaint();
        if (!all) state.SkipWithError("pictures did not arrive");
    }
}
BENCHMARK(BM_TwentyThumbnails)->Unit(benchmark::kMillisecond)->Iterations(20);

QString longDescription() {
    QString text;
    int table = 0;
    // Each pass adds 25 lines, plus one table in each of the first 20 passes. Passes stop once the
    // UTF-8 size reaches 100 KiB, so the text has at most 20 tables.
    while (text.toUtf8().size() < 100 * 1024) {
        for (int line = 0; line < 25; ++line)
            text += QStringLiteral("وصف المنتج بالتفصيل: قماش قطني ناعم، خياطة مزدوجة، ألوان ثابتة بعد الغسيل رقم %1.\n").arg(line);
        if (table < 20) {
            text += QStringLiteral("| المقاس | الصدر | الطول | الكتف |\n| --- | --- | --- | --- |\n");
            // Every table row has a fourth cell holding the two characters backslash and pipe, so
            // each row the parser reads contains that sequence.
            for (int r = 0; r < 8; ++r) text += QStringLiteral("| %1 | %2 | %3 | %4 \\| تقريبي |\n").arg(r).arg(90 + r).arg(70 + r).arg(40 + r);
            ++table;
        }
    }
    return text;
}

void BM_ParseDescription(benchmark::State& state) {
    const QString text = longDescription();
    size_t tables = 0;
    for (auto _ : state) {
        const auto blocks = description_table::parseDescription(text);
        // Only the count from the last iteration is kept for the counter below.
        tables = std::count_if(blocks.begin(), blocks.end(), [](const DescBlock& b) { return b.isTable(); });
        benchmark::DoNotOptimize(blocks);
    }
    state.counters["kB"] = text.toUtf8().size() / 1024.0;
    state.counters["tables"] = static_cast<double>(tables);
}
BENCHMARK(BM_ParseDescription)->Unit(benchmark::kMillisecond);

void BM_SplitAndJoinDescription(benchmark::State& state) {
    const QString text = longDescription();
    for (auto _ : state) {
        // Times a full round trip: splitting the text for editing, then joining the parts back
        // into one text.
        const auto [editing, tables] = description_table::splitForEditing(text);
        benchmark::DoNotOptimize(description_table::joinFromEditing(editing, tables));
    }
}
BENCHMARK(BM_SplitAndJoinDescription)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Uses the offscreen platform unless QT_QPA_PLATFORM is already set, so the views can be shown
    // and painted without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The fonts and theme are applied before any benchmark runs, so every paint measured uses
    // them.
    AppTheme::registerFonts();
    AppTheme::applyTo(app);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
