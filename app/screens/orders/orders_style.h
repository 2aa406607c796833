#pragma once

#include <QColor>

#include "ui/theme.h"

// Measures of the order screens, built from the theme's tokens.
namespace orders_style {

constexpr int chipStrip = 60;          // the row of status chips
constexpr int cardIcon = 42;           // the tinted square at the start of an order card
constexpr double cardIconRadius = AppTheme::radiusCard;
constexpr int cardGap = AppTheme::space::sm;
constexpr int listFoot = 88;           // free room under the last card
constexpr int morePulse = 22;
constexpr int bulkButton = 50;
constexpr int statusDot = 14;
constexpr int blockGap = 10;           // between the cards of the order detail
constexpr int statusButton = 48;
constexpr int wideButton = 44;
constexpr int tallButton = 46;
constexpr double boxRadius = AppTheme::radiusCard;
constexpr int receiptLoading = 160;
constexpr int receiptFailed = 120;
constexpr int receiptViewerWidth = 560;   // the full-size receipt at its smallest
constexpr int receiptViewerHeight = 480;
constexpr int proofSide = 78;
constexpr double proofRadius = AppTheme::radiusCard;
constexpr int eventDot = 7;
constexpr int smallPulse = 16;
constexpr int sectionPulse = 20;
constexpr int noteMaxChars = 2000;

}  // namespace orders_style

// Colours of the order screens beyond the theme's general palette: the amber of team notes
// and deposits, the greens of the WhatsApp draft and the review request, and the purple of
// a manual order.
namespace AppTheme {

inline const QColor noteFill = QColor::fromRgba(0xFFFFFBEB);     // a team note, a hint box
inline const QColor noteLine = QColor::fromRgba(0xFFFDE68A);
inline const QColor noteInk = QColor::fromRgba(0xFF92400E);
inline const QColor draftFill = QColor::fromRgba(0xFFECFDF5);    // the WhatsApp draft panel
inline const QColor draftLine = QColor::fromRgba(0xFF6EE7B7);
inline const QColor draftInk = QColor::fromRgba(0xFF065F46);
inline const QColor draftError = QColor::fromRgba(0xFFB91C1C);
inline const QColor manualOrder = QColor::fromRgba(0xFF6D28D9);
inline const QColor quietFill = QColor::fromRgba(0xFFF8FAFC);    // a message shown before sending

}  // namespace AppTheme
