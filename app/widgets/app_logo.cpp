/*
 * Builds a square label that shows the app logo clipped to rounded corners, painted from a
 * resource image into a pixmap.
 */
#include "widgets/app_logo.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "ui/resource_image.h"

namespace kit {

QLabel* appLogo(int size) {
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("authLogo"));
    // The pixmap is always rendered at twice the logical size, whatever the screen's own ratio.
    const qreal dpr = 2.0;
    const QImage source = resource_image::read(QStringLiteral(":/assets/logo.png"));
    QPixmap rounded(QSize(size, size) * dpr);
    rounded.setDevicePixelRatio(dpr);
    rounded.fill(Qt::transparent);
    // If the image can't be read, the label keeps a transparent square of the same size.
    if (!source.isNull()) {
        QPainter p(&rounded);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        QPainterPath clip;
        // The corner radius is 22 % of the side, so a size of 50 gives 11-pixel corners.
        clip.addRoundedRect(QRectF(0, 0, size, size), size * 0.22, size * 0.22);
        p.setClipPath(clip);
        p.drawImage(QRectF(0, 0, size, size), source, QRectF(source.rect()));
    }
    label->setPixmap(rounded);
    label->setFixedSize(size, size);
    return label;
}

}  // namespace kit
