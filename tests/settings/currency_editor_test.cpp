// The accepted-currencies editor on its own: it shows the value it is given and reports each
// edit as a new value.

#include <QVBoxLayout>
#include <gtest/gtest.h>

#include "screens/settings/currency_accept_editor.h"
#include "settings/settings_fixture.h"

namespace settings_test {
namespace {

// Fixture that mounts a single CurrencyAcceptEditor on a bare page and collects every value the
// editor reports. Tests read the newest edit from reported.back().
class CurrencyEditorTest : public SettingsTest {
protected:
    // Builds a fresh page on each call. The editor's third argument is the callback that appends
    // each reported FxConfig to reported. The fourth argument is left empty, which is the case
    // where the first test expects the rate preview to stay hidden.
    CurrencyAcceptEditor* show(const QString& currency, const FxConfig& value) {
        auto* page = new QWidget;
        page->setObjectName(QStringLiteral("editorPage"));
        auto* col = new QVBoxLayout(page);
        editor = new CurrencyAcceptEditor(currency, value, [this](const FxConfig& next) { reported.push_back(next); }, {});
        col->addWidget(editor);
        col->addStretch(1);
        open(page);
        return editor;
    }
    // The editor from the latest show. Tests call setInputs on it directly to feed new inputs
    // without rebuilding the page.
    CurrencyAcceptEditor* editor = nullptr;
    std::vector<FxConfig> reported;
};

// With twelve currencies accepted, no add chip is offered. The dollar gets a chip but no rate
// field, while the store currency SYP does get one.
TEST_F(CurrencyEditorTest, TwelveCurrenciesLeaveNoAddChipAndTheDollarHasNoRate) {
    FxConfig full;
    full.currencies = {"USD", "EUR", "TRY", "SAR", "AED", "KWD", "QAR", "BHD", "OMR", "JOD", "EGP", "GBP"};
    show(QStringLiteral("SYP"), full);
    EXPECT_EQ(find("addCurrency"), nullptr);
    EXPECT_EQ(find("rate_USD"), nullptr);
    EXPECT_NE(find("acceptedChip_USD"), nullptr);
    EXPECT_NE(find("rate_SYP"), nullptr);
    EXPECT_FALSE(find("ratePreview")->isVisibleTo(window.get()));  // no preview sent

    // Dropping USD leaves eleven currencies, so the add chip comes back. Making USD the store
    // currency then hides the SYP rate row.
    FxConfig eleven = full.withCurrencies(full.currencies.mid(1));
    editor->setInputs(QStringLiteral("USD"), eleven, {});
    // Lets the editor rebuild its widgets before the test looks them up again.
    harness::drainEvents(10);
    EXPECT_NE(find("addCurrency"), nullptr);
    EXPECT_FALSE(find("rateRow_SYP")->isVisibleTo(window.get()));  // no longer a rate code
}

// Edits are reported as cleaned values, but each field's text is left as typed.
TEST_F(CurrencyEditorTest, MarginAndRatesAreReportedAsTyped) {
    FxConfig value;
    value.currencies = {"EUR", "TRY"};
    value.manual = {{"EUR", 0.92}};
    value.markup = 2;
    show(QStringLiteral("SYP"), value);
    auto* markup = find<QLineEdit>("fxMarkup");
    EXPECT_EQ(markup->text(), "2");
    EXPECT_EQ(find<QLineEdit>("rate_EUR")->text(), "0.92");
    type(markup, u("25"));
    ASSERT_FALSE(reported.empty());
    // The reported margin is capped. markupFrom("25") also gives 10 in the rules test.
    EXPECT_DOUBLE_EQ(reported.back().markup, 10);
    EXPECT_EQ(markup->text(), "25");  // the field keeps what was typed

    // A rate of zero removes EUR from the manual rates instead of storing 0.
    type(find<QLineEdit>("rate_EUR"), u("0"));
    EXPECT_EQ(reported.back().manual.count("EUR"), 0u);
    // Arabic-Indic digits with the Arabic decimal separator are read as 32.5.
    type(find<QLineEdit>("rate_TRY"), u("٣٢٫٥"));
    EXPECT_DOUBLE_EQ(reported.back().manual.at("TRY"), 32.5);

    // Removing a currency keeps its own rate for when it comes back.
    click(find("acceptedChip_EUR"));
    // The chip click drops EUR from currencies but not from manual. Its 0.92 is still there, which
    // is what lets it come back.
    EXPECT_EQ(reported.back().currencies, QStringList{"TRY"});
    EXPECT_DOUBLE_EQ(reported.back().manual.at("EUR"), 0.92);
    editor->setInputs(QStringLiteral("SYP"), reported.back(), {});
    harness::drainEvents(10);
    EXPECT_FALSE(find("rateRow_EUR")->isVisibleTo(window.get()));
    // Feeding back the original value, whose EUR rate is 0.92, shows the row again. The field
    // still holds the "0" typed earlier rather than text rebuilt from the value.
    editor->setInputs(QStringLiteral("SYP"), value, {});
    harness::drainEvents(10);
    EXPECT_TRUE(find("rateRow_EUR")->isVisibleTo(window.get()));
    EXPECT_EQ(find<QLineEdit>("rate_EUR")->text(), "0");  // the text it had, kept
}

}  // namespace
}  // namespace settings_test
