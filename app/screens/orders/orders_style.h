#pragma once

#include "ui/theme.h"

// Measures of the order screens, built from the theme's tokens.
namespace orders_style {

constexpr int chipStrip = 60;          // the row of status chips
constexpr int cardIcon = 42;           // the tinted square at the start of an order card
constexpr double cardIconRadius = 12;
constexpr int cardGap = AppTheme::space::sm;
constexpr int loadMoreEdge = 300;      // the next page is fetched this close to the end
constexpr int listFoot = 88;           // free room under the last card
constexpr int morePulse = 22;
constexpr int bulkButton = 50;
constexpr int statusDot = 14;
constexpr int searchDebounceMs = 450;
constexpr int blockGap = 10;           // between the cards of the order detail
constexpr int statusButton = 48;
constexpr int wideButton = 44;
constexpr int tallButton = 46;
constexpr double boxRadius = 12;
constexpr int receiptLoading = 160;
constexpr int receiptFailed = 120;
constexpr int receiptViewerWidth = 560;   // the full-size receipt at its smallest
constexpr int receiptViewerHeight = 480;
constexpr int proofSide = 78;
constexpr double proofRadius = 10;
constexpr int eventDot = 7;
constexpr int smallPulse = 16;
constexpr int sectionPulse = 20;
constexpr int noteMaxChars = 2000;

}  // namespace orders_style
