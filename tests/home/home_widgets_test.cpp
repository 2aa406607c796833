// The dashboard's small rules: the greeting, the next goal, the balanced grid.

#include <QLabel>
#include <QPushButton>

#include "screens/home/home_widgets.h"
#include "support/harness.h"

namespace {

// Hours 0 to 11 give one greeting, 12 to 17 a second and 18 to 23 a third; each row sits on one
// side of a boundary, so a shifted boundary fails here.
TEST(HomeRules, GreetingByHour) {
    const std::vector<std::pair<int, QString>> cases = {
        {0, QStringLiteral("صباح الخير")},  {11, QStringLiteral("صباح الخير")}, {12, QStringLiteral("نهارك سعيد")},
        {17, QStringLiteral("نهارك سعيد")}, {18, QStringLiteral("مساء الخير")}, {23, QStringLiteral("مساء الخير")},
    };
    // The hour is streamed into the failure message, so a failing row names its input.
    for (const auto& [hour, text] : cases) EXPECT_EQ(home_widgets::greeting(hour), text) << hour;
}

// In every row the goal is strictly above the count: 4 gives 5, but 5 gives 10, 10000 gives 20000
// and 20000 gives 30000.
TEST(HomeRules, NextGoalIsTheFirstStepAboveTheCount) {
    const std::vector<std::pair<long long, long long>> cases = {
        {0, 5}, {4, 5}, {5, 10}, {19, 20}, {250, 500}, {9999, 10000}, {10000, 20000}, {12345, 20000}, {20000, 30000},
    };
    for (const auto& [count, goal] : cases) EXPECT_EQ(home_widgets::nextGoal(count), goal) << count;
}

class BalancedGridTest : public harness::AppTest {};

TEST_F(BalancedGridTest, ShortLastRowSharesTheWidthAtTheSameHeight) {
    QList<QWidget*> cells;
    for (int i = 0; i < 5; ++i) cells << new QWidget;
    BalancedGrid grid(cells, 4, 10, 1.3);
    // The direction is fixed so the x positions checked below do not depend on the application
    // default.
    grid.setLayoutDirection(Qt::LeftToRight);
    grid.resize(430, grid.heightForWidth(430));
    grid.show();
    // Layout runs through queued events, so they are drained before any geometry is read.
    harness::drainEvents();
    // Worked: 430 minus three 10 px gaps is 400, a quarter is 100, and 100 / 1.3 is about 76.9,
    // truncated to 76; the asserts allow 1 px either way.
    const int h = static_cast<int>((430 - 30) / 4 / 1.3);
    EXPECT_NEAR(cells[0]->height(), h, 1);
    EXPECT_NEAR(cells[0]->width(), 100, 1);
    EXPECT_NEAR(cells[4]->width(), 430, 1);  // the fifth alone: a full-width cell
    EXPECT_NEAR(cells[4]->height(), h, 1);
    EXPECT_NEAR(cells[4]->y(), h + 10, 1);
    // Two rows of about 76.9 plus one gap is about 163.8, so the short last row keeps the
    // four-column row height.
    EXPECT_NEAR(grid.heightForWidth(430), 2 * (430 - 30) / 4 / 1.3 + 10, 1);
}

TEST_F(BalancedGridTest, ThreeTilesAreAThirdEachAndStartAtTheRightInArabic) {
    QList<QWidget*> cells;
    for (int i = 0; i < 3; ++i) cells << new QWidget;
    BalancedGrid grid(cells, 4, 10, 2.6);
    grid.setLayoutDirection(Qt::RightToLeft);
    grid.resize(430, grid.heightForWidth(430));
    grid.show();
    harness::drainEvents();
    EXPECT_NEAR(cells[0]->width(), (430 - 20) / 3.0, 1);
    // The height still comes from the four-column width: 400 / 4 / 2.6 is about 38.5, even though
    // there are only three tiles.
    EXPECT_NEAR(cells[0]->height(), (430 - 30) / 4 / 2.6, 1);
    EXPECT_GT(cells[0]->x(), cells[2]->x());
    // In right-to-left the first tile is placed rightmost, ending on pixel 429 of the 430 px
    // width.
    EXPECT_NEAR(cells[0]->geometry().right(), 429, 1);
}

TEST_F(BalancedGridTest, EncourageButtonNeedsBothLabelAndAction) {
    // No callback is passed, so no action button is built even though a label is given.
    EncourageCard labelOnly(QStringLiteral("send"), QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("go"));
    EXPECT_EQ(labelOnly.findChild<QPushButton*>(QStringLiteral("encourageAction")), nullptr);
    int runs = 0;
    // The lambda captures runs by reference, so a single click must raise it to exactly 1.
    EncourageCard both(QStringLiteral("send"), QStringLiteral("t"), QStringLiteral("x"), QStringLiteral("go"), [&] { ++runs; });
    auto* button = both.findChild<QPushButton*>(QStringLiteral("encourageAction"));
    ASSERT_NE(button, nullptr);
    button->click();
    EXPECT_EQ(runs, 1);
}

}  // namespace
