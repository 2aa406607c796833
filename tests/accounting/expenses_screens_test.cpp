// The expenses list, the expense sheet and the expense categories against the seeded store.

#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>

#include "core/bidi_text.h"
#include "core/api_exception.h"
#include "support/lost_answer.h"
#include "accounting/accounting_fixture.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/expense_categories_screen.h"
#include "screens/accounting/expenses_screen.h"
#include "widgets/app_switch.h"

namespace accounting_test {
namespace {

// Drives the expense list, the expense sheet and the category screen against a fake store seeded
// with a chart of accounts. Each test checks what the widgets show, which requests the store
// received and what it now holds. The fixture keeps the seeded accounts keyed by code. Its helpers
// poll for visible rows by title, read a row's meta line and the list total, fetch the last
// request body for a path, create a category tied to an account code, and pick a combo entry as a
// user would. Tests create data through the API, open a screen, act on named widgets and then
// compare against the store.
class ExpensesScreensTest : public AccountingTest {
protected:
    void SetUp() override {
        AccountingTest::SetUp();
        accounts = seedChart();
    }

    // Titles of the visible rows in screen order; rows without a title label are skipped.
    std::vector<QString> rowTitles() {
        std::vector<QString> out;
        for (QWidget* row : visible("expenseRow"))
            if (auto* t = row->findChild<QLabel*>(QStringLiteral("expenseRowTitle"))) out.push_back(t->text());
        return out;
    }
    QWidget* rowTitled(const QString& text) {
        QWidget* found = nullptr;
        (void)until([&] {
            for (QWidget* row : visible("expenseRow")) {
                auto* t = row->findChild<QLabel*>(QStringLiteral("expenseRowTitle"));
                if (t && t->text() == text) found = row;
            }
            return found != nullptr;
        });
        return found;
    }
    QString rowMeta(const QString& title) {
        QWidget* row = rowTitled(title);
        // Yields an empty string when the row or its meta label is missing, so a check on it fails
        // instead of crashing.
        auto* meta = row ? row->findChild<QLabel*>(QStringLiteral("expenseRowMeta")) : nullptr;
        return meta ? meta->text() : QString();
    }
    QString totalText() {
        // Reads the amount label inside the total row; empty when the total is not shown.
        auto* total = shown("expensesTotal");
        auto* amount = total ? total->findChild<QLabel*>(QStringLiteral("amountRowAmount")) : nullptr;
        return amount ? amount->text() : QString();
    }
    Json lastBody(const std::string& method, const std::string& pathPrefix) {
        Json body;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.rfind(api(pathPrefix), 0) == 0) body = r.json();
        return body;
    }
    QString category(const char* name, const char* code) {
        // A null code creates the category with no account. The id is then found by listing
        // categories by name, with the first match taken and empty returned if none.
        const QString account = code ? accounts[u(code)].id : QString();
        (void)runTask(AccountingApi::createCategory(u(name), account));
        for (const ExpenseCategoryRow& c : runTask(AccountingApi::categories()))
            if (c.name == u(name)) return c.id;
        return {};
    }
    void pickCombo(const char* name, const QString& text) {
        auto* combo = shown<QComboBox>(name);
        ASSERT_NE(combo, nullptr) << name;
        (void)until([&] { return combo->findText(text) >= 0; });
        const int index = combo->findText(text);
        ASSERT_GE(index, 0) << text.toStdString();
        combo->setCurrentIndex(index);
        // setCurrentIndex alone does not emit activated, which Qt sends only for user choices, so
        // it is emitted by hand to reach the screen's handler.
        Q_EMIT combo->activated(index);
    }

    double byCodeBalance(const char* code) {
        // Returns 0 for a code not found, the same as a zero balance.
        for (const CoaAccount& a : runTask(AccountingApi::accounts(false, true)))
            if (a.code == u(code)) return a.balance;
        return 0;
    }

    // Seeded chart accounts keyed by their code.
    std::map<QString, CoaAccount> accounts;
};

TEST_F(ExpensesScreensTest, ACashExpenseFromTheDrawerIsRecordedThenEditedToCard) {
    (void)runTask(ApiClient::post(u("/dashboard/pos/sessions"), Json{{"opening_balance", 0}}));
    category("إيجار", "6010");
    open<ExpensesScreen>();
    ASSERT_TRUE(until([&] { return !visible("accEmpty").empty(); }));
    // An empty list shows a zero total.
    EXPECT_EQ(totalText(), acc_widgets::money(0));
    click(shown("newExpense"));
    ASSERT_NE(shown("expenseSheet"), nullptr);
    auto* drawer = shown<AppSwitchListTile>("expenseFromDrawer");
    ASSERT_NE(drawer, nullptr) << "cash starts with the drawer switch";
    EXPECT_TRUE(drawer->appSwitch()->value());
    EXPECT_EQ(find<QLabel>("expenseMethodHint")->text(), u("يُدفع من الصندوق"));
    type(shown<QLineEdit>("expenseDescription"), u("إيجار المحل"));
    // The amount is typed in Arabic-Indic digits and must reach the store as 1200.
    type(shown<QLineEdit>("expenseAmount"), u("١٢٠٠"));
    type(shown<QLineEdit>("expenseTax"), u("abc"));
    pickCombo("expenseCategory", u("إيجار"));
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_expense_sheet"));
    click(shown("expenseSave"));
    ASSERT_TRUE(sawSnack(u("سُجّل المصروف وقُيّد"))) << allSnacks().toStdString();
    ASSERT_NE(rowTitled(u("إيجار المحل")), nullptr) << "the list reloaded";
    Json body = lastBody("POST", "/dashboard/accounting/expenses");
    EXPECT_EQ(body["amount"], 1200.0);
    EXPECT_EQ(body["tax_amount"], 0.0) << "an unreadable tax is none";
    EXPECT_EQ(body["from_drawer"], true);
    EXPECT_EQ(count("POST", "/dashboard/accounting/expenses"), 1u);
    // Reads back from the store rather than trusting the request: one expense, tied to the drawer,
    // and the rent account's balance raised by the full 1200.
    const auto stored = runTask(AccountingApi::expenses(ExpenseQuery{})).items;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_TRUE(stored[0].fromDrawer) << "tied to the open shift";
    EXPECT_EQ(byCodeBalance("6010"), 1200.0);

    click(rowTitled(u("إيجار المحل")));
    ASSERT_TRUE(until([&] { return find<QLabel>("expenseSheetTitle") && find<QLabel>("expenseSheetTitle")->text() == u("تعديل مصروف"); }));
    // The edit sheet refills the amount in ASCII digits, whatever digits were first typed.
    EXPECT_EQ(shown<QLineEdit>("expenseAmount")->text(), u("1200"));
    EXPECT_TRUE(shown<AppSwitchListTile>("expenseFromDrawer")->appSwitch()->value()) << "recorded at the counter";
    // Switching the method to card must hide the drawer switch and change the hint to the bank
    // one.
    click(shown("method_card"));
    ASSERT_TRUE(until([&] { return visible("expenseFromDrawer").empty(); })) << "no drawer for a card";
    EXPECT_EQ(find<QLabel>("expenseMethodHint")->text(), u("يُدفع من البنك"));
    click(shown("expenseSave"));
    ASSERT_TRUE(sawSnack(u("عُدّل المصروف وقيده"))) << allSnacks().toStdString();
    body = lastBody("PUT", "/dashboard/accounting/expenses/");
    EXPECT_EQ(body["from_drawer"], false) << "card never comes from the drawer, whatever the switch said";
    // The category survives the edit untouched.
    EXPECT_EQ(body["category_id"], stored[0].categoryId->toStdString());
    // The meta line ends with the category and the method, joined by a middle dot.
    ASSERT_TRUE(until([&] { return rowMeta(u("إيجار المحل")).endsWith(u("إيجار · بطاقة")); })) << rowMeta(u("إيجار المحل")).toStdString();
    EXPECT_FALSE(runTask(AccountingApi::expenses(ExpenseQuery{})).items[0].fromDrawer);
}

// The sheet's save stays wholly in view under its fields on a laptop's screen and a smaller
// window, however far the fields scroll.
TEST_F(ExpensesScreensTest, TheSaveStaysInViewUnderTheFields) {
    open<ExpensesScreen>();
    ASSERT_TRUE(until([&] { return !visible("accEmpty").empty(); }));
    // The taller laptop size and a smaller window; each opens a fresh sheet and closes it with
    // Escape before the next size.
    for (const QSize size : {QSize(1366, 800), QSize(1100, 620)}) {
        SCOPED_TRACE(size.height());
        window->resize(size);
        root->setGeometry(window->rect());
        click(shown("newExpense"));
        QWidget* sheet = top("expenseSheet");
        ASSERT_NE(sheet, nullptr);
        QWidget* save = shown("expenseSave");
        ASSERT_NE(save, nullptr);
        // The save counts as wholly in view only if it lies inside the window and inside the
        // viewport of every scroll area whose content holds it. The widget at its centre must also
        // be the save or one of its children, so an overlay covering it fails.
        const auto wholly = [&] {
            const QRect r(save->mapTo(window.get(), QPoint(0, 0)), save->size());
            if (!window->rect().contains(r)) return false;
            for (QWidget* w = save->parentWidget(); w; w = w->parentWidget())
                if (auto* area = qobject_cast<QScrollArea*>(w)) {
                    const QRect pane(area->viewport()->mapTo(window.get(), QPoint(0, 0)), area->viewport()->size());
                    if (area->widget() && area->widget()->isAncestorOf(save) && !pane.contains(r)) return false;
                }
            return window->childAt(r.center()) == save || save->isAncestorOf(window->childAt(r.center()));
        };
        ASSERT_TRUE(until(wholly)) << "the save in view when the sheet opens";
        if (size.width() == 1366) harness::saveScreenshot(window.get(), QStringLiteral("accounting_expense_sheet_save"));
        // Scrolled to the last field and back, it stays.
        for (QScrollArea* area : sheet->window()->findChildren<QScrollArea*>())
            if (area->isVisible() && area->isAncestorOf(sheet->findChild<QWidget*>("expenseDescription")))
                area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
        harness::drainEvents(20);
        EXPECT_TRUE(wholly());
        QTest::keyClick(shown("expenseDescription"), Qt::Key_Escape);
        ASSERT_TRUE(gone("expenseSheet"));
    }
}

// An expense carries no reference the store could know it again by. When its answer is lost
// after the store recorded it, the owner reads that it may have been recorded, the sheet
// closes and the list shows what the store holds: one expense per press, never a second.
TEST_F(ExpensesScreensTest, AnExpenseWhoseAnswerWasLostClosesItsSheetAndTheListShowsIt) {
    category("إيجار", "6010");
    open<ExpensesScreen>();
    ASSERT_TRUE(until([&] { return !visible("accEmpty").empty(); }));
    // POSTs expected so far; each pass adds exactly one, however the answer was lost.
    size_t sent = 0;
    for (const harness::LostAnswer& way : harness::lostAnswers()) {
        SCOPED_TRACE(way.name);
        // The store records the expense, but the answer for this pass is lost in this pass's way.
        harness::loseAnswers(server, "POST", api("/dashboard/accounting/expenses"), way);
        snacks.clear();
        click(shown("newExpense"));
        // QPointer turns null if the sheet is deleted, so the wait below covers a sheet that
        // closed by being destroyed.
        QPointer<QWidget> sheet(shown("expenseSheet"));
        ASSERT_NE(sheet, nullptr);
        // Numbered titles keep each pass's row distinct from those of earlier passes.
        const QString title = u("إيجار ") + QString::number(sent + 1);
        type(shown<QLineEdit>("expenseDescription"), title);
        type(shown<QLineEdit>("expenseAmount"), u("1200"));
        pickCombo("expenseCategory", u("إيجار"));
        click(shown("expenseSave"));
        // The owner sees the outcome-unknown message rather than an error or a success.
        ASSERT_TRUE(sawSnack(OutcomeUnknownError::kOutcomeUnknown)) << allSnacks().toStdString();
        ASSERT_TRUE(until([&] { return !sheet || !sheet->isVisible(); }));
        ASSERT_NE(rowTitled(title), nullptr) << "the list read again shows it";
        EXPECT_EQ(count("POST", "/dashboard/accounting/expenses"), ++sent);
        // The store holds exactly one expense per press, so no retry sent a second.
        EXPECT_EQ(runTask(AccountingApi::expenses(ExpenseQuery{})).items.size(), sent);
    }
}

TEST_F(ExpensesScreensTest, ValidationKeepsTheSheetAndSendsNothing) {
    open<ExpensesScreen>();
    click(shown("newExpense"));
    ASSERT_NE(shown("expenseSheet"), nullptr);
    // A description of only blanks counts as none, even with a valid amount.
    type(shown<QLineEdit>("expenseDescription"), u("   "));
    type(shown<QLineEdit>("expenseAmount"), u("50"));
    click(shown("expenseSave"));
    ASSERT_TRUE(sawSnack(u("اكتب وصف المصروف")));
    type(shown<QLineEdit>("expenseDescription"), u("شحن"));
    // Zero, negative and unreadable amounts are each refused with the same message.
    for (const char* amount : {"0", "-3", "abc"}) {
        snacks.clear();
        type(shown<QLineEdit>("expenseAmount"), u(amount));
        click(shown("expenseSave"));
        ASSERT_TRUE(sawSnack(u("اكتب مبلغًا صحيحًا"))) << amount;
    }
    EXPECT_EQ(count("POST", "/dashboard/accounting/expenses"), 0u);
    // After every refusal the sheet stays open with its fields.
    EXPECT_FALSE(visible("expenseSheet").empty());
}

TEST_F(ExpensesScreensTest, FilteredByCategoryTotalledAndDeletedWithUndo) {
    const QString rent = category("إيجار", "6010");
    ExpenseFields f;
    f.expenseDate = QDateTime::currentDateTime();
    f.paymentMethod = u("cash");
    f.description = u("إيجار");
    f.amount = 700;
    f.categoryId = rent;
    (void)runTask(AccountingApi::createExpense(f));
    f.description = u("كهرباء");
    f.amount = 80;
    // The total below is 700 + 80 + 12.5 = 792.5, so the list total includes tax.
    f.taxAmount = 12.5;
    f.categoryId.reset();
    f.paymentMethod = u("other");
    (void)runTask(AccountingApi::createExpense(f));
    open<ExpensesScreen>();
    ASSERT_TRUE(until([&] { return rowTitles().size() == 2; }));
    EXPECT_EQ(totalText(), acc_widgets::money(792.5));
    // With no category, the meta line ends with the method alone after the date.
    EXPECT_TRUE(rowMeta(u("كهرباء")).endsWith(u(" · أخرى"))) << "no category: the date and the method";
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_expenses"));

    pickCombo("expenseCategoryFilter", u("إيجار"));
    ASSERT_TRUE(until([&] { return rowTitles() == std::vector<QString>{u("إيجار")}; }));
    EXPECT_EQ(totalText(), acc_widgets::money(700));
    bool filtered = false;
    // The filter must reach the store as a category_id query parameter, not just narrow the rows
    // on screen.
    for (const auto& r : server.requests())
        if (r.path == api("/dashboard/accounting/expenses") && r.param("category_id") == rent.toStdString()) filtered = true;
    EXPECT_TRUE(filtered);
    pickCombo("expenseCategoryFilter", u("كل الفئات"));
    ASSERT_TRUE(until([&] { return rowTitles().size() == 2; }));

    // Undone within the window: nothing is sent.
    const double scale = SnackMessenger::instance().timeScale();
    // Real time for the snack, so its undo button is still there to click. The test's scale is put
    // back straight after.
    SnackMessenger::instance().setTimeScale(1.0);
    QWidget* row = rowTitled(u("كهرباء"));
    ASSERT_NE(row, nullptr);
    click(row->findChild<QPushButton*>(QStringLiteral("expenseDelete")));
    click(buttonNamed(u("تراجع")));
    SnackMessenger::instance().setTimeScale(scale);
    // Undo removes the button, and after the delay the row is still listed with no DELETE sent.
    ASSERT_TRUE(noButton(u("تراجع")));
    harness::drainEvents(200);
    EXPECT_EQ(rowTitles().size(), 2u);
    size_t deletes = 0;
    for (const auto& r : server.requests())
        if (r.method == "DELETE") ++deletes;
    EXPECT_EQ(deletes, 0u);
    // Let go: deleted, said so, and the list reloads.
    row = rowTitled(u("كهرباء"));
    click(row->findChild<QPushButton*>(QStringLiteral("expenseDelete")));
    // The delete waits for the snack to run out, hence the longer 8000 timeout.
    ASSERT_TRUE(sawSnack(u("حُذف المصروف"), 8000)) << allSnacks().toStdString();
    ASSERT_TRUE(until([&] { return rowTitles() == std::vector<QString>{u("إيجار")}; }));
    EXPECT_EQ(totalText(), acc_widgets::money(700));
}

TEST_F(ExpensesScreensTest, ANextPageFailureIsARedSnackAndTheTotalSaysWhatIsLoaded) {
    server.on("GET", api("/dashboard/accounting/expenses"), [](const fakestore::Request& req) {
        // Page 2 always fails with a 500 carrying a message, while page 1 has 20 rows of 10 each
        // and says there are two pages.
        if (req.param("page") == "2") return fakestore::Response::json(Json{{"message", "انقطع الاتصال"}}, 500);
        Json rows = Json::array();
        for (int i = 0; i < 20; ++i)
            rows.push_back({{"id", i + 1}, {"description", "مصروف " + std::to_string(i)}, {"total_amount", 10},
                            {"payment_method", "card"}});
        return fakestore::Response::json(Json{{"data", rows}, {"current_page", 1}, {"last_page", 2}});
    });
    auto* page = open<ExpensesScreen>();
    ASSERT_TRUE(until([&] { return rowTitles().size() == 20; }));
    // 20 rows of 10 make 200, and a label says the total covers only what is loaded so far.
    EXPECT_EQ(totalText(), acc_widgets::money(200));
    EXPECT_TRUE(labelShown(u("ما تم تحميله حتى الآن — مرّر للأسفل لترى الباقي")));
    auto* scroll = page->findChild<QScrollArea*>(QStringLiteral("expensesScroll"));
    ASSERT_NE(scroll, nullptr);
    // Scrolling to the bottom asks for the next page.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    ASSERT_TRUE(sawSnack(u("انقطع الاتصال"))) << allSnacks().toStdString();
    harness::drainEvents(100);
    // The failure shows its message as a snack, but the 20 loaded rows and their 200 total stay.
    EXPECT_EQ(rowTitles().size(), 20u) << "what was loaded stays";
    EXPECT_EQ(totalText(), acc_widgets::money(200));
}

TEST_F(ExpensesScreensTest, CategoriesKeepAnAccountOutsideTheListUntilChanged) {
    const QString bank = accounts[u("1020")].id;
    category("صيانة", nullptr);
    (void)runTask(AccountingApi::createCategory(u("غريبة"), bank));
    auto* page = open<ExpenseCategoriesScreen>();
    ASSERT_TRUE(until([&] { return visible("categoryRow").size() == 2; }));
    std::map<QString, QString> subtitles;
    for (QWidget* row : visible("categoryRow"))
        subtitles[row->findChild<QLabel*>(QStringLiteral("categoryRowTitle"))->text()] =
            row->findChild<QLabel*>(QStringLiteral("categoryRowAccount"))->text();
    // A category with no account is shown as posting to the default account.
    EXPECT_EQ(subtitles[u("صيانة")], u("يُقيَّد على: مصاريف عامة"));
    EXPECT_EQ(subtitles[u("غريبة")], u("يُقيَّد على: حساب")) << "the bank is not an expense account";

    // Saved untouched, the link to the bank stays.
    for (QWidget* row : visible("categoryRow"))
        if (row->findChild<QLabel*>(QStringLiteral("categoryRowTitle"))->text() == u("غريبة")) click(row);
    auto* account = shown<QComboBox>("categoryAccount");
    ASSERT_NE(account, nullptr);
    // An account outside the list shows the default entry as current, yet saving without touching
    // the combo keeps the bank link, as checked below.
    EXPECT_EQ(account->currentText(), u("مصاريف عامة (الافتراضي)"));
    EXPECT_EQ(account->findText(bidi_text::ltr(u("6010")) + u(" · الإيجار")), 2) << "expense and cost accounts only, after the default";
    type(shown<QLineEdit>("categoryName"), u("غريبة جدًا"));
    click(shown("categorySave"));
    // Index 1 is the second category made above, the one linked to the bank.
    ASSERT_TRUE(until([&] { return count("PUT", "/dashboard/accounting/expense-categories/" + runTask(AccountingApi::categories())[1].id.toStdString()) == 1; }));
    auto rows = runTask(AccountingApi::categories());
    EXPECT_EQ(rows[1].name, u("غريبة جدًا"));
    EXPECT_EQ(rows[1].accountId, bank);
    // Changed, it takes the chosen account.
    ASSERT_TRUE(until([&] { return visible("categoryRow").size() == 2 && visible("categoryDialog").empty(); }));
    harness::drainEvents(100);
    for (QWidget* row : visible("categoryRow"))
        if (row->findChild<QLabel*>(QStringLiteral("categoryRowTitle"))->text() == u("غريبة جدًا")) click(row);
    // Picking an account from the list replaces the bank link with 6020.
    pickCombo("categoryAccount", bidi_text::ltr(u("6020")) + u(" · الرواتب"));
    click(shown("categorySave"));
    ASSERT_TRUE(until([&] { return runTask(AccountingApi::categories())[1].accountId == accounts[u("6020")].id; }));
    ASSERT_TRUE(until([&] {
        for (QWidget* row : visible("categoryRow"))
            if (row->findChild<QLabel*>(QStringLiteral("categoryRowAccount"))->text() == u("يُقيَّد على: ") + bidi_text::isolateLatinRuns(u("6020 · الرواتب"))) return true;
        return false;
    }));

    // A new category with a blank name sends nothing.
    const size_t posts = count("POST", "/dashboard/accounting/expense-categories");
    click(shown("newCategory"));
    type(shown<QLineEdit>("categoryName"), u("  "));
    click(shown("categorySave"));
    ASSERT_TRUE(until([&] { return visible("categoryDialog").empty(); }));
    harness::drainEvents(100);
    EXPECT_EQ(count("POST", "/dashboard/accounting/expense-categories"), posts);
    (void)page;
}

}  // namespace
}  // namespace accounting_test
