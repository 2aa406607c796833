#pragma once

#include <QColor>

namespace AppTheme {

// The colour at `alpha` of full opacity: the tinted grounds and soft borders of cards and
// boxes. Its own header, so that an area's style header can use it without the theme's.
inline QColor atAlpha(QColor c, double alpha) {
    c.setAlphaF(static_cast<float>(alpha));
    return c;
}

}  // namespace AppTheme
