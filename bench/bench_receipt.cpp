// Speed of laying out and writing an 80 mm receipt of 50 lines to PDF bytes, the work
// done before every printed receipt.

#include <benchmark/benchmark.h>

#include <QApplication>

#include "bench_support.h"
#include "screens/pos/receipt_printer.h"

namespace {

// Builds a 50-line receipt in which the quantity cycles through 1 to 4 (1 + i % 4), every third
// line has a variant, and each line total is 2500 times its quantity. For example, i = 5 gives
// quantity 2 and a total of 5000.
ReceiptData fiftyLines() {
    ReceiptData d;
    d.header = StoreHeader{QStringLiteral("دكان سامر للمواد الغذائية"), QStringLiteral("0944123456"),
                           QStringLiteral("دمشق، الميدان"), QStringLiteral("TX-77")};
    d.number = QStringLiteral("POS-000123");
    d.date = QDateTime(QDate(2026, 3, 5), QTime(15, 7));
    d.currency = QStringLiteral("SYP");
    d.cashier = QStringLiteral("رامي");
    for (int i = 0; i < 50; ++i) {
        d.lines.push_back(ReceiptLine{QStringLiteral("صنف رقم %1").arg(i + 1),
                                      i % 3 == 0 ? QStringLiteral("أحمر") : QString(), 1 + i % 4, 2500, 2500.0 * (1 + i % 4)});
        d.subtotal += d.lines.back().total;
    }
    // Total and paid both equal the sum of the line totals, so the receipt carries no discount and
    // no change.
    d.total = d.subtotal;
    d.method = QStringLiteral("cash");
    d.paid = d.total;
    return d;
}

void BM_Receipt80mmFiftyLinesToPdf(benchmark::State& state) {
    const ReceiptData data = fiftyLines();
    const QString footer = QStringLiteral("شكراً لزيارتكم");
    (void)bench_support::runToEnd(ReceiptPrinter::pdf(data, footer, QStringLiteral("80")));  // fonts load once
    qint64 bytes = 0;
    for (auto _ : state) {
        const ReceiptPdf doc = bench_support::runToEnd(ReceiptPrinter::pdf(data, footer, QStringLiteral("80")));
        // The size from the last iteration survives the loop and becomes the pdf_bytes counter.
        bytes = doc.bytes.size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["pdf_bytes"] = double(bytes);
}
BENCHMARK(BM_Receipt80mmFiftyLinesToPdf)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // This must be set before QApplication is constructed, so Qt picks the offscreen platform and
    // needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
