#pragma once

#include "ui/theme.h"

// Measures of the payment, team and domain pages, from the theme's tokens.
namespace channels_style {

inline constexpr int formFields = 5;        // rows of the form placeholder while loading
inline constexpr int cardGap = AppTheme::space::md;
inline constexpr int cardInset = AppTheme::space::gutter;
inline constexpr int brandLogo = 22;
inline constexpr int gatewayLogo = 30;
inline constexpr int shamCashMax = 32;      // characters of a Sham Cash account code
inline constexpr int boxRadius = 10;
inline constexpr int pillRadius = 20;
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
