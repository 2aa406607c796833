// Tax rates and fiscal years against the seeded store.

#include <QComboBox>

#include "core/bidi_text.h"
#include "accounting/accounting_fixture.h"
#include "screens/accounting/fiscal_years_screen.h"
#include "screens/accounting/tax_rates_screen.h"
#include "widgets/app_switch.h"

namespace accounting_test {
namespace {

class TaxYearsScreensTest : public AccountingTest {
protected:
    // Pairs each visible row's title label with its subtitle label, the subtitle passed through
    // bidi_text::plain so tests compare bare text without direction marks; rows come in the order
    // visible() returns them.
    std::vector<std::pair<QString, QString>> rows(const char* row, const char* title, const char* subtitle) {
        std::vector<std::pair<QString, QString>> out;
        for (QWidget* r : visible(row))
            out.emplace_back(r->findChild<QLabel*>(QString::fromLatin1(title))->text(),
                             bidi_text::plain(r->findChild<QLabel*>(QString::fromLatin1(subtitle))->text()));
        return out;
    }
    std::vector<std::pair<QString, QString>> rates() { return rows("taxRateRow", "taxRateTitle", "taxRateSubtitle"); }
    std::vector<std::pair<QString, QString>> years() { return rows("fiscalYearRow", "fiscalYearTitle", "fiscalYearSubtitle"); }
    // Opens the new-rate dialog and fills it.
    void fillRate(const char* name, const char* percent) {
        click(shown("newTaxRate"));
        type(shown<QLineEdit>("taxRateName"), u(name));
        type(shown<QLineEdit>("taxRatePercent"), u(percent));
    }
};

// The first rate saved in an empty store is the default: its switch starts on, its row gets the
// star and has no delete button, while every later rate opens the dialog with the switch off.
TEST_F(TaxYearsScreensTest, TaxRatesKeepOneDefaultAndCheckWhatWasTypedAfterTheDialog) {
    open<TaxRatesScreen>();
    // accEmpty is the empty-list view, so the store has no rates yet, which is why the dialog's
    // default switch starts on.
    ASSERT_TRUE(until([&] { return !visible("accEmpty").empty(); }));
    click(shown("newTaxRate"));
    auto* isDefault = shown<AppSwitchListTile>("taxRateDefault");
    ASSERT_NE(isDefault, nullptr);
    EXPECT_TRUE(isDefault->appSwitch()->value()) << "the first rate starts as the default";
    // A new rate applies to sales until another option is chosen.
    EXPECT_EQ(shown<QComboBox>("taxRateApplies")->currentData().toString(), u("sales"));
    type(shown<QLineEdit>("taxRateName"), u("ضريبة المبيعات"));
    type(shown<QLineEdit>("taxRatePercent"), u("15.0"));
    click(shown("taxRateSave"));
    ASSERT_TRUE(until([&] { return rates().size() == 1; }));
    EXPECT_EQ(rates()[0].first, u("ضريبة المبيعات — 15%"));
    EXPECT_EQ(rates()[0].second, u("على المبيعات · الافتراضية"));
    EXPECT_FALSE(visible("taxRateStar").empty());
    EXPECT_TRUE(visible("taxRateDelete").empty()) << "the default is not deleted";

    // Refused after the dialog closed; nothing sent.
    struct Bad {
        const char* name;
        const char* percent;
    };
    // Each case breaks one rule: a blank name, a percent that is not a number, one below 0, one
    // above 100. The dialog still closes, and only then is the value refused with a snack.
    for (const Bad& b : std::vector<Bad>{{"", "5"}, {"x", "abc"}, {"x", "-1"}, {"x", "100.5"}}) {
        // Cleared for each case so sawSnack can only match this case's refusal.
        snacks.clear();
        fillRate(b.name, b.percent);
        EXPECT_FALSE(shown<AppSwitchListTile>("taxRateDefault")->appSwitch()->value()) << "later rates start off";
        click(shown("taxRateSave"));
        ASSERT_TRUE(sawSnack(u("اسم ونسبة بين ٠ و١٠٠"))) << b.name << " " << b.percent;
        ASSERT_TRUE(until([&] { return visible("taxRateDialog").empty(); }));
    }
    fillRate("ملغاة", "9");
    click(shown("taxRateCancel"));
    ASSERT_TRUE(until([&] { return visible("taxRateDialog").empty(); }));
    harness::drainEvents(100);
    // One POST in all, the first rate's; the four refused entries and the cancelled dialog sent
    // nothing.
    EXPECT_EQ(count("POST", "/dashboard/accounting/tax-rates"), 1u);

    // 100 is accepted; made the default, it takes the mark.
    fillRate("كاملة", "100");
    auto* applies = shown<QComboBox>("taxRateApplies");
    // Chosen by item data rather than by index, so the option is found by its key wherever it sits
    // in the list.
    applies->setCurrentIndex(applies->findData(u("both")));
    // Turning the default on for the second rate moves the mark: row 1 gains the default text and
    // row 0 loses it.
    click(shown<AppSwitchListTile>("taxRateDefault"));
    click(shown("taxRateSave"));
    // Waits on both the count and the new subtitle; on failure it prints the second row's subtitle
    // when there is one.
    ASSERT_TRUE(until([&] { return rates().size() == 2 && rates()[1].second == u("على كلاهما · الافتراضية"); }))
        << (rates().size() > 1 ? rates()[1].second.toStdString() : std::string());
    EXPECT_EQ(rates()[0].second, u("على المبيعات"));
    // One delete and one star: only the row that is not the default can be deleted.
    EXPECT_EQ(visible("taxRateDelete").size(), 1u);
    EXPECT_EQ(visible("taxRateStar").size(), 1u);
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_tax_rates"));
}

TEST_F(TaxYearsScreensTest, AYearCreatedWithTheRangePickerIsClosedAfterItsConfirmation) {
    // The seeded accounts are kept for the closed-year journal check at the end, which needs 1010
    // and 3010.
    const auto accounts = seedChart();
    ScriptedRangePicker picker;
    // The scripted picker answers the first request with the 2020 range instead of showing a
    // dialog, and records what it was asked.
    picker.answers.push_back(date_range::Range{QDate(2020, 1, 1), QDate(2020, 12, 31)});
    open<FiscalYearsScreen>();
    ASSERT_TRUE(until([&] { return !visible("accEmpty").empty(); }));
    click(shown("newFiscalYear"));
    // The new-year defaults: the name is the current year, the range is that calendar year, and
    // the current switch is on.
    const int year = QDate::currentDate().year();
    EXPECT_EQ(shown<QLineEdit>("fiscalYearName")->text(), QString::number(year));
    auto* range = shown<QPushButton>("fiscalYearRange");
    // For a current year Y the button reads Y-01-01 ← Y-12-31 once direction marks are removed.
    EXPECT_EQ(bidi_text::plain(range->text()), QString::number(year) + u("-01-01 ← ") + QString::number(year) + u("-12-31"));
    EXPECT_TRUE(shown<AppSwitchListTile>("fiscalYearCurrent")->appSwitch()->value());
    click(range);
    ASSERT_TRUE(until([&] { return bidi_text::plain(range->text()) == u("2020-01-01 ← 2020-12-31"); }));
    // Exactly one request to the picker; it carries the lower and upper bounds the screen passes
    // and, as the starting range, the default calendar year rather than 2020.
    ASSERT_EQ(picker.asks.size(), 1u);
    EXPECT_EQ(picker.asks[0].first, QDate(2020, 1, 1));
    EXPECT_EQ(picker.asks[0].last, QDate(2040, 1, 1));
    EXPECT_EQ(picker.asks[0].initial, (date_range::Range{QDate(year, 1, 1), QDate(year, 12, 31)}));
    type(shown<QLineEdit>("fiscalYearName"), u("2020"));
    click(shown("fiscalYearCreate"));
    ASSERT_TRUE(until([&] { return years().size() == 1; }));
    // The subtitle joins the range, the open state and the current mark; being current, the year
    // offers close and no delete.
    EXPECT_EQ(years()[0].second, u("2020-01-01 ← 2020-12-31 · مفتوحة · الحالية"));
    EXPECT_FALSE(visible("fiscalYearClose").empty());
    EXPECT_TRUE(visible("fiscalYearDelete").empty()) << "the current year is not deleted";

    // Declined, nothing is sent; confirmed, the year is closed for good.
    click(shown("fiscalYearClose"));
    // buttonNamed finds the confirmation's button by its label, so the dialog is shown before it
    // is cancelled.
    ASSERT_NE(buttonNamed(u("أغلق السنة")), nullptr);
    EXPECT_FALSE(visible("closeYearDialog").empty());
    click(shown("closeYearDialogCancel"));
    ASSERT_TRUE(until([&] { return visible("closeYearDialog").empty(); }));
    // The path uses the id the API returns for the only year, so the counts below check this
    // year's close call.
    const std::string closePath = "/dashboard/accounting/fiscal-years/" + runTask(AccountingApi::fiscalYears())[0].id.toStdString() + "/close";
    // Cancelling the confirmation sent no close request.
    EXPECT_EQ(count("POST", closePath), 0u);
    click(shown("fiscalYearClose"));
    click(shown("closeYearDialogOk"));
    // Once confirmed: one close request, the subtitle shows the closed state, the locked mark
    // appears and the close button goes.
    ASSERT_TRUE(until([&] { return !years().empty() && years()[0].second == u("2020-01-01 ← 2020-12-31 · مغلقة · الحالية"); }));
    EXPECT_EQ(count("POST", closePath), 1u);
    EXPECT_FALSE(visible("fiscalYearLocked").empty());
    EXPECT_TRUE(visible("fiscalYearClose").empty());
    harness::saveScreenshot(window.get(), QStringLiteral("accounting_fiscal_years"));

    // An entry dated inside the closed year is refused.
    const std::vector<JournalLineInput> lines{{accounts.at(u("1010")).id, 10, 0, {}}, {accounts.at(u("3010")).id, 0, 10, {}}};
    // Two lines with opposite amounts of 10 against seeded accounts, dated inside the closed 2020
    // year; the server refuses with 422 and the closed-year message.
    const ApiException refused =
        api_test::apiFailure(AccountingApi::createJournal(QDateTime(QDate(2020, 6, 1), QTime(0, 0)), u("قديم"), lines));
    EXPECT_EQ(refused.statusCode, 422);
    EXPECT_EQ(refused.message, u("السنة المالية لهذا التاريخ مغلقة — لا يُضاف أو يُعدَّل شيء بتواريخها."));
}

// The year is made straight through the API with its last argument false, so it is not the current
// year and the screen offers its delete button.
TEST_F(TaxYearsScreensTest, AnEmptyYearNameSendsNothingAndAnOpenPastYearCanBeDeletedAfterTheUndo) {
    (void)runTask(AccountingApi::createFiscalYear(u("2021"), QDateTime(QDate(2021, 1, 1), QTime(0, 0)),
                                                  QDateTime(QDate(2021, 12, 31), QTime(0, 0)), false));
    open<FiscalYearsScreen>();
    ASSERT_TRUE(until([&] { return years().size() == 1; }));
    // Counted before the dialog because creating the year through the API already made one POST.
    const size_t posts = count("POST", "/dashboard/accounting/fiscal-years");
    click(shown("newFiscalYear"));
    // A name of only spaces counts as empty: the dialog closes, no POST goes out and no snack
    // appears.
    type(shown<QLineEdit>("fiscalYearName"), u("   "));
    click(shown("fiscalYearCreate"));
    ASSERT_TRUE(until([&] { return visible("fiscalYearDialog").empty(); }));
    harness::drainEvents(100);
    EXPECT_EQ(count("POST", "/dashboard/accounting/fiscal-years"), posts);
    EXPECT_TRUE(snacks.empty()) << allSnacks().toStdString();
    click(shown("fiscalYearDelete"));
    // The longer timeout covers the undo period the test name speaks of before the delete reaches
    // the store; afterwards the list shows accEmpty and the API returns no years.
    ASSERT_TRUE(until([&] { return visible("accEmpty").size() == 1; }, 8000));
    EXPECT_TRUE(runTask(AccountingApi::fiscalYears()).empty());
}

}  // namespace
}  // namespace accounting_test
