#pragma once

#include <QColor>
#include <QFont>

#include "ui/theme.h"

// The counter's own measures and text styles, built from the theme's tokens.
namespace pos_style {

// Text sizes of the counter's sheets (logical pixels).
inline constexpr double kTitlePx = 18;
inline constexpr double kBodyPx = 14;
inline constexpr double kSmallPx = 12;
inline constexpr double kAmountPx = 22;   // paid fields and the drawer count
inline constexpr double kToggleLabelPx = 13;
inline constexpr double kHeadlineIconPx = 56;

inline constexpr int kSheetGap = 12;
inline constexpr int kRowGap = 6;
inline constexpr int kSheetPadding = 20;
inline constexpr int kChipHeight = 36;
inline constexpr int kButtonHeight = 46;
inline constexpr int kStripHeight = 46;
inline constexpr int kScanFrameWidth = 260;
inline constexpr int kScanFrameHeight = 170;
inline constexpr int kScanMessageFadeMs = 180;
inline constexpr int kScanMessageMs = 2000;
inline constexpr int kDebtorSearchDelayMs = 350;
inline constexpr int kMaxSuggestions = 6;

inline QFont title() { return AppTheme::font(kTitlePx, 800); }
inline QFont body(int weight = 400) { return AppTheme::font(kBodyPx, weight); }
inline QFont small(int weight = 400) { return AppTheme::font(kSmallPx, weight); }
inline QFont amount() { return AppTheme::font(kAmountPx, 800); }

// The camera page is black whatever the theme.
inline const QColor scannerBackdrop = AppTheme::ink;
inline const QColor onDark = AppTheme::surface;

}  // namespace pos_style
