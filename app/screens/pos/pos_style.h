#pragma once

#include <QColor>
#include <QFont>

#include "ui/theme.h"

// The counter's own measures and text styles, built from the theme's tokens.
namespace pos_style {

// The counter's own text sizes beyond the theme's roles (logical pixels).
inline constexpr double kAmountPx = 22;  // paid fields and the drawer count
inline constexpr double kToggleLabelPx = 13;
inline constexpr double kHeadlineIconPx = 56;
inline constexpr int kCameraIconPx = 48;

inline constexpr int kSheetGap = AppTheme::space::md;
inline constexpr int kRowGap = AppTheme::space::sm;
inline constexpr int kSheetPadding = AppTheme::space::lg;
inline constexpr int kChipHeight = AppTheme::size::iconButton;
inline constexpr int kButtonHeight = AppTheme::size::buttonHeight;
inline constexpr int kStripHeight = AppTheme::size::buttonHeight;
inline constexpr int kScanFrameWidth = 260;
// The receipt dialog is never wider than this: a long item name is cut, not the dialog widened.
inline constexpr int kReceiptMaxWidth = 460;
inline constexpr int kScanFrameHeight = 170;
inline constexpr int kMaxSuggestions = 6;
inline constexpr int kAvatarPx = 44;  // the round initial of a debtor, the summary's icon tile

inline QFont amount() { return AppTheme::font(kAmountPx, 800); }

// The camera page is black whatever the theme.
inline const QColor scannerBackdrop = AppTheme::ink;
inline const QColor onDark = AppTheme::surface;
// The hint under the viewfinder: a dark veil over the picture.
inline const QColor scanHintFill = [] {
    QColor c = AppTheme::ink;
    c.setAlphaF(0.6);
    return c;
}();

}  // namespace pos_style

// Type sizes of the printer settings screen, from the theme's font.
namespace receipt_tokens {

inline QFont titleFont() { return AppTheme::font(18, 700); }
inline QFont headingFont() { return AppTheme::font(14, 700); }
inline QFont bodyFont() { return AppTheme::font(13, 400); }
inline QFont nameFont() { return AppTheme::font(13, 700); }
inline QFont noteFont() { return AppTheme::font(12, 400); }
inline QFont countFont() { return AppTheme::font(16, 700); }
inline constexpr int pagePadding = AppTheme::space::lg;
inline constexpr int gap = AppTheme::space::md;

}  // namespace receipt_tokens
