#pragma once

#include <QFont>

#include "ui/theme.h"

// Type sizes of the printer settings screen, from the theme's font.
namespace receipt_tokens {

inline QFont titleFont() { return AppTheme::font(18, 700); }
inline QFont headingFont() { return AppTheme::font(14, 700); }
inline QFont bodyFont() { return AppTheme::font(13, 400); }
inline QFont nameFont() { return AppTheme::font(13, 700); }
inline QFont noteFont() { return AppTheme::font(12, 400); }
inline QFont countFont() { return AppTheme::font(16, 700); }
inline constexpr int pagePadding = 16;
inline constexpr int gap = 12;

}  // namespace receipt_tokens
