#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "core/json.h"
#include "core/text_fields.h"
#include "models/accounting.h"

// What an expense is saved with (create and update send the same body).
struct ExpenseFields {
    QString description;
    double amount = 0;
    double taxAmount = 0;
    QDateTime expenseDate;
    QString paymentMethod;  // "cash", "card", "bank_transfer", "other"
    std::optional<QString> categoryId;
    QString reference;
    bool fromDrawer = false;  // sent only for cash
};

// One line of a manual entry as it is sent.
struct JournalLineInput {
    QString accountId;
    double debit = 0;
    double credit = 0;
    QString note;
};

struct JournalQuery {
    int page = 1;
    std::optional<QString> status;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
};

struct ExpenseQuery {
    int page = 1;
    std::optional<QString> categoryId;
    std::optional<QDateTime> from;
    std::optional<QDateTime> to;
};

// The accounting family of the store API, one operation per endpoint. Failures arrive as
// the client's ApiException; an answer whose "data" is not the object an operation reads
// is a DecodeError.
class AccountingApi {
public:
    // Chart of accounts.
    static QCoro::Task<std::vector<CoaAccount>> accounts(bool postable = false, bool all = false);
    static QCoro::Task<Json> createAccount(QString code, QString name, QString type, std::optional<QString> parentId);
    static QCoro::Task<Json> updateAccount(QString id, std::optional<QString> name, std::optional<bool> isActive);
    static QCoro::Task<Json> deleteAccount(QString id);
    // The opening stock value the server booked (0 when it does not say).
    static QCoro::Task<double> seedChart();
    static QCoro::Task<AccountLedger> ledger(QString accountId, QDateTime from, QDateTime to);

    // Journal entries.
    static QCoro::Task<Paged<JournalEntryRow>> journal(JournalQuery query);
    static QCoro::Task<JournalEntryRow> journalEntry(QString id);
    // The new entry's id. Creating does not post.
    static QCoro::Task<QString> createJournal(QDateTime entryDate, QString description,
                                              std::vector<JournalLineInput> lines);
    static QCoro::Task<Json> postJournal(QString id);
    static QCoro::Task<Json> voidJournal(QString id);
    static QCoro::Task<Json> deleteJournal(QString id);

    // Expenses and their categories.
    static QCoro::Task<Paged<ExpenseRow>> expenses(ExpenseQuery query);
    static QCoro::Task<Json> createExpense(ExpenseFields fields);
    static QCoro::Task<Json> updateExpense(QString id, ExpenseFields fields);
    static QCoro::Task<Json> deleteExpense(QString id);
    // Roots each followed by their children, one level deep.
    static QCoro::Task<std::vector<ExpenseCategoryRow>> categories();
    static QCoro::Task<Json> createCategory(QString name, QString accountId);
    static QCoro::Task<Json> updateCategory(QString id, QString name, QString accountId);
    static QCoro::Task<Json> deleteCategory(QString id);

    // Tax rates and fiscal years.
    static QCoro::Task<std::vector<TaxRateRow>> taxRates();
    // POST without an id, PUT with one; always made active.
    static QCoro::Task<Json> saveTaxRate(std::optional<QString> id, QString name, double rate, QString appliesTo,
                                         bool isDefault);
    static QCoro::Task<Json> deleteTaxRate(QString id);
    static QCoro::Task<std::vector<FiscalYearRow>> fiscalYears();
    static QCoro::Task<Json> createFiscalYear(QString name, QDateTime start, QDateTime end, bool isCurrent);
    static QCoro::Task<Json> closeFiscalYear(QString id);
    static QCoro::Task<Json> deleteFiscalYear(QString id);

    // Financial reports.
    static QCoro::Task<PnlDetail> profitLoss(QDateTime from, QDateTime to);
    static QCoro::Task<TrialBalanceReport> trialBalance(QDateTime from, QDateTime to);
    static QCoro::Task<ExpenseSummaryReport> expenseSummary(QDateTime from, QDateTime to);
    static QCoro::Task<Json> taxReport(QDateTime from, QDateTime to);
    static QCoro::Task<BalanceSheetReport> balanceSheet(QDateTime asOf);

    // The bodies and queries the operations send.
    static Json expenseBody(const ExpenseFields& fields);
    static Json journalBody(const QDateTime& entryDate, const QString& description,
                            const std::vector<JournalLineInput>& lines);
    static TextFields range(const QDateTime& from, const QDateTime& to);
};

namespace accounting_api {

// The one transport of the report paths: the answer of GET "/dashboard/accounting/reports/"
// + name. This client and the hub's summary service decode it each their own way.
QCoro::Task<Json> report(QString name, TextFields query);

// The records of "data" (none when it is missing or null).
template <typename T>
std::vector<T> list(const Json& answer);
// The records of "data" with the top-level "current_page" and "last_page" (0 becomes 1).
template <typename T>
Paged<T> paged(const Json& answer);

}  // namespace accounting_api
