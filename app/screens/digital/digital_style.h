#pragma once

#include <QColor>

#include "ui/theme.h"

// Measures and colours of the digital set-up and the digital hub, from the theme's tokens.
namespace digital_style {

inline constexpr int setupSkeletonRows = 4;
inline constexpr int kindBorder = 2;
inline constexpr int cardGap = AppTheme::space::md;
inline constexpr int figureGap = AppTheme::space::sm;
inline constexpr int noteLines = 3;
inline constexpr int codesMinLines = 4;
inline constexpr int codesMaxLines = 10;
inline constexpr int lineHeight = 22;
inline constexpr int rowIcon = 20;
inline constexpr int pickerMinHeight = 360;
inline constexpr double pickerShare = 0.7;  // of the window's height
inline constexpr int titleElide = 40;       // characters of a product name in the title

inline const QColor indigo = AppTheme::primary;
inline const QColor indigoFill = QColor::fromRgba(0xFFEEF2FF);
inline const QColor amber = AppTheme::warning;
inline const QColor red = AppTheme::danger;
inline const QColor green = AppTheme::success;
inline const QColor grey = AppTheme::muted;
inline const QColor ink = AppTheme::ink;

}  // namespace digital_style
