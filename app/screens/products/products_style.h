#pragma once

#include "ui/theme.h"

// Measures of the product list and the category screen.
namespace products_style {

inline constexpr int rowHeight = 84;      // one product card
inline constexpr int rowGap = 8;          // between cards, both ways
inline constexpr double cardRadius = AppTheme::radiusCard;
inline constexpr int thumb = 52;
inline constexpr double thumbRadius = AppTheme::radiusCard;
inline constexpr int thumbDecode = 104;   // decoded width: the thumb at twice its size
inline constexpr int twoColumnsFrom = 760;
inline constexpr int menuButton = AppTheme::size::iconButton;
inline constexpr int chipPadding = 8;
inline constexpr int skeletonRows = 7;

inline constexpr int categoryImage = 40;
inline constexpr int categoryIndent = 22;
inline constexpr int featuredLimit = 8;
inline constexpr int editorImage = 64;
inline constexpr int editorButton = 48;
inline constexpr int listEndSpace = 90;
inline constexpr int categoryPickWidth = 800;
inline constexpr int categoryPickQuality = 75;

}  // namespace products_style
