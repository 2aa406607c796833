// The referral programme card: a failed load never offers a save, the welcome discount's
// fields and check, and what is sent.

#include <QLineEdit>
#include <QPushButton>

#include "analytics/analytics_fixture.h"
#include "screens/analytics/referral_links_screen.h"
#include "widgets/app_switch.h"

namespace analytics_test {
namespace {

class ReferralTest : public AnalyticsTest {
protected:
    // Counts the saves sent so far. Tests compare it against 0 to prove that a refused save never
    // reached the server.
    size_t puts() const { return requests("PUT", "/dashboard/referral-program").size(); }
    QLineEdit* field(const char* name) const { return find<QLineEdit>(name); }
    // Waits for the switch, which appears only once the program has loaded, and turns the welcome
    // discount on. The value field exists only while the switch is on, so its appearance shows the
    // toggle has taken effect.
    void switchOn() {
        ASSERT_TRUE(until([&] { return find<AppSwitchListTile>("welcomeSwitch") != nullptr; }));
        find<AppSwitchListTile>("welcomeSwitch")->appSwitch()->toggle();
        ASSERT_TRUE(until([&] { return field("programValue") != nullptr; }));
    }
};

TEST_F(ReferralTest, AFailedLoadShowsARetryAndNoSave) {
    answer("GET", "/dashboard/referral-program", {{"message", u("تعذّر الاتصال بالخادم").toStdString()}}, 500);
    open<ReferralLinksScreen>();
    ASSERT_TRUE(until([&] { return find("programError") != nullptr; }));
    // The error text is the server's own message. The switch is missing because there is no
    // program to edit.
    EXPECT_EQ(textOf("programError"), u("تعذّر الاتصال بالخادم"));
    EXPECT_EQ(find<AppSwitchListTile>("welcomeSwitch"), nullptr);
    auto* save = find<QPushButton>("saveProgram");
    ASSERT_NE(save, nullptr);
    EXPECT_FALSE(save->isEnabled());
    // Clicking the disabled save must not send anything; the drain gives a stray request time to
    // show up before counting.
    click(save);
    harness::drainEvents(100);
    EXPECT_EQ(puts(), 0u);

    answer("GET", "/dashboard/referral-program",
           {{"data", {{"welcome_enabled", true}, {"type", "percent"}, {"value", 12.5}, {"min_order", 5000}}}});
    click(find("programRetry"));
    ASSERT_TRUE(until([&] { return field("programValue") != nullptr; }));
    EXPECT_EQ(field("programValue")->text(), QStringLiteral("12.5"));
    EXPECT_EQ(field("programMinOrder")->text(), QStringLiteral("5000"));
    EXPECT_TRUE(find<QPushButton>("saveProgram")->isEnabled());
}

TEST_F(ReferralTest, SwitchingOnFillsTheDefaultValueAndChecksItBeforeSending) {
    open<ReferralLinksScreen>();
    switchOn();
    // Switching on with no saved value fills in 10 and leaves the minimum order empty.
    EXPECT_EQ(field("programValue")->text(), QStringLiteral("10"));
    EXPECT_TRUE(field("programMinOrder")->text().isEmpty());
    EXPECT_EQ(textOf("programValueLabel"), u("القيمة (٪)"));
    click(find("type_fixed"));
    // Choosing the fixed type changes the value label's unit from the percent sign to the
    // currency.
    ASSERT_TRUE(until([&] { return textOf("programValueLabel") == u("القيمة (SYP)"); }));

    // Both an empty value and one that does not parse as a number are stopped before sending, each
    // with the same snack. `snacks` is cleared first so the second case cannot pass on the first
    // case's snack.
    for (const char* typed : {"", "1.2.3"}) {
        snacks.clear();
        field("programValue")->setText(QString::fromUtf8(typed));
        click(find("saveProgram"));
        ASSERT_TRUE(sawSnack(u("اكتب قيمة الخصم"))) << typed;
        EXPECT_EQ(puts(), 0u);
    }
}

TEST_F(ReferralTest, SavesWhatWasTyped) {
    open<ReferralLinksScreen>();
    switchOn();
    field("programValue")->setText(QStringLiteral("150"));
    click(find("saveProgram"));
    ASSERT_TRUE(sawSnack(u("حُفظت إعدادات الإحالة")));
    ASSERT_EQ(puts(), 1u);
    EXPECT_EQ(requests("PUT", "/dashboard/referral-program")[0].json(),
              Json::parse(R"({"welcome_enabled": true, "type": "percent", "value": 150.0, "min_order": 0.0})"));
    EXPECT_EQ(field("programValue")->text(), QStringLiteral("150"));

    // Off, an empty value is sent as 0: nothing is checked.
    find<AppSwitchListTile>("welcomeSwitch")->appSwitch()->toggle();
    // Turning the switch off removes the value field, so the save that follows has nothing to
    // check.
    ASSERT_TRUE(until([&] { return field("programValue") == nullptr; }));
    click(find("saveProgram"));
    ASSERT_TRUE(until([&] { return puts() == 2u; }));
    EXPECT_EQ(requests("PUT", "/dashboard/referral-program")[1].json()["welcome_enabled"], false);
}

TEST_F(ReferralTest, ARefusedSaveShowsTheServersMessage) {
    answer("PUT", "/dashboard/referral-program", {{"message", u("قيمة غير مقبولة").toStdString()}}, 422);
    open<ReferralLinksScreen>();
    switchOn();
    click(find("saveProgram"));
    // A 422 is shown through the server's message. The button is enabled again and the typed value
    // of 10 is kept, so the merchant can correct it and retry.
    ASSERT_TRUE(sawSnack(u("قيمة غير مقبولة")));
    EXPECT_TRUE(find<QPushButton>("saveProgram")->isEnabled());
    EXPECT_EQ(field("programValue")->text(), QStringLiteral("10"));
}

}  // namespace
}  // namespace analytics_test
