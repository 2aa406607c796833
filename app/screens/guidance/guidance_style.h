/*
 * Holds the guidance screens' extra colours and a few fixed measures as inline constants, so every
 * file that includes the header shares one object per name. guidance_style brings the palette in
 * through a using-directive, so guidance_style::green and guidance_palette::green are the same
 * colour.
 */
#pragma once

#include <QColor>

// Colours of the guidance screens (lessons, journey, help centre) beyond the theme's own.
namespace guidance_palette {

// QColor::fromRgba reads each value as 0xAARRGGBB, so the leading byte is the alpha and is kept,
// unlike with the QColor(QRgb) constructor.
inline const QColor indigo = QColor::fromRgba(0xFF4338CA);
inline const QColor indigoDeep = QColor::fromRgba(0xFF312E81);
inline const QColor green = QColor::fromRgba(0xFF047857);
inline const QColor amber = QColor::fromRgba(0xFFF59E0B);
inline const QColor amberInk = QColor::fromRgba(0xFFB45309);
inline const QColor orange = QColor::fromRgba(0xFFEA580C);
inline const QColor violet = QColor::fromRgba(0xFF7C3AED);
inline const QColor grey = QColor::fromRgba(0xFF71717A);
inline const QColor lockGrey = QColor::fromRgba(0xFFA1A1AA);
inline const QColor noteBlue = QColor::fromRgba(0xFFE0F2FE);
inline const QColor paleGreen = QColor::fromRgba(0xFFECFDF5);
inline const QColor lightGrey = QColor::fromRgba(0xFFF4F4F5);
inline const QColor red = QColor::fromRgba(0xFFDC2626);
inline const QColor whatsapp = QColor::fromRgba(0xFF25D366);
inline const QColor reelTile = QColor::fromRgba(0xFF1E1B4B);
inline const QColor reelFadeTop = QColor::fromRgba(0x00000000);
inline const QColor reelFadeBottom = QColor::fromRgba(0xDC000000);
inline const QColor reelPlay = QColor::fromRgba(0xC8FFFFFF);

}  // namespace guidance_palette

// Colours and measures of the guidance screens.
namespace guidance_style {

using namespace guidance_palette;

constexpr int reelMaxWidth = 220;
constexpr int dayBadge = 26;
constexpr int barHeight = 6;

}  // namespace guidance_style
