#include "ui/resource_image.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>

namespace resource_image {

QImage read(const QString& path) {
    static QHash<QString, QImage> kept;
    if (auto it = kept.constFind(path); it != kept.constEnd()) return *it;
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    kept.insert(path, image);
    return image;
}

}  // namespace resource_image
