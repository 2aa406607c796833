#pragma once

#include "ui/theme.h"

// Measures of the inventory screens, from the theme's tokens.
namespace inventory_style {

inline constexpr int rowGap = AppTheme::space::xs;
inline constexpr int rowPadding = AppTheme::space::md;
inline constexpr int rowHeight = 76;          // name, details, and the quantity with its chip
inline constexpr int rowHeightPlaces = 96;    // the same with the per-warehouse line
inline constexpr int pagingMargin = 300;      // the next page starts this close to the end
inline constexpr int orderRowHeight = 64;      // number and chip over the supplier
inline constexpr int orderRowGap = AppTheme::space::sm;
inline constexpr double cardRadius = AppTheme::radiusCard;

}  // namespace inventory_style
