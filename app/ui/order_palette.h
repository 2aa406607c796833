#pragma once

#include <QColor>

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
