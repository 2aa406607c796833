#pragma once

#include <QColor>

#include "ui/colour_alpha.h"
#include "ui/theme.h"

// Measures of the payment, team and domain pages, from the theme's tokens.
namespace channels_style {

inline constexpr int formFields = 5;        // rows of the form placeholder while loading
inline constexpr int cardGap = AppTheme::space::md;
inline constexpr int cardInset = AppTheme::space::gutter;
inline constexpr int brandLogo = 22;
inline constexpr int gatewayLogo = 30;
inline constexpr int shamCashMax = 32;      // characters of a Sham Cash account code
inline constexpr double boxRadius = AppTheme::radiusCard;
inline constexpr double pillRadius = AppTheme::radiusSheet;
inline constexpr int stepDot = 22;
inline constexpr int avatar = 40;
inline constexpr int actionHeight = 44;
inline constexpr int busyBox = 16;
inline constexpr int statTileHeight = 46;
inline constexpr int sheetPad = AppTheme::space::lg;
inline constexpr int linkNameMax = 120;
inline constexpr int linkCodeMax = 40;
inline constexpr int expiryFirstOffsetDays = 30;
inline constexpr int expiryLastDays = 730;
inline constexpr int minPassword = 6;

}  // namespace channels_style

// Colours of the payment, team, domain and store-link screens beyond the theme's own.
namespace channels_palette {

// Gateway status pills and the message box of a gateway tile.
inline const QColor stoneFill = QColor::fromRgba(0xFFF5F5F4);
inline const QColor stoneInk = QColor::fromRgba(0xFF78716C);
inline const QColor stoneDeep = QColor::fromRgba(0xFF57534E);
inline const QColor redFill = QColor::fromRgba(0xFFFEF2F2);
inline const QColor redInk = QColor::fromRgba(0xFFB91C1C);
inline const QColor amberFill = QColor::fromRgba(0xFFFFFBEB);
inline const QColor amberInk = QColor::fromRgba(0xFFB45309);
inline const QColor greenFill = QColor::fromRgba(0xFFECFDF5);
inline const QColor greenInk = QColor::fromRgba(0xFF047857);

// Domain states, team roles and link figures.
inline const QColor blue = QColor::fromRgba(0xFF0369A1);
inline const QColor indigo = QColor::fromRgba(0xFF4338CA);
inline const QColor owner = QColor::fromRgba(0xFFF59E0B);
inline const QColor grey = QColor::fromRgba(0xFF71717A);
inline const QColor red = QColor::fromRgba(0xFFDC2626);
inline const QColor statFill = QColor::fromRgba(0xFFF5F4FA);


}  // namespace channels_palette
