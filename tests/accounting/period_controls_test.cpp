// The period chooser and the date-range picker behind its custom chip.

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "core/bidi_text.h"
#include "accounting/accounting_fixture.h"
#include "core/clock.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "support/harness.h"
#include "ui/date_range_picker.h"
#include "ui/filter_chip.h"

namespace accounting_test {
namespace {

class PeriodControlsTest : public harness::AppTest {
protected:
    void TearDown() override {
        app_clock::setNowForTest({});
        harness::AppTest::TearDown();
    }
};

TEST_F(PeriodControlsTest, ChipsGiveFreshPresetsAndTheCustomChipItsRange) {
    app_clock::setNowForTest([] { return QDateTime(QDate(2025, 1, 15), QTime(10, 0)); });
    std::vector<AccPeriod> got;
    PeriodBar bar(AccPeriod::preset(u("month")), [&](AccPeriod p) { got.push_back(p); });
    bar.show();
    EXPECT_TRUE(bar.chip(u("month"))->isSelected());
    EXPECT_EQ(bar.chip(u("custom"))->text(), u("فترة مخصّصة…"));
    // The selected chip again, after midnight: a fresh range.
    app_clock::setNowForTest([] { return QDateTime(QDate(2025, 2, 1), QTime(0, 5)); });
    QTest::mouseClick(bar.chip(u("month")), Qt::LeftButton);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].from.date(), QDate(2025, 2, 1));
    QTest::mouseClick(bar.chip(u("last_month")), Qt::LeftButton);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].from.date(), QDate(2025, 1, 1));
    EXPECT_EQ(got[1].to.date(), QDate(2025, 1, 31));
    // The bar shows what its owner stored.
    EXPECT_TRUE(bar.chip(u("month"))->isSelected());
    bar.setPeriod(AccPeriod::custom(QDate(2025, 3, 3), QDate(2025, 3, 9)));
    EXPECT_EQ(bidi_text::plain(bar.chip(u("custom"))->text()), u("2025-03-03 ← 2025-03-09"));
    int selected = 0;
    for (const char* key : {"today", "month", "last_month", "year", "custom"}) selected += bar.chip(u(key))->isSelected();
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(bar.chip(u("custom"))->isSelected());
}

// Every picker's month grid follows the store's locale: the week from Saturday, the weekend
// Friday and Saturday, no week numbers, and days after the last one drawn unavailable.
TEST_F(PeriodControlsTest, MonthGridsFollowTheLocalesWeekAndGreyTheDaysAfterTheLast) {
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Syria));
    date_range::Ask ask{QDate(2020, 1, 1), QDate(2025, 3, 20), {QDate(2025, 3, 1), QDate(2025, 3, 15)}};
    DateRangePicker picker(ask);
    QCalendarWidget plain;
    plain.setMaximumDate(QDate(2025, 3, 20));
    date_range::prepareCalendar(&plain);
    QLocale::setDefault(before);
    for (QCalendarWidget* month : {picker.firstMonth(), picker.secondMonth(), &plain}) {
        SCOPED_TRACE(month->objectName().toStdString());
        EXPECT_EQ(month->verticalHeaderFormat(), QCalendarWidget::NoVerticalHeader) << "no week numbers";
        EXPECT_EQ(month->firstDayOfWeek(), Qt::Saturday);
        struct Day {
            Qt::DayOfWeek day;
            QColor colour;
        };
        for (const Day& d : {Day{Qt::Friday, AppTheme::danger}, Day{Qt::Saturday, AppTheme::danger},
                             Day{Qt::Sunday, AppTheme::ink}, Day{Qt::Thursday, AppTheme::ink}})
            EXPECT_EQ(month->weekdayTextFormat(d.day).foreground().color(), d.colour) << d.day;
        EXPECT_EQ(month->dateTextFormat(QDate(2025, 3, 21)).foreground().color(), AppTheme::hint) << "after the last";
        EXPECT_NE(month->dateTextFormat(QDate(2025, 3, 20)).foreground().color(), AppTheme::hint) << "the last itself";
    }
}

// A page's content takes the pane's width up to the widest a page grows, centred.
TEST_F(PeriodControlsTest, TheBodyTakesThePaneWidthUpToItsWidest) {
    struct Case {
        int pane, expected;
    };
    for (const Case& c : {Case{1050, accounting_style::bodyWidth}, Case{700, 700}}) {
        SCOPED_TRACE(c.pane);
        auto* child = new QWidget;
        AccBody body(child, accounting_style::bodyWidth);
        body.resize(c.pane, 400);
        body.show();
        harness::drainEvents(20);
        EXPECT_NEAR(child->width(), c.expected, 4) << "the whole width, not its preferred one";
        EXPECT_NEAR(child->geometry().center().x(), body.rect().center().x(), 1) << "centred";
    }
}

TEST_F(PeriodControlsTest, RangePickerClickClickWithinItsBounds) {
    date_range::Ask ask{QDate(2020, 1, 1), QDate(2025, 3, 20), {QDate(2025, 3, 1), QDate(2025, 3, 15)}};
    DateRangePicker picker(ask);
    picker.show();
    ASSERT_TRUE(picker.range().has_value());
    EXPECT_EQ(*picker.range(), (date_range::Range{QDate(2025, 3, 1), QDate(2025, 3, 15)}));
    EXPECT_EQ(picker.firstMonth()->maximumDate(), QDate(2025, 3, 20));
    EXPECT_EQ(picker.secondMonth()->minimumDate(), QDate(2020, 1, 1));
    // The second month follows the first, so the last allowed month is on screen.
    EXPECT_EQ(picker.secondMonth()->monthShown(), picker.firstMonth()->monthShown() % 12 + 1);

    picker.choose(QDate(2025, 3, 9));
    EXPECT_EQ(*picker.range(), (date_range::Range{QDate(2025, 3, 9), QDate(2025, 3, 9)})) << "one click, one day";
    picker.choose(QDate(2025, 3, 3));
    EXPECT_EQ(*picker.range(), (date_range::Range{QDate(2025, 3, 3), QDate(2025, 3, 9)})) << "ends in either order";
    picker.choose(QDate(2025, 3, 21));
    EXPECT_EQ(*picker.range(), (date_range::Range{QDate(2025, 3, 3), QDate(2025, 3, 9)})) << "past the last day";
    picker.choose(QDate(2019, 12, 31));
    EXPECT_EQ(*picker.range(), (date_range::Range{QDate(2025, 3, 3), QDate(2025, 3, 9)}));
    auto* summary = picker.findChild<QLabel*>(QStringLiteral("rangeSummary"));
    EXPECT_EQ(summary->text(), u("2025-03-03 ← 2025-03-09"));

    // Keyboard: Enter picks the day under the calendar's cursor.
    QCalendarWidget* month = picker.firstMonth();
    month->setCurrentPage(2025, 2);
    month->setSelectedDate(QDate(2025, 2, 10));
    month->setFocus();
    QWidget* grid = month->findChild<QWidget*>(QStringLiteral("qt_calendar_calendarview"));
    ASSERT_NE(grid, nullptr);
    QTest::keyClick(grid, Qt::Key_Return);
    EXPECT_EQ(picker.range()->from, QDate(2025, 2, 10)) << "a new range starts after a complete one";
    QTest::keyClick(grid, Qt::Key_Right);
    QTest::keyClick(grid, Qt::Key_Return);
    ASSERT_TRUE(picker.range().has_value());
    EXPECT_EQ(picker.range()->from.daysTo(picker.range()->to), 1);
}

}  // namespace
}  // namespace accounting_test
