/*
 * Maps the store's accounting calls onto REST paths under /dashboard/accounting: the chart of
 * accounts, journal entries, expenses and their categories, tax rates, fiscal years and reports.
 * Each method builds a path with collection or item, fills a TextFields query or a Json body,
 * awaits ApiClient and decodes the answer with the services helpers. Every write wraps its answer
 * in accepted, which bumps the books change counter so the views of the books reload; reads never
 * bump it. Every date goes out as Fmt::ymd.
 */
#include "services/accounting_api.h"

#include <algorithm>

#include "core/api_client.h"
#include "core/formatters.h"
#include "services/accounting_changes.h"
#include "services/service_common.h"

namespace {

const QString kBase = QStringLiteral("/dashboard/accounting");

// The collection name is a fixed literal, and only the id goes through ApiClient::pathSegment. For
// example, ("expenses", "42") gives /dashboard/accounting/expenses/ followed by the segment for
// 42.
QString item(const char* collection, const QString& id) {
    return kBase + QLatin1Char('/') + QLatin1String(collection) + QLatin1Char('/') + ApiClient::pathSegment(id);
}

// The name may carry its own slash, as "chart-of-accounts/seed-defaults" does.
QString collection(const char* name) { return kBase + QLatin1Char('/') + QLatin1String(name); }

// A start alone sends the same day as both ends, so from 3 May with no end asks for 3 May to 3
// May.
void addPeriod(TextFields& query, const std::optional<QDateTime>& from, const std::optional<QDateTime>& to) {
    // The list filters go as a pair, only when a start is given.
    if (!from) return;
    query.set(QStringLiteral("from"), Fmt::ymd(*from));
    query.set(QStringLiteral("to"), Fmt::ymd(to.value_or(*from)));
}

// The store accepted a write: the pages that show the books learn of it.
Json accepted(Json answer) {
    // Reached only after the awaited request has returned, so a failed write bumps nothing.
    services::changes::books().bump();
    return answer;
}

// Sends an empty object as the body. Each caller is an action endpoint, so the answer goes through
// accepted.
QCoro::Task<Json> postEmpty(QString path) {
    Json body = Json::object();
    co_return accepted(co_await ApiClient::post(path, body));
}

}  // namespace

namespace accounting_api {

template <typename T>
std::vector<T> list(const Json& answer) {
    return services::listOf<T>(answer);
}

// A missing, zero or negative page number reads as 1. An answer without last_page therefore has a
// single page.
template <typename T>
Paged<T> paged(const Json& answer) {
    Paged<T> p;
    p.items = list<T>(answer);
    const int current = static_cast<int>(formatters::asInt(json::field(answer, "current_page")));
    const int last = static_cast<int>(formatters::asInt(json::field(answer, "last_page")));
    p.currentPage = current > 0 ? current : 1;
    p.lastPage = last > 0 ? last : 1;
    return p;
}

// Only these three instantiations are emitted here. Any other row type needs its own line to link.
template std::vector<CoaAccount> list<CoaAccount>(const Json&);
template Paged<JournalEntryRow> paged<JournalEntryRow>(const Json&);
template Paged<ExpenseRow> paged<ExpenseRow>(const Json&);

// Builds, for example, /dashboard/accounting/reports/profit-loss. Reports are reads and bump
// nothing.
QCoro::Task<Json> report(QString name, TextFields query) {
    const QString path = collection("reports") + QLatin1Char('/') + name;
    co_return co_await ApiClient::get(path, query);
}

}  // namespace accounting_api

// Both ends are always sent, unlike addPeriod.
TextFields AccountingApi::range(const QDateTime& from, const QDateTime& to) {
    TextFields query;
    query.set(QStringLiteral("from"), Fmt::ymd(from));
    query.set(QStringLiteral("to"), Fmt::ymd(to));
    return query;
}

// A false flag sends no key at all rather than "0".
QCoro::Task<std::vector<CoaAccount>> AccountingApi::accounts(bool postable, bool all) {
    TextFields query;
    if (postable) query.set(QStringLiteral("postable"), QStringLiteral("1"));
    if (all) query.set(QStringLiteral("all"), QStringLiteral("1"));
    const QString path = collection("chart-of-accounts");
    const Json answer = co_await ApiClient::get(path, query);
    co_return accounting_api::list<CoaAccount>(answer);
}

// Without a parent, the key is left out rather than sent as null.
QCoro::Task<Json> AccountingApi::createAccount(QString code, QString name, QString type,
                                               std::optional<QString> parentId) {
    Json body = {{"code", code.toStdString()}, {"name", name.toStdString()}, {"type", type.toStdString()}};
    if (parentId) body["parent_id"] = parentId->toStdString();
    const QString path = collection("chart-of-accounts");
    co_return accepted(co_await ApiClient::post(path, body));
}

// Only the given fields are sent. With neither given, the PUT carries an empty object.
QCoro::Task<Json> AccountingApi::updateAccount(QString id, std::optional<QString> name, std::optional<bool> isActive) {
    Json body = Json::object();
    if (name) body["name"] = name->toStdString();
    if (isActive) body["is_active"] = *isActive;
    const QString path = item("chart-of-accounts", id);
    co_return accepted(co_await ApiClient::put(path, body));
}

QCoro::Task<Json> AccountingApi::deleteAccount(QString id) {
    const QString path = item("chart-of-accounts", id);
    co_return accepted(co_await ApiClient::del(path));
}

// The figure is read from the answer's top level, not from its data object.
QCoro::Task<double> AccountingApi::seedChart() {
    const QString path = collection("chart-of-accounts/seed-defaults");
    const Json answer = co_await postEmpty(path);
    co_return formatters::asDouble(json::field(answer, "opening_inventory"));
}

QCoro::Task<AccountLedger> AccountingApi::ledger(QString accountId, QDateTime from, QDateTime to) {
    const QString path = item("chart-of-accounts", accountId) + QStringLiteral("/ledger");
    const TextFields query = range(from, to);
    const Json answer = co_await ApiClient::get(path, query);
    co_return AccountLedger::fromJson(services::dataObject(answer));
}

// A page below 1 is sent as 1.
QCoro::Task<Paged<JournalEntryRow>> AccountingApi::journal(JournalQuery q) {
    TextFields query;
    query.set(QStringLiteral("page"), QString::number(std::max(1, q.page)));
    if (q.status) query.set(QStringLiteral("status"), *q.status);
    addPeriod(query, q.from, q.to);
    const QString path = collection("journal-entries");
    const Json answer = co_await ApiClient::get(path, query);
    co_return accounting_api::paged<JournalEntryRow>(answer);
}

QCoro::Task<JournalEntryRow> AccountingApi::journalEntry(QString id) {
    const QString path = item("journal-entries", id);
    const Json answer = co_await ApiClient::get(path);
    co_return JournalEntryRow::fromJson(services::dataObject(answer));
}

// Each line always carries both debit and credit. The line description is sent only when the note
// is not empty.
Json AccountingApi::journalBody(const QDateTime& entryDate, const QString& description,
                                const std::vector<JournalLineInput>& lines) {
    Json items = Json::array();
    for (const JournalLineInput& l : lines) {
        Json line = {{"account_id", l.accountId.toStdString()}, {"debit", l.debit}, {"credit", l.credit}};
        if (!l.note.isEmpty()) line["description"] = l.note.toStdString();
        items.push_back(std::move(line));
    }
    return Json{{"entry_date", Fmt::ymd(entryDate).toStdString()},
                {"description", description.toStdString()},
                {"lines", std::move(items)}};
}

// Returns the new entry's id from data.id.
QCoro::Task<QString> AccountingApi::createJournal(QDateTime entryDate, QString description,
                                                  std::vector<JournalLineInput> lines) {
    Json body = journalBody(entryDate, description, lines);
    const QString path = collection("journal-entries");
    const Json answer = accepted(co_await ApiClient::post(path, body));
    co_return formatters::asString(json::field(services::dataObject(answer), "id"));
}

QCoro::Task<Json> AccountingApi::postJournal(QString id) {
    const QString path = item("journal-entries", id) + QStringLiteral("/post");
    co_return co_await postEmpty(path);
}

QCoro::Task<Json> AccountingApi::voidJournal(QString id) {
    const QString path = item("journal-entries", id) + QStringLiteral("/void");
    co_return co_await postEmpty(path);
}

QCoro::Task<Json> AccountingApi::deleteJournal(QString id) {
    const QString path = item("journal-entries", id);
    co_return accepted(co_await ApiClient::del(path));
}

// The page is clamped like journal, and the period uses addPeriod.
QCoro::Task<Paged<ExpenseRow>> AccountingApi::expenses(ExpenseQuery q) {
    TextFields query;
    query.set(QStringLiteral("page"), QString::number(std::max(1, q.page)));
    if (q.categoryId) query.set(QStringLiteral("category_id"), *q.categoryId);
    addPeriod(query, q.from, q.to);
    const QString path = collection("expenses");
    const Json answer = co_await ApiClient::get(path, query);
    co_return accounting_api::paged<ExpenseRow>(answer);
}

// All keys are always present, so an update replaces every field. from_drawer holds only for cash:
// "card" with fromDrawer set sends false. A missing category and an empty reference go as null.
Json AccountingApi::expenseBody(const ExpenseFields& f) {
    const bool cash = f.paymentMethod == QLatin1String("cash");
    return Json{{"description", f.description.toStdString()},
                {"amount", f.amount},
                {"tax_amount", f.taxAmount},
                {"expense_date", Fmt::ymd(f.expenseDate).toStdString()},
                {"payment_method", f.paymentMethod.toStdString()},
                {"category_id", f.categoryId ? Json(f.categoryId->toStdString()) : Json(nullptr)},
                {"reference", f.reference.isEmpty() ? Json(nullptr) : Json(f.reference.toStdString())},
                {"from_drawer", cash && f.fromDrawer}};
}

QCoro::Task<Json> AccountingApi::createExpense(ExpenseFields fields) {
    Json body = expenseBody(fields);
    const QString path = collection("expenses");
    co_return accepted(co_await ApiClient::post(path, body));
}

QCoro::Task<Json> AccountingApi::updateExpense(QString id, ExpenseFields fields) {
    Json body = expenseBody(fields);
    const QString path = item("expenses", id);
    co_return accepted(co_await ApiClient::put(path, body));
}

QCoro::Task<Json> AccountingApi::deleteExpense(QString id) {
    const QString path = item("expenses", id);
    co_return accepted(co_await ApiClient::del(path));
}

// Flattens one level: each root is followed by its children. Deeper levels are not read, and
// children that are not objects are skipped.
QCoro::Task<std::vector<ExpenseCategoryRow>> AccountingApi::categories() {
    const QString path = collection("expense-categories");
    const Json answer = co_await ApiClient::get(path);
    std::vector<ExpenseCategoryRow> rows;
    for (const Json& root : services::dataList(answer)) {
        rows.push_back(ExpenseCategoryRow::fromJson(root));
        const Json& children = json::field(root, "children");
        if (!children.is_array()) continue;
        for (const Json& child : children)
            if (child.is_object()) rows.push_back(ExpenseCategoryRow::fromJson(child));
    }
    co_return rows;
}

QCoro::Task<Json> AccountingApi::createCategory(QString name, QString accountId) {
    // No account: the server posts the category's expenses to general expenses.
    Json body = {{"name", name.toStdString()},
                 {"account_id", accountId.isEmpty() ? Json(nullptr) : Json(accountId.toStdString())}};
    const QString path = collection("expense-categories");
    co_return accepted(co_await ApiClient::post(path, body));
}

QCoro::Task<Json> AccountingApi::updateCategory(QString id, QString name, QString accountId) {
    // No account: the server posts the category's expenses to general expenses.
    Json body = {{"name", name.toStdString()},
                 {"account_id", accountId.isEmpty() ? Json(nullptr) : Json(accountId.toStdString())}};
    const QString path = item("expense-categories", id);
    co_return accepted(co_await ApiClient::put(path, body));
}

QCoro::Task<Json> AccountingApi::deleteCategory(QString id) {
    const QString path = item("expense-categories", id);
    co_return accepted(co_await ApiClient::del(path));
}

QCoro::Task<std::vector<TaxRateRow>> AccountingApi::taxRates() {
    const QString path = collection("tax-rates");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<TaxRateRow>(answer);
}

// No id creates with POST, and an id updates with PUT. is_active is always sent true, so saving a
// rate also activates it.
QCoro::Task<Json> AccountingApi::saveTaxRate(std::optional<QString> id, QString name, double rate, QString appliesTo,
                                             bool isDefault) {
    Json body = {{"name", name.toStdString()},
                 {"rate", rate},
                 {"applies_to", appliesTo.toStdString()},
                 {"is_default", isDefault},
                 {"is_active", true}};
    if (!id) {
        const QString path = collection("tax-rates");
        co_return accepted(co_await ApiClient::post(path, body));
    }
    const QString path = item("tax-rates", *id);
    co_return accepted(co_await ApiClient::put(path, body));
}

QCoro::Task<Json> AccountingApi::deleteTaxRate(QString id) {
    const QString path = item("tax-rates", id);
    co_return accepted(co_await ApiClient::del(path));
}

QCoro::Task<std::vector<FiscalYearRow>> AccountingApi::fiscalYears() {
    const QString path = collection("fiscal-years");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<FiscalYearRow>(answer);
}

// is_current is sent as given.
QCoro::Task<Json> AccountingApi::createFiscalYear(QString name, QDateTime start, QDateTime end, bool isCurrent) {
    Json body = {{"name", name.toStdString()},
                 {"start_date", Fmt::ymd(start).toStdString()},
                 {"end_date", Fmt::ymd(end).toStdString()},
                 {"is_current", isCurrent}};
    const QString path = collection("fiscal-years");
    co_return accepted(co_await ApiClient::post(path, body));
}

// Closing is an action endpoint with an empty body, so it bumps the books.
QCoro::Task<Json> AccountingApi::closeFiscalYear(QString id) {
    const QString path = item("fiscal-years", id) + QStringLiteral("/close");
    co_return co_await postEmpty(path);
}

QCoro::Task<Json> AccountingApi::deleteFiscalYear(QString id) {
    const QString path = item("fiscal-years", id);
    co_return accepted(co_await ApiClient::del(path));
}

QCoro::Task<PnlDetail> AccountingApi::profitLoss(QDateTime from, QDateTime to) {
    const QString name = QStringLiteral("profit-loss");
    const TextFields query = range(from, to);
    const Json answer = co_await accounting_api::report(name, query);
    co_return PnlDetail::fromJson(services::dataObject(answer));
}

QCoro::Task<TrialBalanceReport> AccountingApi::trialBalance(QDateTime from, QDateTime to) {
    const QString name = QStringLiteral("trial-balance");
    const TextFields query = range(from, to);
    const Json answer = co_await accounting_api::report(name, query);
    co_return TrialBalanceReport::fromJson(services::dataObject(answer));
}

QCoro::Task<ExpenseSummaryReport> AccountingApi::expenseSummary(QDateTime from, QDateTime to) {
    const QString name = QStringLiteral("expenses");
    const TextFields query = range(from, to);
    const Json answer = co_await accounting_api::report(name, query);
    co_return ExpenseSummaryReport::fromJson(services::dataObject(answer));
}

// Returns the data object undecoded.
QCoro::Task<Json> AccountingApi::taxReport(QDateTime from, QDateTime to) {
    const QString name = QStringLiteral("tax");
    const TextFields query = range(from, to);
    const Json answer = co_await accounting_api::report(name, query);
    co_return services::dataObject(answer);
}

// Asks for the single as_of date rather than a range.
QCoro::Task<BalanceSheetReport> AccountingApi::balanceSheet(QDateTime asOf) {
    TextFields query;
    query.set(QStringLiteral("as_of"), Fmt::ymd(asOf));
    const QString name = QStringLiteral("balance-sheet");
    const Json answer = co_await accounting_api::report(name, query);
    co_return BalanceSheetReport::fromJson(services::dataObject(answer));
}
