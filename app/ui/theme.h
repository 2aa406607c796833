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
inline const QColor onPrimary = QColor::fromRgba(0xFFFFFFFF);      // text and icons on filled colour
inline const QColor selectedFill = QColor::fromRgba(0x0F000000);   // the current sidebar entry
inline const QColor paneFill = QColor::fromRgba(0xFFF9F9F9);       // pages inside the shell's panes
inline const QColor starOn = QColor::fromRgba(0xFFF5A524);
inline const QColor starOff = QColor::fromRgba(0xFFCFCBE3);
inline const QColor whatsapp = QColor::fromRgba(0xFF25D366);
inline const QColor tourScrim = QColor::fromRgba(0xBD000000);      // around the spotlight of a tour
inline const QColor tourRing = QColor::fromRgba(0xF2FFFFFF);
inline const QColor dangerPressed = QColor::fromRgba(0xFFB91C1C);
inline const QColor dangerDisabled = QColor::fromRgba(0xFFF3A5A5);
inline const QColor primaryHover = QColor::fromRgba(0xFF3B31B8);
inline const QColor primaryDisabled = QColor::fromRgba(0xFFA5A1E3);

// Text roles: every text of the program is set in one of these (font(role)).
enum class TextRole {
    Display,        // 26, 800: the large title of a destination's first page
    Title,          // 18, 800: an app bar's title
    Headline,       // 15, 800: a card's name line (the store, a person)
    Figure,         // 14, 800: a figure in a summary cell
    BodyStrong,     // 14, 700: a row's title
    Body,           // 14, 400: running text, fields, buttons
    Label,          // 13.5, 400: a fact's name, a message under a picture
    LabelStrong,    // 13.5, 700: a link row's title
    Meta,           // 12.5, 400: a row's subtitle
    MetaStrong,     // 12.5, 600: a fact's value
    Caption,        // 12, 400: small notes, a cell's name
    CaptionStrong,  // 12, 700: a section's heading
    Error,          // 12, 500: a field's error line
    Search,         // 16, 400: the text of a search field
    Heading,        // 16, 800: a card's heading (a tour stop, a prompt)
    BodyMedium,     // 14, 600: the current entry of a list
    MetaHeavy,      // 12.5, 800: a small strong action
    Shortcut,       // 11, 400: a keyboard shortcut's hint
};

// Colours a text can take.
enum class Tone { Ink, Muted, Hint, Primary, Danger, Success, Warning, OnPrimary };
QColor color(Tone tone);

// The spacing scale (pixels). `gutter` is the inner margin of cards and pages.
namespace space {
constexpr int line = 1;  // a hairline: the step between two scale values
constexpr int xxs = 2;
constexpr int xs = 4;
constexpr int sm = 8;
constexpr int md = 12;
constexpr int gutter = 14;
constexpr int lg = 16;
constexpr int xl = 24;
constexpr int xxl = 32;
}  // namespace space

// Sizes of the recurring parts of a page (pixels).
namespace size {
constexpr int appBar = 56;
constexpr int iconButton = 40;
constexpr int icon = 21;
constexpr int iconSm = 18;
constexpr int iconXs = 15;
constexpr int tileBox = 40;  // the tinted box of a navigation tile
constexpr int rowHeight = 60;
constexpr int fieldHeight = 42;
constexpr int buttonHeight = 46;
constexpr int pageWidth = 720;  // the widest a page's column grows
constexpr int formWidth = 420;  // the column of a sign-in style form
constexpr int busy = 22;        // the pulse inside a busy button
}  // namespace size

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

// A font of the theme's family at a pixel size and weight (100..900). Controls of the ui
// layer may use it; screens use the text roles.
QFont font(double pixelSize, int weight = 400);
// The font of a text role.
QFont font(TextRole role);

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
