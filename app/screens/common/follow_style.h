#pragma once

#include <QColor>

#include "ui/theme.h"

// The measures and colours of the store's QR code and of the social-channel prompts.
namespace follow_style {

// The QR code: dark square modules; on screen 220 px on white with 10 px around them.
inline const QColor qrInk = QColor::fromRgba(0xFF111827);
inline const QColor qrPaper = AppTheme::surface;
inline const QColor qrTransparent = QColor::fromRgba(0x00000000);
inline const QColor cardBorder = AppTheme::lightDivider;
constexpr int qrOnScreen = 220;
constexpr int qrPadding = AppTheme::space::sm + AppTheme::space::line * 2;  // 10
constexpr int qrFile = 1024;
constexpr int qrIcon = 19;
constexpr int qrSheetWidth = 360;

// The follow card's badge and the pop-up's header.
constexpr int badge = 44;
constexpr int badgeLogo = 22;
constexpr int dialogBadge = 68;
constexpr int dialogLogo = 34;
constexpr int dialogMaxWidth = 380;
constexpr int closeIcon = 16;
inline const QColor badgeFrame = QColor::fromRgba(0x33FFFFFF);   // white at 20 %
inline const QColor badgeBorder = QColor::fromRgba(0x99FFFFFF);  // white at 60 %
inline const QColor onBrand = AppTheme::onPrimary;

// The Instagram tile of the integrations screen: drawn at 60 %, the "soon" chip.
inline const QColor instagramStops[] = {QColor::fromRgba(0xFFD62976), QColor::fromRgba(0xFF962FBF),
                                         QColor::fromRgba(0xFF4F5BD5)};
constexpr int tileBadge = 38;
constexpr int tileLogo = 20;
constexpr double tileOpacity = 0.6;
inline const QColor soonInk = AppTheme::primary;

inline QColor brandColor(unsigned argb) { return QColor::fromRgba(argb); }

}  // namespace follow_style
