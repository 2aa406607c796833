/*
 * Holds the accounting screens' rules: report periods, account search, the chart-of-accounts tree,
 * validation of hand-made journal entries, and small number helpers. Period presets turn a key
 * into a from/to pair of local midnights. `chartTree` flattens one account type into depth-tagged
 * rows in code order. `draftTotals`, `entryProblem` and `entryLines` all count only the draft
 * lines whose `complete()` is true.
 */
#include "models/accounting_rules.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <QHash>
#include <QSet>

#include "core/clock.h"
#include "core/formatters.h"

namespace {

// Both ends of a period are midnights, so `to` is the start of its last day; "today" gives `from`
// equal to `to`.
QDateTime midnight(QDate day) { return QDateTime(day, QTime(0, 0)); }

}  // namespace

AccPeriod AccPeriod::preset(const QString& key, QDate today) {
    if (key == QLatin1String("today")) return {key, midnight(today), midnight(today)};
    if (key == QLatin1String("last_month")) {
        const QDate firstOfThis(today.year(), today.month(), 1);
        // On the 15th of a month, `from` is the 1st of the previous month and `to` is the day
        // before this month's 1st; in January `addMonths` also steps the year back.
        return {key, midnight(firstOfThis.addMonths(-1)), midnight(firstOfThis.addDays(-1))};
    }
    if (key == QLatin1String("year")) return {key, midnight(QDate(today.year(), 1, 1)), midnight(today)};
    // Any other key, unknown ones included, becomes the current month and is returned under the
    // key "month".
    return {QStringLiteral("month"), midnight(QDate(today.year(), today.month(), 1)), midnight(today)};
}

// Takes today from the app clock's current date.
AccPeriod AccPeriod::preset(const QString& key) { return preset(key, app_clock::now().date()); }

AccPeriod AccPeriod::custom(QDate from, QDate to) { return {QStringLiteral("custom"), midnight(from), midnight(to)}; }

QString AccPeriod::label() const { return Fmt::ymd(from) + QStringLiteral(" ← ") + Fmt::ymd(to); }

namespace acc_rules {

// The chips cover only the four presets; "custom" comes from `AccPeriod::custom`.
const std::vector<std::pair<QString, QString>>& periodChips() {
    static const std::vector<std::pair<QString, QString>> chips{
        {QStringLiteral("today"), QStringLiteral("اليوم")},
        {QStringLiteral("month"), QStringLiteral("هذا الشهر")},
        {QStringLiteral("last_month"), QStringLiteral("الشهر الماضي")},
        {QStringLiteral("year"), QStringLiteral("هذه السنة")},
    };
    return chips;
}

bool accountMatches(const CoaAccount& account, const QString& query) {
    const QString q = query.trimmed();
    if (q.isEmpty()) return true;
    // The name may match anywhere but the code only as a prefix: "12" matches code 1205 but not
    // 3120.
    return account.name.contains(q) || account.code.startsWith(q);
}

std::vector<CoaAccount> matchingAccounts(const std::vector<CoaAccount>& accounts, const QString& query) {
    std::vector<CoaAccount> out;
    for (const CoaAccount& a : accounts)
        if (accountMatches(a, query)) out.push_back(a);
    return out;
}

std::vector<TreeRow> chartTree(const std::vector<CoaAccount>& accounts, const QString& type, bool showStopped) {
    std::vector<const CoaAccount*> taken;
    for (const CoaAccount& a : accounts)
        if (a.type == type && (a.isActive || showStopped)) taken.push_back(&a);
    // Code order as text, character by character: "10" before "9".
    std::stable_sort(taken.begin(), taken.end(),
                     [](const CoaAccount* x, const CoaAccount* y) { return x->code < y->code; });
    QSet<QString> ids;
    ids.reserve(static_cast<qsizetype>(taken.size()));
    for (const CoaAccount* a : taken) ids.insert(a->id);

    // Children of every parent id, in sorted order; the top holds those without a parent
    // among the taken accounts.
    QHash<QString, std::vector<const CoaAccount*>> children;
    std::vector<const CoaAccount*> top;
    for (const CoaAccount* a : taken) {
        // An account whose parent is stopped and hidden, or not of this type, moves to the top so
        // it still appears.
        if (!a->parentId || !ids.contains(*a->parentId)) top.push_back(a);
        else children[*a->parentId].push_back(a);
    }

    std::vector<TreeRow> rows;
    rows.reserve(taken.size());
    QSet<QString> placed;
    placed.reserve(static_cast<qsizetype>(taken.size()));
    // An explicit stack: a deep chain must not exhaust the call stack.
    std::vector<std::pair<const CoaAccount*, int>> stack;
    // Pushed in reverse so the first account in code order pops first.
    for (auto it = top.rbegin(); it != top.rend(); ++it) stack.emplace_back(*it, 0);
    while (!stack.empty()) {
        const auto [account, depth] = stack.back();
        stack.pop_back();
        if (placed.contains(account->id)) continue;
        placed.insert(account->id);
        rows.push_back({account, depth});
        const auto kids = children.constFind(account->id);
        if (kids == children.constEnd()) continue;
        // Children are pushed in reverse so they come out in code order, depth first. With 1 →
        // {11, 12} and 11 → {111} the rows are 1/0, 11/1, 111/2, 12/1.
        for (auto it = kids->rbegin(); it != kids->rend(); ++it)
            if (!placed.contains((*it)->id)) stack.emplace_back(*it, depth + 1);
    }
    return rows;
}

std::vector<CoaAccount> groupParents(const std::vector<CoaAccount>& accounts, const QString& type) {
    std::vector<CoaAccount> out;
    for (const CoaAccount& a : accounts)
        if (a.type == type && !a.isLeaf) out.push_back(a);
    // Includes stopped group accounts as well, sorted by code.
    std::stable_sort(out.begin(), out.end(), [](const CoaAccount& x, const CoaAccount& y) { return x.code < y.code; });
    return out;
}

// Empty or unreadable text counts as 0.
double typedAmount(const QString& text) { return formatters::parseTypedNumber(text.trimmed()).value_or(0.0); }

// Within a hundredth: debit 100 and credit 100.005 balance. An empty draft with both sides at 0
// does not.
bool DraftTotals::balanced() const { return debit > 0 && std::abs(debit - credit) < 0.01; }

double DraftTotals::difference() const { return std::abs(debit - credit); }

DraftTotals draftTotals(const std::vector<DraftLine>& lines) {
    DraftTotals t;
    for (const DraftLine& l : lines) {
        if (!l.complete()) continue;
        t.debit += l.debit();
        t.credit += l.credit();
    }
    return t;
}

// The checks run in a fixed order and return the first problem found: description, at least two
// complete lines, one side per line, then balance.
std::optional<QString> entryProblem(const QString& description, const std::vector<DraftLine>& lines) {
    if (description.trimmed().isEmpty()) return QStringLiteral("اكتب وصف القيد");
    int complete = 0;
    bool both = false;
    for (const DraftLine& l : lines) {
        if (!l.complete()) continue;
        ++complete;
        both |= l.debit() > 0 && l.credit() > 0;
    }
    if (complete < 2) return QStringLiteral("يحتاج القيد إلى سطرين على الأقل، كل سطر بحساب ومبلغ");
    if (both) return QStringLiteral("كل سطر إما مدين وإما دائن");
    if (!draftTotals(lines).balanced()) return QStringLiteral("يجب أن يساوي المدين الدائن");
    return std::nullopt;
}

std::vector<EntryLine> entryLines(const std::vector<DraftLine>& lines) {
    std::vector<EntryLine> out;
    for (const DraftLine& l : lines)
        if (l.complete()) out.push_back({*l.accountId, l.debit(), l.credit(), l.note.trimmed()});
    return out;
}

// Same tolerance as a draft but without the positive-debit rule, so 0 against 0 is in balance.
bool trialInBalance(double debit, double credit) { return std::abs(debit - credit) < 0.01; }

QString plainAmount(double amount) { return Fmt::trimNum(amount); }

double balanceOf(const std::vector<CoaAccount>& accounts, const QString& code) {
    for (const CoaAccount& a : accounts)
        if (a.code == code) return a.balance;
    // An unknown code reads as 0, the same as an account with a zero balance.
    return 0;
}

double barShare(double part, double whole) {
    // Zero, negative and NaN totals give 0. Otherwise part 30 of 120 gives 0.25, and a part over
    // the whole is held at 1.
    if (!(whole > 0)) return 0;
    return std::clamp(part / whole, 0.0, 1.0);
}

std::optional<double> expenseAmount(const QString& text) {
    const std::optional<double> value = formatters::parseTypedNumber(text.trimmed());
    // Unreadable text, zero, negatives and NaN all give no amount.
    if (!value || !(*value > 0)) return std::nullopt;
    return value;
}

}  // namespace acc_rules
