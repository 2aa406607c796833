#pragma once

#include <QColor>
#include <QPointF>
#include <QRectF>

class QPainter;

// A soft drop shadow under a rounded box, as the design's "elevation" and "blur" values
// describe it: rings that fade out over `blur` pixels around the box moved by `offset`.
void paintSoftShadow(QPainter& painter, const QRectF& box, double radius, const QColor& color,
                     double blur, QPointF offset = {}, double spread = 0.0);

// The shadow of a surface raised by an elevation (8 for menus, 12 for dialogs).
void paintElevation(QPainter& painter, const QRectF& box, double radius, int elevation);
