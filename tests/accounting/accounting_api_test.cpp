// What every accounting call puts on the wire (method, path, query, body), how its answer is
// read (lists, pages, ids, the opening stock value) and which answers are decoding failures.

#include "services/accounting_api.h"
#include "services/accounting_changes.h"
#include "services/shape_table.h"
#include "services/text_util.h"

using namespace services_test;

namespace {

// The fixed 15:30 time lets the expectations show that every date goes out as the day alone; for
// example, day(2025, 3, 1) is sent as 2025-03-01.
QDateTime day(int y, int m, int d) { return QDateTime(QDate(y, m, d), QTime(15, 30)); }

// Each call as a named coroutine: GCC 12 cannot build these as lambdas inside the table.
QCoro::Task<> accountsPlain() { (void)co_await AccountingApi::accounts(); }
// The first flag alone adds postable=1 to the query.
QCoro::Task<> accountsPostable() { (void)co_await AccountingApi::accounts(true, false); }
// With both flags the query is postable=1&all=1, in that order. With neither flag there is no
// query at all.
QCoro::Task<> accountsBoth() { (void)co_await AccountingApi::accounts(true, true); }
// A missing parent leaves the parent_id key out of the body entirely; it is not sent as null.
QCoro::Task<> accountCreateTop() {
    (void)co_await AccountingApi::createAccount(s("6080"), s("صيانة"), s("expense"), std::nullopt);
}
// A given parent is sent as parent_id, after type.
QCoro::Task<> accountCreateUnder() {
    (void)co_await AccountingApi::createAccount(s("6080"), s("صيانة"), s("expense"), s("12"));
}
// A missing name and a false flag give a body holding is_active alone.
QCoro::Task<> accountStop() { (void)co_await AccountingApi::updateAccount(s("12"), std::nullopt, false); }
// A name with no flag gives a body holding name alone.
QCoro::Task<> accountRename() { (void)co_await AccountingApi::updateAccount(s("12"), s("نقد"), std::nullopt); }
QCoro::Task<> accountDelete() { (void)co_await AccountingApi::deleteAccount(s("12")); }
// Expects a POST of "{}" to the seed-defaults path. The call's result is read as the opening stock
// value, as checked in CreatedIdAndOpeningValue.
QCoro::Task<> chartSeed() { (void)co_await AccountingApi::seedChart(); }
// Both dates are always put in the query as days, with from before to.
QCoro::Task<> ledgerRead() { (void)co_await AccountingApi::ledger(s("12"), day(2025, 3, 1), day(2025, 3, 31)); }
// Only the page is set, so the query is page=2 with no status or period keys.
QCoro::Task<> journalPage2() {
    JournalQuery q;
    // The page is the only field set here.
    q.page = 2;
    (void)co_await AccountingApi::journal(q);
}
// The page is left unset; the expected query starts with page=1, and the keys follow in the order
// page, status, from, to.
QCoro::Task<> journalFiltered() {
    JournalQuery q;
    q.status = s("draft");
    q.from = day(2025, 1, 1);
    q.to = day(2025, 1, 31);
    (void)co_await AccountingApi::journal(q);
}
QCoro::Task<> journalOne() { (void)co_await AccountingApi::journalEntry(s("5")); }
QCoro::Task<> journalCreate() {
    // The second line's note is an empty QString, so its description key is absent from the body.
    // Amounts go out as floats, such as 150.0 and 0.0.
    const std::vector<JournalLineInput> lines{{s("1"), 150, 0, s("نقدًا")}, {s("2"), 0, 150, QString()}};
    (void)co_await AccountingApi::createJournal(day(2025, 2, 3), s("دفعة"), lines);
}
QCoro::Task<> journalPost() { (void)co_await AccountingApi::postJournal(s("5")); }
QCoro::Task<> journalVoid() { (void)co_await AccountingApi::voidJournal(s("5")); }
QCoro::Task<> journalDelete() { (void)co_await AccountingApi::deleteJournal(s("5")); }
// Unlike the journal page 2 case, an expense query with only a category still sends page=1.
QCoro::Task<> expensesByCategory() {
    ExpenseQuery q;
    q.categoryId = s("5");
    (void)co_await AccountingApi::expenses(q);
}
ExpenseFields expense(const char* method, bool drawer) {
    ExpenseFields f;
    f.description = s("إيجار");
    f.amount = 100;
    f.expenseDate = day(2025, 4, 2);
    f.paymentMethod = s(method);
    f.fromDrawer = drawer;
    return f;
}
// The drawer flag is true here, yet the expected body has from_drawer false because the method is
// card.
QCoro::Task<> expenseByCard() { (void)co_await AccountingApi::createExpense(expense("card", true)); }
// A cash expense with every optional field filled. Its from_drawer stays true.
QCoro::Task<> expenseCashUpdate() {
    ExpenseFields f = expense("cash", true);
    f.categoryId = s("3");
    f.reference = s("R-1");
    f.taxAmount = 15;
    (void)co_await AccountingApi::updateExpense(s("8"), f);
}
// Without an id the rate is POSTed to tax-rates. The fifth argument becomes is_default, and
// is_active is true in the body.
QCoro::Task<> taxCreate() { (void)co_await AccountingApi::saveTaxRate(std::nullopt, s("VAT"), 15, s("sales"), true); }
// With id 7 the rate is PUT to tax-rates/7. is_active is still true, even though the last argument
// is false here.
QCoro::Task<> taxUpdate() { (void)co_await AccountingApi::saveTaxRate(s("7"), s("VAT"), 5, s("both"), false); }
// The start and end times are dropped to days, and the last argument is sent as is_current.
QCoro::Task<> yearCreate() {
    (void)co_await AccountingApi::createFiscalYear(s("2025"), day(2025, 1, 1), day(2025, 12, 31), true);
}
QCoro::Task<> yearClose() { (void)co_await AccountingApi::closeFiscalYear(s("3")); }
QCoro::Task<> reportPnl() { (void)co_await AccountingApi::profitLoss(day(2025, 1, 1), day(2025, 1, 31)); }
// A single day goes out as as_of.
QCoro::Task<> reportSheet() { (void)co_await AccountingApi::balanceSheet(day(2025, 6, 30)); }

// Each row gives a case name, the call, and the expected method, path, query and body. Calls that
// read a list or an id also carry a reply shaped {"data": ...}.
TEST_F(ServiceShapes, AccountingRequests) {
    check({
        {"accounts without flags sends no query", accountsPlain, "GET", "/dashboard/accounting/chart-of-accounts", "",
         std::nullopt, Json{{"data", Json::array()}}},
        {"accounts postable only", accountsPostable, "GET", "/dashboard/accounting/chart-of-accounts", "postable=1",
         std::nullopt, Json{{"data", Json::array()}}},
        {"accounts with both flags", accountsBoth, "GET", "/dashboard/accounting/chart-of-accounts", "postable=1&all=1",
         std::nullopt, Json{{"data", Json::array()}}},
        {"a top-level account has no parent key", accountCreateTop, "POST", "/dashboard/accounting/chart-of-accounts",
         "", R"({"code":"6080","name":"صيانة","type":"expense"})"},
        {"an account under a parent", accountCreateUnder, "POST", "/dashboard/accounting/chart-of-accounts", "",
         R"({"code":"6080","name":"صيانة","type":"expense","parent_id":"12"})"},
        {"stopping sends is_active alone", accountStop, "PUT", "/dashboard/accounting/chart-of-accounts/12", "",
         R"({"is_active":false})"},
        {"renaming sends the name alone", accountRename, "PUT", "/dashboard/accounting/chart-of-accounts/12", "",
         R"({"name":"نقد"})"},
        {"delete has no body", accountDelete, "DELETE", "/dashboard/accounting/chart-of-accounts/12", "", std::nullopt},
        {"seed posts an empty object", chartSeed, "POST", "/dashboard/accounting/chart-of-accounts/seed-defaults", "",
         "{}"},
        {"ledger always sends both dates, the day only", ledgerRead, "GET",
         "/dashboard/accounting/chart-of-accounts/12/ledger", "from=2025-03-01&to=2025-03-31", std::nullopt},
        {"journal page 2 without a period", journalPage2, "GET", "/dashboard/accounting/journal-entries", "page=2",
         std::nullopt, Json{{"data", Json::array()}}},
        {"journal by status and period", journalFiltered, "GET", "/dashboard/accounting/journal-entries",
         "page=1&status=draft&from=2025-01-01&to=2025-01-31", std::nullopt, Json{{"data", Json::array()}}},
        {"one entry", journalOne, "GET", "/dashboard/accounting/journal-entries/5", "", std::nullopt},
        {"a line without a note has no description", journalCreate, "POST", "/dashboard/accounting/journal-entries", "",
         R"({"entry_date":"2025-02-03","description":"دفعة","lines":[{"account_id":"1","debit":150.0,"credit":0.0,"description":"نقدًا"},{"account_id":"2","debit":0.0,"credit":150.0}]})",
         Json{{"data", {{"id", 44}}}}},
        {"post", journalPost, "POST", "/dashboard/accounting/journal-entries/5/post", "", "{}"},
        {"void", journalVoid, "POST", "/dashboard/accounting/journal-entries/5/void", "", "{}"},
        {"delete a draft", journalDelete, "DELETE", "/dashboard/accounting/journal-entries/5", "", std::nullopt},
        {"expenses by category start at page 1", expensesByCategory, "GET", "/dashboard/accounting/expenses",
         "page=1&category_id=5", std::nullopt, Json{{"data", Json::array()}}},
        {"not cash: never from the drawer; empty reference and no category are null", expenseByCard, "POST",
         "/dashboard/accounting/expenses", "",
         R"({"description":"إيجار","amount":100.0,"tax_amount":0.0,"expense_date":"2025-04-02","payment_method":"card","category_id":null,"reference":null,"from_drawer":false})"},
        {"cash keeps the drawer flag", expenseCashUpdate, "PUT", "/dashboard/accounting/expenses/8", "",
         R"({"description":"إيجار","amount":100.0,"tax_amount":15.0,"expense_date":"2025-04-02","payment_method":"cash","category_id":"3","reference":"R-1","from_drawer":true})"},
        {"a new tax rate is posted, active", taxCreate, "POST", "/dashboard/accounting/tax-rates", "",
         R"({"name":"VAT","rate":15.0,"applies_to":"sales","is_default":true,"is_active":true})"},
        {"a known tax rate is put, active", taxUpdate, "PUT", "/dashboard/accounting/tax-rates/7", "",
         R"({"name":"VAT","rate":5.0,"applies_to":"both","is_default":false,"is_active":true})"},
        {"fiscal year dates are days", yearCreate, "POST", "/dashboard/accounting/fiscal-years", "",
         R"({"name":"2025","start_date":"2025-01-01","end_date":"2025-12-31","is_current":true})"},
        {"closing a year", yearClose, "POST", "/dashboard/accounting/fiscal-years/3/close", "", "{}"},
        {"a period report", reportPnl, "GET", "/dashboard/accounting/reports/profit-loss",
         "from=2025-01-01&to=2025-01-31", std::nullopt},
        {"the balance sheet at a day", reportSheet, "GET", "/dashboard/accounting/reports/balance-sheet",
         "as_of=2025-06-30", std::nullopt},
    });
}

// Replies to every method and path with one JSON body and status. Both are captured by value so
// the handler keeps them after answerWith returns.
class AccountingAnswers : public ServiceShapes {
protected:
    void answerWith(Json body, int status = 200) {
        server.on("*", ".*", [body, status](const Request&) { return Response::json(body, status); });
    }
};

// No page keys read as page 1 of 1. A last_page of "3" is read as the number 3. A current_page of
// 0 becomes 1. Page keys nested under meta are ignored, so the result stays 1 of 1.
TEST_F(AccountingAnswers, PagesDefaultToOneOfOneAndReadTextNumbers) {
    struct Row {
        const char* name;
        Json answer;
        int current, last;
    };
    const std::vector<Row> rows{
        {"no page keys", Json{{"data", Json::array()}}, 1, 1},
        {"last page as text", Json{{"data", Json::array()}, {"current_page", 2}, {"last_page", "3"}}, 2, 3},
        {"current page 0", Json{{"data", Json::array()}, {"current_page", 0}, {"last_page", 4}}, 1, 4},
        {"keys inside meta are not read", Json{{"data", Json::array()}, {"meta", {{"last_page", 9}}}}, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        answerWith(row.answer);
        // A default JournalQuery is enough here, since only the reading of the reply is under
        // test.
        const Paged<JournalEntryRow> page = harness::runTask(AccountingApi::journal(JournalQuery{}));
        EXPECT_EQ(page.currentPage, row.current);
        EXPECT_EQ(page.lastPage, row.last);
    }
}

// The numbers and strings in data are dropped and the two objects are kept in order, so the second
// account (code 1020) sits at index 1.
TEST_F(AccountingAnswers, ListsSkipWhatIsNotAnObject) {
    answerWith(Json{{"data", Json::array({{{"id", 1}, {"code", "1010"}}, 7, "x", {{"id", 2}, {"code", "1020"}}})}});
    const auto accounts = harness::runTask(AccountingApi::accounts());
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[1].code, s("1020"));
    // A reply with no data key at all gives an empty list, not an error.
    answerWith(Json::object());
    EXPECT_TRUE(harness::runTask(AccountingApi::accounts()).empty());
}

// Categories come out as each top-level item followed by its direct children. The non-object child
// 3 is skipped, and grandchild 9 is not included, giving ids 1, 2, 4, 5.
TEST_F(AccountingAnswers, CategoriesFlattenOneLevel) {
    answerWith(Json{{"data", Json::array({{{"id", 1},
                                            {"name", "root"},
                                            {"children", Json::array({{{"id", 2}, {"name", "a"},
                                                                       {"children", Json::array({{{"id", 9}}})}},
                                                                      3,
                                                                      {{"id", 4}, {"name", "b"}}})}},
                                           {{"id", 5}, {"name", "lone"}}})}});
    const auto rows = harness::runTask(AccountingApi::categories());
    QStringList ids;
    for (const auto& r : rows) ids << r.id;
    EXPECT_EQ(ids, QStringList({s("1"), s("2"), s("4"), s("5")}));
}

// A numeric id 44 in the reply comes back as the text "44".
TEST_F(AccountingAnswers, CreatedIdAndOpeningValue) {
    answerWith(Json{{"data", {{"id", 44}}}});
    EXPECT_EQ(harness::runTask(AccountingApi::createJournal(QDateTime::currentDateTime(), s("x"), {})), s("44"));
    // With no opening_inventory key the seed result is 0.
    answerWith(Json{{"message", "ok"}});
    EXPECT_EQ(harness::runTask(AccountingApi::seedChart()), 0.0);
    // An opening_inventory given as the text "1250.5" is read as the number 1250.5.
    answerWith(Json{{"opening_inventory", "1250.5"}});
    EXPECT_EQ(harness::runTask(AccountingApi::seedChart()), 1250.5);
}

// An object answer whose "data" is something else is a decoding failure (shown with the
// general failure text), never a record of defaults.
TEST_F(AccountingAnswers, DataThatIsNotAnObjectIsADecodingFailure) {
    // data given as null, as an array or as a string makes entry, ledger and createJournal each
    // throw DecodeError.
    for (const Json& data : {Json(nullptr), Json::array({1, 2}), Json("x")}) {
        SCOPED_TRACE(data.dump());
        answerWith(Json{{"data", data}});
        EXPECT_THROW(harness::runTask(AccountingApi::journalEntry(s("5"))), services::DecodeError);
        EXPECT_THROW(harness::runTask(AccountingApi::ledger(s("1"), day(2025, 1, 1), day(2025, 1, 2))),
                     services::DecodeError);
        EXPECT_THROW(harness::runTask(AccountingApi::createJournal(day(2025, 1, 1), s("x"), {})), services::DecodeError);
    }
}

// A 422 reply surfaces as an ApiException carrying the server's message and status, and the books
// change counter does not move.
TEST_F(AccountingAnswers, RefusalsArriveAsTheServersMessageAndMoveNothing) {
    answerWith(Json{{"message", "القيد غير متوازن"}}, 422);
    const int before = services::changes::books().value();
    const ApiException e = api_test::apiFailure(AccountingApi::postJournal(s("5")));
    EXPECT_EQ(e.message, s("القيد غير متوازن"));
    EXPECT_EQ(e.statusCode, 422);
    EXPECT_EQ(services::changes::books().value(), before);
    // Once the same call succeeds, the books counter rises by exactly one.
    answerWith(Json{{"data", Json::object()}});
    harness::runTask(AccountingApi::postJournal(s("5")));
    EXPECT_EQ(services::changes::books().value(), before + 1);
}

}  // namespace
