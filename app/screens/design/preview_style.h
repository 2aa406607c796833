#pragma once

#include <QColor>

// The storefront preview's own colour: the band of its notice, drawn at 14 %.
namespace AppTheme {

inline const QColor previewBand = QColor::fromRgba(0xFFF59E0B);

}  // namespace AppTheme
