/*
 * Turns the accounting service's JSON into the plain record structs, reading each field through
 * small helpers that decide how flags, dates, nested names and lists are taken, so a reader never
 * fails on odd input. The `fromJson` functions build on those helpers. The report readers add
 * derived values: signed line amounts and fallback totals. The ledger reader walks each row once
 * and caches parsed dates, since a statement can be large. The `accounting_api` functions map type
 * and reference keys to display labels.
 */
#include "models/accounting.h"

#include <unordered_map>

#include "core/formatters.h"
#include "core/json.h"
#include "models/model_util.h"

namespace {

using model_util::optText;
using model_util::real;
using model_util::text;

// True for JSON true or the number 1; a text "1" is not a yes.
bool yes(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_boolean()) return v.get<bool>();
    // Only exactly 1 counts as yes, so 2 or 0.5 read as false.
    if (v.is_number()) return v.get<double>() == 1.0;
    return false;
}

// False only for JSON false or the number 0.
bool notNo(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number()) return v.get<double>() != 0.0;
    // A null, a string or any other kind of value lands here, so an `is_active` that is absent or
    // unreadable leaves the account active.
    return true;
}

std::optional<QDateTime> date(const Json& o, std::string_view key) { return Fmt::tryDate(json::field(o, key)); }

// The "name" of the object under key; none when that value is not an object.
std::optional<QString> nestedName(const Json& o, std::string_view key) {
    const Json& v = json::field(o, key);
    if (!v.is_object()) return std::nullopt;
    // When the value is an object the result is always set, even if it has no name: then it holds
    // what `text` gives for a missing key. So a caller's `value_or` fallback only applies when the
    // value is not an object.
    return text(v, "name");
}

// Non-array input gives an empty vector, and non-object entries are dropped, so the output can be
// shorter than the list: `[{…}, 5, {…}]` gives two records.
template <typename T, typename Read>
std::vector<T> objects(const Json& list, Read read) {
    std::vector<T> out;
    if (!list.is_array()) return out;
    out.reserve(list.size());
    for (const Json& item : list)
        if (item.is_object()) out.push_back(read(item));
    return out;
}

template <typename T>
std::vector<T> recordsAt(const Json& o, std::string_view key) {
    return objects<T>(json::field(o, key), [](const Json& item) { return T::fromJson(item); });
}

// Profit and loss lines: credit-normal lists show credit − debit, the others debit − credit.
std::vector<ReportLine> movementLines(const Json& list, bool creditNormal) {
    // Example: debit 100 and credit 250 give 150 for a credit-normal list and −150 for a
    // debit-normal one.
    return objects<ReportLine>(list, [creditNormal](const Json& item) {
        ReportLine line{text(item, "code"), text(item, "name"), 0, real(item, "debit"), real(item, "credit")};
        line.amount = creditNormal ? line.credit - line.debit : line.debit - line.credit;
        return line;
    });
}

std::vector<ReportLine> balanceLines(const Json& list) {
    return objects<ReportLine>(list, [](const Json& item) {
        // Balance lines carry the balance as their amount and leave debit and credit at zero.
        return ReportLine{text(item, "code"), text(item, "name"), real(item, "balance"), 0, 0};
    });
}

// The server's total when it gives one (a null there reads as 0), else the sum of the lines.
double totalOr(const Json& totals, std::string_view key, const std::vector<ReportLine>& lines) {
    // A present key wins even when the lines disagree: totals `{"assets": 500}` give 500 whatever
    // the lines add up to. With no totals object, the line amounts are summed.
    if (totals.is_object() && totals.contains(std::string(key))) return formatters::asDouble(totals[std::string(key)]);
    double sum = 0;
    for (const ReportLine& l : lines) sum += l.amount;
    return sum;
}

}  // namespace

CoaAccount CoaAccount::fromJson(const Json& j) {
    CoaAccount a;
    a.id = text(j, "id");
    a.code = text(j, "code");
    a.name = text(j, "name");
    a.type = text(j, "type");
    a.balance = real(j, "balance");
    // The two strict flags need an explicit true or 1, while `isActive` is lenient. A sparse
    // record is therefore a non-leaf, non-system, active account.
    a.isLeaf = yes(j, "is_leaf");
    a.isSystem = yes(j, "is_system");
    a.isActive = notNo(j, "is_active");
    a.parentId = optText(j, "parent_id");
    return a;
}

QString CoaAccount::label() const { return code + QStringLiteral(" · ") + name; }

JournalLine JournalLine::fromJson(const Json& j) {
    JournalLine l;
    const Json& account = json::field(j, "account");
    // Without an account object, code and name stay empty while the amounts are still read.
    if (account.is_object()) {
        l.code = text(account, "code");
        l.name = text(account, "name");
    }
    l.debit = real(j, "debit");
    l.credit = real(j, "credit");
    l.description = optText(j, "description");
    return l;
}

JournalEntryRow JournalEntryRow::fromJson(const Json& j) {
    JournalEntryRow e;
    e.id = text(j, "id");
    e.entryNumber = text(j, "entry_number");
    e.description = text(j, "description");
    e.status = text(j, "status");
    e.totalDebit = real(j, "total_debit");
    e.totalCredit = real(j, "total_credit");
    e.isAuto = yes(j, "is_auto");
    e.lines = recordsAt<JournalLine>(j, "lines");
    e.entryDate = date(j, "entry_date");
    e.referenceType = optText(j, "reference_type");
    e.creatorName = nestedName(j, "creator");
    return e;
}

ExpenseRow ExpenseRow::fromJson(const Json& j) {
    ExpenseRow e;
    e.id = text(j, "id");
    e.description = text(j, "description");
    e.amount = real(j, "amount");
    e.taxAmount = real(j, "tax_amount");
    e.totalAmount = real(j, "total_amount");
    e.paymentMethod = text(j, "payment_method");
    e.categoryId = optText(j, "category_id");
    e.categoryName = nestedName(j, "category");
    e.reference = optText(j, "reference");
    e.expenseDate = date(j, "expense_date");
    // Any non-null session value, whether text or number, marks the expense as paid from the
    // drawer.
    e.fromDrawer = !json::field(j, "pos_session_id").is_null();
    return e;
}

ExpenseCategoryRow ExpenseCategoryRow::fromJson(const Json& j) {
    // Positional initialisation: these values fill the struct's fields in declaration order, so
    // reordering the header's fields changes which key lands where.
    return {text(j, "id"), text(j, "name"), optText(j, "account_id")};
}

TaxRateRow TaxRateRow::fromJson(const Json& j) {
    return {text(j, "id"), text(j, "name"), real(j, "rate"), text(j, "applies_to"), yes(j, "is_default")};
}

FiscalYearRow FiscalYearRow::fromJson(const Json& j) {
    // The two dates and the two flags sit next to same-typed neighbours in the struct, so a field
    // reorder would swap them without a compile error.
    return {text(j, "id"),           text(j, "name"),          text(j, "status"),
            yes(j, "is_current"),    date(j, "start_date"),    date(j, "end_date")};
}

LedgerRow LedgerRow::fromJson(const Json& j) {
    // Reads the same keys as the single-pass loop in `AccountLedger::fromJson`; a key added to one
    // reader must also be added to the other.
    return {text(j, "entry_id"), text(j, "entry_number"), text(j, "description"), real(j, "debit"),
            real(j, "credit"),   real(j, "balance"),      date(j, "entry_date")};
}

AccountLedger AccountLedger::fromJson(const Json& j) {
    AccountLedger l;
    l.openingBalance = real(j, "opening_balance");
    l.closingBalance = real(j, "closing_balance");
    const Json& totals = json::field(j, "totals");
    // The totals come from the server's nested object and are never recomputed from the lines.
    l.totalDebit = real(totals, "debit");
    l.totalCredit = real(totals, "credit");
    // A statement's movements share few dates: each date text is read once (reading a date
    // as local time is the costly part of a row).
    std::unordered_map<std::string, std::optional<QDateTime>> dates;
    // One pass over each movement's members instead of a search per field: a statement can
    // hold tens of thousands of them.
    l.lines = objects<LedgerRow>(json::field(j, "lines"), [&dates](const Json& item) {
        // The row starts from the struct defaults, so a member missing from the item keeps 0 or an
        // empty text, and unknown members are ignored.
        LedgerRow row;
        for (auto it = item.begin(); it != item.end(); ++it) {
            const std::string& key = it.key();
            const Json& v = it.value();
            if (key == "entry_id") row.entryId = formatters::asString(v);
            else if (key == "entry_number") row.entryNumber = formatters::asString(v);
            else if (key == "description") row.description = formatters::asString(v);
            else if (key == "debit") row.debit = formatters::asDouble(v);
            else if (key == "credit") row.credit = formatters::asDouble(v);
            else if (key == "balance") row.balance = formatters::asDouble(v);
            else if (key == "entry_date") {
                // Non-string dates skip the cache, because its key is the date text.
                if (!v.is_string()) {
                    row.entryDate = Fmt::tryDate(v);
                    continue;
                }
                const std::string& text = v.get_ref<const std::string&>();
                auto found = dates.find(text);
                // Failed parses are cached too. Ten thousand movements over thirty distinct date
                // texts call `tryDate` thirty times.
                if (found == dates.end()) found = dates.emplace(text, Fmt::tryDate(v)).first;
                row.entryDate = found->second;
            }
        }
        return row;
    });
    return l;
}

PnlDetail PnlDetail::fromJson(const Json& j) {
    PnlDetail p;
    p.revenue = real(j, "revenue");
    p.cogs = real(j, "cogs");
    p.grossProfit = real(j, "gross_profit");
    p.expenses = real(j, "expenses");
    p.netProfit = real(j, "net_profit");
    const Json& accounts = json::field(j, "accounts");
    // Revenue is credit-normal while cost of goods and expenses are debit-normal, so each list
    // shows positive amounts in its usual direction.
    p.revenueLines = movementLines(json::field(accounts, "revenue"), true);
    p.cogsLines = movementLines(json::field(accounts, "cogs"), false);
    p.expenseLines = movementLines(json::field(accounts, "expenses"), false);
    return p;
}

TrialBalanceReport TrialBalanceReport::fromJson(const Json& j) {
    TrialBalanceReport r;
    r.lines = objects<ReportLine>(json::field(j, "lines"), [](const Json& item) {
        ReportLine line{text(item, "code"), text(item, "name"), 0, real(item, "total_debit"), real(item, "total_credit")};
        // Example: total debit 300 and total credit 120 give 180, while an account with more
        // credits shows a negative amount.
        line.amount = line.debit - line.credit;
        return line;
    });
    const Json& totals = json::field(j, "totals");
    r.totalDebit = real(totals, "debit");
    r.totalCredit = real(totals, "credit");
    return r;
}

ExpenseSummaryReport ExpenseSummaryReport::fromJson(const Json& j) {
    ExpenseSummaryReport r;
    r.rows = objects<ExpenseSummaryRow>(json::field(j, "summary"), [](const Json& item) {
        // The fallback name is used only when `category` is not an object.
        return ExpenseSummaryRow{nestedName(item, "category").value_or(QStringLiteral("بدون فئة")), real(item, "total"),
                                 model_util::integer(item, "count")};
    });
    r.total = real(j, "total");
    return r;
}

BalanceSheetReport BalanceSheetReport::fromJson(const Json& j) {
    BalanceSheetReport b;
    b.assets = balanceLines(json::field(j, "assets"));
    b.liabilities = balanceLines(json::field(j, "liabilities"));
    b.equity = balanceLines(json::field(j, "equity"));
    const Json& totals = json::field(j, "totals");
    b.totalAssets = totalOr(totals, "assets", b.assets);
    b.totalLiabilities = totalOr(totals, "liabilities", b.liabilities);
    b.totalEquity = totalOr(totals, "equity", b.equity);
    const Json& balanced = json::field(totals, "balanced");
    // Only an explicit JSON false marks the sheet unbalanced. A missing, null or non-boolean value
    // leaves it balanced.
    b.balanced = !(balanced.is_boolean() && !balanced.get<bool>());
    return b;
}

namespace accounting_api {

const std::vector<QString>& accountTypes() {
    // The chart groups its accounts in this order.
    static const std::vector<QString> types{QStringLiteral("asset"),   QStringLiteral("liability"),
                                            QStringLiteral("equity"),  QStringLiteral("revenue"),
                                            QStringLiteral("cogs"),    QStringLiteral("expense")};
    return types;
}

QString accountTypeLabel(const QString& type) {
    if (type == QLatin1String("asset")) return QStringLiteral("الأصول");
    if (type == QLatin1String("liability")) return QStringLiteral("الخصوم");
    if (type == QLatin1String("equity")) return QStringLiteral("حقوق الملكية");
    if (type == QLatin1String("revenue")) return QStringLiteral("الإيرادات");
    if (type == QLatin1String("cogs")) return QStringLiteral("تكلفة البضاعة");
    if (type == QLatin1String("expense")) return QStringLiteral("المصاريف");
    return type;
}

QString referenceLabel(const std::optional<QString>& referenceType) {
    if (!referenceType) return QStringLiteral("يدوي");
    // Several keys can share one label, so a sale's void and the void of its cost both show as the
    // same event.
    static const std::vector<std::pair<QStringList, QString>> table{
        {{QStringLiteral("pos_sale")}, QStringLiteral("بيع كاشير")},
        {{QStringLiteral("pos_cogs")}, QStringLiteral("تكلفة بيع")},
        {{QStringLiteral("pos_void"), QStringLiteral("pos_void_cogs")}, QStringLiteral("إلغاء بيع")},
        {{QStringLiteral("pos_return"), QStringLiteral("pos_return_cogs")}, QStringLiteral("مرتجع")},
        {{QStringLiteral("order_sale"), QStringLiteral("order_cogs")}, QStringLiteral("طلب إلكتروني")},
        {{QStringLiteral("order_refund"), QStringLiteral("order_refund_cogs")}, QStringLiteral("طلب مسترجع")},
        {{QStringLiteral("expense")}, QStringLiteral("مصروف")},
        {{QStringLiteral("po_receipt")}, QStringLiteral("استلام مشتريات")},
        {{QStringLiteral("stock_adjustment")}, QStringLiteral("تسوية مخزون")},
        {{QStringLiteral("opening_stock"), QStringLiteral("opening_inventory")}, QStringLiteral("مخزون أول المدة")},
    };
    // The scan runs in table order and returns the first row whose keys contain the reference.
    for (const auto& [keys, label] : table)
        if (keys.contains(*referenceType)) return label;
    // An unrecognised reference gets the same label as an entry with none.
    return QStringLiteral("يدوي");
}

}  // namespace accounting_api
