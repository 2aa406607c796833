#pragma once

#include <QColor>
#include <QFont>
#include <cstdint>

#include "ui/theme.h"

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
inline const QColor designHidden = QColor::fromRgba(0xFFFF8F00);     // the crossed eye of a hidden section
inline const QColor designThumbFill = QColor::fromRgba(0xFFF5F4FA);  // a product without a picture
inline const QColor designTint = QColor::fromRgba(0xFFF4F3FF);       // the description box of a section
inline const QColor designPopupWarning = QColor::fromRgba(0xFFB45309);

// A catalogue colour (ARGB) as a colour.
inline QColor catalogColor(uint32_t value) { return QColor::fromRgba(value); }
// A colour as ARGB, the form the colour texts are written from.
inline uint32_t argbOf(const QColor& color) { return color.rgba(); }

}  // namespace AppTheme

// Measures and type of the store design area, from the theme's tokens.
namespace design_style {

// Theme cards.
inline constexpr double themeCardRadius = AppTheme::radiusCard;
inline constexpr int themeCardGap = 10;
inline constexpr int shotAspectW = 400;  // the screenshots' aspect ratio
inline constexpr int shotAspectH = 297;
inline constexpr double miniWidth = 360.0;  // the miniature's own layout width
inline constexpr int radioSize = 22;
inline constexpr int chipPadX = 8;
inline constexpr int chipPadY = 2;

// Option cards, area bar, preset chips.
inline constexpr double optionRadius = AppTheme::radiusCard;
inline constexpr int optionGap = 8;
inline constexpr int chromePadding = 10;
inline constexpr int templatePadding = 12;
inline constexpr int wireWidth = 96;
inline constexpr int chromeRadio = 20;
inline constexpr int areaTileWidth = 96;
inline constexpr int areaTilePadY = 9;
inline constexpr double areaTileRadius = AppTheme::radiusCard;
inline constexpr int areaBarPadding = 4;
inline constexpr int presetMinHeight = 44;
inline constexpr int swatchCircle = 22;
inline constexpr int swatchWidth = 36;
inline constexpr int checkIcon = 16;

// The home sections and their fields.
inline constexpr double hiddenOpacity = 0.55;
inline constexpr int handleIcon = 20;
inline constexpr int saveHeight = 50;
inline constexpr int colorSwatchW = 52;
inline constexpr int colorSwatchH = 46;
inline constexpr int designSwatch = 34;
inline constexpr int thumbSize = 40;
inline constexpr int numberBox = 30;
inline constexpr int starSize = 26;
inline constexpr int miniButtonHeight = 36;
inline constexpr int pickButtonHeight = 48;
inline constexpr int imageAspectW = 16;
inline constexpr int imageAspectH = 9;
inline constexpr int imagePreviewHeight = 180;  // a 16:9 picture at the editor's column width
inline constexpr int popupThumb = 64;
inline constexpr int textLinesMin = 3;
inline constexpr int textLinesMax = 6;
inline constexpr int pickedLimit = 24;
inline constexpr int listLimit = 12;
inline constexpr int promoMax = 120;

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
inline QFont fieldCaption() { return AppTheme::font(13, 700); }
inline QFont fieldHelp() { return AppTheme::font(12, 400); }
inline QFont fieldValue() { return AppTheme::font(14, 700); }
inline QFont delayFigure() { return AppTheme::font(20, 900); }

}  // namespace design_style
