// The assistant's conversation at 100, 500 and 2,000 mixed entries (bubbles, plan and chart
// cards, write cards), scrolled to its end: one reply arrives as a turn ends (the entry is
// appended and the list glides to it). A 1 ms precise timer on the window's thread notes the
// longest gap between two of its ticks from the reply until the list has settled and painted.
// The floor, in the same run: a bare QListWidget of as many rows, at the same size, appending
// one row and scrolling to it, probed the same way; and the idle event loop's own longest gap.
// The two are measured turn about, the floor first on every other round, so that a busy
// stretch of a shared machine falls on both; the load average is printed beside them.
// Target: no gap over 16 ms for a reply at 2,000 entries.

#include <QApplication>
#include <QElapsedTimer>
#include <QListWidget>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "screens/assistant/assistant_screen.h"
#include "screens/assistant/conversation_list.h"
#include "ui/theme.h"

namespace {

const QSize kWindow(1000, 760);
constexpr int kSettleMs = 320;  // the list's glide to the end takes 250 ms

Json mixed(int i) {
    switch (i % 4) {
    case 0:
        return {{"reply", "هاي مبيعاتك بآخر خمس أيام، أعلى يوم كان الاثنين " + std::to_string(i)}};
    case 1:
        return {{"reply", ""},
                {"pending_writes", {{{"id", i}, {"summary", "تغيير لون المتجر"}, {"values", {{"primary_color", "166534"}}}},
                                    {{"id", i + 100000}, {"summary", "شريط إعلان"}}}}};
    case 2:
        return {{"reply", "الخطة"}, {"ui", {{"type", "plan"}, {"title", "خطة الأسبوع"}, {"steps", {"أضف منتجات", "شارك الرابط"}}}}};
    default:
        return {{"reply", "المبيعات"},
                {"ui", {{"type", "chart"}, {"title", "المبيعات"}, {"rows", {{{"label", "السبت"}, {"value", 5}}, {{"label", "الأحد"}, {"value", 9}}}}}}};
    }
}

// The longest stretch during which the window's thread could not run a 1 ms timer.
class StallProbe {
public:
    StallProbe() {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    }
    void start() {
        longest_ = 0;
        last_ = std::chrono::steady_clock::now();
        timer_.start();
    }
    double stop() {
        tick();
        timer_.stop();
        return longest_;
    }

private:
    void tick() {
        const auto now = std::chrono::steady_clock::now();
        longest_ = std::max(longest_, std::chrono::duration<double, std::milli>(now - last_).count());
        last_ = now;
    }
    QTimer timer_;
    std::chrono::steady_clock::time_point last_;
    double longest_ = 0;
};

// Only a benchmark may spin the event loop like this.
void spin(int ms) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

double loadAverage() {
    double load[1] = {0};
    return getloadavg(load, 1) == 1 ? load[0] : -1.0;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double idleGap() {
    StallProbe probe;
    probe.start();
    spin(kSettleMs);
    return probe.stop();
}

// The screen shown at the window's size with `entries` replies, scrolled to its end and settled.
ConversationList* shownWith(AssistantScreen& screen, int entries) {
    screen.resize(kWindow);
    screen.show();
    for (int i = 0; i < entries; ++i) screen.appendReply(mixed(i));
    ConversationList* list = screen.conversation();
    list->scrollToEnd(false);
    spin(100);
    return list;
}

void BM_ReplyGapVsBareList(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    AssistantScreen screen;
    ConversationList* list = shownWith(screen, entries);

    // The floor: a bare list widget of as many rows, same size, appending one row.
    QListWidget floor;
    floor.setUniformItemSizes(true);
    floor.resize(kWindow);
    for (int i = 0; i < entries; ++i) floor.addItem(QStringLiteral("سطر رقم %1 من المحادثة").arg(i));
    floor.show();
    floor.scrollToBottom();
    spin(100);

    StallProbe probe;
    std::vector<double> replyGaps, floorGaps;
    double replyWorst = 0, replySum = 0, floorWorst = 0, floorSum = 0;
    long long builds = 0;
    int n = 0;
    const double loadBefore = loadAverage();
    for (auto _ : state) {
        auto reply = [&] {
            const long long before = list->builds();
            probe.start();
            screen.appendReply(mixed(entries + n));
            list->scrollToEnd(true);
            spin(kSettleMs);
            const double gap = probe.stop();
            builds += list->builds() - before;
            return gap;
        };
        auto bare = [&] {
            probe.start();
            floor.addItem(QStringLiteral("سطر جديد %1").arg(n));
            floor.scrollToBottom();
            spin(kSettleMs);
            return probe.stop();
        };
        double gap = 0, floorGap = 0;
        if (n % 2 == 0) {
            gap = reply();
            floorGap = bare();
        } else {
            floorGap = bare();
            gap = reply();
        }

        state.SetIterationTime(gap / 1000.0);
        replyGaps.push_back(gap);
        floorGaps.push_back(floorGap);
        replyWorst = std::max(replyWorst, gap);
        replySum += gap;
        floorWorst = std::max(floorWorst, floorGap);
        floorSum += floorGap;
        ++n;
    }
    const double idle = idleGap();
    state.counters["load_avg"] = (loadBefore + loadAverage()) / 2;
    state.counters["entries"] = entries;
    state.counters["reply_gap_ms"] = replySum / n;
    state.counters["reply_worst_ms"] = replyWorst;
    state.counters["list_gap_ms"] = floorSum / n;
    state.counters["list_worst_ms"] = floorWorst;
    state.counters["ratio"] = floorSum > 0 ? replySum / floorSum : 0;
    // The machine may be shared: the medians are the steadier pair.
    const double replyMedian = median(replyGaps), floorMedian = median(floorGaps);
    state.counters["reply_median_ms"] = replyMedian;
    state.counters["list_median_ms"] = floorMedian;
    state.counters["median_ratio"] = floorMedian > 0 ? replyMedian / floorMedian : 0;
    state.counters["idle_gap_ms"] = idle;
    state.counters["builds_per_reply"] = static_cast<double>(builds) / n;
    state.counters["built"] = list->builtCount();
    state.counters["under_16ms"] = replyWorst < 16.0 ? 1 : 0;
}
BENCHMARK(BM_ReplyGapVsBareList)->Arg(100)->Arg(500)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

// Where a reply's time goes, step by step, without the glide: the entry appended (the
// list's keys), the list placed (the new entry built and measured), the pane painted.
void BM_ReplySteps(benchmark::State& state) {
    const int entries = static_cast<int>(state.range(0));
    AssistantScreen screen;
    ConversationList* list = shownWith(screen, entries);
    // The floor: a bare list widget appending a row, scrolled to it and painted the same way.
    QListWidget floor;
    floor.setUniformItemSizes(true);
    floor.resize(kWindow);
    for (int i = 0; i < entries; ++i) floor.addItem(QStringLiteral("سطر رقم %1 من المحادثة").arg(i));
    floor.show();
    floor.scrollToBottom();
    spin(100);
    double append = 0, place = 0, paint = 0, bare = 0;
    int n = 0;
    const double loadBefore = loadAverage();
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        screen.appendReply(mixed(entries + n));
        const qint64 a = t.nsecsElapsed();
        list->scrollToEnd(false);
        const qint64 b = t.nsecsElapsed();
        list->viewport()->repaint();
        const qint64 c = t.nsecsElapsed();
        append += a / 1e6;
        place += (b - a) / 1e6;
        paint += (c - b) / 1e6;
        state.SetIterationTime(c / 1e9);
        spin(20);
        QElapsedTimer f;
        f.start();
        floor.addItem(QStringLiteral("سطر جديد %1").arg(n));
        floor.scrollToBottom();
        floor.viewport()->repaint();
        bare += f.nsecsElapsed() / 1e6;
        ++n;
        spin(20);
    }
    state.counters["append_ms"] = append / n;
    state.counters["place_ms"] = place / n;
    state.counters["paint_ms"] = paint / n;
    state.counters["list_ms"] = bare / n;
    state.counters["ratio"] = bare > 0 ? (append + place + paint) / bare : 0;
    state.counters["load_avg"] = (loadBefore + loadAverage()) / 2;
}
BENCHMARK(BM_ReplySteps)->Arg(2000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(30);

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
