/*
 * Fixed sizes, gaps and limits for the point-of-sale terminal's layout. Gaps, paddings and some
 * button sizes come from AppTheme tokens, so they follow the theme; the other values are plain
 * pixel counts or ratios.
 */
#pragma once

#include "ui/theme.h"

// The terminal's own measures, built from the theme's tokens.
namespace terminal_style {

inline constexpr int kCartWidth = 400;
inline constexpr int kTileMaxWidth = 210;
inline constexpr int kTileHeight = 196;
inline constexpr int kTileGap = AppTheme::space::gutter;
inline constexpr int kTilePadding = AppTheme::space::sm;
inline constexpr int kPictureHeight = 96;
inline constexpr int kPictureDecodeWidth = 400;
inline constexpr int kChipPadding = AppTheme::space::sm;
// Sum of two theme steps, so it changes whenever either token changes.
inline constexpr int kChipInset = AppTheme::space::xs + AppTheme::space::xxs;
inline constexpr int kAddMark = 28;
// An opacity, so it must stay within 0 to 1.
inline constexpr double kOutOfStockOpacity = 0.55;
inline constexpr int kGridBatch = 240;
inline constexpr int kScrollStep = 24;
inline constexpr int kLineGap = AppTheme::space::sm;
inline constexpr int kQtyButton = 30;
inline constexpr int kScanButton = AppTheme::size::fieldHeight + AppTheme::space::xs;
inline constexpr int kNoShiftIcon = 64;
inline constexpr int kNoShiftWidth = 460;
inline constexpr int kNarrowCurrency = 600;
inline constexpr int kNarrowClose = 400;

// Fewer characters than this before Enter are not a code.
inline constexpr int kWedgeMinLength = 3;

}  // namespace terminal_style
