// The cost of the coach's response observer, which runs on every store-API answer: 100,000
// answers (writes that succeed, reads, usage-event posts) with five open visits, beside the
// floor of calling an empty observer the same way. The ratio and the nanoseconds per answer
// are reported as counters.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "core/api_client.h"
#include "screens/guidance/coach.h"

namespace {

constexpr int kAnswers = 100000;

struct Answer {
    QString method;
    QString path;
    int status;
};

std::vector<Answer> answers() {
    const Answer kinds[] = {
        {QStringLiteral("POST"), QStringLiteral("/api/v1/dashboard/coupons"), 201},
        {QStringLiteral("GET"), QStringLiteral("/api/v1/dashboard/coupons"), 200},
        {QStringLiteral("PUT"), QStringLiteral("/api/v1/dashboard/products/17"), 200},
        {QStringLiteral("POST"), QStringLiteral("/api/v1/dashboard/events"), 200},
        {QStringLiteral("PATCH"), QStringLiteral("/api/v1/dashboard/settings"), 500},
    };
    std::vector<Answer> out;
    out.reserve(kAnswers);
    for (int i = 0; i < kAnswers; ++i) out.push_back(kinds[i % 5]);
    return out;
}


void run(benchmark::State& state, const std::function<void(const QString&, const QString&, int)>& observer) {
    const std::vector<Answer> list = answers();
    for (auto _ : state)
        for (const Answer& a : list) observer(a.method, a.path, a.status);
    state.SetItemsProcessed(state.iterations() * kAnswers);
}

void BM_EmptyObserverFloor(benchmark::State& state) {
    ApiClient::onResponse = [](const QString& m, const QString& p, int s) {
        benchmark::DoNotOptimize(m);
        benchmark::DoNotOptimize(p);
        benchmark::DoNotOptimize(s);
    };
    run(state, ApiClient::onResponse);
}

void BM_CoachObserver(benchmark::State& state) {
    // Five pages open one over another; the handles are never shown, so no offer is made.
    std::vector<std::unique_ptr<QWidget>> pages;
    const char* keys[] = {"coupons", "traffic", "reports", "categories", "pos.debt"};
    for (const char* key : keys) {
        pages.push_back(std::make_unique<QWidget>());
        Coach::enter(QString::fromLatin1(key), pages.back().get());
    }
    Coach::install();
    run(state, ApiClient::onResponse);
    Coach::resetForTest();
}

BENCHMARK(BM_EmptyObserverFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoachObserver)->Unit(benchmark::kMillisecond);

// Prints each run's nanoseconds per answer and the coach's ratio to the floor.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration) continue;
            const double ns = r.GetAdjustedRealTime() * 1e6 / kAnswers;  // real time in ms
            if (r.benchmark_name().find("Floor") != std::string::npos) floor_ = ns;
            else if (floor_ > 0)
                GetOutputStream() << "coach observer: " << ns << " ns per answer, floor " << floor_ << " ns, ratio "
                                  << ns / floor_ << "\n";
        }
    }

private:
    double floor_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
