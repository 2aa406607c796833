#pragma once

#include <QColor>

#include "ui/colour_alpha.h"
#include "ui/theme.h"

// The measures and colours of the add-on catalogue, the notification preferences and the
// integrations screens.
namespace addons_style {

constexpr int iconTile = 40;
constexpr int icon = AppTheme::size::iconSm;
constexpr int cardGap = AppTheme::space::md;
inline const QColor highlightBorder = AppTheme::atAlpha(AppTheme::primary, 0.35);
inline const QColor plainBorder = AppTheme::lightDivider;
inline const QColor on = AppTheme::success;
inline const QColor off = AppTheme::primary;
inline const QColor warningTint = QColor::fromRgba(0x1FF59E0B);  // amber at 12 %
inline const QColor warningInk = QColor::fromRgba(0xFF92400E);
inline const QColor noteTint = AppTheme::atAlpha(AppTheme::primary, 0.08);
inline const QColor suggestionTint = AppTheme::atAlpha(AppTheme::primary, 0.06);

// Notification preferences.
inline const QColor bell = AppTheme::success;
constexpr int skeletonRows = 5;

// Integrations.
inline const QColor pixel = AppTheme::orderBlue;
inline const QColor whatsapp = AppTheme::success;
constexpr int formFields = 5;

}  // namespace addons_style
