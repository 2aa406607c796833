// Report periods, the account picker's search, the chart's tree and the figures of a manual
// entry being written.

#include <gtest/gtest.h>

#include "models/accounting_rules.h"

#include "accounting/acc_text.h"

namespace {

using accounting_test::u;

// Checks the pure accounting rules, with no screen involved. It covers how a period preset key and
// a given "today" become a from/to range, which accounts the picker keeps for a typed query, how
// one type's chart of accounts is flattened into rows with depths, and which groups can parent a
// new account. It also covers how a manual journal entry's typed figures are read, checked for
// problems in a fixed order, totalled and turned into the lines sent. Each test builds fixed
// accounts or draft lines with small helpers and compares the whole result.
TEST(AccountingPeriods, Presets) {
    struct Row {
        const char* key;
        QDate today;
        const char* resultKey;
        QDate from, to;
    };
    // Each row gives a key, the day taken as today, and the key and range expected back.
    // last_month on 2024-03-31 must end on 29 February, and on 2023-03-31 on the 28th, so the
    // month's length comes from the calendar. "year" on 1 January is that single day. Keys such as
    // custom, empty or week fall back to month-to-date, here 1 to 9 July.
    const std::vector<Row> rows{
        {"last_month", QDate(2025, 1, 15), "last_month", QDate(2024, 12, 1), QDate(2024, 12, 31)},
        {"last_month", QDate(2024, 3, 31), "last_month", QDate(2024, 2, 1), QDate(2024, 2, 29)},
        {"last_month", QDate(2023, 3, 31), "last_month", QDate(2023, 2, 1), QDate(2023, 2, 28)},
        {"year", QDate(2025, 1, 1), "year", QDate(2025, 1, 1), QDate(2025, 1, 1)},
        {"today", QDate(2025, 7, 9), "today", QDate(2025, 7, 9), QDate(2025, 7, 9)},
        {"month", QDate(2025, 7, 9), "month", QDate(2025, 7, 1), QDate(2025, 7, 9)},
        {"custom", QDate(2025, 7, 9), "month", QDate(2025, 7, 1), QDate(2025, 7, 9)},
        {"", QDate(2025, 7, 9), "month", QDate(2025, 7, 1), QDate(2025, 7, 9)},
        {"week", QDate(2025, 7, 9), "month", QDate(2025, 7, 1), QDate(2025, 7, 9)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.key) + " on " + row.today.toString(Qt::ISODate).toStdString());
        const AccPeriod p = AccPeriod::preset(u(row.key), row.today);
        EXPECT_EQ(p.key, u(row.resultKey));
        // Both ends are compared as midnight timestamps, so the range's end is the start of its
        // last day, not its close.
        EXPECT_EQ(p.from, QDateTime(row.from, QTime(0, 0)));
        EXPECT_EQ(p.to, QDateTime(row.to, QTime(0, 0)));
    }
    // A custom range's label joins the two ISO dates with an arrow, start first.
    EXPECT_EQ(AccPeriod::custom(QDate(2025, 3, 3), QDate(2025, 3, 9)).label(), u("2025-03-03 ← 2025-03-09"));
}

// Defaults make an active leaf asset with no parent, so each test names only what differs.
CoaAccount account(const char* id, const char* code, const char* name, const char* type = "asset",
                   std::optional<QString> parent = std::nullopt, bool active = true, bool leaf = true) {
    CoaAccount a;
    a.id = u(id);
    a.code = u(code);
    a.name = u(name);
    a.type = u(type);
    a.parentId = std::move(parent);
    a.isActive = active;
    a.isLeaf = leaf;
    return a;
}

TEST(AccountPicker, MatchesNameAnywhereAndCodeFromItsStart) {
    const std::vector<CoaAccount> all{account("1", "1010", "الصندوق"), account("2", "2010", "الموردون"),
                                      account("3", "6010", "إيجار 10 سنوات"), account("4", "3010", "رأس المال")};
    struct Row {
        const char* query;
        QStringList ids;
    };
    // The query is trimmed before matching, and an empty or blank query keeps every account.
    // Matches come back in their input order, not ranked.
    const std::vector<Row> rows{
        {" 10 ", {u("1"), u("3")}},  // the code 1010, and a name holding "10"
        {"01", {}},                  // "1010" does not start with "01"
        {"", {u("1"), u("2"), u("3"), u("4")}},
        {"   ", {u("1"), u("2"), u("3"), u("4")}},
        {"المال", {u("4")}},
        {"٦٠١٠", {}},  // digits are compared exactly
        {"2010", {u("2")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.query);
        QStringList ids;
        for (const CoaAccount& a : acc_rules::matchingAccounts(all, u(row.query))) ids << a.id;
        EXPECT_EQ(ids, row.ids);
    }
}

// Renders each tree row as code@depth, so a whole tree, order included, compares as one list.
QStringList treeOf(const std::vector<CoaAccount>& all, const char* type, bool showStopped) {
    QStringList out;
    for (const acc_rules::TreeRow& r : acc_rules::chartTree(all, u(type), showStopped))
        out << r.account->code + QLatin1Char('@') + QString::number(r.depth);
    return out;
}

TEST(ChartTree, SiblingsByTextOrderParentsFirst) {
    const std::vector<CoaAccount> all{
        account("g", "1000", "الأصول", "asset", std::nullopt, true, false),
        account("a", "2", "b", "asset", u("g")),
        account("b", "110", "c", "asset", u("g")),
        account("c", "10", "a", "asset", u("g")),
        account("d", "5", "x", "expense"),
    };
    // Siblings sort by code as text, so 10, 110 and 2 come in that order even though 2 is the
    // smallest number. The expense account is left out because only the asked type is drawn.
    EXPECT_EQ(treeOf(all, "asset", false), QStringList({u("1000@0"), u("10@1"), u("110@1"), u("2@1")}));
}

TEST(ChartTree, OrphansStandAtTheTopAndStoppedParentsHideOnlyThemselves) {
    const std::vector<CoaAccount> all{
        account("g", "6000", "group", "expense", std::nullopt, false, false),  // stopped
        account("k", "6010", "kid", "expense", u("g")),
        account("o", "6500", "other type parent", "expense", u("asset-1")),
        account("m", "6900", "unknown parent", "expense", u("nowhere")),
        account("asset-1", "1000", "asset", "asset", std::nullopt, true, false),
    };
    // With stopped accounts hidden, the stopped group drops out but its active child rises to
    // depth 0. A parent of another type or one not in the list also makes its child a top row. Top
    // rows still sort by code.
    EXPECT_EQ(treeOf(all, "expense", false), QStringList({u("6010@0"), u("6500@0"), u("6900@0")}));
    EXPECT_EQ(treeOf(all, "expense", true), QStringList({u("6000@0"), u("6010@1"), u("6500@0"), u("6900@0")}));
}

TEST(ChartTree, AParentLoopEndsAndIsLeftOut) {
    const std::vector<CoaAccount> all{
        account("x", "1", "x", "asset", u("y")),
        account("y", "2", "y", "asset", u("x")),
        account("s", "3", "self", "asset", u("s")),
        account("t", "4", "top", "asset"),
        account("c", "5", "child", "asset", u("t")),
    };
    // x and y name each other and s names itself, so none reaches a top account. The call still
    // returns, keeping only the chain rooted at t.
    EXPECT_EQ(treeOf(all, "asset", false), QStringList({u("4@0"), u("5@1")}));
}

TEST(ChartTree, GroupParentsByCode) {
    const std::vector<CoaAccount> all{
        account("a", "6100", "b", "expense", std::nullopt, false, false),
        account("b", "6000", "a", "expense", std::nullopt, true, false),
        account("c", "6010", "leaf", "expense", u("b")),
        account("d", "1000", "asset group", "asset", std::nullopt, true, false),
    };
    // Only non-leaf accounts of the asked type qualify, sorted by code whatever their input order.
    // The asset group is excluded by its type.
    const auto parents = acc_rules::groupParents(all, u("expense"));
    ASSERT_EQ(parents.size(), 2u);
    EXPECT_EQ(parents[0].code, u("6000"));
    EXPECT_EQ(parents[1].code, u("6100")) << "a stopped group may still take a new account";
    EXPECT_TRUE(acc_rules::groupParents(all, u("revenue")).empty());
}

// An empty account string leaves accountId as constructed, standing for a line with no account
// picked.
acc_rules::DraftLine line(const char* account, const char* debit, const char* credit, const char* note = "") {
    acc_rules::DraftLine l;
    if (*account) l.accountId = u(account);
    l.debitText = u(debit);
    l.creditText = u(credit);
    l.note = u(note);
    return l;
}

TEST(ManualEntry, AmountsTypedInArabicReadAsTheSameNumber) {
    struct Row {
        const char* typed;
        double value;
    };
    // Arabic-Indic digits and the Arabic decimal separator read as their ASCII counterparts, and
    // surrounding blanks and comma grouping are dropped. Anything that does not parse as one
    // number, including empty text and a doubled point, reads as 0.
    const std::vector<Row> rows{{"150", 150},     {"١٥٠", 150},  {"١٢٫٥", 12.5}, {" 12.5 ", 12.5},
                                {"1,500", 1500},  {"abc", 0},    {"", 0},        {"12..5", 0}};
    for (const Row& row : rows) EXPECT_EQ(acc_rules::typedAmount(u(row.typed)), row.value) << row.typed;
}

TEST(ManualEntry, ProblemsInTheirOrder) {
    struct Row {
        const char* name;
        const char* description;
        std::vector<acc_rules::DraftLine> lines;
        std::optional<QString> problem;
    };
    // Rows follow the order the checks run in: a blank description is reported even when the lines
    // are also empty, then too few complete lines, then a line with both sides, then imbalance. A
    // line with an amount but no account does not count. 100 against 99.995 differs by 0.005,
    // inside one cent, and passes.
    const std::vector<Row> rows{
        {"no description first", " ", {line("", "", ""), line("", "", "")}, u("اكتب وصف القيد")},
        {"two empty lines", "x", {line("", "", ""), line("", "", "")},
         u("يحتاج القيد إلى سطرين على الأقل، كل سطر بحساب ومبلغ")},
        {"an amount without an account is no line", "x", {line("1", "100", ""), line("", "", "100")},
         u("يحتاج القيد إلى سطرين على الأقل، كل سطر بحساب ومبلغ")},
        {"a line both debit and credit", "x", {line("1", "100", "100"), line("2", "", "100")},
         u("كل سطر إما مدين وإما دائن")},
        {"unbalanced", "x", {line("1", "100", ""), line("2", "", "90")}, u("يجب أن يساوي المدين الدائن")},
        {"balanced within a cent", "x", {line("1", "100", ""), line("2", "", "99.995")}, std::nullopt},
        {"balanced in Arabic digits", "x", {line("1", "١٠٠", ""), line("2", "", "100")}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(acc_rules::entryProblem(u(row.description), row.lines), row.problem);
    }
}

// What the balance box shows balanced is what is sent: an amount on a line without an
// account counts nowhere.
TEST(ManualEntry, TotalsCountCompleteLinesOnly) {
    // The third line has a debit of 50 but no account, so the debit total is 100, not 150, and
    // that line is not among those sent.
    const std::vector<acc_rules::DraftLine> lines{line("1", "100", ""), line("2", "", "100"), line("", "50", "")};
    const acc_rules::DraftTotals t = acc_rules::draftTotals(lines);
    EXPECT_EQ(t.debit, 100.0);
    EXPECT_TRUE(t.balanced());
    const auto sent = acc_rules::entryLines(lines);
    ASSERT_EQ(sent.size(), 2u);
    double debit = 0, credit = 0;
    for (const auto& l : sent) {
        debit += l.debit;
        credit += l.credit;
    }
    EXPECT_EQ(debit, credit);

    // Two zero lines total 0 on each side, equal, yet the totals still do not count as balanced.
    EXPECT_FALSE(acc_rules::draftTotals({line("1", "0", ""), line("2", "", "0")}).balanced()) << "zero is never balanced";
    // A note is trimmed, and an empty note comes back as an empty string.
    const auto notes = acc_rules::entryLines({line("1", "5", "", "  نقدًا "), line("2", "", "5")});
    EXPECT_EQ(notes[0].note, u("نقدًا"));
    EXPECT_EQ(notes[1].note, QString());
}

}  // namespace
