#pragma once

#include <QFont>

#include "ui/design_palette.h"
#include "ui/theme.h"

// Measures and type of the store design area, from the theme's tokens.
namespace design_style {

// Theme cards.
inline constexpr double themeCardRadius = 14.0;
inline constexpr int themeCardGap = 10;
inline constexpr int shotAspectW = 400;  // the screenshots' aspect ratio
inline constexpr int shotAspectH = 297;
inline constexpr double miniWidth = 360.0;  // the miniature's own layout width
inline constexpr int radioSize = 22;
inline constexpr int chipPadX = 8;
inline constexpr int chipPadY = 2;

// Option cards, area bar, preset chips.
inline constexpr double optionRadius = 12.0;
inline constexpr int optionGap = 8;
inline constexpr int chromePadding = 10;
inline constexpr int templatePadding = 12;
inline constexpr int wireWidth = 96;
inline constexpr int chromeRadio = 20;
inline constexpr int areaTileWidth = 96;
inline constexpr int areaTilePadY = 9;
inline constexpr double areaTileRadius = 9.0;
inline constexpr int areaBarPadding = 4;
inline constexpr int presetMinHeight = 44;
inline constexpr int swatchCircle = 22;
inline constexpr int swatchWidth = 36;
inline constexpr int checkIcon = 16;

// Text sizes the cards are set in (pixel size, weight).
inline QFont themeName() { return AppTheme::font(13.5, 800); }
inline QFont cardLine() { return AppTheme::font(12.5, 400); }
inline QFont previewStrip() { return AppTheme::font(12.5, 700); }
inline QFont chipText() { return AppTheme::font(11.5, 700); }
inline QFont optionName() { return AppTheme::font(13, 800); }
inline QFont optionLine() { return AppTheme::font(12, 400); }
inline QFont templateName() { return AppTheme::font(13.5, 800); }
inline QFont areaLabel() { return AppTheme::font(12.5, 800); }
inline QFont presetName() { return AppTheme::font(13, 600); }
inline QFont chromeHeading() { return AppTheme::font(13, 800); }
inline QFont areaHeading() { return AppTheme::font(14, 800); }

}  // namespace design_style
