/*
 * Builds the analytics bar charts: hourChart for activity per hour with the busiest hour
 * highlighted, and dailyBars for daily values. hourHeights and dailyShares scale the raw numbers.
 * Each chart fills the two stacked series of a StackedBars description, and bars hands it to the
 * charts plugin or, where the plugin is absent, returns a caption in its place.
 */
#include "screens/analytics/analytics_charts.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "platform/desktop_plugins.h"
#include "screens/analytics/analytics_style.h"
#include "kit/controls.h"
#include "ui/theme.h"

namespace analytics_charts {

namespace {

// Returns a copy of the colour with the given alpha, used for the lighter series colours.
QColor faded(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

// The bars through the charts plugin (Qt Charts is loaded with the first chart); where it is
// missing, the card says the chart cannot be drawn here and the rest of the screen works.
QWidget* bars(const desktop_plugins::StackedBars& chart) {
    if (auto* charts = desktop_plugins::get<desktop_plugins::Charts>(desktop_plugins::kCharts))
        return charts->stackedBars(chart);
    auto* note = kit::paragraph(QStringLiteral("لا يمكن عرض الرسم البياني على هذا الجهاز: مكتبة الرسوم البيانية غير مثبّتة."),
                                AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    note->setObjectName(QStringLiteral("chartUnavailable"));
    // The fallback caption takes the chart's height, so the layout keeps the space the chart would
    // have used.
    note->setMinimumHeight(chart.height);
    return note;
}

}  // namespace

// Scales each count against the largest one, starting from 1 so an all-zero list never divides by
// zero; counts {0,5,10} give hourBarMin plus 0, half, and all of hourBarSpan.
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
    // Each share is relative to the largest value and clamped to at least 0.01, so every bar stays
    // visible; {0,50,200} gives 0.01, 0.25 and 1. With no positive value, every share is 0.01.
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
    desktop_plugins::StackedBars chart;
    chart.lowerColor = faded(AppTheme::primary, 0.25);
    chart.upperColor = AppTheme::primary;
    const std::vector<double> heights = hourHeights(hours);
    for (int i = 0; i < static_cast<int>(heights.size()); ++i) {
        // Each bar's height goes into exactly one series and 0 into the other, so the busiest
        // index takes the full primary colour and the rest the faded one. With busiestHour empty
        // or outside the range, no bar is highlighted.
        const bool busiest = busiestHour && *busiestHour == i;
        chart.lower.push_back(busiest ? 0.0 : heights[i]);
        chart.upper.push_back(busiest ? heights[i] : 0.0);
    }
    chart.barWidth = 0.72;
    chart.top = analytics_style::hourChartHeight;
    chart.height = analytics_style::hourChartHeight;
    chart.objectName = QStringLiteral("hourChartView");
    column->addWidget(bars(chart));

    auto* labels = new QWidget;
    // Forced left-to-right so the marks read from 0 on the left to 23 on the right, whatever the
    // parent's direction.
    labels->setLayoutDirection(Qt::LeftToRight);
    auto* row = new QHBoxLayout(labels);
    row->setContentsMargins(0, 0, 0, 0);
    const QStringList marks = {QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("12"), QStringLiteral("18"),
                               QStringLiteral("23")};
    for (int i = 0; i < marks.size(); ++i) {
        // Stretches go only between marks, so 0 and 23 sit at the edges and the middle marks
        // spread evenly.
        if (i > 0) row->addStretch(1);
        auto* mark = kit::label(marks[i], AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
        mark->setObjectName(QStringLiteral("hourMark"));
        row->addWidget(mark);
    }
    column->addWidget(labels);
    return box;
}

QWidget* dailyBars(const std::vector<double>& values) {
    desktop_plugins::StackedBars chart;
    chart.lowerColor = faded(AppTheme::primary, 0.85);
    chart.upperColor = faded(AppTheme::primary, 0.12);
    const std::vector<double> shares = dailyShares(values);
    for (size_t i = 0; i < shares.size(); ++i) {
        // Positive days go to the strong series; zero and negative days go to the faint series as
        // a 0.01-high stub, because dailyShares clamps their share up to 0.01.
        const bool positive = values[i] > 0;
        chart.lower.push_back(positive ? shares[i] : 0.0);
        chart.upper.push_back(positive ? 0.0 : shares[i]);
    }
    chart.barWidth = 0.9;
    // No share exceeds 1, so a top of 1.0 lets the largest day fill the chart's height.
    chart.top = 1.0;
    chart.height = analytics_style::dailyBarsHeight;
    chart.objectName = QStringLiteral("dailyBars");
    return bars(chart);
}

}  // namespace analytics_charts
