// The account ledger and the chart of accounts against the seeded store.

#include <QComboBox>
#include <QListView>

#include "core/bidi_text.h"
#include "accounting/accounting_fixture.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/account_ledger_screen.h"
#include "screens/accounting/chart_of_accounts_screen.h"
#include "screens/accounting/ledger_model.h"
#include "widgets/filter_chip.h"
#include "kit/load_view.h"

namespace accounting_test {
namespace {

// Helpers for the ledger and chart screens. Nothing is seeded in SetUp, so each test seeds for
// itself or starts from an empty chart.
class LedgerChartTest : public AccountingTest {
protected:
    // Returns the text of the amountRowAmount label in the named summary row, or an empty string
    // when the row or its label is not shown.
    QString amountOf(const char* row) {
        QWidget* r = shown(row);
        if (!r) return QString();
        auto* amount = r->findChild<QLabel*>(QStringLiteral("amountRowAmount"));
        return amount ? amount->text() : QString();
    }
    // Texts of the visible widgets named accountName that are labels. The account form's line edit
    // shares that name and is skipped by the cast.
    QStringList names() {
        QStringList out;
        for (QWidget* row : visible("accountName")) {
            if (auto* l = qobject_cast<QLabel*>(row)) out << l->text();
        }
        return out;
    }
    // Opens the account's row, then clicks the named action in what opens. A missing action ends
    // this helper with a failure.
    void chooseAction(const char* code, const char* action) {
        click(shown((std::string("account_") + code).c_str()));
        QWidget* item = shown(action);
        ASSERT_NE(item, nullptr) << action;
        click(item);
    }
    // Reads the accounts afresh from the store on each call, and returns nullopt when no account
    // has that code.
    std::optional<CoaAccount> stored(const char* code) {
        for (const CoaAccount& a : runTask(AccountingApi::accounts(false, true)))
            if (a.code == u(code)) return a;
        return std::nullopt;
    }
};

TEST_F(LedgerChartTest, TheCashAccountsStatementRunsItsBalance) {
    auto a = seedChart();
    const QString cash = a[u("1010")].id;
    // 1500 is debited to cash from capital, then 12.5 of rent is credited to cash. From an opening
    // of 0, the closing balance is 1500 − 12.5 = 1487.5.
    postedEntry(cash, a[u("3010")].id, 1500, u("رأس مال"));
    postedEntry(a[u("6010")].id, cash, 12.5, u("إيجار"));
    auto* ledger = open<AccountLedgerScreen>(a[u("1010")]);
    EXPECT_EQ(ledger->title(), u("كشف الصندوق"));
    ASSERT_TRUE(until([&] { return ledger->movements()->model()->rowCount() == 2; }));
    EXPECT_EQ(amountOf("ledgerOpening"), acc_widgets::money(0));
    EXPECT_EQ(amountOf("ledgerDebit"), acc_widgets::money(1500));
    EXPECT_EQ(amountOf("ledgerCredit"), acc_widgets::money(12.5));
    EXPECT_EQ(amountOf("ledgerClosing"), acc_widgets::money(1487.5));
    // Each movement carries the running balance: 1500 after the first and 1487.5 after the second.
    // The amount text is the bare number, with the side given separately.
    const auto* model = static_cast<const LedgerModel*>(ledger->movements()->model());
    EXPECT_EQ(model->at(0)->balance, 1500.0);
    EXPECT_EQ(ledger_model::sideText(*model->at(0)), u("+ مدين"));
    EXPECT_EQ(ledger_model::amountText(*model->at(0)), u("1500"));
    EXPECT_EQ(model->at(1)->balance, 1487.5);
    EXPECT_EQ(ledger_model::sideText(*model->at(1)), u("− دائن"));
    EXPECT_EQ(ledger_model::amountText(*model->at(1)), u("12.5"));
    harness::drainEvents(200);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_ledger"));

    // A movement opens its entry.
    QListView* view = ledger->movements();
    // Clicking the first movement's cell opens that movement's journal entry sheet.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(view->model()->index(0, 0)).center());
    ASSERT_NE(shown("entryTitle"), nullptr);
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_ledger_entry_sheet"));
    QTest::keyClick(find("journalEntrySheet"), Qt::Key_Escape);
    ASSERT_TRUE(until([&] { return visible("journalEntrySheet").empty(); }));

    // Last month holds nothing: the summary stays, with the empty line under it.
    click(shown<FilterChip>("period_last_month"));
    // first is the first day of last month. The ledger request must run from first to first plus
    // one month minus one day, which is last month's final day.
    const QDate first = QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).addMonths(-1);
    ASSERT_TRUE(until([&] { return !visible("accEmpty").empty(); }));
    bool asked = false;
    for (const auto& r : server.requests())
        asked |= r.path == api("/dashboard/accounting/chart-of-accounts/" + cash.toStdString() + "/ledger") &&
                 r.param("from") == first.toString(Qt::ISODate).toStdString() &&
                 r.param("to") == first.addMonths(1).addDays(-1).toString(Qt::ISODate).toStdString();
    EXPECT_TRUE(asked);
    // The summary stays for the empty month, with a closing balance of 0.
    EXPECT_EQ(amountOf("ledgerClosing"), acc_widgets::money(0));
    EXPECT_TRUE(find<FilterChip>("period_last_month")->isSelected());
    EXPECT_FALSE(find<FilterChip>("period_month")->isSelected());
}

TEST_F(LedgerChartTest, TheChartIsSeededFromEmpty) {
    auto* chart = open<ChartOfAccountsScreen>();
    // With an empty chart, only the switch-on card is offered, with no new-account or show-stopped
    // controls.
    ASSERT_NE(shown("switchOnCard"), nullptr);
    EXPECT_TRUE(visible("newAccount").empty());
    EXPECT_TRUE(visible("showStopped").empty());
    click(shown("seedChart"));
    ASSERT_TRUE(until([&] {
        for (const QString& s : snacks)
            if (s.startsWith(u("أُنشئ دليل الحسابات، وقُيّد مخزونك الحالي بقيمة "))) return true;
        return false;
    })) << allSnacks().toStdString();
    // Seeding ends when the screen holds accounts and the 1010 row is shown.
    ASSERT_TRUE(until([&] { return !chart->accounts().empty() && shown("account_1010", 100); }));
    EXPECT_NE(shown("newAccount"), nullptr);
    EXPECT_NE(shown("showStopped"), nullptr);
    std::vector<QString> cards;
    for (QWidget* c : window->findChildren<QWidget*>())
        if (c->objectName().startsWith(u("typeCard_")) && c->isVisible()) cards.push_back(c->objectName());
    // The six type cards appear in this order: asset, liability, equity, revenue, cogs, expense.
    EXPECT_EQ(cards, (std::vector<QString>{u("typeCard_asset"), u("typeCard_liability"), u("typeCard_equity"),
                                           u("typeCard_revenue"), u("typeCard_cogs"), u("typeCard_expense")}));
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_chart"));
}

TEST_F(LedgerChartTest, AnAccountIsAddedRenamedStoppedAndDeleted) {
    const auto seeded = seedChart();
    auto* chart = open<ChartOfAccountsScreen>();
    ASSERT_NE(shown("account_6010"), nullptr);

    click(shown("newAccount"));
    auto* parent = shown<QComboBox>("accountParent");
    ASSERT_NE(parent, nullptr);
    // A new account starts as an expense. Its parent is the expense group with the lowest code,
    // 6000.
    EXPECT_EQ(shown<QComboBox>("accountType")->currentData().toString(), u("expense"));
    EXPECT_EQ(bidi_text::plain(parent->currentText()), u("6000 · المصاريف")) << "the type's group with the lowest code";
    type(shown<QLineEdit>("accountCode"), u("6080"));
    click(shown("accountSave"));
    // A code without a name is refused before anything is sent.
    ASSERT_TRUE(sawSnack(u("الرمز والاسم مطلوبان")));
    EXPECT_EQ(count("POST", "/dashboard/accounting/chart-of-accounts"), 0u);
    auto* typeBox = shown<QComboBox>("accountType");
    // Switching the type to revenue moves the parent to the 4000 group. Switching back restores
    // expense before the name is typed.
    typeBox->setCurrentIndex(typeBox->findData(u("revenue")));
    EXPECT_EQ(bidi_text::plain(parent->currentText()), u("4000 · الإيرادات"));
    typeBox->setCurrentIndex(typeBox->findData(u("expense")));
    // The visible line edit named accountName is the form's name field, not a row label.
    QLineEdit* nameField = nullptr;
    for (QLineEdit* f : window->findChildren<QLineEdit*>(QStringLiteral("accountName")))
        if (f->isVisible()) nameField = f;
    type(nameField, u("صيانة"));
    click(shown("accountSave"));
    ASSERT_TRUE(until([&] { return shown("account_6080", 100) != nullptr; }));
    ASSERT_TRUE(stored("6080").has_value());
    // The new account is stored under the seeded 6000 group's id.
    EXPECT_EQ(stored("6080")->parentId, seeded.at(u("6000")).id);

    chooseAction("6080", "accountRename");
    QLineEdit* rename = shown<QLineEdit>("renameField");
    ASSERT_NE(rename, nullptr);
    EXPECT_EQ(rename->text(), u("صيانة"));
    // The padded name must be stored and shown trimmed.
    rename->setText(u("  صيانة عامة "));
    click(buttonNamed(u("حفظ")));
    ASSERT_TRUE(until([&] { return names().contains(u("صيانة عامة")); }));
    EXPECT_EQ(stored("6080")->name, u("صيانة عامة"));

    chooseAction("6080", "accountToggle");
    // A stopped account drops out of the list. Show-stopped brings it back with a stopped suffix.
    ASSERT_TRUE(until([&] { return !names().contains(u("صيانة عامة")); })) << "a stopped account is hidden";
    EXPECT_FALSE(stored("6080")->isActive);
    click(shown("showStopped"));
    EXPECT_TRUE(chart->showStopped());
    ASSERT_TRUE(until([&] { return names().contains(u("صيانة عامة (موقوف)")); }));

    // The path is built before the delete, because stored returns nullopt once the account is
    // gone.
    const std::string path = "/dashboard/accounting/chart-of-accounts/" + stored("6080")->id.toStdString();
    chooseAction("6080", "accountDelete");
    // The wait allows up to 8000 ms for the single DELETE to be sent.
    ASSERT_TRUE(until([&] { return count("DELETE", path) == 1; }, 8000));
    ASSERT_TRUE(until([&] { return !names().contains(u("صيانة عامة (موقوف)")); }));
    EXPECT_FALSE(stored("6080").has_value());
}

TEST_F(LedgerChartTest, ASystemAccountIsReadOnly) {
    seedChart();
    open<ChartOfAccountsScreen>();
    // A system account shows a lock and the ledger action, but no rename, stop or delete.
    click(shown("account_1010"));
    ASSERT_NE(shown("accountLocked"), nullptr);
    EXPECT_NE(shown("accountLedger"), nullptr);
    EXPECT_TRUE(visible("accountRename").empty());
    EXPECT_TRUE(visible("accountToggle").empty());
    EXPECT_TRUE(visible("accountDelete").empty());
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_chart_system_actions"));
    click(shown("accountLedger"));
    ASSERT_TRUE(until([&] { return find<AccountLedgerScreen>("accountLedgerScreen") != nullptr; }));
}

TEST_F(LedgerChartTest, AFailedLoadShowsTheMessageAndNoSwitchOn) {
    // A 503 on the chart load shows the error message and never the switch-on card.
    server.on("GET", api("/dashboard/accounting/chart-of-accounts"), [](const fakestore::Request&) {
        return fakestore::Response::json(Json{{"message", "الخدمة غير متاحة مؤقتًا"}}, 503);
    });
    open<ChartOfAccountsScreen>();
    ASSERT_TRUE(until([&] { return shown("chartError", 100) != nullptr; }));
    EXPECT_TRUE(visible("switchOnCard").empty());
}

}  // namespace
}  // namespace accounting_test
