#pragma once

#include <QColor>

#include "ui/theme.h"

// Colours of the payment, team, domain and store-link screens beyond the theme's own.
namespace channels_palette {

// Gateway status pills and the message box of a gateway tile.
inline const QColor stoneFill = QColor::fromRgba(0xFFF5F5F4);
inline const QColor stoneInk = QColor::fromRgba(0xFF78716C);
inline const QColor stoneDeep = QColor::fromRgba(0xFF57534E);
inline const QColor redFill = QColor::fromRgba(0xFFFEF2F2);
inline const QColor redInk = QColor::fromRgba(0xFFB91C1C);
inline const QColor amberFill = QColor::fromRgba(0xFFFFFBEB);
inline const QColor amberInk = QColor::fromRgba(0xFFB45309);
inline const QColor greenFill = QColor::fromRgba(0xFFECFDF5);
inline const QColor greenInk = QColor::fromRgba(0xFF047857);

// Domain states, team roles and link figures.
inline const QColor blue = QColor::fromRgba(0xFF0369A1);
inline const QColor indigo = QColor::fromRgba(0xFF4338CA);
inline const QColor owner = QColor::fromRgba(0xFFF59E0B);
inline const QColor grey = QColor::fromRgba(0xFF71717A);
inline const QColor red = QColor::fromRgba(0xFFDC2626);
inline const QColor statFill = QColor::fromRgba(0xFFF5F4FA);

// A colour at a share of its opacity (tinted boxes).
inline QColor faded(const QColor& c, double share) {
    QColor out = c;
    out.setAlphaF(share);
    return out;
}

}  // namespace channels_palette
