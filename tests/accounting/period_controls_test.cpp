// The period chooser and the date-range picker behind its custom chip.

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QTest>

#include "core/bidi_text.h"
#include "accounting/accounting_fixture.h"
#include "core/clock.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "support/harness.h"
#include "ui/alert_dialog.h"
#include "widgets/date_range_picker.h"
#include "widgets/filter_chip.h"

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
    EXPECT_EQ(bidi_text::plain(summary->text()), u("2025-03-03 ← 2025-03-09"));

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

// The picker as its dialog holds it, in the store's locale: every weekday head fits its
// column, each month has its title over its own grid, and both move a month or a year at a
// time without leaving the bounds.
TEST_F(PeriodControlsTest, RangePickerNamesBothMonthsAndStepsByMonthOrYearWithinItsBounds) {
    struct InArabic {
        QLocale before;
        InArabic() { QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Syria)); }
        ~InArabic() { QLocale::setDefault(before); }
    } inArabic;
    const QLocale arabic;
    date_range::Ask ask{QDate(2020, 1, 1), QDate(2026, 12, 18), {QDate(2026, 12, 1), QDate(2026, 12, 17)}};
    AlertDialog dialog(u("اختر الفترة"));
    auto* picker = new DateRangePicker(ask);
    dialog.setContent(picker);
    dialog.show();
    harness::drainEvents(20);

    for (QCalendarWidget* month : {picker->firstMonth(), picker->secondMonth()}) {
        SCOPED_TRACE(month->objectName().toStdString());
        auto* grid = month->findChild<QTableView*>(QStringLiteral("qt_calendar_calendarview"));
        ASSERT_NE(grid, nullptr);
        const QAbstractItemModel* days = grid->model();
        for (int c = 0; c < 7; ++c) {
            const QModelIndex head = days->index(0, c);
            const QString name = head.data().toString();
            const QVariant font = head.data(Qt::FontRole);
            const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : grid->font());
            EXPECT_FALSE(name.isEmpty());
            EXPECT_LE(metrics.horizontalAdvance(name), grid->columnWidth(c)) << name.toStdString() << " is cut";
        }
    }

    auto* firstTitle = picker->findChild<QLabel*>(QStringLiteral("rangeFirstTitle"));
    auto* secondTitle = picker->findChild<QLabel*>(QStringLiteral("rangeSecondTitle"));
    ASSERT_TRUE(firstTitle && secondTitle);
    struct Over {
        QLabel* title;
        QCalendarWidget* grid;
    };
    for (const Over& o : {Over{firstTitle, picker->firstMonth()}, Over{secondTitle, picker->secondMonth()}}) {
        ASSERT_TRUE(o.title->isVisible());
        const int title = o.title->mapTo(picker, o.title->rect().center()).x();
        const int grid = o.grid->mapTo(picker, o.grid->rect().center()).x();
        EXPECT_NEAR(title, grid, 2) << o.title->objectName().toStdString() << " stands over its own grid";
    }

    // The steps, in order; the last allowed month is December 2026, shown second.
    auto button = [picker](const char* name) { return picker->findChild<QPushButton*>(QString::fromLatin1(name)); };
    struct Step {
        const char* press;
        QDate first;  // the first grid's month after the press
    };
    auto expectShown = [&](QDate first) {
        const QDate second = first.addMonths(1);
        EXPECT_EQ(QDate(picker->firstMonth()->yearShown(), picker->firstMonth()->monthShown(), 1), first);
        EXPECT_EQ(QDate(picker->secondMonth()->yearShown(), picker->secondMonth()->monthShown(), 1), second);
        EXPECT_EQ(firstTitle->text(), arabic.standaloneMonthName(first.month()) + u(" ") + QString::number(first.year()));
        EXPECT_EQ(secondTitle->text(), arabic.standaloneMonthName(second.month()) + u(" ") + QString::number(second.year()));
    };
    expectShown(QDate(2026, 11, 1));
    EXPECT_FALSE(button("rangeNextMonth")->isEnabled());
    EXPECT_FALSE(button("rangeNextYear")->isEnabled());
    for (const Step& s : {Step{"rangePreviousYear", QDate(2025, 11, 1)}, Step{"rangePreviousYear", QDate(2024, 11, 1)},
                          Step{"rangePreviousMonth", QDate(2024, 10, 1)}, Step{"rangeNextMonth", QDate(2024, 11, 1)},
                          Step{"rangeNextYear", QDate(2025, 11, 1)}, Step{"rangeNextMonth", QDate(2025, 12, 1)},
                          Step{"rangeNextYear", QDate(2026, 11, 1)}}) {
        SCOPED_TRACE(std::string(s.press) + " to " + s.first.toString(Qt::ISODate).toStdString());
        QPushButton* b = button(s.press);
        ASSERT_TRUE(b && b->isEnabled());
        QTest::mouseClick(b, Qt::LeftButton);
        expectShown(s.first);
    }
    // Back to the first month allowed: a year at a time, the last step short.
    for (int i = 0; i < 7; ++i) QTest::mouseClick(button("rangePreviousYear"), Qt::LeftButton);
    expectShown(QDate(2020, 1, 1));
    EXPECT_FALSE(button("rangePreviousYear")->isEnabled());
    EXPECT_FALSE(button("rangePreviousMonth")->isEnabled());
    EXPECT_TRUE(button("rangeNextYear")->isEnabled());
    EXPECT_EQ(*picker->range(), (date_range::Range{QDate(2026, 12, 1), QDate(2026, 12, 17)})) << "moving chooses nothing";
    harness::saveScreenshot(&dialog, QStringLiteral("accounting_range_picker"));
}

// The picker as the owner meets it, in its dialog over a laptop's window: every month's title
// is drawn whole whichever month is shown, and the chosen range reads from the right, the
// first day at the right and the arrow pointing on to the last.
TEST_F(PeriodControlsTest, TheDialogFitsEveryMonthsTitleAndTheSummaryReadsFromTheRight) {
    struct InArabic {
        QLocale before;
        InArabic() { QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt)); }
        ~InArabic() { QLocale::setDefault(before); }
    } inArabic;
    auto screen = harness::makeScreenWindow(QSize(1366, 800));
    screen.window->show();
    harness::drainEvents(10);
    const date_range::Ask ask{QDate(2020, 1, 1), QDate(2026, 12, 18), {QDate(2026, 11, 2), QDate(2026, 12, 17)}};
    auto closed = std::make_shared<bool>(false);
    auto picking = [](QWidget* context, date_range::Ask a, std::shared_ptr<bool> done) -> QCoro::Task<> {
        (void)co_await date_range::pick(context, a);
        *done = true;
    };
    QCoro::Task<> shownDialog = picking(screen.root, ask, closed);
    DateRangePicker* picker = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        picker = screen.window->findChild<DateRangePicker*>();
        return picker && picker->isVisible();
    }, 5000));
    harness::drainEvents(20);

    auto* firstTitle = picker->findChild<QLabel*>(QStringLiteral("rangeFirstTitle"));
    auto* secondTitle = picker->findChild<QLabel*>(QStringLiteral("rangeSecondTitle"));
    ASSERT_TRUE(firstTitle && secondTitle);
    // A year of months, a month at a time back from the last one.
    for (int step = 0; step < 12; ++step) {
        for (QLabel* title : {firstTitle, secondTitle}) {
            SCOPED_TRACE(title->text().toStdString());
            EXPECT_LE(title->fontMetrics().horizontalAdvance(title->text()), title->contentsRect().width()) << "cut";
        }
        QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("rangePreviousMonth")), Qt::LeftButton);
    }

    auto* summary = picker->findChild<QLabel*>(QStringLiteral("rangeSummary"));
    ASSERT_NE(summary, nullptr);
    EXPECT_EQ(bidi_text::plain(summary->text()), u("2026-11-02 ← 2026-12-17"));
    EXPECT_TRUE(summary->text().isRightToLeft()) << "an Arabic line";
    EXPECT_TRUE(harness::readsInOrder(summary->text(), {u("2026-11-02"), u("←"), u("2026-12-17")}));
    // Drawn at the start of its line: its ink ends at the label's right edge.
    const QImage ink = summary->grab().toImage();
    int right = -1;
    for (int x = 0; x < ink.width(); ++x)
        for (int y = 0; y < ink.height(); ++y)
            if (qGray(ink.pixel(x, y)) < 128) right = x;
    EXPECT_GT(right, ink.width() - 12);
    QTest::qWait(400);  // the dialog's fade-in, for the picture only
    harness::saveScreenshot(screen.window.get(), QStringLiteral("accounting_range_picker_dialog"));
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("rangeCancel")), Qt::LeftButton);
    EXPECT_TRUE(QTest::qWaitFor([&] { return *closed; }, 5000));
}

}  // namespace
}  // namespace accounting_test
