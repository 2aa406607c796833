#pragma once

#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

// The records of the books, each read leniently from the store's JSON: a missing or
// mistyped value falls back to a default, never a failure.

struct CoaAccount {
    QString id;
    QString code;
    QString name;
    QString type;  // "asset", "liability", "equity", "revenue", "cogs", "expense"
    double balance = 0;
    bool isLeaf = false;
    bool isSystem = false;
    bool isActive = true;
    std::optional<QString> parentId;

    static CoaAccount fromJson(const Json& j);
    // "code · name": how lists and pickers name an account.
    [[nodiscard]] QString label() const;
};

struct JournalLine {
    QString code;
    QString name;
    double debit = 0;
    double credit = 0;
    std::optional<QString> description;

    static JournalLine fromJson(const Json& j);
};

struct JournalEntryRow {
    QString id;
    QString entryNumber;
    QString description;
    QString status;  // "draft", "posted", "voided"
    double totalDebit = 0;
    double totalCredit = 0;
    bool isAuto = false;
    std::vector<JournalLine> lines;
    std::optional<QDateTime> entryDate;
    std::optional<QString> referenceType;
    std::optional<QString> creatorName;

    static JournalEntryRow fromJson(const Json& j);
    [[nodiscard]] bool isPosted() const { return status == QLatin1String("posted"); }
    [[nodiscard]] bool isDraft() const { return status == QLatin1String("draft"); }
};

struct ExpenseRow {
    QString id;
    QString description;
    double amount = 0;
    double taxAmount = 0;
    double totalAmount = 0;
    QString paymentMethod;
    std::optional<QString> categoryId;
    std::optional<QString> categoryName;
    std::optional<QString> reference;
    std::optional<QDateTime> expenseDate;
    bool fromDrawer = false;

    static ExpenseRow fromJson(const Json& j);
};

struct ExpenseCategoryRow {
    QString id;
    QString name;
    std::optional<QString> accountId;

    static ExpenseCategoryRow fromJson(const Json& j);
};

struct TaxRateRow {
    QString id;
    QString name;
    double rate = 0;
    QString appliesTo;
    bool isDefault = false;

    static TaxRateRow fromJson(const Json& j);
};

struct FiscalYearRow {
    QString id;
    QString name;
    QString status;
    bool isCurrent = false;
    std::optional<QDateTime> startDate;
    std::optional<QDateTime> endDate;

    static FiscalYearRow fromJson(const Json& j);
};

struct LedgerRow {
    QString entryId;
    QString entryNumber;
    QString description;
    double debit = 0;
    double credit = 0;
    double balance = 0;  // the running balance after this movement
    std::optional<QDateTime> entryDate;

    static LedgerRow fromJson(const Json& j);
};

struct AccountLedger {
    double openingBalance = 0;
    double closingBalance = 0;
    double totalDebit = 0;
    double totalCredit = 0;
    std::vector<LedgerRow> lines;

    static AccountLedger fromJson(const Json& j);
};

// One page of records and where it stands among the pages.
template <typename T>
struct Paged {
    std::vector<T> items;
    int currentPage = 1;
    int lastPage = 1;
};

struct ReportLine {
    QString code;
    QString name;
    double amount = 0;
    double debit = 0;
    double credit = 0;
};

struct PnlDetail {
    double revenue = 0;
    double cogs = 0;
    double grossProfit = 0;
    double expenses = 0;
    double netProfit = 0;
    std::vector<ReportLine> revenueLines;  // credit-normal
    std::vector<ReportLine> cogsLines;     // debit-normal
    std::vector<ReportLine> expenseLines;  // debit-normal

    static PnlDetail fromJson(const Json& j);
};

struct TrialBalanceReport {
    std::vector<ReportLine> lines;
    double totalDebit = 0;
    double totalCredit = 0;

    static TrialBalanceReport fromJson(const Json& j);
};

struct ExpenseSummaryRow {
    QString name;
    double total = 0;
    int64_t count = 0;
};

struct ExpenseSummaryReport {
    std::vector<ExpenseSummaryRow> rows;
    double total = 0;

    static ExpenseSummaryReport fromJson(const Json& j);
};

struct BalanceSheetReport {
    std::vector<ReportLine> assets;
    std::vector<ReportLine> liabilities;
    std::vector<ReportLine> equity;
    double totalAssets = 0;
    double totalLiabilities = 0;
    double totalEquity = 0;
    bool balanced = true;

    static BalanceSheetReport fromJson(const Json& j);
};

namespace accounting_api {

// The Arabic heading of an account type; an unknown key comes back unchanged.
QString accountTypeLabel(const QString& type);
// The event behind an automatic entry; "يدوي" for none or anything unknown.
QString referenceLabel(const std::optional<QString>& referenceType);
// The six account types in the order the chart groups them.
const std::vector<QString>& accountTypes();

}  // namespace accounting_api
