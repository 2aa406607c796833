// The assistant's conversation at 500 mixed entries (bubbles, plan and chart cards, write
// cards): appending one reply and laying the list out again, scrolled to its end, as a turn
// does. Target: under 16 ms a reply.

#include <QApplication>
#include <QElapsedTimer>
#include <benchmark/benchmark.h>

#include "screens/assistant/assistant_screen.h"
#include "screens/assistant/conversation_list.h"
#include "ui/theme.h"

namespace {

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

void BM_AppendReplyAt500(benchmark::State& state) {
    AssistantScreen screen;
    screen.resize(1000, 760);
    screen.show();
    for (int i = 0; i < 500; ++i) screen.appendReply(mixed(i));
    ConversationList* list = screen.conversation();
    list->scrollToEnd(false);
    QApplication::processEvents();
    double total = 0, worst = 0;
    int n = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        screen.appendReply(mixed(n));
        list->scrollToEnd(false);
        const double ms = t.nsecsElapsed() / 1e6;
        state.SetIterationTime(ms / 1000.0);
        total += ms;
        worst = std::max(worst, ms);
        ++n;
        QApplication::processEvents();  // the let-go items leave between frames, as in the app
    }
    state.counters["entries"] = static_cast<double>(screen.messages().size());
    state.counters["built"] = list->builtCount();
    state.counters["append_ms"] = total / n;
    state.counters["worst_ms"] = worst;
    state.counters["under_16ms"] = total / n < 16.0 ? 1 : 0;
}
BENCHMARK(BM_AppendReplyAt500)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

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
