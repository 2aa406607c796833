#pragma once

#include "ui/theme.h"

// Measures of the traffic, reports and analytics screens, built from the theme's tokens.
namespace analytics_style {

constexpr int hourChartHeight = 90;
constexpr double hourBarMin = 4;
constexpr double hourBarSpan = 86;
constexpr int dailyBarsHeight = 110;
constexpr int weekdayCell = 26;
constexpr double weekdayFloor = 0.08;  // opacity of a day without visits
constexpr double weekdaySpan = 0.85;
constexpr int shareBar = 6;            // the thin bar under a source
constexpr int funnelSlot = 52;         // the share column of the funnel
constexpr int statIcon = 38;
constexpr int rankBadge = 28;
constexpr int gridGap = AppTheme::space::sm;

}  // namespace analytics_style
