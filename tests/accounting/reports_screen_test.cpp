// The financial reports against the fake store's ledger, and the rules of their tabs.

#include <QTabBar>

#include "core/bidi_text.h"
#include "accounting/accounting_fixture.h"
#include "core/formatters.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_reports_screen.h"
#include "ui/theme.h"

namespace accounting_test {
namespace {

// Each test starts from a seeded chart kept by account code, so book() can post entries by code
// and the reports are checked against what was posted.
class ReportsScreenTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        accounts = seedChart();
    }
    // The text of the visible label with that name.
    QString text(const char* name, int ms = 5000) {
        // Gives an empty string when no visible label of that name shows up within ms, so callers
        // can poll with isEmpty() instead of checking for null.
        auto* l = shown<QLabel>(name, ms);
        return l ? l->text() : QString();
    }
    std::vector<QString> texts(const char* name) {
        std::vector<QString> out;
        for (auto* l : visible<QLabel>(name)) out.push_back(l->text());
        return out;
    }
    // Counts the GET requests to one report's path, which lets a test prove which tabs have
    // fetched and which have not.
    size_t reports(const char* name) const { return count("GET", std::string("/dashboard/accounting/reports/") + name); }
    // The codes must be ones seedChart() created: operator[] on a missing code would insert a
    // default account and post against its id.
    void book(const char* debit, const char* credit, double amount, const char* text) {
        postedEntry(accounts[u(debit)].id, accounts[u(credit)].id, amount, u(text));
    }

    std::map<QString, CoaAccount> accounts;
};

// Revenue 1500 on 4010, cost 400 on 5010 and rent 1250 on 6010 give gross profit 1500 − 400 = 1100
// and net profit 1100 − 1250 = −150, a loss drawn in the danger colour.
TEST_F(ReportsScreenTest, ProfitAndLossShowsTheLedgersFigures) {
    book("1010", "4010", 1500, "بيع");
    book("5010", "1040", 400, "كلفة");
    book("6010", "1010", 1250, "إيجار");
    open<AccountingReportsScreen>(0);
    ASSERT_TRUE(until([&] { return !text("netProfit").isEmpty(); }));
    EXPECT_EQ(text("netProfit"), acc_widgets::money(-150));
    EXPECT_TRUE(inColour(shown<QLabel>("netProfit"), AppTheme::danger));
    EXPECT_EQ(text("grossProfit"), u("إجمالي الربح (قبل المصاريف): ") + acc_widgets::money(1100));
    auto* revenue = shown("pnlRevenue");
    ASSERT_NE(revenue, nullptr);
    EXPECT_EQ(revenue->findChild<QLabel*>(QStringLiteral("sectionTotal"))->text(), acc_widgets::money(1500));
    EXPECT_EQ(revenue->findChild<QLabel*>(QStringLiteral("amountRowLabel"))->text(), u("مبيعات الكاشير"));
    auto* expenses = shown("pnlExpenses");
    EXPECT_EQ(expenses->findChild<QLabel*>(QStringLiteral("amountRowAmount"))->text(), acc_widgets::money(1250));
    harness::drainEvents(200);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_reports_pnl"));

    // Another period of this tab alone: the trial balance keeps its own month.
    click(visible("period_last_month").front());
    ASSERT_TRUE(until([&] { return shown("pnlRevenue") && shown("pnlRevenue")->findChild<QLabel*>(QStringLiteral("sectionEmpty")); }));
    EXPECT_EQ(text("netProfit"), acc_widgets::money(0));
    EXPECT_TRUE(inColour(shown<QLabel>("netProfit"), AppTheme::success)) << "zero is green";
    auto* screen = find<AccountingReportsScreen>("accountingReportsScreen");
    // The trial balance's first request must carry this month's start, showing that the profit and
    // loss tab's period change stayed with that tab.
    screen->showTab(AccountingReportsScreen::TrialBalance);
    ASSERT_TRUE(until([&] { return !visible("trialVerdict").empty(); }));
    const AccPeriod month = AccPeriod::preset(u("month"));
    const auto sent = server.requests();
    EXPECT_EQ(sent.back().param("from"), Fmt::ymd(month.from).toStdString());
    EXPECT_EQ(text("trialVerdict"), u("المدين = الدائن ✓ — القيود سليمة"));
    // Back to the first tab: shown as it was, without a new request.
    const size_t pnl = reports("profit-loss");
    screen->showTab(AccountingReportsScreen::ProfitLoss);
    harness::drainEvents(100);
    EXPECT_EQ(reports("profit-loss"), pnl);
    EXPECT_EQ(text("netProfit"), acc_widgets::money(0));
}

// Index 1 opens on the balance sheet, and no other report may be requested until its own tab is
// shown.
TEST_F(ReportsScreenTest, OpeningOnTheBalanceSheetAsksOnlyForIt) {
    book("1010", "3010", 5000, "رأس مال");
    auto* screen = open<AccountingReportsScreen>(1);
    ASSERT_TRUE(until([&] { return !text("balanceText").isEmpty(); }));
    EXPECT_EQ(screen->tabBar()->currentIndex(), 1);
    EXPECT_EQ(reports("balance-sheet"), 1u);
    EXPECT_EQ(reports("profit-loss") + reports("trial-balance") + reports("expenses") + reports("tax"), 0u);
    // The expected total comes from the same API call the screen makes, so the check follows the
    // store's figure rather than the 5000 booked.
    const double assets = runTask(AccountingApi::balanceSheet(QDateTime::currentDateTime())).totalAssets;
    EXPECT_EQ(text("balanceText"), u("متوازنة: الأصول ") + acc_widgets::money(assets) + u(" = الخصوم وحقوق الملكية ") +
                                       acc_widgets::money(assets));
    EXPECT_EQ(bidi_text::plain(shown<QPushButton>("asOfButton")->text()), u("كما في تاريخ ") + Fmt::ymd(QDateTime::currentDateTime()));
    screen->tabBar()->setCurrentIndex(0);
    ASSERT_TRUE(until([&] { return reports("profit-loss") == 1; })) << "asked when its tab is first shown";
}

TEST_F(ReportsScreenTest, AnUnbalancedSheetShowsTheServersDifference) {
    // The server's totals add up (100 = 60 + 40) yet say balanced is false; the verdict follows
    // that flag, while the difference shown is 100 − 100 = 0.
    server.on("GET", api("/dashboard/accounting/reports/balance-sheet"), [](const fakestore::Request&) {
        return fakestore::Response::json(Json{{"data",
                                               {{"assets", Json::array()},
                                                {"totals", {{"assets", 100}, {"liabilities", 60}, {"equity", 40}, {"balanced", false}}}}}});
    });
    open<AccountingReportsScreen>(1);
    ASSERT_TRUE(until([&] { return !text("balanceText").isEmpty(); }));
    EXPECT_EQ(text("balanceText"), u("غير متوازنة — الفرق ") + acc_widgets::money(0));
    // Assets come as an empty array and liabilities and equity are absent, so all three sections
    // show their empty state.
    EXPECT_EQ(texts("sectionEmpty").size(), 3u);
}

// A gap of 0.005 between debit and credit still counts as balanced, and 0.01 does not; amounts
// show plainly, 1500.0 as "1500".
TEST_F(ReportsScreenTest, TrialBalanceToleranceAndPlainAmounts) {
    struct Row {
        double debit, credit;
        const char* verdict;
        const char* mark;
    };
    const std::vector<Row> rows{{100, 100.005, "المدين = الدائن ✓ — القيود سليمة", "trialBalanced"},
                                {100, 100.01, "المدين ≠ الدائن — هناك قيد يجب مراجعته", "trialUnbalanced"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.verdict);
        // The handler is replaced on each pass and captures its row by value, so it still holds
        // that row after the loop moves on.
        server.on("GET", api("/dashboard/accounting/reports/trial-balance"), [r](const fakestore::Request&) {
            Json lines = Json::array({{{"code", "1010"}, {"name", "الصندوق"}, {"total_debit", 1500.0}, {"total_credit", 12.25}}});
            return fakestore::Response::json(
                Json{{"data", {{"lines", lines}, {"totals", {{"debit", r.debit}, {"credit", r.credit}}}}}});
        });
        auto* screen = open<AccountingReportsScreen>(2);
        ASSERT_TRUE(until([&] { return !visible("trialVerdict").empty(); }));
        EXPECT_EQ(text("trialVerdict"), u(r.verdict));
        EXPECT_FALSE(visible(r.mark).empty());
        const auto amounts = texts("trialAmount");
        EXPECT_NE(std::find(amounts.begin(), amounts.end(), u("1500")), amounts.end());
        EXPECT_NE(std::find(amounts.begin(), amounts.end(), u("12.25")), amounts.end());
        // The screen is popped and its verdict waited out, so the next pass cannot match a label
        // left over from the previous screen.
        root->pop();
        ASSERT_TRUE(until([&] { return visible("trialVerdict").empty(); }));
        (void)screen;
    }
}

TEST_F(ReportsScreenTest, APeriodChangedWhileALoadRunsShowsOnlyTheChosenOne) {
    const std::string monthStart = Fmt::ymd(AccPeriod::preset(u("month")).from).toStdString();
    // Only this month's request is delayed, by 700 ms; last month's answers at once with 222, so
    // the stale reply would arrive last.
    server.on("GET", api("/dashboard/accounting/reports/profit-loss"), [monthStart](const fakestore::Request& req) {
        const bool month = req.param("from") == monthStart;
        fakestore::Response r =
            fakestore::Response::json(Json{{"data", {{"net_profit", month ? 111 : 222}}}});
        if (month) r.delayMs = 700;
        return r;
    });
    open<AccountingReportsScreen>(0);
    click(shown("period_last_month"));
    ASSERT_TRUE(until([&] { return text("netProfit", 100) == acc_widgets::money(222); }));
    // Waiting well past the 700 ms delay gives the late 111 time to arrive; the label must still
    // read 222.
    harness::drainEvents(1000);
    EXPECT_EQ(text("netProfit"), acc_widgets::money(222)) << "the month's late answer never lands";
}

TEST_F(ReportsScreenTest, ExpenseBarsAndTaxRates) {
    server.on("GET", api("/dashboard/accounting/reports/expenses"), [](const fakestore::Request&) {
        // The displayed total is the server's 200, not the sum of the rows (400), and a null
        // category is listed as uncategorised.
        Json rows = Json::array({{{"category", {{"name", "إيجار"}}}, {"total", 300}, {"count", 2}},
                                 {{"category", nullptr}, {"total", 100}, {"count", 1}}});
        return fakestore::Response::json(Json{{"data", {{"summary", rows}, {"total", 200}}}});
    });
    server.on("GET", api("/dashboard/accounting/reports/tax"), [](const fakestore::Request&) {
        // The bare 7 is not an object and yields no row, so two rates show; the string "15.0"
        // prints as 15%.
        Json rates = Json::array({{{"name", "عادية"}, {"applies_to", "both"}, {"rate", "15.0"}, {"is_default", 1}},
                                  7,
                                  {{"name", "مخفّضة"}, {"applies_to", "purchases"}, {"rate", 5}, {"is_default", true}}});
        return fakestore::Response::json(
            Json{{"data", {{"pos_tax", 30}, {"total_collected", 30}, {"tax_payable_balance", 45}, {"rates", rates}}}});
    });
    auto* screen = open<AccountingReportsScreen>(3);
    ASSERT_TRUE(until([&] { return visible("expenseSummaryRow").size() == 2; }));
    EXPECT_EQ(text("expenseSummaryTotal"), acc_widgets::money(200));
    std::vector<QString> names;
    for (QWidget* row : visible("expenseSummaryRow")) names.push_back(row->findChild<QLabel*>(QStringLiteral("amountRowLabel"))->text());
    EXPECT_EQ(names, (std::vector<QString>{u("إيجار"), u("بدون فئة")}));
    screen->showTab(AccountingReportsScreen::Tax);
    ASSERT_TRUE(until([&] { return visible("taxRateValue").size() == 2; }));
    // Only a JSON true marks the default, so is_default 1 on the first rate adds no suffix.
    EXPECT_EQ(texts("taxRateValue"), (std::vector<QString>{u("15%"), u("5% · افتراضية")})) << "1 is not true";
    auto* payable = shown("taxPayable");
    EXPECT_EQ(payable->findChild<QLabel*>(QStringLiteral("amountRowAmount"))->text(), acc_widgets::money(45));
    EXPECT_TRUE(inColour(payable->findChild<QLabel*>(QStringLiteral("amountRowLabel")), AppTheme::warning));
}

TEST_F(ReportsScreenTest, AFailedReportOffersARetryAndTheTaxCardHasNoRatesWithoutThem) {
    // The flag is shared with the server's handler so the test can turn the failure off before
    // pressing retry.
    auto fail = std::make_shared<std::atomic<bool>>(true);
    server.on("GET", api("/dashboard/accounting/reports/tax"), [fail](const fakestore::Request&) {
        if (*fail) return fakestore::Response::json(Json{{"message", "الخادم مشغول"}}, 503);
        return fakestore::Response::json(Json{{"data", {{"pos_tax", 0}, {"rates", Json::array()}}}});
    });
    open<AccountingReportsScreen>(4);
    ASSERT_TRUE(until([&] { return !visible("taxTabError").empty(); }));
    EXPECT_TRUE(labelShown(u("الخادم مشغول")));
    *fail = false;
    auto* view = find<QWidget>("taxTabError");
    ASSERT_NE(view, nullptr);
    QPushButton* retry = nullptr;
    // The last visible button in the error view is taken as its retry.
    for (auto* b : view->findChildren<QPushButton*>())
        if (b->isVisible()) retry = b;
    click(retry);
    ASSERT_TRUE(until([&] { return shown("taxPayable", 100) != nullptr; }));
    // An empty rates array means the tax card has no rates section at all.
    EXPECT_TRUE(visible("taxRatesCard").empty());
}

}  // namespace
}  // namespace accounting_test
