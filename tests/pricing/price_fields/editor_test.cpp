/*
 * Drives the country pricing editor through real clicks and key presses inside a right-to-left
 * host widget, and checks both the values it reports and what it renders. The fixture plays the
 * settings screen: its callback stores each reported value, counts it and feeds it straight back
 * through setValue, so every assertion on value reflects what the editor last reported. Widgets
 * are found by object name, and only those visible within the host count, so hidden cards and
 * disabled states are observed as a user would see them.
 */
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "screens/settings/country_pricing_editor.h"
#include "support/harness.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"

namespace editor_test {
namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The editor as the settings screen holds it: the owner keeps every reported value and
// renders it back.
class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        host = std::make_unique<QWidget>();
        host->setLayoutDirection(Qt::RightToLeft);
        host->resize(560, 900);
        auto* v = new QVBoxLayout(host.get());
        // Pushing the reported value back into the editor, as the owner would, lets the tests also
        // show that re-rendering keeps focus and field contents.
        editor = new CountryPricingEditor(value, QStringLiteral("SYP"), [this](const CountryPricing& next) {
            value = next;
            ++reports;
            editor->setValue(next);
        });
        v->addWidget(editor);
        v->addStretch(1);
        host->show();
        harness::drainEvents(10);
    }
    void TearDown() override {
        host.reset();
        harness::drainEvents(10);
    }
    template <typename T = QWidget>
    std::vector<T*> shown(const char* name) const {
        std::vector<T*> out;
        for (T* w : host->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(host.get())) out.push_back(w);
        return out;
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
        harness::drainEvents(5);
    }
    // Clears the field with select-all and backspace, then sends each character as a key press
    // carrying only its text, so characters with no Qt key code, such as Arabic-Indic digits, are
    // typed as well.
    static void type(QLineEdit* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field, &press);
        }
        harness::drainEvents(5);
    }
    void switchOn() {
        click(host->findChild<AppSwitchListTile*>(QStringLiteral("countryPricingSwitch")));
        ASSERT_TRUE(value.enabled);
    }
    // Returns empty text for a card index past the visible previews, so a missing card fails the
    // comparison instead of crashing.
    QString previewOf(size_t card) const {
        auto results = shown<QLabel>("previewResult");
        return card < results.size() ? results[card]->text() : QString();
    }

    CountryPricing value;
    int reports = 0;
    std::unique_ptr<QWidget> host;
    CountryPricingEditor* editor = nullptr;
};

TEST_F(EditorTest, AddingTypingAndCurrencyChangesAreReportedAtOnce) {
    EXPECT_TRUE(shown("addCountry").empty());
    switchOn();
    // Turning the switch on is itself one report.
    EXPECT_EQ(reports, 1);
    ASSERT_EQ(shown("noCountries").size(), 1u);

    click(shown<QPushButton>("addCountry").at(0));
    ASSERT_EQ(value.rules.size(), 1u);
    EXPECT_EQ(value.rules[0].country, QStringLiteral("SY"));
    EXPECT_TRUE(shown("noCountries").empty());
    click(shown<QPushButton>("addCountry").at(0));
    ASSERT_EQ(value.rules.size(), 2u);
    EXPECT_EQ(value.rules[1].country, QStringLiteral("TR"));

    // Turkey: a currency without a rate warns and previews in the store currency.
    auto warnings = shown("missingRateWarning");
    ASSERT_EQ(warnings.size(), 2u);  // Syria's own pound has no rate yet either
    // Before a rate is typed, the preview stays at 10000 in the store currency, since a currency
    // without a rate is not used.
    EXPECT_EQ(previewOf(1), u("10,000 ل.س"));
    auto percents = shown<QLineEdit>("rulePercent");
    auto rates = shown<QLineEdit>("ruleRate");
    auto rounds = shown<QLineEdit>("ruleRound");
    ASSERT_EQ(percents.size(), 2u);
    type(percents[1], QStringLiteral("-20"));
    EXPECT_EQ(value.rules[1].adjustPercent, -20);
    EXPECT_TRUE(percents[1]->hasFocus());  // rendering the reported value kept the field
    type(rates[1], u("٠٫٠٠٢٦"));
    EXPECT_EQ(value.rules[1].rate.value_or(0), 0.0026);
    type(rounds[1], QStringLiteral("1"));
    EXPECT_EQ(value.rules[1].roundTo.value_or(0), 1);
    // 10000 less 20% is 8000, times 0.0026 is 20.8, and rounding to the step of 1 gives 21 in
    // lira.
    EXPECT_EQ(previewOf(1), u("21 ₺"));
    EXPECT_EQ(shown("missingRateWarning").size(), 1u);
    EXPECT_EQ(shown<QLabel>("rateNote")[1]->text(), u("كم TRY بالـSYP"));

    // Back to the store's own currency: no rate field, no warning, the rate stays stored.
    auto* currency = shown<QComboBox>("ruleCurrency")[1];
    EXPECT_EQ(currency->itemText(0), u("المتجر نفسه (SYP)"));
    currency->setCurrentIndex(0);
    harness::drainEvents(5);
    EXPECT_FALSE(value.rules[1].currency);
    EXPECT_EQ(value.rules[1].rate.value_or(0), 0.0026);
    EXPECT_FALSE(rates[1]->isEnabled());
    EXPECT_EQ(shown("missingRateWarning").size(), 1u);
    // The kept rate is ignored now: 10000 less 20% is 8000 in the store currency, and the step of
    // 1 leaves it whole.
    EXPECT_EQ(previewOf(1), u("8,000 ل.س"));

    // Clearing a number: 0 for the percentage, none for the step.
    type(percents[1], QString());
    type(rounds[1], QString());
    EXPECT_EQ(value.rules[1].adjustPercent, 0);
    EXPECT_FALSE(value.rules[1].roundTo);

    // Another country keeps a chosen currency, else takes its own.
    auto* country0 = shown<QComboBox>("ruleCountry")[0];
    country0->setCurrentIndex(country0->findData(QStringLiteral("EG")));
    harness::drainEvents(5);
    EXPECT_EQ(value.rules[0].country, QStringLiteral("EG"));
    // The first rule already held the Syrian pound from when it was added as SY, so moving it to
    // EG keeps that currency.
    EXPECT_EQ(value.rules[0].currency.value_or(QString()), QStringLiteral("SYP"));

    // The bin drops that rule only.
    click(shown<QToolButton>("removeRule")[0]);
    harness::drainEvents(5);
    ASSERT_EQ(value.rules.size(), 1u);
    EXPECT_EQ(value.rules[0].country, QStringLiteral("TR"));
    EXPECT_EQ(shown("countryRuleCard").size(), 1u);
}

TEST_F(EditorTest, TheSwitchHidesRulesWithoutDroppingThemAndTwelveIsTheEnd) {
    switchOn();
    // Twelve clicks use every country, so the thirteenth click below finds none free.
    for (int i = 0; i < 12; ++i) click(shown<QPushButton>("addCountry").at(0));
    ASSERT_EQ(value.rules.size(), 12u);
    const int before = reports;
    click(shown<QPushButton>("addCountry").at(0));
    EXPECT_EQ(value.rules.size(), 12u);
    EXPECT_EQ(reports, before);  // nothing to add, nothing reported

    // Switching off only hides the rule cards; the rules stay in the reported value and reappear
    // when the switch is turned on again.
    click(host->findChild<AppSwitchListTile*>(QStringLiteral("countryPricingSwitch")));
    EXPECT_FALSE(value.enabled);
    EXPECT_EQ(value.rules.size(), 12u);
    EXPECT_TRUE(shown("countryRuleCard").empty());
    click(host->findChild<AppSwitchListTile*>(QStringLiteral("countryPricingSwitch")));
    EXPECT_TRUE(value.enabled);
    EXPECT_EQ(shown("countryRuleCard").size(), 12u);
    EXPECT_EQ(value.rules[11].country, QStringLiteral("US"));
}

TEST_F(EditorTest, ANewValueFromTheOwnerIsShown) {
    CountryPricing stored;
    stored.enabled = true;
    // Lower-case codes and a percentage given as a string are read as the upper-case rule and the
    // number, as the rendered fields and the lira preview show.
    stored.rules = {CountryPricingRule::fromJson(Json::parse(
                        R"({"country":"tr","adjust_percent":"-20","currency":"try","rate":0.0026,"round_to":1})")),
                    CountryPricingRule::fromJson(Json::parse(R"({"country":"sa","adjust_percent":15})"))};
    editor->setValue(stored);
    harness::drainEvents(10);
    ASSERT_EQ(shown("countryRuleCard").size(), 2u);
    EXPECT_EQ(shown<QLineEdit>("rulePercent")[0]->text(), QStringLiteral("-20"));
    EXPECT_EQ(shown<QLineEdit>("ruleRound")[0]->text(), QStringLiteral("1"));
    // The Saudi rule has no currency, so its rate field is empty and disabled.
    EXPECT_EQ(shown<QLineEdit>("ruleRate")[1]->text(), QString());
    EXPECT_FALSE(shown<QLineEdit>("ruleRate")[1]->isEnabled());
    EXPECT_EQ(shown<QComboBox>("ruleCountry")[1]->currentText(), u("السعودية"));
    EXPECT_EQ(previewOf(0), u("21 ₺"));
    EXPECT_EQ(previewOf(1), u("11,500 ل.س"));
    // Setting a value from the owner renders it without reporting anything back.
    EXPECT_EQ(reports, 0);
    harness::drainEvents(600);  // the switch's thumb has run
    harness::saveScreenshot(host.get(), QStringLiteral("price_fields_country_pricing_editor"));
}

}  // namespace
}  // namespace editor_test
