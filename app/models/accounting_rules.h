#pragma once

#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "models/accounting.h"

// The plain rules of the accounting pages: report periods, finding an account, the
// chart's tree and the figures of a manual entry being written.

// A date range with the key of the choice that made it.
struct AccPeriod {
    QString key;  // "today", "month", "last_month", "year" or "custom"
    QDateTime from;
    QDateTime to;

    // The preset of `key` as of `today`; an unknown key gives "month".
    static AccPeriod preset(const QString& key, QDate today);
    // The same as of the app clock's today.
    static AccPeriod preset(const QString& key);
    static AccPeriod custom(QDate from, QDate to);
    // "yyyy-MM-dd ← yyyy-MM-dd".
    [[nodiscard]] QString label() const;
};

namespace acc_rules {

// The period chips in their order (key, label).
const std::vector<std::pair<QString, QString>>& periodChips();

// The picker's search: a blank query keeps every account; otherwise the trimmed text must
// stand in the name or begin the code, exactly as typed. The order is kept.
[[nodiscard]] bool accountMatches(const CoaAccount& account, const QString& query);
[[nodiscard]] std::vector<CoaAccount> matchingAccounts(const std::vector<CoaAccount>& accounts, const QString& query);

// One row of a type's tree.
struct TreeRow {
    const CoaAccount* account;
    int depth;
};
// The accounts of `type` (stopped ones only with `showStopped`) as a depth-first tree:
// siblings by code compared as text; an account whose parent is not among them stands at
// the top; accounts caught in a parent loop that never reaches the top are left out.
[[nodiscard]] std::vector<TreeRow> chartTree(const std::vector<CoaAccount>& accounts, const QString& type,
                                             bool showStopped);
// The group accounts of `type` (stopped ones too) by code: the parents a new account may take.
[[nodiscard]] std::vector<CoaAccount> groupParents(const std::vector<CoaAccount>& accounts, const QString& type);

// An amount as typed: Arabic-Indic digits and the Arabic decimal separator read as the
// same number; anything unreadable is 0.
[[nodiscard]] double typedAmount(const QString& text);

// One line of a manual entry being written.
struct DraftLine {
    std::optional<QString> accountId;
    QString debitText;
    QString creditText;
    QString note;

    [[nodiscard]] double debit() const { return typedAmount(debitText); }
    [[nodiscard]] double credit() const { return typedAmount(creditText); }
    // An account and an amount: what is counted and sent.
    [[nodiscard]] bool complete() const { return accountId && (debit() > 0 || credit() > 0); }
};

// What is sent for one line.
struct EntryLine {
    QString accountId;
    double debit = 0;
    double credit = 0;
    QString note;
};

// The figures of the balance box, over complete lines only, so an entry shown balanced is
// sent balanced.
struct DraftTotals {
    double debit = 0;
    double credit = 0;
    [[nodiscard]] bool balanced() const;
    [[nodiscard]] double difference() const;
};
[[nodiscard]] DraftTotals draftTotals(const std::vector<DraftLine>& lines);
// The first reason the entry may not be saved, none when it may.
[[nodiscard]] std::optional<QString> entryProblem(const QString& description, const std::vector<DraftLine>& lines);
// The complete lines as they are sent, in order, notes trimmed.
[[nodiscard]] std::vector<EntryLine> entryLines(const std::vector<DraftLine>& lines);

// A trial balance is in balance when its totals differ by less than a hundredth.
[[nodiscard]] bool trialInBalance(double debit, double credit);
// A report's figure as a plain number: its shortest text, no grouping, no currency.
[[nodiscard]] QString plainAmount(double amount);
// The balance of the first account whose code is exactly `code` (no trimming); 0 when none.
[[nodiscard]] double balanceOf(const std::vector<CoaAccount>& accounts, const QString& code);
// The share of a bar: part ÷ whole clamped to 0..1, empty when the whole is not above 0.
[[nodiscard]] double barShare(double part, double whole);
// The amount of an expense as typed (Arabic-Indic digits and separator read too): none
// unless it reads as a number above 0.
[[nodiscard]] std::optional<double> expenseAmount(const QString& text);

}  // namespace acc_rules
