#pragma once

#include <QColor>
#include <QString>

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

// Colours of the traffic, reports and analytics screens beyond the theme's own.
namespace analytics_palette {

inline const QColor amber = QColor::fromRgba(0xFFF59E0B);  // conversion, top ranks, referrals
inline const QColor track = QColor::fromRgba(0xFFF5F4FA);  // under a share bar, low ranks
inline const QColor adviceHigh = QColor::fromRgba(0xFFF44336);  // the urgency of a piece of advice
inline const QColor adviceMedium = QColor::fromRgba(0xFFFFA000);
inline const QColor adviceLow = QColor::fromRgba(0xFF43A047);

// The bar colour of a traffic source key; the primary colour for any other key.
inline QColor sourceColor(const QString& key) {
    if (key == QLatin1String("instagram")) return QColor::fromRgba(0xFFD6249F);
    if (key == QLatin1String("facebook")) return QColor::fromRgba(0xFF1877F2);
    if (key == QLatin1String("whatsapp")) return QColor::fromRgba(0xFF25D366);
    if (key == QLatin1String("google")) return QColor::fromRgba(0xFFEA4335);
    if (key == QLatin1String("tiktok")) return QColor::fromRgba(0xFF111111);
    if (key == QLatin1String("telegram")) return QColor::fromRgba(0xFF229ED9);
    if (key == QLatin1String("referral")) return amber;
    if (key == QLatin1String("direct")) return QColor::fromRgba(0xFF94A3B8);
    return QColor::fromRgba(0xFF4338CA);
}

}  // namespace analytics_palette
