// The figures the accounting pages compute themselves: the trial balance's check, report
// amounts, profit colours, the hub's balances by code, the switch-on message and what the
// expense sheet sends for what was typed.

#include <gtest/gtest.h>

#include "core/api_client.h"
#include "models/accounting_rules.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_screen.h"
#include "screens/accounting/expenses_screen.h"
#include "services/accounting_api.h"
#include "ui/theme.h"

#include "accounting/acc_text.h"

namespace {

using accounting_test::u;

TEST(AccountingFigures, TrialBalanceIsInBalanceBelowAHundredth) {
    struct Row {
        double debit, credit;
        bool balanced;
    };
    for (const Row& r : std::vector<Row>{{100, 100, true},
                                         {100, 100.005, true},
                                         {100.005, 100, true},
                                         {100, 100.01, false},
                                         {100.01, 100, false},
                                         {0, 0, true},
                                         {1500, 12.25, false}}) {
        SCOPED_TRACE(std::to_string(r.debit) + " / " + std::to_string(r.credit));
        EXPECT_EQ(acc_rules::trialInBalance(r.debit, r.credit), r.balanced);
    }
}

TEST(AccountingFigures, ReportAmountsArePlainNumbers) {
    struct Row {
        double amount;
        const char* text;
    };
    // plainAmount uses no grouping separators and no trailing zeros, and keeps the minus sign; for
    // example, 1234567.5 becomes "1234567.5" and -3 becomes "-3".
    for (const Row& r : std::vector<Row>{{1500.0, "1500"}, {12.25, "12.25"}, {0, "0"}, {1234567.5, "1234567.5"}, {-3, "-3"}}) {
        EXPECT_EQ(acc_rules::plainAmount(r.amount), u(r.text)) << r.text;
    }
}

// A net profit of exactly zero takes the success colour. Any negative value, down to -0.01, takes
// danger.
TEST(AccountingFigures, NetProfitColours) {
    EXPECT_EQ(acc_widgets::profitColor(0), AppTheme::success);
    EXPECT_EQ(acc_widgets::profitColor(0.01), AppTheme::success);
    EXPECT_EQ(acc_widgets::profitColor(-1), AppTheme::danger);
    EXPECT_EQ(acc_widgets::profitColor(-0.01), AppTheme::danger);
}

TEST(AccountingFigures, HubBalancesComeByExactCode) {
    auto account = [](const char* code, double balance) {
        CoaAccount a;
        a.code = u(code);
        a.balance = balance;
        return a;
    };
    // The chart holds a code with a trailing space, a repeated "1010" and a "10400", to test exact
    // matching.
    const std::vector<CoaAccount> chart{account("1010 ", 99), account("1010", 250), account("1020", 40),
                                        account("1010", 7), account("10400", 5)};
    struct Row {
        const char* code;
        double balance;
    };
    // Matching is by the exact code with no trimming. "1010" returns the first match (250, not 7),
    // "1010 " returns 99, and "1040" does not match the prefix of "10400", so it gives 0, as does
    // an empty code.
    for (const Row& r : std::vector<Row>{{"1010", 250}, {"1020", 40}, {"1040", 0}, {"1010 ", 99}, {"", 0}}) {
        EXPECT_EQ(acc_rules::balanceOf(chart, u(r.code)), r.balance) << "'" << r.code << "'";
    }
    EXPECT_EQ(acc_rules::balanceOf({}, u("1010")), 0);
}

// barShare is the row divided by the total, clamped to 0..1; for example, 50 of 200 gives 0.25 and
// 300 of 200 gives 1.0. A zero total or a negative row gives 0.
TEST(AccountingFigures, ExpenseBarShares) {
    EXPECT_EQ(acc_rules::barShare(50, 200), 0.25);
    EXPECT_EQ(acc_rules::barShare(300, 200), 1.0) << "a row above the total fills the bar";
    EXPECT_EQ(acc_rules::barShare(50, 0), 0.0) << "no total: every bar empty";
    EXPECT_EQ(acc_rules::barShare(-5, 100), 0.0);
}

// ApiClient::currency is static shared state, so it is saved and put back. A positive opening
// value is shown grouped as 1,250 with the currency's label. Zero or a negative value gives the
// general message instead.
TEST(AccountingFigures, SwitchOnMessages) {
    const QString kept = ApiClient::currency;
    ApiClient::currency = u("SYP");
    EXPECT_EQ(accounting_screen::seedMessage(1250), u("فُعّلت المحاسبة، وقُيّد مخزونك الحالي بقيمة 1,250 ل.س"));
    EXPECT_EQ(accounting_screen::seedMessage(0), u("فُعّلت المحاسبة — من الآن تُقيَّد كل عملية تلقائيًا"));
    EXPECT_EQ(accounting_screen::seedMessage(-4), u("فُعّلت المحاسبة — من الآن تُقيَّد كل عملية تلقائيًا"));
    ApiClient::currency = kept;
}

TEST(AccountingFigures, ExpenseAmountsAsTyped) {
    struct Row {
        const char* text;
        std::optional<double> amount;
    };
    // Arabic-Indic digits and the Arabic decimal separator are accepted, as are surrounding
    // spaces. Zero, negative, non-numeric and empty text give no amount.
    for (const Row& r : std::vector<Row>{{"12", 12.0},
                                         {"١٢", 12.0},
                                         {"١٢٫٥", 12.5},
                                         {" 7.25 ", 7.25},
                                         {"0", std::nullopt},
                                         {"-3", std::nullopt},
                                         {"abc", std::nullopt},
                                         {"", std::nullopt}}) {
        EXPECT_EQ(acc_rules::expenseAmount(u(r.text)), r.amount) << r.text;
        // problemOf gives the amount message for exactly the texts that expenseAmount refuses.
        const bool refused = !r.amount;
        expenses_screen::ExpenseDraft draft;
        draft.description = u("إيجار");
        draft.amountText = u(r.text);
        EXPECT_EQ(expenses_screen::problemOf(draft), refused ? std::optional<QString>(u("اكتب مبلغًا صحيحًا")) : std::nullopt)
            << r.text;
    }
    // Both fields are bad here. The description message wins because the description is checked
    // first.
    expenses_screen::ExpenseDraft blank;
    blank.description = u("   ");
    blank.amountText = u("abc");
    EXPECT_EQ(expenses_screen::problemOf(blank), u("اكتب وصف المصروف")) << "the description is checked first";
}

// Each draft runs through fieldsOf and then expenseBody. Only the row's expected keys are
// compared, after the shared fields are checked.
TEST(AccountingFigures, ExpenseBodies) {
    struct Row {
        const char* name;
        const char* method;
        bool drawer;
        const char* tax;
        const char* reference;
        std::optional<QString> category;
        Json expected;  // the keys that matter
    };
    const std::vector<Row> rows{
        {"cash keeps the switch", "cash", true, "", "", std::nullopt,
         Json{{"from_drawer", true}, {"tax_amount", 0.0}, {"reference", nullptr}, {"category_id", nullptr}}},
        {"cash with the switch off", "cash", false, "2", "F-9", u("4"),
         Json{{"from_drawer", false}, {"tax_amount", 2.0}, {"reference", "F-9"}, {"category_id", "4"}}},
        {"card never from the drawer", "card", true, "abc", "  ", std::nullopt,
         Json{{"from_drawer", false}, {"tax_amount", 0.0}, {"reference", nullptr}, {"category_id", nullptr}}},
        {"transfer never from the drawer", "bank_transfer", true, "١٫٥", "", std::nullopt,
         Json{{"from_drawer", false}, {"tax_amount", 1.5}}},
        {"other never from the drawer", "other", true, "", "", std::nullopt, Json{{"from_drawer", false}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        expenses_screen::ExpenseDraft d;
        // The surrounding spaces are trimmed from the description. The Arabic-Indic amount ١٥٠
        // becomes 150.0, and the 10:00 date is sent as the day alone.
        d.description = u("  كهرباء ");
        d.amountText = u("١٥٠");
        d.taxText = u(r.tax);
        d.method = u(r.method);
        d.fromDrawer = r.drawer;
        d.reference = u(r.reference);
        d.categoryId = r.category;
        d.date = QDateTime(QDate(2025, 4, 2), QTime(10, 0));
        const Json body = AccountingApi::expenseBody(expenses_screen::fieldsOf(d));
        EXPECT_EQ(body["description"], "كهرباء");
        EXPECT_EQ(body["amount"], 150.0);
        EXPECT_EQ(body["expense_date"], "2025-04-02");
        EXPECT_EQ(body["payment_method"], r.method);
        // Only the keys listed in expected are compared, so rows can leave out what they do not
        // test.
        for (auto it = r.expected.begin(); it != r.expected.end(); ++it) EXPECT_EQ(body[it.key()], it.value()) << it.key();
    }
}

// cash and other share the drawer hint, and card and cheque share the bank hint. For labels,
// bank_transfer has its own word, while cheque is given a different label from it.
TEST(AccountingFigures, MethodHintsAndLabels) {
    EXPECT_EQ(expenses_screen::methodHint(u("cash")), u("يُدفع من الصندوق"));
    EXPECT_EQ(expenses_screen::methodHint(u("other")), u("يُدفع من الصندوق"));
    EXPECT_EQ(expenses_screen::methodHint(u("card")), u("يُدفع من البنك"));
    EXPECT_EQ(expenses_screen::methodHint(u("cheque")), u("يُدفع من البنك"));
    EXPECT_EQ(expenses_screen::methodLabel(u("bank_transfer")), u("حوالة"));
    EXPECT_EQ(expenses_screen::methodLabel(u("cheque")), u("أخرى"));
}

}  // namespace
