// The revenue chart: the plot's geometry for the series that matter, and what the chart
// writes around it.

#include <QLabel>

#include "core/formatters.h"
#include "screens/common/revenue_line.h"
#include "support/harness.h"

namespace {

// One row of the table: the series, the expected maximum, the top and height of the band, and the
// expected points on a 300 by 100 canvas.
struct GeometryCase {
    const char* name;
    std::vector<double> values;
    double max;
    double top, band;
    std::vector<QPointF> points;
};

TEST(RevenueLineGeometry, PointsAndBandOnA300By100Canvas) {
    // With a positive maximum the band runs from y 6 to 6 + 92 = 98, and a value v sits at 98 - 92
    // * v / max, so 50 of 100 gives 52. Points spread evenly over the width (0, 150, 300) and a
    // single point is centred at 150. With no positive value the top is 98 and the band is 1, so
    // every point sits at 99.
    const std::vector<GeometryCase> cases = {
        {"empty", {}, 0, 98, 1, {}},
        {"one point in the middle at the top", {100}, 100, 6, 92, {{150, 6}}},
        {"flat zeros sit 1 px above the bottom", {0, 0, 0}, 0, 98, 1, {{0, 99}, {150, 99}, {300, 99}}},
        {"highest touches the top, zero the bottom", {0, 50, 100}, 100, 6, 92, {{0, 98}, {150, 52}, {300, 6}}},
        {"a negative day sits on the bottom and never is the maximum", {-50, 200, 100}, 200, 6, 92,
         {{0, 98}, {150, 6}, {300, 52}}},
        {"only negatives: flat like zeros", {-10, -20}, 0, 98, 1, {{0, 99}, {300, 99}}},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const revenue_line::Geometry g = revenue_line::plot(c.values, 300, 100);
        EXPECT_DOUBLE_EQ(g.maxValue, c.max);
        EXPECT_DOUBLE_EQ(g.top, c.top);
        EXPECT_DOUBLE_EQ(g.band, c.band);
        // The three guides mark the top, the middle and the bottom of the band.
        EXPECT_DOUBLE_EQ(g.guides[0], c.top);
        EXPECT_DOUBLE_EQ(g.guides[1], c.top + c.band / 2);
        EXPECT_DOUBLE_EQ(g.guides[2], c.top + c.band);
        ASSERT_EQ(g.points.size(), c.points.size());
        for (size_t i = 0; i < c.points.size(); ++i) {
            EXPECT_DOUBLE_EQ(g.points[i].x(), c.points[i].x()) << i;
            EXPECT_DOUBLE_EQ(g.points[i].y(), c.points[i].y()) << i;
        }
    }
}

TEST(RevenueLineGeometry, TinyCanvasKeepsABandOfOnePixel) {
    // On a 4 px canvas the band does not shrink below 1, and the highest value still sits on the
    // top.
    const revenue_line::Geometry g = revenue_line::plot({5, 10}, 40, 4);
    EXPECT_DOUBLE_EQ(g.band, 1);
    EXPECT_DOUBLE_EQ(g.points[1].y(), g.top);
}

class RevenueLineChartTest : public harness::AppTest {};

TEST_F(RevenueLineChartTest, ShowsTheLastSevenDaysWithTheirSummaryAndDates) {
    std::vector<ChartPoint> points;
    for (int day = 1; day <= 10; ++day)
        points.push_back({QStringLiteral("2026-03-%1T12:00:00").arg(day, 2, 10, QLatin1Char('0')), day * 100.0});
    // Index 8 is day 9, the sixth of the last seven, and it shows up as dates[5].
    points[8].date = QStringLiteral("not a date");
    // 104 is the plot height checked at the end, and 7 is the number of days kept.
    RevenueLineChart chart(points, QStringLiteral("SYP"), 104, 7);
    chart.resize(420, 200);
    // Days 4 to 10: the earlier three are dropped from the summary as well.
    EXPECT_EQ(chart.maxText(), QStringLiteral("الأعلى: ") + Fmt::money(1000.0, QStringLiteral("SYP")));
    // Days 4 to 10 sum to 400 + 500 + ... + 1000 = 4900; day 9 still counts toward the total
    // although its date does not parse.
    EXPECT_EQ(chart.totalText(), QStringLiteral("المجموع: ") + Fmt::money(4900.0, QStringLiteral("SYP")));
    const QStringList dates = chart.dateTexts();
    ASSERT_EQ(dates.size(), 7);
    // Each label is the day without a leading zero, followed by the month name.
    EXPECT_EQ(dates.first(), QStringLiteral("4 مارس"));
    EXPECT_EQ(dates[5], QString());  // the point that does not parse keeps its place, without a label
    EXPECT_EQ(dates.last(), QStringLiteral("10 مارس"));
    EXPECT_EQ(chart.plotArea()->height(), 104);
}

TEST_F(RevenueLineChartTest, OnePointSummarisesItselfAndNoPointTakesNoSpace) {
    // The plot height and day count are left at their defaults here.
    RevenueLineChart one({{QStringLiteral("2026-03-05T12:00:00"), 100}}, QStringLiteral("USD"));
    EXPECT_EQ(one.maxText(), QStringLiteral("الأعلى: ") + Fmt::money(100.0, QStringLiteral("USD")));
    EXPECT_EQ(one.totalText(), QStringLiteral("المجموع: ") + Fmt::money(100.0, QStringLiteral("USD")));
    RevenueLineChart none({}, QStringLiteral("USD"));
    // An empty chart collapses to zero height and builds no plot area at all.
    EXPECT_EQ(none.maximumHeight(), 0);
    EXPECT_EQ(none.plotArea(), nullptr);
}

TEST_F(RevenueLineChartTest, DatesRunLeftToRightInsideARightToLeftPage) {
    QWidget page;
    page.setLayoutDirection(Qt::RightToLeft);
    auto* chart = new RevenueLineChart({{QStringLiteral("2026-03-01T12:00:00"), 10}, {QStringLiteral("2026-03-02T12:00:00"), 20}},
                                       QStringLiteral("SYP"), 104, 7, &page);
    page.resize(400, 200);
    chart->resize(400, 200);
    page.show();
    harness::drainEvents(10);
    QLabel* first = nullptr;
    QLabel* second = nullptr;
    for (QLabel* l : chart->findChildren<QLabel*>()) {
        if (l->text() == QStringLiteral("1 مارس")) first = l;
        if (l->text() == QStringLiteral("2 مارس")) second = l;
    }
    ASSERT_TRUE(first && second);
    // Even inside a right-to-left page, the earlier date lies further left.
    EXPECT_LT(first->mapTo(chart, QPoint()).x(), second->mapTo(chart, QPoint()).x());
    const QString path = harness::saveScreenshot(chart, QStringLiteral("revenue_line_chart"));
    // An empty path would mean no screenshot was written.
    EXPECT_FALSE(path.isEmpty());
}

}  // namespace
