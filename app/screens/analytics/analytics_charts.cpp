#include "screens/analytics/analytics_charts.h"

#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QHBoxLayout>
#include <QPen>
#include <QStackedBarSeries>
#include <QVBoxLayout>
#include <QValueAxis>
#include <algorithm>

#include "screens/analytics/analytics_style.h"
#include "ui/kit/controls.h"
#include "ui/theme.h"

namespace analytics_charts {

namespace {

QColor faded(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// A bare chart: no legend, no axes drawn, no margins, no background.
QChartView* bareView(QChart* chart, int height, const QString& objectName) {
    chart->legend()->hide();
    chart->setBackgroundVisible(false);
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(0);
    chart->setAnimationOptions(QChart::NoAnimation);
    auto* view = new QChartView(chart);
    view->setObjectName(objectName);
    view->setRenderHint(QPainter::Antialiasing);
    view->setLayoutDirection(Qt::LeftToRight);  // time runs left to right
    view->setFixedHeight(height);
    view->setFrameShape(QFrame::NoFrame);
    view->setBackgroundBrush(Qt::NoBrush);
    view->viewport()->setAutoFillBackground(false);
    view->setAutoFillBackground(false);
    return view;
}

void hiddenAxes(QChart* chart, QAbstractSeries* series, int bars, double top) {
    auto* x = new QBarCategoryAxis;
    QStringList cats;
    for (int i = 0; i < bars; ++i) cats << QString::number(i);
    x->append(cats);
    x->setVisible(false);
    auto* y = new QValueAxis;
    y->setRange(0, top);
    y->setVisible(false);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    series->attachAxis(x);
    series->attachAxis(y);
}

}  // namespace

std::vector<double> hourHeights(const std::vector<int64_t>& hours) {
    int64_t top = 1;
    for (int64_t h : hours) top = std::max(top, h);
    std::vector<double> out;
    out.reserve(hours.size());
    for (int64_t h : hours)
        out.push_back(analytics_style::hourBarMin + analytics_style::hourBarSpan * static_cast<double>(h) / top);
    return out;
}

std::vector<double> dailyShares(const std::vector<double>& values) {
    double top = 0;
    for (double v : values) top = std::max(top, v);
    std::vector<double> out;
    out.reserve(values.size());
    for (double v : values) out.push_back(top > 0 ? std::clamp(v / top, 0.01, 1.0) : 0.01);
    return out;
}

QWidget* hourChart(const std::vector<int64_t>& hours, std::optional<int> busiestHour) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("hourChart"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::xs);

    // Two sets stacked: every bar lives in exactly one, so the busiest hour can stand out.
    auto* faint = new QBarSet(QStringLiteral("hours"));
    auto* peak = new QBarSet(QStringLiteral("peak"));
    faint->setColor(faded(AppTheme::primary, 0.25));
    peak->setColor(AppTheme::primary);
    faint->setPen(QPen(Qt::NoPen));
    peak->setPen(QPen(Qt::NoPen));
    const std::vector<double> heights = hourHeights(hours);
    for (int i = 0; i < static_cast<int>(heights.size()); ++i) {
        const bool busiest = busiestHour && *busiestHour == i;
        *faint << (busiest ? 0.0 : heights[i]);
        *peak << (busiest ? heights[i] : 0.0);
    }
    auto* series = new QStackedBarSeries;
    series->append(faint);
    series->append(peak);
    series->setBarWidth(0.72);
    auto* chart = new QChart;
    chart->addSeries(series);
    hiddenAxes(chart, series, static_cast<int>(heights.size()), analytics_style::hourChartHeight);
    column->addWidget(bareView(chart, analytics_style::hourChartHeight, QStringLiteral("hourChartView")));

    auto* labels = new QWidget;
    labels->setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(labels);
    row->setContentsMargins(0, 0, 0, 0);
    const QStringList marks = {QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("18"),
                               QStringLiteral("23")};
    for (int i = 0; i < marks.size(); ++i) {
        if (i > 0) row->addStretch(1);
        auto* mark = kit::label(marks[i], AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        mark->setObjectName(QStringLiteral("hourMark"));
        row->addWidget(mark);
    }
    column->addWidget(labels);
    return box;
}

QWidget* dailyBars(const std::vector<double>& values) {
    auto* on = new QBarSet(QStringLiteral("on"));
    auto* off = new QBarSet(QStringLiteral("off"));
    on->setColor(faded(AppTheme::primary, 0.85));
    off->setColor(faded(AppTheme::primary, 0.12));
    on->setPen(QPen(Qt::NoPen));
    off->setPen(QPen(Qt::NoPen));
    const std::vector<double> shares = dailyShares(values);
    for (size_t i = 0; i < shares.size(); ++i) {
        const bool positive = values[i] > 0;
        *on << (positive ? shares[i] : 0.0);
        *off << (positive ? 0.0 : shares[i]);
    }
    auto* series = new QStackedBarSeries;
    series->append(on);
    series->append(off);
    series->setBarWidth(0.9);
    auto* chart = new QChart;
    chart->addSeries(series);
    hiddenAxes(chart, series, static_cast<int>(shares.size()), 1.0);
    return bareView(chart, analytics_style::dailyBarsHeight, QStringLiteral("dailyBars"));
}

}  // namespace analytics_charts
