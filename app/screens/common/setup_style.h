#pragma once

#include <QColor>

#include "ui/theme.h"

// What the sign-in and registration pages share with the setup card of the home page.
namespace setup_style {

constexpr int rowIcon = 22;  // the icon at the start of a step or option row

}  // namespace setup_style

// Colours of the sign-in, registration and setup pages that the general palette of the
// theme does not have: tints behind a remembered sign-in or a chosen card, the sky-blue
// how-to panel and the greens of a finished setup step.
namespace AppTheme {

inline const QColor indigoTint = QColor::fromRgba(0xFFEEF0FF);  // a chosen card, the remembered sign-in
inline const QColor skyFill = QColor::fromRgba(0xFFF0F9FF);     // the how-to panel
inline const QColor skyLine = QColor::fromRgba(0xFFBAE6FD);
inline const QColor skyInk = QColor::fromRgba(0xFF075985);
inline const QColor skyDot = QColor::fromRgba(0xFF0284C7);
inline const QColor doneTint = QColor::fromRgba(0xFFECFDF5);    // a finished step's box
inline const QColor doneLine = QColor::fromRgba(0xFFA7F3D0);
inline const QColor doneBright = QColor::fromRgba(0xFF34D399);  // the ring of a finished step

}  // namespace AppTheme
