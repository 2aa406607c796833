// The fake store's ledger beyond entries: expenses that post their entry (cash from the open
// shift's drawer), categories with their accounts and one level of children, tax rates with
// one default, fiscal years whose close refuses writes dated inside them, and the five
// reports computed from the posted entries.

#include "api/api_fixture.h"
#include "api/seeded_owner.h"
#include "services/accounting_api.h"

#include "accounting/acc_text.h"

namespace {

using accounting_test::u;
using harness::runTask;

// Same fixture shape as the book tests: a seeded owner's store with a token and no chart until a
// test seeds one.
class FakeLedgerTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        store = api_test::seededOwner(server);
        ASSERT_FALSE(ApiClient::token->isEmpty());
    }
    void TearDown() override {
        store.reset();
        api_test::ApiTest::TearDown();
    }

    // Raw JSON post, used for opening a shift and for sending parent_id when creating a category.
    static Json post(const QString& path, Json body) { return runTask(ApiClient::post(path, std::move(body))); }
    std::map<QString, CoaAccount> byCode() {
        std::map<QString, CoaAccount> out;
        for (const CoaAccount& a : runTask(AccountingApi::accounts(false, true))) out[a.code] = a;
        return out;
    }
    // Midnight today, which keeps expenses and entries inside the current calendar year used by
    // the fiscal-year and report tests.
    static QDateTime today() { return QDateTime(QDate::currentDate(), QTime(0, 0)); }
    // Builds an expense dated today. fromDrawer is only a request: the tests show the store keeps
    // it only for cash while a shift is open. The tax is given apart from the amount.
    static ExpenseFields expense(const char* text, double amount, const char* method, bool drawer,
                                 std::optional<QString> category = std::nullopt, double tax = 0) {
        ExpenseFields f;
        f.description = u(text);
        f.amount = amount;
        f.taxAmount = tax;
        f.expenseDate = today();
        f.paymentMethod = u(method);
        f.fromDrawer = drawer;
        f.categoryId = std::move(category);
        return f;
    }
    // Returns the id of the first category whose name matches, or an empty QString when none does.
    QString categoryId(const char* name) {
        for (const ExpenseCategoryRow& c : runTask(AccountingApi::categories()))
            if (c.name == u(name)) return c.id;
        return {};
    }
    // First page of an unfiltered query; the rows come newest first.
    std::vector<ExpenseRow> expenses() { return runTask(AccountingApi::expenses(ExpenseQuery{})).items; }

    std::unique_ptr<fakestore::SeededStore> store;
};

// The rent expense is 1000 plus 150 tax, paid in cash with no shift open. Tea (20, cash) and
// shipping (300, card) follow once a shift is open.
TEST_F(FakeLedgerTest, ExpensesPostToTheirCategoryAccountAgainstDrawerOrBank) {
    (void)runTask(AccountingApi::seedChart());
    auto a = byCode();
    const double cashBefore = a[u("1010")].balance;
    (void)runTask(AccountingApi::createCategory(u("إيجار المحل"), a[u("6010")].id));
    const QString rent = categoryId("إيجار المحل");

    // No shift open: cash that is said to come from the drawer belongs to none.
    (void)runTask(AccountingApi::createExpense(expense("إيجار", 1000, "cash", true, rent, 150)));
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_FALSE(expenses()[0].fromDrawer);
    const Json shift = post(u("/dashboard/pos/sessions"), {{"opening_balance", 0}});
    (void)runTask(AccountingApi::createExpense(expense("شاي", 20, "cash", true)));
    (void)runTask(AccountingApi::createExpense(expense("شحن", 300, "card", true)));
    const auto rows = expenses();
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].description, u("شحن")) << "the last written first";
    EXPECT_FALSE(rows[0].fromDrawer) << "card is never from the drawer";
    EXPECT_TRUE(rows[1].fromDrawer) << "cash from the drawer of the open shift";
    EXPECT_EQ(rows[2].categoryName, u("إيجار المحل"));
    EXPECT_EQ(rows[2].totalAmount, 1150.0);
    (void)shift;

    // The category account takes the 1000 without tax, and the uncategorised 20 + 300 fall to
    // 6090. Cash drops by the full 1150 and by 20. The card payment is credited to 1020, which had
    // nothing in it, so that balance goes negative.
    a = byCode();
    EXPECT_EQ(a[u("6010")].balance, 1000.0);
    EXPECT_EQ(a[u("6090")].balance, 320.0) << "no category: general expenses";
    EXPECT_EQ(a[u("1010")].balance, cashBefore - 1150 - 20);
    EXPECT_EQ(a[u("1020")].balance, -300.0);

    // Changing the method moves the entry; deleting takes it away.
    const QString tea = rows[1].id;
    (void)runTask(AccountingApi::updateExpense(tea, expense("شاي", 25, "bank_transfer", true)));
    a = byCode();
    EXPECT_EQ(a[u("1010")].balance, cashBefore - 1150);
    EXPECT_EQ(a[u("1020")].balance, -325.0);
    (void)runTask(AccountingApi::deleteExpense(tea));
    EXPECT_EQ(byCode()[u("6090")].balance, 300.0);
    EXPECT_EQ(expenses().size(), 2u);

    // Refusals.
    EXPECT_EQ(api_test::apiFailure(AccountingApi::createExpense(expense("x", 0, "cash", false))).statusCode, 422);
    EXPECT_EQ(api_test::apiFailure(AccountingApi::createExpense(expense("x", 5, "cheque", false))).statusCode, 422);
    EXPECT_EQ(api_test::apiFailure(AccountingApi::createExpense(expense("x", 5, "cash", false, u("999")))).statusCode, 422);
}

// Before the chart exists, the expense is still stored but no journal entry is made for it.
TEST_F(FakeLedgerTest, ExpensesBeforeTheChartPostNothing) {
    (void)runTask(AccountingApi::createExpense(expense("إيجار", 100, "cash", false)));
    ASSERT_EQ(expenses().size(), 1u);
    EXPECT_TRUE(runTask(AccountingApi::journal(JournalQuery{})).items.empty());
}

// Two roots are created, one linked to salaries (6020) and one with no account, then a child under
// the first. The listing puts each root before its children, so the child sits between the two
// roots.
TEST_F(FakeLedgerTest, CategoriesListRootsWithTheirChildren) {
    (void)runTask(AccountingApi::seedChart());
    const QString salaries = byCode()[u("6020")].id;
    (void)runTask(AccountingApi::createCategory(u("رواتب"), salaries));
    (void)runTask(AccountingApi::createCategory(u("كهرباء"), QString()));
    const QString root = categoryId("رواتب");
    post(u("/dashboard/accounting/expense-categories"), {{"name", "رواتب الكاشير"}, {"parent_id", root.toStdString()}});
    const auto rows = runTask(AccountingApi::categories());
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].name, u("رواتب"));
    EXPECT_EQ(rows[0].accountId, salaries);
    EXPECT_EQ(rows[1].name, u("رواتب الكاشير"));
    EXPECT_EQ(rows[2].name, u("كهرباء"));
    EXPECT_EQ(rows[2].accountId, std::nullopt) << "no account is sent and kept as none";
    // One level only; a parent with children is not deleted.
    const QString child = rows[1].id;
    // A grandchild is refused because categories nest one level only; the parent cannot be deleted
    // while it has a child.
    EXPECT_EQ(api_test::apiFailure(ApiClient::post(u("/dashboard/accounting/expense-categories"),
                                                   Json{{"name", "ثالث"}, {"parent_id", child.toStdString()}}))
                  .statusCode,
              422);
    EXPECT_EQ(api_test::apiFailure(AccountingApi::deleteCategory(root)).statusCode, 422);
}

// The first rate becomes the default even though it is saved with false. A later rate saved as
// default takes the flag, so exactly one rate holds it. The default cannot be deleted, and a rate
// of 100.5 is refused.
TEST_F(FakeLedgerTest, TaxRatesKeepOneDefault) {
    (void)runTask(AccountingApi::saveTaxRate(std::nullopt, u("ضريبة المبيعات"), 15, u("sales"), false));
    auto rates = runTask(AccountingApi::taxRates());
    ASSERT_EQ(rates.size(), 1u);
    EXPECT_TRUE(rates[0].isDefault) << "the first rate is the default";
    (void)runTask(AccountingApi::saveTaxRate(std::nullopt, u("مخفّضة"), 5, u("both"), true));
    rates = runTask(AccountingApi::taxRates());
    ASSERT_EQ(rates.size(), 2u);
    EXPECT_FALSE(rates[0].isDefault);
    EXPECT_TRUE(rates[1].isDefault);
    EXPECT_EQ(api_test::apiFailure(AccountingApi::deleteTaxRate(rates[1].id)).statusCode, 422) << "the default stays";
    EXPECT_EQ(api_test::apiFailure(AccountingApi::saveTaxRate(std::nullopt, u("x"), 100.5, u("sales"), false)).statusCode,
              422);
    (void)runTask(AccountingApi::deleteTaxRate(rates[0].id));
    EXPECT_EQ(runTask(AccountingApi::taxRates()).size(), 1u);
}

// The expense dated today is written before the year is created, so it exists inside the year that
// is then closed. The year spans 1 January to 31 December of the current year.
TEST_F(FakeLedgerTest, AClosedYearRefusesWritesDatedInsideIt) {
    (void)runTask(AccountingApi::seedChart());
    auto a = byCode();
    const int year = QDate::currentDate().year();
    (void)runTask(AccountingApi::createExpense(expense("قبل الإغلاق", 40, "cash", false)));
    const QString before = expenses()[0].id;
    (void)runTask(AccountingApi::createFiscalYear(QString::number(year), QDateTime(QDate(year, 1, 1), QTime(0, 0)),
                                                  QDateTime(QDate(year, 12, 31), QTime(0, 0)), true));
    auto years = runTask(AccountingApi::fiscalYears());
    ASSERT_EQ(years.size(), 1u);
    EXPECT_EQ(api_test::apiFailure(AccountingApi::deleteFiscalYear(years[0].id)).statusCode, 422) << "the current year";
    // A year from June to the next May overlaps the current one and is refused.
    EXPECT_EQ(api_test::apiFailure(AccountingApi::createFiscalYear(u("x"), QDateTime(QDate(year, 6, 1), QTime(0, 0)),
                                                                   QDateTime(QDate(year + 1, 5, 31), QTime(0, 0)), false))
                  .statusCode,
              422)
        << "years do not overlap";
    (void)runTask(AccountingApi::closeFiscalYear(years[0].id));
    EXPECT_EQ(runTask(AccountingApi::fiscalYears())[0].status, u("closed"));

    // Once the year is closed, every write dated inside it is refused with 422. This covers a new
    // entry (with the store's message), a new expense, deleting the earlier expense and a second
    // close.
    const std::vector<JournalLineInput> lines{{a[u("1010")].id, 10, 0, {}}, {a[u("3010")].id, 0, 10, {}}};
    const ApiException entry = api_test::apiFailure(AccountingApi::createJournal(today(), u("رأس مال"), lines));
    EXPECT_EQ(entry.statusCode, 422);
    EXPECT_EQ(entry.message, u("السنة المالية لهذا التاريخ مغلقة — لا يُضاف أو يُعدَّل شيء بتواريخها."));
    EXPECT_EQ(api_test::apiFailure(AccountingApi::createExpense(expense("بعد", 5, "cash", false))).statusCode, 422);
    EXPECT_EQ(api_test::apiFailure(AccountingApi::deleteExpense(before)).statusCode, 422);
    EXPECT_EQ(api_test::apiFailure(AccountingApi::closeFiscalYear(years[0].id)).statusCode, 422);
    // Outside the closed year entries still go in.
    const QDateTime nextYear(QDate(year + 1, 1, 2), QTime(0, 0));
    EXPECT_FALSE(runTask(AccountingApi::createJournal(nextYear, u("السنة القادمة"), lines)).isEmpty());
}

// Booked before reading the reports: 600 cash rent to 6010 through its category, 150 by card with
// no category (so to 6090), 5000 capital and a 900 sale.
TEST_F(FakeLedgerTest, ReportsAreComputedFromThePostedEntries) {
    const double opening = runTask(AccountingApi::seedChart());
    auto a = byCode();
    (void)runTask(AccountingApi::createCategory(u("إيجار"), a[u("6010")].id));
    (void)runTask(AccountingApi::createExpense(expense("إيجار الشهر", 600, "cash", false, categoryId("إيجار"))));
    (void)runTask(AccountingApi::createExpense(expense("نثريات", 150, "card", false)));
    const std::vector<JournalLineInput> capital{{a[u("1010")].id, 5000, 0, {}}, {a[u("3010")].id, 0, 5000, {}}};
    (void)runTask(AccountingApi::postJournal(runTask(AccountingApi::createJournal(today(), u("رأس مال"), capital))));
    const std::vector<JournalLineInput> sale{{a[u("1010")].id, 900, 0, {}}, {a[u("4010")].id, 0, 900, {}}};
    (void)runTask(AccountingApi::postJournal(runTask(AccountingApi::createJournal(today(), u("بيع"), sale))));
    const QDateTime from(QDate(QDate::currentDate().year(), 1, 1), QTime(0, 0));

    const PnlDetail pnl = runTask(AccountingApi::profitLoss(from, today()));
    // Revenue 900 less expenses 600 + 150 gives a net profit of 150; the rent line on 6010 comes
    // first among the expense lines.
    EXPECT_EQ(pnl.revenue, 900);
    EXPECT_EQ(pnl.expenses, 750);
    EXPECT_EQ(pnl.netProfit, 150);
    ASSERT_EQ(pnl.expenseLines.size(), 2u);
    EXPECT_EQ(pnl.expenseLines[0].code, u("6010"));
    EXPECT_EQ(pnl.expenseLines[0].amount, 600);
    ASSERT_EQ(pnl.revenueLines.size(), 1u);
    EXPECT_EQ(pnl.revenueLines[0].amount, 900);

    const TrialBalanceReport trial = runTask(AccountingApi::trialBalance(from, today()));
    EXPECT_EQ(trial.totalDebit, trial.totalCredit);
    // Total debits are the opening stock entry plus 750 of expenses, 5000 of capital and 900 of
    // sales, and credits match them.
    EXPECT_EQ(trial.totalDebit, opening + 750 + 5000 + 900);

    const BalanceSheetReport sheet = runTask(AccountingApi::balanceSheet(today()));
    EXPECT_TRUE(sheet.balanced);
    EXPECT_EQ(sheet.totalAssets, sheet.totalLiabilities + sheet.totalEquity);
    // Assets are stock at its opening value, cash at 5000 + 900 − 600 and the bank at −150, so
    // opening + 5900 − 750 in total.
    EXPECT_EQ(sheet.totalAssets, opening + 5000 + 900 - 750);

    const ExpenseSummaryReport summary = runTask(AccountingApi::expenseSummary(from, today()));
    EXPECT_EQ(summary.total, 750);
    ASSERT_EQ(summary.rows.size(), 2u);
    // The summary lists the category's row before the row for expenses with no category.
    EXPECT_EQ(summary.rows[0].name, u("إيجار"));
    EXPECT_EQ(summary.rows[0].count, 1);
    EXPECT_EQ(summary.rows[1].name, u("بدون فئة"));

    (void)runTask(AccountingApi::saveTaxRate(std::nullopt, u("ضريبة"), 10, u("sales"), true));
    const Json tax = runTask(AccountingApi::taxReport(from, today()));
    // With no counter sales, the collected total equals the POS tax figure. The one saved rate is
    // listed as the default.
    EXPECT_EQ(tax["total_collected"], tax["pos_tax"]);
    ASSERT_EQ(tax["rates"].size(), 1u);
    EXPECT_EQ(tax["rates"][0]["is_default"], true);
    // Before the period nothing moved.
    const QDateTime lastYear(QDate(QDate::currentDate().year() - 1, 1, 1), QTime(0, 0));
    // A period wholly before this year's entries gives zero profit.
    EXPECT_EQ(runTask(AccountingApi::profitLoss(lastYear, lastYear)).netProfit, 0);
}

}  // namespace
