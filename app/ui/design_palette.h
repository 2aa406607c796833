#pragma once

#include <QColor>
#include <cstdint>

// Colours of the store design area beyond the theme's general palette: the stand-ins the
// theme miniatures and the header and footer wireframes are drawn with, and the frames of
// the design cards.
namespace AppTheme {

inline const QColor designBrand = QColor::fromRgba(0xFF4338CA);      // the merchant's brand colour in drawings
inline const QColor designDeepBrand = QColor::fromRgba(0xFF312E81);  // start of the brand gradients
inline const QColor designMutedDark = QColor::fromRgba(0xFF6B6B74);  // dashes and lines on dark themes
inline const QColor designMutedLight = QColor::fromRgba(0xFFC8C8D2); // the same on light themes; wire links
inline const QColor designCardLine = QColor::fromRgba(0xFFE7E7EA);   // a card's frame when not selected
inline const QColor designWireInk = QColor::fromRgba(0xFF18181B);    // logos and headings of a wireframe
inline const QColor designWireLine = QColor::fromRgba(0xFFE7E7EC);   // a wireframe's frame, separators, search box
inline const QColor designPageBand = QColor::fromRgba(0xFFF7F7F8);   // the page beside a header or footer
inline const QColor designAreaBar = QColor::fromRgba(0xFFF1F1F5);    // behind the editor's area tiles
inline const QColor designChipDark = QColor::fromRgba(0xFF18181B);
inline const QColor designChipLight = QColor::fromRgba(0xFFF1F1F4);
inline const QColor designWhite = QColor::fromRgba(0xFFFFFFFF);
inline const QColor designShadow = QColor::fromRgba(0xFF000000);     // shadows, at their own opacity
inline const QColor previewBand = QColor::fromRgba(0xFFF59E0B);      // the preview's notice, at 14 %

// A catalogue colour (ARGB) as a colour.
inline QColor catalogColor(uint32_t value) { return QColor::fromRgba(value); }

}  // namespace AppTheme
