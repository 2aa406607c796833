// The "new" buttons of the accounting lists that ask in a dialog first: locked without their
// pulse while the question is open (it is not the work yet), pulsing while what was answered
// is sent, and back once the list shows it.

#include <QLineEdit>

#include "accounting/accounting_fixture.h"
#include "kit/controls.h"
#include "screens/accounting/expense_categories_screen.h"
#include "screens/accounting/fiscal_years_screen.h"
#include "screens/accounting/tax_rates_screen.h"
#include "support/harness.h"

namespace accounting_test {
namespace {

class NewRecordDialogsTest : public AccountingTest {
public:
    void openCategories() { open<ExpenseCategoriesScreen>(); }
    void openTaxRates() { open<TaxRatesScreen>(); }
    void openFiscalYears() { open<FiscalYearsScreen>(); }
};

TEST_F(NewRecordDialogsTest, TheNewButtonPulsesOnlyOnceItsDialogIsAnsweredAndTheRecordIsSent) {
    struct Case {
        const char* name;
        void (NewRecordDialogsTest::*open)();
        const char* button;
        const char* field;  // the name typed in the dialog
        const char* typed;
        const char* percent;  // a rate's figure, when the dialog asks for one
        const char* save;
        const char* path;
    };
    const Case cases[] = {
        {"expense category", &NewRecordDialogsTest::openCategories, "newCategory",
         "categoryName", "كهرباء", nullptr, "categorySave", "/dashboard/accounting/expense-categories"},
        {"tax rate", &NewRecordDialogsTest::openTaxRates, "newTaxRate", "taxRateName",
         "ضريبة المبيعات", "15", "taxRateSave", "/dashboard/accounting/tax-rates"},
        {"fiscal year", &NewRecordDialogsTest::openFiscalYears, "newFiscalYear",
         "fiscalYearName", "2031", nullptr, "fiscalYearCreate", "/dashboard/accounting/fiscal-years"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        harness::Gate gate;
        server.after("POST", api(c.path), [gate](const fakestore::Request&, fakestore::Response answered) {
            gate.wait();
            return answered;
        });
        (this->*c.open)();
        auto* button = shown<kit::BusyButton>(c.button);
        ASSERT_NE(button, nullptr);
        click(button);
        auto* name = shown<QLineEdit>(c.field);
        ASSERT_NE(name, nullptr);
        // The question is open: the action is locked, and not yet busy.
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(button->isBusy());
        type(name, u(c.typed));
        if (c.percent) type(shown<QLineEdit>("taxRatePercent"), u(c.percent));
        click(shown(c.save));
        ASSERT_TRUE(until([&] { return requests("POST", c.path).size() == 1; }));
        EXPECT_TRUE(button->isBusy());
        EXPECT_FALSE(button->isEnabled());
        gate.open();
        ASSERT_TRUE(until([&] { return button->isEnabled(); }));
        EXPECT_FALSE(button->isBusy());
    }
}

}  // namespace
}  // namespace accounting_test
