#pragma once

#include <QColor>
#include <cstdint>

#include "ui/colour_alpha.h"
#include "ui/theme.h"

// Colours and measures of the store assistant's conversation beyond the theme's own.
namespace conversation_style {

inline const QColor indigo = QColor::fromRgba(0xFF4338CA);      // the assistant's accent
inline const QColor amberInk = QColor::fromRgba(0xFFB45309);    // a pressing insight
inline const QColor assistantFill = QColor::fromRgba(0x0D000000);  // black at 5 %
inline const QColor writeFill = QColor::fromRgba(0xFFFFFBEB);   // a proposed change
inline const QColor writeBorder = QColor::fromRgba(0xFFFCD34D);
inline const QColor doneGreen = QColor::fromRgba(0xFF047857);
inline const QColor productBorder = QColor::fromRgba(0xFF10B981);
inline const QColor imageWell = QColor::fromRgba(0xFFF4F4F5);
inline const QColor cardBorder = QColor::fromRgba(0xFFE4E4E7);
inline const QColor swatchRing = QColor::fromRgba(0xFF18181B);
inline const QColor swatchThin = QColor::fromRgba(0x29000000);
inline const QColor white = QColor::fromRgba(0xFFFFFFFF);
inline const QColor black = QColor::fromRgba(0xFF000000);
inline const QColor clear = QColor::fromRgba(0x00000000);

constexpr double bubbleShare = 0.82;   // of the window's width
constexpr int thinkingIcon = 19;
constexpr int thinkingDot = 7;
constexpr int thinkingGap = 8;
constexpr int thinkingDotGap = 4;
constexpr int thinkingLift = 5;
constexpr int thinkingPeriodMs = 1400;
constexpr int scrollMs = 250;
constexpr int chipRow = 44;
constexpr int suggestionHeight = 44;
constexpr int mascot = 168;
constexpr int mentionList = 300;
constexpr int mentionPauseMs = 250;
constexpr int composerLines = 5;
constexpr int sendButton = 44;
constexpr int imageSide = 240;
constexpr int logoSide = 170;
constexpr int swatch = 34;
constexpr int smallSwatch = 26;
constexpr int sampleBar = 38;
constexpr int chartHeight = 110;
constexpr int barHeight = 7;
constexpr int barGrowMs = 500;
constexpr double lineWidth = 2.2;
constexpr double lastDot = 3.5;
constexpr int wheelWidth = 300;
constexpr double wheelAreaShare = 0.7;
constexpr int hueSlider = 22;
constexpr int stepDot = 22;
constexpr int estimatedRow = 64;      // an entry not built yet, until it is measured
constexpr int memorySide = 18;

}  // namespace conversation_style

namespace conversation_style {
// The colours the assistant exchanges as 24-bit red, green and blue values.
inline QColor opaque(uint32_t value) { return QColor::fromRgb(value); }
inline uint32_t valueOf(const QColor& c) { return c.rgb() & 0xFFFFFF; }
}  // namespace conversation_style
