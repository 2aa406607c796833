// Speed of the formatters that run for every row of long lists.

#include <benchmark/benchmark.h>

#include <QString>
#include <vector>

#include "core/formatters.h"
#include "core/wa_phone.h"

namespace {

// Builds 10,000 amounts from i*137.37-250000: i=0 gives -250,000, the sign turns near i=1,820, and
// i=9,999 gives 1,123,562.63. Negatives, fractions and values of up to seven whole digits all
// reach the formatter.
std::vector<double> amounts() {
    std::vector<double> v;
    v.reserve(10000);
    for (int i = 0; i < 10000; ++i) v.push_back(i * 137.37 - 250000.0);
    return v;
}

// The amounts are built once, outside the timed loop, so only the formatting is measured.
void BM_MoneySyp(benchmark::State& state) {
    const auto values = amounts();
    const QString syp = QStringLiteral("SYP");
    for (auto _ : state)
        for (double a : values) benchmark::DoNotOptimize(Fmt::money(a, syp));
    // Counts one item per amount, so the reported rate is per formatted value rather than per pass
    // over all 10,000.
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}
BENCHMARK(BM_MoneySyp);

// Runs the same amounts as BM_MoneySyp with only the currency changed, so the two figures compare
// directly.
void BM_MoneyUsd(benchmark::State& state) {
    const auto values = amounts();
    const QString usd = QStringLiteral("USD");
    for (auto _ : state)
        for (double a : values) benchmark::DoNotOptimize(Fmt::money(a, usd));
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}
BENCHMARK(BM_MoneyUsd);

// Formats n*1001 for n from 0 to 9,999, which covers whole numbers from 0 to 10,008,999, from one
// digit to eight.
void BM_NumberWhole(benchmark::State& state) {
    for (auto _ : state)
        for (int64_t n = 0; n < 10000; ++n) benchmark::DoNotOptimize(Fmt::number(n * 1001));
    // The 10000 here must match the loop bound above, or the per-item rate is wrong.
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_NumberWhole);

// Odd i gives a string such as "3.5" and even i gives a number such as 4*1.25=5.0, so each reader
// handles text and numbers half the time each.
void BM_LenientReaders(benchmark::State& state) {
    std::vector<Json> values;
    for (int i = 0; i < 10000; ++i)
        values.push_back(i % 2 ? Json(std::to_string(i) + ".5") : Json(i * 1.25));
    for (auto _ : state)
        for (const Json& v : values) {
            // Three readers run per value, but only one item is counted per value.
            benchmark::DoNotOptimize(formatters::asInt(v));
            benchmark::DoNotOptimize(formatters::asDouble(v));
            benchmark::DoNotOptimize(formatters::asString(v));
        }
    state.SetItemsProcessed(state.iterations() * qint64(values.size()));
}
BENCHMARK(BM_LenientReaders);

// Four typed forms: one in Arabic-Indic digits, two with a plus sign and spaces, and one of bare
// digits.
void BM_WaNumber(benchmark::State& state) {
    const QString typed[] = {QStringLiteral("٠٩١٢٣٤٥٦٧٨"), QStringLiteral("+963 912 345 678"),
                             QStringLiteral("+90 532 123 45 67"), QStringLiteral("5551234567")};
    for (auto _ : state)
        for (const QString& t : typed) benchmark::DoNotOptimize(wa_phone::waNumber(t));
    // The 4 must match the size of the typed array.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(BM_WaNumber);

}  // namespace

BENCHMARK_MAIN();
