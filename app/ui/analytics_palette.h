#pragma once

#include <QColor>
#include <QString>

// Colours of the traffic, reports and analytics screens beyond the theme's own.
namespace analytics_palette {

inline const QColor amber = QColor::fromRgba(0xFFF59E0B);  // conversion, top ranks, referrals
inline const QColor track = QColor::fromRgba(0xFFF5F4FA);  // under a share bar, low ranks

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
