/*
 * Paints soft drop shadows under rounded boxes by stacking translucent rounded rectangles that
 * grow outward from the box. paintElevation layers two of them in the theme's ink: a wider,
 * fainter ambient shadow and a tighter, darker key shadow set lower.
 */
#include "ui/soft_shadow.h"

#include <QPainter>
#include <QPainterPath>
#include <cmath>

#include "ui/theme.h"

void paintSoftShadow(QPainter& painter, const QRectF& box, double radius, const QColor& color,
                     double blur, QPointF offset, double spread) {
    if (color.alpha() == 0) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF base = box.translated(offset).adjusted(-spread, -spread, spread, spread);
    // A blur of half a pixel or less draws one solid box in the full colour, its corners grown by
    // the spread.
    if (blur <= 0.5) {
        painter.setBrush(color);
        painter.drawRoundedRect(base, radius + spread, radius + spread);
        painter.restore();
        return;
    }
    // Concentric rings from the outside in; each adds a little opacity, which sums to a
    // smooth fall-off close to a Gaussian blur of the box.
    const int steps = qBound(3, int(std::ceil(blur / 1.5)), 16);
    // The alpha is split evenly across the rings, so where they all overlap the opacity builds to
    // near the colour's own.
    const double alphaPerStep = color.alphaF() / steps;
    for (int i = 0; i < steps; ++i) {
        // Blur 6 gives 4 steps, with rings grown by 3, 2.25, 1.5 and 0.75 pixels; the outermost
        // grows by half the blur.
        const double grow = blur * (1.0 - double(i) / steps) * 0.5;
        QColor c = color;
        c.setAlphaF(float(alphaPerStep));
        painter.setBrush(c);
        painter.drawRoundedRect(base.adjusted(-grow, -grow, grow, grow), radius + grow,
                                radius + grow);
    }
    painter.restore();
}

void paintElevation(QPainter& painter, const QRectF& box, double radius, int elevation) {
    QColor key = AppTheme::ink;
    key.setAlphaF(0.14f);
    QColor ambient = AppTheme::ink;
    ambient.setAlphaF(0.08f);
    // Elevation 8 gives an ambient blur of 9.6 at offset 2, and a key blur of 6.4 at offset 4.
    paintSoftShadow(painter, box, radius, ambient, elevation * 1.2, QPointF(0, elevation * 0.25));
    paintSoftShadow(painter, box, radius, key, elevation * 0.8, QPointF(0, elevation * 0.5));
}
