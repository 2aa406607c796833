/*
 * Holds the AI tools' shared measures and colours as inline constants, so each screen and sheet
 * that includes this header reads the same value. Several measures take their value from AppTheme,
 * so a change to the theme moves them too. The only logic is swatch, a linear lookup from a simple
 * style's key to the two colours of its backdrop.
 */
#pragma once

#include <QColor>
#include <QString>
#include <utility>

#include "ui/theme.h"

// Measures and colours of the AI tools: the import and its review, the connection for outside
// AI clients, the writer panel, the marketing-post and the restyling sheets.
namespace ai_tools_style {

// Tied to the theme's gutter rather than a fixed number, so the AI pages keep the same side
// padding as the rest of the app.
inline constexpr int pagePad = AppTheme::space::gutter;
inline constexpr int cardGap = AppTheme::space::md;
inline constexpr int busySmall = 16;
inline constexpr int pollSkeletonRows = 3;
inline constexpr int reviewSkeletonRows = 4;
// Lower and upper line counts for the posts text, kept as a pair of bounds.
inline constexpr int postsMinLines = 5;
inline constexpr int postsMaxLines = 7;
// Opacities lie in 0 to 1; the restyle sheet passes the disabled-tile and dimmed-thumbnail values
// to its veil.
inline constexpr double rejectedOpacity = 0.55;
inline constexpr double disabledTileOpacity = 0.45;
inline constexpr double dimmedThumbOpacity = 0.5;
inline constexpr int pendingShown = 30;
inline constexpr int headlineMax = 80;
inline constexpr int badgeMax = 24;
// The marketing sheet's preview heights: a square post uses 240 and a story uses 320, chosen
// through its format table.
inline constexpr int squarePreview = 240;
inline constexpr int storyPreview = 320;
inline constexpr int thumb = 76;
inline constexpr int sourceThumb = 72;
// The restyle grids place style i at row i / columns and column i % columns, so scenes come two to
// a row and backdrops four to a row.
inline constexpr int sceneColumns = 2;
inline constexpr int backdropColumns = 4;
inline constexpr int sceneTile = 150;
inline constexpr int backdropTile = 84;
inline constexpr int instagramBox = 38;
inline constexpr int instagramLogo = 20;
inline constexpr double boxRadius = AppTheme::radiusCard;
// A share of the window's height, so it lies between 0 and 1.
inline constexpr double sheetHeightShare = 0.85;
// The width that both sheets report from sizeHint.
inline constexpr int sheetWidth = 620;
// The restyle sheet's scroll to a new box lasts this many milliseconds and leaves the box this
// share of the viewport below the top edge.
inline constexpr int revealMs = 350;
inline constexpr double revealAt = 0.2;

}  // namespace ai_tools_style

namespace ai_tools_palette {

// fromRgba reads each literal as ARGB, so the top byte of every value here is its alpha.
inline const QColor successFill = QColor::fromRgba(0xFFECFDF5);
inline const QColor successBorder = QColor::fromRgba(0xFFA7F3D0);
inline const QColor failureFill = QColor::fromRgba(0xFFFEF2F2);
inline const QColor failureBorder = QColor::fromRgba(0xFFFECACA);
inline const QColor amberFill = QColor::fromRgba(0xFFFFFBEB);
inline const QColor amberBorder = QColor::fromRgba(0xFFFCD34D);
inline const QColor amber = QColor::fromRgba(0xFFD97706);
inline const QColor approvedGreen = QColor::fromRgba(0xFF16A34A);
inline const QColor lightGrey = QColor::fromRgba(0xFFF1F1F3);
inline const QColor indigo = QColor::fromRgba(0xFF4338CA);
inline const QColor indigoFill = QColor::fromRgba(0xFFEEF0FF);
inline const QColor codeFill = QColor::fromRgba(0xFF18181B);
inline const QColor codeInk = QColor::fromRgba(0xFFE4E4E7);
inline const QColor instagramPink = QColor::fromRgba(0xFFD62976);
inline const QColor instagramPurple = QColor::fromRgba(0xFF962FBF);
inline const QColor instagramBlue = QColor::fromRgba(0xFF4F5BD5);
inline const QColor instagramBorder = QColor::fromRgba(0xFFE7E7EA);
inline const QColor missingThumb = QColor::fromRgba(0xFFE5E7EB);
inline const QColor white = QColor::fromRgba(0xFFFFFFFF);
inline const QColor clear = QColor::fromRgba(0x00000000);

// The backdrop swatch of a simple style: top and bottom colours; white to white for a key
// the table does not know.
inline std::pair<QColor, QColor> swatch(const QString& key) {
    // One table entry, with the top and bottom colours as ARGB literals.
    struct Row {
        const char* key;
        unsigned top, bottom;
    };
    // Static, so the table is built once and shared by every call.
    static const Row rows[] = {
        {"white", 0xFFFFFFFF, 0xFFFFFFFF},   {"shadow", 0xFFFAF9F7, 0xFFE7E5E4}, {"gradient", 0xFFEEF2FF, 0xFFC7D2FE},
        {"light", 0xFFFFFBEB, 0xFFFDE68A},   {"marble", 0xFFF5F5F4, 0xFFD6D3D1}, {"wood", 0xFFC08A5A, 0xFF8A5A35},
        {"nature", 0xFFDCFCE7, 0xFF15803D},  {"kitchen", 0xFFF8FAFC, 0xFFCBD5E1}, {"studio", 0xFFEDE9FE, 0xFFFBCFE8},
        {"fabric", 0xFFF5F0E6, 0xFFE5DAC4},
    };
    // An exact, case-sensitive comparison in table order; the first key that matches wins.
    for (const Row& r : rows)
        if (key == QLatin1String(r.key)) return {QColor::fromRgba(r.top), QColor::fromRgba(r.bottom)};
    // An unknown or empty key falls back to a plain white-to-white swatch instead of failing.
    return {white, white};
}

}  // namespace ai_tools_palette
