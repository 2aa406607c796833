// The lenient readers of the accounting records, their signs and totals, and the label tables.

#include <gtest/gtest.h>

#include "core/json.h"
#include "models/accounting.h"

#include "accounting/acc_text.h"

namespace {

using accounting_test::u;

// The defaults are leaf false, system false, active true and no parent. Booleans are read from
// true/false or 1/0, while strings such as "1", "0" or "true" leave the default in place. A
// numeric parent_id of 12 becomes "12", and null means no parent.
TEST(AccountingRecords, AccountFlagsAndParent) {
    struct Row {
        const char* json;
        bool leaf, system, active;
        std::optional<QString> parent;
    };
    const std::vector<Row> rows{
        {R"({"id":1})", false, false, true, std::nullopt},
        {R"({"is_active":0,"is_leaf":1,"is_system":true,"parent_id":12})", true, true, false, u("12")},
        {R"({"is_active":false,"is_leaf":"1","parent_id":null})", false, false, false, std::nullopt},
        {R"({"is_active":"0","is_leaf":true,"is_system":"true"})", true, false, true, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const CoaAccount a = CoaAccount::fromJson(Json::parse(row.json));
        EXPECT_EQ(a.isLeaf, row.leaf);
        EXPECT_EQ(a.isSystem, row.system);
        EXPECT_EQ(a.isActive, row.active);
        EXPECT_EQ(a.parentId, row.parent);
    }
    // A numeric code is read as text, the label joins code and name with " · ", and a balance of
    // "12.5" is read as 12.5.
    const CoaAccount named = CoaAccount::fromJson(Json::parse(R"({"code":1010,"name":"الصندوق","balance":"12.5"})"));
    EXPECT_EQ(named.label(), u("1010 · الصندوق"));
    EXPECT_EQ(named.balance, 12.5);
}

TEST(AccountingRecords, EntriesAndLinesReadLeniently) {
    const JournalEntryRow e = JournalEntryRow::fromJson(Json::parse(
        R"({"id":5,"status":"posted","creator":"سامر","entry_date":"","total_debit":"abc","is_auto":1,
            "lines":[{"debit":"150","credit":null},3,{"account":{"code":"1010","name":"الصندوق"},"credit":20,"description":"x"}]})"));
    EXPECT_EQ(e.id, u("5"));
    EXPECT_TRUE(e.isPosted());
    EXPECT_FALSE(e.isDraft());
    EXPECT_FALSE(e.creatorName.has_value()) << "a creator that is not an object has no name";
    EXPECT_FALSE(e.entryDate.has_value());
    EXPECT_EQ(e.totalDebit, 0.0);
    EXPECT_TRUE(e.isAuto);
    ASSERT_EQ(e.lines.size(), 2u);
    // A line with no account object gets an empty code and name. Its debit "150" is read as a
    // number, and a null credit is accepted.
    EXPECT_EQ(e.lines[0].code, QString());
    EXPECT_EQ(e.lines[0].name, QString());
    EXPECT_EQ(e.lines[0].debit, 150.0);
    EXPECT_FALSE(e.lines[0].description.has_value());
    EXPECT_EQ(e.lines[1].name, u("الصندوق"));
    EXPECT_EQ(e.lines[1].credit, 20.0);

    // A creator object without a name gives a present but empty name, unlike the string creator
    // above. A missing lines key gives no lines.
    const JournalEntryRow bare = JournalEntryRow::fromJson(Json::parse(R"({"creator":{"id":1}})"));
    EXPECT_TRUE(bare.lines.empty());
    EXPECT_EQ(bare.creatorName, QString()) << "a creator object without a name reads as an empty name";
    EXPECT_FALSE(bare.referenceType.has_value());
}

// Any pos_session_id except null, including 0, marks the expense as paid from the drawer. A
// missing key means not from the drawer.
TEST(AccountingRecords, ExpenseDrawerIsAnyValueButNull) {
    EXPECT_TRUE(ExpenseRow::fromJson(Json::parse(R"({"pos_session_id":0})")).fromDrawer);
    EXPECT_FALSE(ExpenseRow::fromJson(Json::parse(R"({"pos_session_id":null})")).fromDrawer);
    EXPECT_FALSE(ExpenseRow::fromJson(Json::parse(R"({})")).fromDrawer);
    const ExpenseRow e = ExpenseRow::fromJson(Json::parse(R"({"amount":"12.5","category":{"name":"إيجار"}})"));
    EXPECT_EQ(e.amount, 12.5);
    EXPECT_EQ(e.categoryName, u("إيجار"));
}

// Revenue reads as credit minus debit (120 - 20 = 100). Expenses and cogs read as debit minus
// credit (20 - 120 = -100, and "30" - 0 = 30).
TEST(AccountingRecords, ReportSignsFollowTheNormalSide) {
    const PnlDetail p = PnlDetail::fromJson(Json::parse(
        R"({"net_profit":7,"accounts":{"revenue":[{"code":"4010","debit":20,"credit":120}],
            "expenses":[{"code":"6010","debit":20,"credit":120}],"cogs":[{"debit":"30","credit":0}]}})"));
    ASSERT_EQ(p.revenueLines.size(), 1u);
    EXPECT_EQ(p.revenueLines[0].amount, 100.0);
    EXPECT_EQ(p.expenseLines[0].amount, -100.0);
    EXPECT_EQ(p.cogsLines[0].amount, 30.0);
    EXPECT_EQ(p.netProfit, 7.0) << "totals are the server's, not recomputed";

    // A trial line reads as debit minus credit, 50 - 80 = -30. totalDebit is 0 when the key is
    // absent; it is not summed from the lines.
    const TrialBalanceReport t = TrialBalanceReport::fromJson(
        Json::parse(R"({"lines":[{"total_debit":50,"total_credit":80}]})"));
    EXPECT_EQ(t.lines[0].amount, -30.0);
    EXPECT_EQ(t.totalDebit, 0.0);

    // A null category gets the "no category" label, and a count of "2" is read as 2.
    const ExpenseSummaryReport x = ExpenseSummaryReport::fromJson(
        Json::parse(R"({"summary":[{"category":null,"total":5,"count":"2"}],"total":5})"));
    EXPECT_EQ(x.rows[0].name, u("بدون فئة"));
    EXPECT_EQ(x.rows[0].count, 2);
}

// Without totals the lines are summed (300 + 200 = 500). A totals.assets of 500 overrides a line
// sum of 1. A null total gives 0 rather than the sum. Only a boolean false makes the sheet
// unbalanced; a balanced of 0 still reads as balanced.
TEST(AccountingRecords, BalanceSheetTotalsFallBackToLineSums) {
    struct Row {
        const char* json;
        double assets, liabilities;
        bool balanced;
    };
    const std::vector<Row> rows{
        {R"({"assets":[{"balance":300},{"balance":200}],"liabilities":[{"balance":40}]})", 500, 40, true},
        {R"({"assets":[{"balance":1}],"liabilities":[{"balance":40},{"balance":"2"}],"totals":{"assets":500}})", 500, 42,
         true},
        {R"({"assets":[{"balance":1}],"totals":{"assets":null,"balanced":false}})", 0, 0, false},
        {R"({"totals":{"balanced":0}})", 0, 0, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.json);
        const BalanceSheetReport b = BalanceSheetReport::fromJson(Json::parse(row.json));
        EXPECT_EQ(b.totalAssets, row.assets);
        EXPECT_EQ(b.totalLiabilities, row.liabilities);
        EXPECT_EQ(b.balanced, row.balanced);
    }
}

// totalDebit stays 0 even though a line has debit 150, because ledger totals are not summed from
// the lines. A closing balance of "250" is read as a number, and entry_id 9 becomes "9".
TEST(AccountingRecords, LedgerTotalsAndRows) {
    const AccountLedger l = AccountLedger::fromJson(Json::parse(
        R"({"opening_balance":100,"closing_balance":"250","lines":[{"entry_id":9,"debit":150,"balance":250,"entry_date":"2025-03-02"}]})"));
    EXPECT_EQ(l.totalDebit, 0.0);
    EXPECT_EQ(l.closingBalance, 250.0);
    ASSERT_EQ(l.lines.size(), 1u);
    EXPECT_EQ(l.lines[0].entryId, u("9"));
    ASSERT_TRUE(l.lines[0].entryDate.has_value());
    // A date-only entry_date is read as that calendar day.
    EXPECT_EQ(l.lines[0].entryDate->date(), QDate(2025, 3, 2));
}

// No key, an unknown key and an empty key all fall back to the manual label. accountTypeLabel
// returns an unknown type unchanged, so "other" reads as "other".
TEST(AccountingRecords, Labels) {
    const std::vector<std::pair<std::optional<QString>, QString>> refs{
        {std::nullopt, u("يدوي")},
        {u("pos_void_cogs"), u("إلغاء بيع")},
        {u("pos_sale"), u("بيع كاشير")},
        {u("opening_inventory"), u("مخزون أول المدة")},
        {u("po_receipt"), u("استلام مشتريات")},
        {u("order_refund_cogs"), u("طلب مسترجع")},
        {u("something_new"), u("يدوي")},
        {u(""), u("يدوي")},
    };
    for (const auto& [key, label] : refs) EXPECT_EQ(accounting_api::referenceLabel(key), label) << key.value_or(u("none")).toStdString();
    EXPECT_EQ(accounting_api::accountTypeLabel(u("cogs")), u("تكلفة البضاعة"));
    EXPECT_EQ(accounting_api::accountTypeLabel(u("liability")), u("الخصوم"));
    EXPECT_EQ(accounting_api::accountTypeLabel(u("other")), u("other"));
}

}  // namespace
