#pragma once

#include <QColor>

// Colours the shared controls use beyond the theme's own tokens (AppTheme), named in one
// place so that no control carries a literal of its own.
namespace ui_tokens {

inline const QColor skeletonFill = QColor::fromRgba(0xFFECE9F8);  // placeholder blocks
inline const QColor groupFill = QColor::fromRgba(0xFFF5F4FA);     // form groups, empty thumbnails
inline const QColor tipBubble = QColor::fromRgba(0xFF1E1B3A);     // help-tip bubble
inline const QColor tipBubbleShadow = QColor::fromRgba(0x4D14122D);
inline const QColor paneFill = QColor::fromRgba(0xFFF9F9F9);  // pages inside the shell's panes
inline const QColor switchThumbShadow = QColor::fromRgba(0x2E0F0F19);
inline const QColor switchThumbEdge = QColor::fromRgba(0x0F0F0F19);

}  // namespace ui_tokens
