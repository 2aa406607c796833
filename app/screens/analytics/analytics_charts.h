#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>
#include <vector>

// The bar charts of the traffic and reports screens (Qt Charts through the charts plugin, in
// the theme's colours; a note in their place where the plugin is missing).
// Time runs left to right on both, whatever the reading direction.
namespace analytics_charts {

// Heights in pixels of the 24 hour bars of a 90-pixel chart: 4 + 86 x count / largest
// (the largest taken as at least 1).
std::vector<double> hourHeights(const std::vector<int64_t>& hours);
// Heights of daily bars as shares of the row: value / largest, clamped to 0.01..1; every
// bar at 0.01 when the largest is not above 0.
std::vector<double> dailyShares(const std::vector<double>& values);

// The hour chart with "0 6 12 18 23" under it; the busiest hour in full colour.
QWidget* hourChart(const std::vector<int64_t>& hours, std::optional<int> busiestHour);
// One bar per day, 110 pixels high: full colour above 0, faint otherwise.
QWidget* dailyBars(const std::vector<double>& values);

}  // namespace analytics_charts
