// The accounting hub against the seeded store: an empty chart, switching accounting on,
// the figures of the period, the latest expenses and entries, and every section's tile.

#include "accounting/accounting_fixture.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_screen.h"
#include "widgets/elided_label.h"

namespace accounting_test {
namespace {

// Hub fixture on the shared accounting screen fixture, with helpers that count profit-loss loads
// and read figures.
class HubScreenTest : public AccountingTest {
protected:
    // Writes a cash expense straight through the API, with no category and not from the drawer,
    // dated now.
    void expense(const QString& description, double amount) {
        ExpenseFields f;
        f.description = description;
        f.amount = amount;
        f.expenseDate = QDateTime::currentDateTime();
        f.paymentMethod = u("cash");
        (void)runTask(AccountingApi::createExpense(f));
    }
    // Reads the ElidedLabel inside a named cell. If the cell or the label is missing it returns an
    // empty string, so the comparison fails instead of dereferencing null.
    QString figure(const char* cell) {
        auto* w = find<QWidget>(cell);
        auto* value = w ? w->findChild<ElidedLabel*>() : nullptr;
        return value ? value->text() : QString();
    }
    // Each hub load asks for the profit-loss report, so counting those requests counts loads.
    size_t loads() const { return count("GET", "/dashboard/accounting/reports/profit-loss"); }
    // The hub has shown a load's answer.
    bool settled() { return !visible("hubTiles").empty(); }

    // Opens the hub and waits for the tiles, which show that the first load has answered.
    AccountingScreen* openHub() {
        auto* hub = open<AccountingScreen>();
        EXPECT_TRUE(until([&] { return settled(); }));
        return hub;
    }
};

// Without a chart the hub offers the switch and hides balances, entries and the tax card, yet
// still lists the one expense.
TEST_F(HubScreenTest, AnEmptyChartOffersTheSwitchAndStillListsExpensesThenSeedsIt) {
    expense(u("إيجار"), 300);
    openHub();
    EXPECT_FALSE(visible("hubSwitchOn").empty());
    EXPECT_TRUE(visible("hubCash").empty()) << "no balances without a chart";
    EXPECT_TRUE(visible("hubEntries").empty()) << "no latest entries without a chart";
    EXPECT_EQ(visible("hubExpenseRow").size(), 1u);
    EXPECT_TRUE(visible("hubTaxCard").empty());
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_hub_empty"));

    // Seeding is confirmed by a snack that starts with the success text; the test then waits for a
    // further load after which the switch is gone.
    const size_t before = loads();
    click(shown("hubSeed"));
    ASSERT_TRUE(until([&] {
        for (const QString& s : snacks)
            if (s.startsWith(u("فُعّلت المحاسبة"))) return true;
        return false;
    })) << allSnacks().toStdString();
    ASSERT_TRUE(until([&] { return loads() > before && settled() && visible("hubSwitchOn").empty(); }));
    // The expected snack and stock figure both come from the 1040 balance the seed booked; cash
    // and bank start at 0.
    const auto accounts = runTask(AccountingApi::accounts());
    double stock = 0;
    for (const CoaAccount& a : accounts)
        if (a.code == u("1040")) stock = a.balance;
    EXPECT_TRUE(std::find(snacks.begin(), snacks.end(), accounting_screen::seedMessage(stock)) != snacks.end())
        << allSnacks().toStdString();
    EXPECT_EQ(figure("hubStock"), acc_widgets::money(stock));
    EXPECT_EQ(figure("hubCash"), acc_widgets::money(0));
    EXPECT_EQ(figure("hubBank"), acc_widgets::money(0));
    ASSERT_FALSE(visible("hubEntries").empty());
    EXPECT_EQ(visible("hubEntryRow").size(), 1u) << "the opening stock";
}

// The twelve expenses of 10 to 120 add up to 10 × 78 = 780. With the opening stock they make 13
// entries, but the hub lists only six expense rows plus a link to all of them.
TEST_F(HubScreenTest, TheSeededHubShowsTheFiguresAndSixOfTwelveExpenses) {
    (void)runTask(AccountingApi::seedChart());
    for (int i = 1; i <= 12; ++i) expense(u("مصروف ") + QString::number(i), 10 * i);
    openHub();
    EXPECT_EQ(visible("hubExpenseRow").size(), 6u);
    EXPECT_FALSE(visible("hubAllExpenses").empty());
    EXPECT_EQ(visible("hubEntryRow").size(), 5u) << "at most five latest entries";
    const double spent = 10.0 * 78;
    EXPECT_EQ(figure("hubExpensesTotal"), acc_widgets::money(spent));
    // Net profit is −780 and is shown in the danger colour.
    auto* net = shown<QLabel>("hubNetProfit");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->text(), acc_widgets::money(-spent));
    // A loss reads as an Arabic line, its currency on the same side as a profit's.
    EXPECT_TRUE(net->text().isRightToLeft());
    EXPECT_TRUE(acc_widgets::money(spent).isRightToLeft());
    EXPECT_TRUE(inColour(net, AppTheme::danger));
    harness::drainEvents(200);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_hub"));

    // The year chip asks for the year from its first day.
    click(shown("hubPeriod_year"));
    ASSERT_TRUE(until([&] {
        const auto sent = server.requests();
        for (const auto& r : sent)
            if (r.path == api("/dashboard/accounting/reports/profit-loss") &&
                r.param("from") == std::to_string(QDate::currentDate().year()) + "-01-01")
                return settled();
        return false;
    }));
}

// Each tile must open its screen. After the screen is popped, the hub must load again, so the
// count must rise above its value before the click.
TEST_F(HubScreenTest, EachTileOpensItsSectionAndTheHubReloadsOnReturn) {
    (void)runTask(AccountingApi::seedChart());
    openHub();
    struct Row {
        const char* tile;
        const char* screen;
    };
    const std::vector<Row> rows{{"hubTile_expenses", "expensesScreen"},
                                {"hubTile_reports", "accountingReportsScreen"},
                                {"hubTile_chart", "chartOfAccountsScreen"},
                                {"hubTile_journal", "journalScreen"},
                                {"hubTile_tax", "taxRatesScreen"},
                                {"hubTile_years", "fiscalYearsScreen"},
                                {"hubTile_balance", "accountingReportsScreen"},
                                {"hubTile_help", "accountingHelpScreen"}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.tile);
        const size_t before = loads();
        click(shown(r.tile));
        ASSERT_TRUE(until([&] { return shown(r.screen, 100) != nullptr; }));
        harness::drainEvents(50);
        root->pop();
        // Back on the hub: it loads again (a section may move the books and load it twice).
        ASSERT_TRUE(until([&] { return loads() > before && settled(); }));
    }
    // The balance sheet tile opens the reports on their second tab.
    click(shown("hubTile_balance"));
    ASSERT_TRUE(until([&] { return shown("balanceSheetTab", 100) != nullptr; }));
    root->pop();
    ASSERT_TRUE(until([&] { return settled(); }));
    // The help page opens its answers.
    click(shown("hubHelp"));
    ASSERT_NE(shown("helpQuestion_6"), nullptr);
    EXPECT_TRUE(visible("helpAnswer_6").empty());
    click(shown("helpQuestion_6"));
    ASSERT_TRUE(until([&] { return !visible("helpAnswer_6").empty(); }));
    EXPECT_EQ(visible("helpCard_10").size(), 1u);
}

// The first answer from the tax report is a 500, so the whole hub shows the error with the
// server's message and neither the profit nor the tiles.
TEST_F(HubScreenTest, OneFailedReadFailsTheWholeHubWithARetry) {
    (void)runTask(AccountingApi::seedChart());
    // Shared atomic so the handler, which the server keeps, can be switched by the test after the
    // first failure.
    auto fail = std::make_shared<std::atomic<bool>>(true);
    server.on("GET", api("/dashboard/accounting/reports/tax"), [fail](const fakestore::Request&) {
        if (*fail) return fakestore::Response::json(Json{{"message", "تعذّر حساب الضريبة"}}, 500);
        return fakestore::Response::json(Json{{"data", {{"total_collected", 12}, {"tax_payable_balance", 0}}}});
    });
    open<AccountingScreen>();
    ASSERT_TRUE(until([&] { return !visible("hubError").empty(); }));
    EXPECT_TRUE(labelShown(u("تعذّر حساب الضريبة")));
    EXPECT_TRUE(visible("hubProfit").empty()) << "never half a page";
    EXPECT_TRUE(visible("hubTiles").empty());
    *fail = false;
    // The retry button is taken as the last visible push button inside the error widget.
    QPushButton* retry = nullptr;
    for (auto* b : find<QWidget>("hubError")->findChildren<QPushButton*>())
        if (b->isVisible()) retry = b;
    click(retry);
    ASSERT_TRUE(until([&] { return settled(); }));
    EXPECT_EQ(figure("hubTaxCollected"), acc_widgets::money(12)) << "a tax figure above 0 shows the tax card";
}

// Escape closes the sheet without a reload. A save reloads exactly once, and the new expense is
// the only row, because this store has no other expenses.
TEST_F(HubScreenTest, AnExpenseSavedFromTheHubReloadsItAndADismissedSheetDoesNot) {
    openHub();
    const size_t before = loads();
    click(shown("hubNewExpense"));
    ASSERT_NE(shown("expenseSheet"), nullptr);
    // The sheet asks for the categories itself.
    ASSERT_TRUE(until([&] { return count("GET", "/dashboard/accounting/expense-categories") == 1; }));
    QTest::keyClick(shown("expenseDescription"), Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return visible("expenseSheet").empty(); }));
    harness::drainEvents(200);
    EXPECT_EQ(loads(), before);
    click(shown("hubNewExpense"));
    type(shown<QLineEdit>("expenseDescription"), u("شحن"));
    type(shown<QLineEdit>("expenseAmount"), u("45"));
    click(shown("expenseSave"));
    ASSERT_TRUE(sawSnack(u("سُجّل المصروف وقُيّد")));
    ASSERT_TRUE(until([&] { return loads() == before + 1 && visible("hubExpenseRow").size() == 1; }));
}

}  // namespace
}  // namespace accounting_test
