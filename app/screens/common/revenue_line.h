#pragma once

#include <QPointF>
#include <QString>
#include <QWidget>
#include <array>
#include <vector>

#include "models/store_records.h"

// The daily revenue of the last days as a small area line chart, painted by hand: a
// summary line (highest day, total), the plot, and one date under each point.
namespace revenue_line {

// Where everything of the plot stands on a canvas of width x height.
struct Geometry {
    double maxValue = 0;             // never below 0
    double top = 0;                  // the top of the band
    double band = 1;                 // the band's height
    std::vector<QPointF> points;     // in the series' order, the first at the left edge
    std::array<double, 3> guides{};  // top, middle and bottom of the band
};

// The plot's geometry for these revenues. Always left to right, whatever the reading
// direction: time runs the same way on every chart.
Geometry plot(const std::vector<double>& values, double width, double height);

// The points shown: the last `count` of the series.
std::vector<ChartPoint> lastShown(const std::vector<ChartPoint>& points, int count);

// The date under a point ("5 مارس"), empty when the server's text is not a date.
QString dateLabel(const QString& date);

}  // namespace revenue_line

class RevenueLineChart : public QWidget {
    Q_OBJECT
public:
    RevenueLineChart(std::vector<ChartPoint> points, QString currency, int plotHeight = 104, int shown = 7,
                     QWidget* parent = nullptr);

    // The summary texts ("الأعلى: …", "المجموع: …") and the date labels, as shown.
    QString maxText() const;
    QString totalText() const;
    QStringList dateTexts() const;
    QWidget* plotArea() const { return plot_; }

private:
    QWidget* plot_ = nullptr;
    class QLabel* max_ = nullptr;
    class QLabel* total_ = nullptr;
    QList<class QLabel*> dates_;
};
