// Bar charts drawn with Qt Charts. Only the analytics screens draw them, so Qt Charts (with Qt
// OpenGL under it) is loaded when one of them first opens.
#include <QBarCategoryAxis>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QPen>
#include <QStackedBarSeries>
#include <QValueAxis>

#include "platform/desktop_plugins.h"

namespace {

// Each call builds a new chart widget and hands it to the caller. The view owns the chart, the
// chart owns the series and axes, and the series owns both bar sets, so deleting the returned
// widget frees the whole chart.
class QtCharts final : public desktop_plugins::Charts {
public:
    QWidget* stackedBars(const desktop_plugins::StackedBars& bars) override {
        auto* lower = new QBarSet(QStringLiteral("lower"));
        auto* upper = new QBarSet(QStringLiteral("upper"));
        lower->setColor(bars.lowerColor);
        upper->setColor(bars.upperColor);
        // No pen, so each bar is drawn as a plain fill with no outline.
        lower->setPen(QPen(Qt::NoPen));
        upper->setPen(QPen(Qt::NoPen));
        // Values pair up by index: lower[i] is drawn at the bottom of column i and upper[i] is
        // stacked on top of it.
        for (double v : bars.lower) *lower << v;
        for (double v : bars.upper) *upper << v;
        auto* series = new QStackedBarSeries;
        series->append(lower);
        series->append(upper);
        series->setBarWidth(bars.barWidth);

        auto* chart = new QChart;
        chart->addSeries(series);
        chart->legend()->hide();
        chart->setBackgroundVisible(false);
        chart->setMargins(QMargins(0, 0, 0, 0));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->setBackgroundRoundness(0);
        chart->setAnimationOptions(QChart::NoAnimation);

        // The longer list sets the column count, so every index gets a category. For example, 5
        // lower and 7 upper values give categories "0" to "6".
        const int count = static_cast<int>(std::max(bars.lower.size(), bars.upper.size()));
        auto* x = new QBarCategoryAxis;
        QStringList cats;
        for (int i = 0; i < count; ++i) cats << QString::number(i);
        x->append(cats);
        x->setVisible(false);
        auto* y = new QValueAxis;
        // The value axis is fixed from 0 to bars.top rather than fitted to the data, so charts
        // given the same top share one scale.
        y->setRange(0, bars.top);
        y->setVisible(false);
        chart->addAxis(x, Qt::AlignBottom);
        chart->addAxis(y, Qt::AlignLeft);
        // Qt needs an axis added to the chart before a series can attach to it, so this order
        // matters.
        series->attachAxis(x);
        series->attachAxis(y);

        auto* view = new QChartView(chart);
        view->setObjectName(bars.objectName);
        view->setRenderHint(QPainter::Antialiasing);
        // Forced left to right so that index 0 stays at the left edge even under a right-to-left
        // interface.
        view->setLayoutDirection(Qt::LeftToRight);
        view->setFixedHeight(bars.height);
        view->setFrameShape(QFrame::NoFrame);
        view->setBackgroundBrush(Qt::NoBrush);
        view->viewport()->setAutoFillBackground(false);
        view->setAutoFillBackground(false);
        return view;
    }
};

}  // namespace

// The exported entry point returns one function-local static that lives until the process ends. It
// is cast to the interface pointer before becoming void*, so a loader that casts back to
// desktop_plugins::Charts* gets the correct address.
extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static QtCharts charts;
    return static_cast<desktop_plugins::Charts*>(&charts);
}
