#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QApplication;

// The app's one light theme and its design tokens. Screens take colours, radii and
// fonts from here, never as literals of their own.
namespace AppTheme {

// Colours (ARGB).
inline const QColor primary = QColor::fromRgba(0xFF4338CA);
inline const QColor ink = QColor::fromRgba(0xFF18181B);
inline const QColor muted = QColor::fromRgba(0xFF71717A);
inline const QColor hint = QColor::fromRgba(0xFFA1A1AA);
inline const QColor surface = QColor::fromRgba(0xFFFFFFFF);
inline const QColor backdrop = QColor::fromRgba(0xFFF3F3F3);
inline const QColor switchOff = QColor::fromRgba(0xFFE4E4E7);
inline const QColor lightDivider = QColor::fromRgba(0xFFE7E7EA);
inline const QColor outline = QColor::fromRgba(0x29000000);
inline const QColor hairline = QColor::fromRgba(0x14000000);
inline const QColor danger = QColor::fromRgba(0xFFDC2626);
inline const QColor success = QColor::fromRgba(0xFF047857);
inline const QColor warning = QColor::fromRgba(0xFFB45309);
inline const QColor orderBlue = QColor::fromRgba(0xFF0369A1);
inline const QColor orderViolet = QColor::fromRgba(0xFF7C3AED);
inline const QColor orderCyan = QColor::fromRgba(0xFF0891B2);
inline const QColor orderPurple = QColor::fromRgba(0xFF9333EA);
inline const QColor hoverOverlay = QColor::fromRgba(0x0A000000);
inline const QColor pressedOverlay = QColor::fromRgba(0x06000000);
inline const QColor journeyGreen = QColor::fromRgba(0xFF059669);

// Corner radii (desktop values).
constexpr double radiusSm = 4.0;
constexpr double radiusMd = 4.0;
constexpr double radiusCard = 8.0;
constexpr double radiusLg = 8.0;
constexpr double radiusSheet = 20.0;

// Font families: "Thmanyah" resolves to the bundled Cairo.
inline const QString fontFamily = QStringLiteral("Thmanyah");
inline const QString fallbackFamily = QStringLiteral("Cairo");

// The given colour at opacity 0.12, whatever opacity it had.
QColor tileBg(const QColor& c);

// A font of the theme's family at a pixel size and weight (100..900).
QFont font(double pixelSize, int weight = 400);

// Style of large titles: ink, 26 px, weight 800.
QFont largeTitleFont();
inline const QColor largeTitleColor = ink;

// Colour as "#AARRGGBB"-free CSS: rgba(r, g, b, a).
QString css(const QColor& c);

// Registers the bundled fonts; true when Cairo is available afterwards.
bool registerFonts();

// Installs the theme on the application: right-to-left layout, font, palette and
// the style sheet of the standard controls.
void applyTo(QApplication& app);

// The style sheet of the standard controls (exposed for tests).
QString styleSheet();

}  // namespace AppTheme
