/*
 * Draws a revenue line chart from dated points. lastShown keeps the newest points, and the chart
 * widget shows their maximum and total above a plot with a row of dates below it. The plot widget
 * holds only the revenues. On each paint it asks plot for fresh geometry at its current size, then
 * draws three guide lines, a gradient area under the line, the line itself and a dot for each
 * point.
 */
#include "screens/common/revenue_line.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <algorithm>

#include "core/formatters.h"
#include "core/json.h"
#include "kit/controls.h"
#include "ui/theme.h"

namespace revenue_line {

Geometry plot(const std::vector<double>& values, double width, double height) {
    Geometry g;
    for (double v : values) g.maxValue = std::max(g.maxValue, v);
    if (g.maxValue > 0) {
        // With revenue, the band runs from 6 px down to 2 px above the bottom and never drops
        // below 1 px. For example, a height of 100 gives top 6, band 92 and guides at 6, 52 and
        // 98.
        g.top = 6;
        g.band = std::max(1.0, height - 8);
    } else {
        // Nothing sold: one flat line just above the bottom rather than a line pinned to the top.
        g.top = height - 2;
        g.band = 1;
    }
    g.guides = {g.top, g.top + g.band / 2, g.top + g.band};
    const size_t n = values.size();
    g.points.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        // A single point sits in the middle; otherwise the points spread edge to edge, e.g. five
        // points on a width of 400 fall at 0, 100, 200, 300 and 400.
        const double x = n == 1 ? width / 2 : static_cast<double>(i) * width / static_cast<double>(n - 1);
        // Negative revenues are clamped to the baseline; y grows downwards, so the maximum lands
        // at the top.
        const double r = g.maxValue > 0 ? std::clamp(values[i] / g.maxValue, 0.0, 1.0) : 0.0;
        g.points.emplace_back(x, g.top + (1 - r) * g.band);
    }
    return g;
}

std::vector<ChartPoint> lastShown(const std::vector<ChartPoint>& points, int count) {
    // A negative count keeps nothing; otherwise the last count points stay, e.g. 10 points with
    // count 7 keep indexes 3 to 9.
    const size_t keep = static_cast<size_t>(std::max(0, count));
    if (points.size() <= keep) return points;
    return {points.end() - static_cast<std::ptrdiff_t>(keep), points.end()};
}

QString dateLabel(const QString& date) {
    const auto parsed = Fmt::tryDate(Json(date.toStdString()));
    // A date that does not parse yields an empty label, which keeps one label per point.
    return parsed ? Fmt::shortDate(*parsed) : QString();
}

}  // namespace revenue_line

namespace {

const QColor kGuide = AppTheme::lightDivider;

// Paints at the device's resolution on every frame, so the line stays sharp at any size
// and screen scale; it keeps only the revenues and their maximum.
class RevenueLinePainter : public QWidget {
public:
    RevenueLinePainter(std::vector<double> values, int height, QWidget* parent = nullptr)
        : QWidget(parent), values_(std::move(values)) {
        setFixedHeight(height);
        setLayoutDirection(Qt::LeftToRight);
        setObjectName(QStringLiteral("revenuePlot"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const revenue_line::Geometry g = revenue_line::plot(values_, width(), height());
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(QPen(kGuide, 1));
        // Guides are drawn before the early return, so an empty plot still shows its grid.
        for (double y : g.guides) p.drawLine(QPointF(0, y), QPointF(width(), y));
        if (g.points.empty()) return;

        QPainterPath line(g.points.front());
        for (size_t i = 1; i < g.points.size(); ++i) line.lineTo(g.points[i]);
        QPainterPath area = line;
        // The area closes down to the widget's bottom edge under the last and first points, so the
        // fill reaches everything below the line.
        area.lineTo(g.points.back().x(), height());
        area.lineTo(g.points.front().x(), height());
        area.closeSubpath();
        QLinearGradient fill(0, 0, 0, height());
        QColor top = AppTheme::primary;
        top.setAlphaF(0.22);
        QColor bottom = AppTheme::primary;
        bottom.setAlphaF(0.02);
        fill.setColorAt(0, top);
        fill.setColorAt(1, bottom);
        p.fillPath(area, fill);

        p.setPen(QPen(AppTheme::primary, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(line);
        p.setPen(QPen(AppTheme::primary, 1.8));
        p.setBrush(AppTheme::surface);
        // The dots are drawn last with a surface-coloured fill, so they sit over the line.
        for (const QPointF& pt : g.points) p.drawEllipse(pt, 3.2, 3.2);
    }

private:
    std::vector<double> values_;
};

}  // namespace

RevenueLineChart::RevenueLineChart(std::vector<ChartPoint> points, QString currency, int plotHeight, int shown,
                                   QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("revenueLineChart"));
    // Trimming happens first, so the maximum, the total and the dates all cover only the points
    // shown.
    const std::vector<ChartPoint> kept = revenue_line::lastShown(points, shown);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    if (kept.empty()) {
        // With nothing to show, the chart collapses to zero height and creates no labels; maxText
        // and totalText check for a missing label.
        setFixedHeight(0);
        return;
    }
    std::vector<double> values;
    double max = 0;
    double total = 0;
    for (const ChartPoint& p : kept) {
        values.push_back(p.revenue);
        max = std::max(max, p.revenue);
        total += p.revenue;
    }

    auto* summary = new QHBoxLayout;
    max_ = kit::label(QStringLiteral("الأعلى: ") + Fmt::money(max, currency), AppTheme::TextRole::CaptionStrong,
                      AppTheme::Tone::Muted);
    max_->setObjectName(QStringLiteral("revenueMax"));
    total_ = kit::label(QStringLiteral("المجموع: ") + Fmt::money(total, currency), AppTheme::TextRole::CaptionStrong,
                        AppTheme::Tone::Muted);
    total_->setObjectName(QStringLiteral("revenueTotal"));
    summary->addWidget(max_);
    summary->addStretch(1);
    summary->addWidget(total_);
    col->addLayout(summary);
    col->addSpacing(AppTheme::space::sm);
    plot_ = new RevenueLinePainter(std::move(values), plotHeight);
    col->addWidget(plot_);
    col->addSpacing(AppTheme::space::xs + AppTheme::space::xxs);

    // The dates stand under their points, so they run left to right like the plot.
    auto* dateRow = new QWidget;
    dateRow->setLayoutDirection(Qt::LeftToRight);
    auto* dates = new QHBoxLayout(dateRow);
    dates->setContentsMargins(0, 0, 0, 0);
    dates->setSpacing(0);
    QFont small = AppTheme::font(11.5);
    for (const ChartPoint& p : kept) {
        auto* l = new QLabel(revenue_line::dateLabel(p.date));
        l->setTextFormat(Qt::PlainText);
        l->setFont(small);
        l->setAlignment(Qt::AlignCenter);
        // An Ignored horizontal policy with stretch 1 gives each date an equal share of the row
        // whatever its text length, so a long date cannot push the others aside.
        l->setMinimumWidth(1);
        l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, AppTheme::muted);
        l->setPalette(pal);
        dates->addWidget(l, 1);
        dates_ << l;
    }
    col->addWidget(dateRow);
}

QString RevenueLineChart::maxText() const { return max_ ? max_->text() : QString(); }
QString RevenueLineChart::totalText() const { return total_ ? total_->text() : QString(); }
QStringList RevenueLineChart::dateTexts() const {
    QStringList out;
    for (QLabel* l : dates_) out << l->text();
    return out;
}
