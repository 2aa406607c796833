/*
 * Turns a resource path into a premultiplied image and keeps it per path. read looks in its cache
 * first; otherwise decode tries the uncompressed raw twin under ":/raw/" through fromRaw, and
 * falls back to an image reader only when that twin is missing or malformed.
 */
#include "ui/resource_image.h"

#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QResource>
#include <QtEndian>
#include <cstring>

namespace resource_image {

QImage fromRaw(const uchar* data, qint64 size) {
    constexpr qint64 header = 12;
    if (!data || size < header || std::memcmp(data, "KRAW", 4) != 0) return {};
    const quint32 width = qFromLittleEndian<quint32>(data + 4);
    const quint32 height = qFromLittleEndian<quint32>(data + 8);
    if (width == 0 || height == 0 || width > 16384 || height > 16384) return {};
    const qint64 row = qint64(width) * 4;
    // The size must match exactly: a 2 by 3 image needs 12 + 8 × 3 = 36 bytes, so a short or
    // padded buffer is refused.
    if (size != header + row * height) return {};
    QImage image(int(width), int(height), QImage::Format_ARGB32_Premultiplied);
    if (image.isNull()) return {};
    // Copied: resource data need not be aligned as the image's rows must be.
    for (quint32 y = 0; y < height; ++y) std::memcpy(image.scanLine(int(y)), data + header + row * y, size_t(row));
    return image;
}

namespace {

QImage decode(const QString& path) {
    if (path.startsWith(QLatin1String(":/"))) {
        const QResource raw(QStringLiteral(":/raw/") + path.mid(2) + QStringLiteral(".argb"));
        // A compressed resource's data is its compressed bytes, so only an uncompressed one can be
        // copied as pixels.
        if (raw.isValid() && raw.compressionAlgorithm() == QResource::NoCompression) {
            QImage image = fromRaw(raw.data(), raw.size());
            if (!image.isNull()) return image;
        }
    }
    QImageReader reader(path, QFileInfo(path).suffix().toLower().toLatin1());
    reader.setAutoDetectImageFormat(false);
    QImage image = reader.read();
    if (!image.isNull() && image.format() != QImage::Format_ARGB32_Premultiplied)
        image.convertTo(QImage::Format_ARGB32_Premultiplied);
    return image;
}

}  // namespace

QImage read(const QString& path) {
    static QHash<QString, QImage> kept;
    if (auto it = kept.constFind(path); it != kept.constEnd()) return *it;
    QImage image = decode(path);
    // A null image is kept too, so a missing path is not read again.
    kept.insert(path, image);
    return image;
}

}  // namespace resource_image
