// The books at scale: the chart's tree built from 3,000 accounts (codes compared as text,
// orphans, a parent loop), against a floor of sorting the same accounts by code; and a
// statement of 20,000 movements read from its answer into the ledger's model, against a
// floor of one pass over the same answer reading one number per line. Target: under 20 ms
// each.

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <benchmark/benchmark.h>

#include "core/json.h"
#include "models/accounting.h"
#include "models/accounting_rules.h"
#include "screens/accounting/ledger_model.h"
#include "ui/theme.h"

namespace {

constexpr int kAccounts = 3000;
constexpr int kMovements = 20000;

std::vector<CoaAccount> chart() {
    std::vector<CoaAccount> out;
    const auto& types = accounting_api::accountTypes();
    int id = 0;
    for (size_t t = 0; t < types.size(); ++t) {
        // Per type: 25 groups under one root, the rest posting accounts under the groups.
        const QString root = QString::number(++id);
        CoaAccount r;
        r.id = root;
        r.code = QString::number((t + 1) * 1000);
        r.name = QStringLiteral("مجموعة");
        r.type = types[t];
        out.push_back(r);
        std::vector<QString> groups;
        for (int g = 0; g < 25; ++g) {
            CoaAccount a;
            a.id = QString::number(++id);
            a.code = r.code + QString::number(g);
            a.name = QStringLiteral("مجموعة فرعية %1").arg(g);
            a.type = types[t];
            a.parentId = root;
            groups.push_back(a.id);
            out.push_back(a);
        }
        const int leaves = kAccounts / static_cast<int>(types.size()) - 26;
        for (int i = 0; i < leaves; ++i) {
            CoaAccount a;
            a.id = QString::number(++id);
            a.code = r.code + QString::number(i * 7919 % 100000);  // shuffled text order
            a.name = QStringLiteral("حساب %1").arg(i);
            a.type = types[t];
            a.isLeaf = true;
            a.isActive = i % 17 != 0;
            if (i % 53 == 0) a.parentId = QStringLiteral("missing");  // an orphan
            else a.parentId = groups[static_cast<size_t>(i) % groups.size()];
            out.push_back(a);
        }
    }
    // A parent loop that never reaches the top.
    out[5].parentId = out[6].id;
    out[6].parentId = out[5].id;
    return out;
}

void BM_ChartTreeVsSort(benchmark::State& state) {
    const std::vector<CoaAccount> accounts = chart();
    double treeMs = 0, floorMs = 0;
    size_t rows = 0;
    int rounds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        rows = 0;
        for (const QString& type : accounting_api::accountTypes()) rows += acc_rules::chartTree(accounts, type, true).size();
        const double ms = t.nsecsElapsed() / 1e6;
        t.restart();
        std::vector<const CoaAccount*> sorted;
        sorted.reserve(accounts.size());
        for (const CoaAccount& a : accounts) sorted.push_back(&a);
        std::sort(sorted.begin(), sorted.end(), [](const CoaAccount* x, const CoaAccount* y) { return x->code < y->code; });
        benchmark::DoNotOptimize(sorted.data());
        floorMs += t.nsecsElapsed() / 1e6;
        treeMs += ms;
        ++rounds;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["accounts"] = static_cast<double>(accounts.size());
    state.counters["rows"] = static_cast<double>(rows);
    state.counters["tree_ms"] = treeMs / rounds;
    state.counters["floor_ms"] = floorMs / rounds;
    state.counters["ratio"] = floorMs > 0 ? treeMs / floorMs : 0;
    state.counters["under_20ms"] = treeMs / rounds < 20.0 ? 1 : 0;
}
BENCHMARK(BM_ChartTreeVsSort)->UseManualTime()->Unit(benchmark::kMillisecond);

Json ledgerAnswer() {
    Json lines = Json::array();
    double balance = 0;
    for (int i = 0; i < kMovements; ++i) {
        const double debit = i % 3 ? 1500.5 : 0;
        const double credit = i % 3 ? 0 : 200;
        balance += debit - credit;
        lines.push_back({{"entry_id", std::to_string(i + 1)},
                         {"entry_number", "JE-" + std::to_string(100000 + i)},
                         {"description", "بيع كاشير POS-" + std::to_string(i)},
                         {"entry_date", "2025-03-" + std::string(i % 28 < 9 ? "0" : "") + std::to_string(i % 28 + 1)},
                         {"debit", debit},
                         {"credit", credit},
                         {"balance", balance}});
    }
    return Json{{"opening_balance", 0},
                {"closing_balance", balance},
                {"totals", {{"debit", 1}, {"credit", 2}}},
                {"lines", std::move(lines)}};
}

void BM_LedgerIntoModelVsPass(benchmark::State& state) {
    const Json data = ledgerAnswer();
    LedgerModel model;
    double loadMs = 0, floorMs = 0;
    int rounds = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        LedgerPage page = ledger_model::pageOf(AccountLedger::fromJson(data));
        model.setItems(std::move(page.items));
        const double ms = t.nsecsElapsed() / 1e6;
        t.restart();
        double sum = 0;
        for (const Json& line : data["lines"]) sum += line["balance"].get<double>();
        benchmark::DoNotOptimize(sum);
        floorMs += t.nsecsElapsed() / 1e6;
        loadMs += ms;
        ++rounds;
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["rows"] = model.rowCount();
    state.counters["load_ms"] = loadMs / rounds;
    state.counters["floor_ms"] = floorMs / rounds;
    state.counters["ratio"] = floorMs > 0 ? loadMs / floorMs : 0;
    state.counters["under_20ms"] = loadMs / rounds < 20.0 ? 1 : 0;
}
BENCHMARK(BM_LedgerIntoModelVsPass)->UseManualTime()->Unit(benchmark::kMillisecond);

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
