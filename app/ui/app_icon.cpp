/*
 * Turns an icon name into an SVG resource path, renders that drawing through the SVG plugin into a
 * square image, and recolours every drawn pixel to one colour. pathFor chooses the 20- or 24-pixel
 * drawing and falls back to the other size. pixmap caches each result by name, size, colour and
 * ratio. icon bundles the 1x and 2x pixmaps of one icon.
 */
#include "ui/app_icon.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <cmath>

#include "platform/desktop_plugins.h"

namespace app_icon {

namespace {

// "search:filled" gives base "search" and style "filled"; any other suffix, or none, gives
// "regular". For px 16 the 20-pixel file is tried first, then the 24-pixel one. The result is an
// empty string when neither file exists.
QString pathFor(const QString& name, int px) {
    const QString base = name.section(':', 0, 0);
    const QString style = name.section(':', 1, 1) == QStringLiteral("filled")
                              ? QStringLiteral("filled")
                              : QStringLiteral("regular");
    // The 20-pixel drawings are finer at small sizes; 24 for everything larger.
    const QString preferred =
        QStringLiteral(":/assets/icons/%1_%2_%3.svg").arg(base).arg(px <= 20 ? 20 : 24).arg(style);
    if (QFile::exists(preferred)) return preferred;
    const QString other =
        QStringLiteral(":/assets/icons/%1_%2_%3.svg").arg(base).arg(px <= 20 ? 24 : 20).arg(style);
    return QFile::exists(other) ? other : QString();
}

}  // namespace

// Asks at size 24, but the fallback in pathFor means a drawing at either size makes the name
// exist.
bool exists(const QString& name) { return !pathFor(name, 24).isEmpty(); }

QPixmap pixmap(const QString& name, int px, const QColor& color, double dpr) {
    static QHash<QString, QPixmap> cache;
    const QString key = QStringLiteral("%1|%2|%3|%4").arg(name).arg(px).arg(color.rgba()).arg(dpr);
    if (auto it = cache.constFind(key); it != cache.constEnd()) return *it;

    // For px 20 at dpr 1.5 the square is 30 device pixels; qMax keeps a zero or negative size at
    // one pixel.
    const int side = qMax(1, int(std::ceil(px * dpr)));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QString path = pathFor(name, px);
    // Without the drawings' plugin an icon stays empty, as one whose drawing is missing.
    auto* svg = desktop_plugins::get<desktop_plugins::Svg>(desktop_plugins::kSvg);
    if (!path.isEmpty() && svg) {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        svg->render(path, p, QRectF(0, 0, side, side));
        // SourceIn keeps the drawing's alpha and replaces its colour, so the icon comes out in
        // `color` alone.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(image.rect(), color);
    }
    QPixmap out = QPixmap::fromImage(image);
    out.setDevicePixelRatio(dpr);
    // Past 512 entries the whole cache is emptied at once, not one entry at a time.
    if (cache.size() > 512) cache.clear();
    cache.insert(key, out);
    return out;
}

QIcon icon(const QString& name, const QColor& color, int px) {
    QIcon out;
    out.addPixmap(pixmap(name, px, color, 1.0));
    out.addPixmap(pixmap(name, px, color, 2.0));
    return out;
}

}  // namespace app_icon
