#include <QImageReader>
#include <QResource>
#include <QTemporaryDir>
#include <QtEndian>
#include <cstring>
#include <gtest/gtest.h>

#include "ui/resource_image.h"

namespace {

QImage decodedPng(const QString& path) {
    QImageReader reader(path, "png");
    return reader.read().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// Pixels, size and form; the colour-space tag a PNG carries is not drawn by the painter and the
// raw form does not keep it.
bool samePixels(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return false;
    for (int y = 0; y < a.height(); ++y) {
        if (std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.width()) * 4) != 0) return false;
    }
    return true;
}

// The pictures of the first frame are read from their raw form, and it holds the very pixels
// of the picture they were made from.
TEST(ResourceImage, TheFirstFramePicturesComeRawWithThePixelsOfTheirPng) {
    for (const QString& path : {QStringLiteral(":/assets/logo.png"), QStringLiteral(":/assets/logo-64.png")}) {
        SCOPED_TRACE(path.toStdString());
        const QResource raw(QStringLiteral(":/raw/") + path.mid(2) + QStringLiteral(".argb"));
        ASSERT_TRUE(raw.isValid());
        const QImage fromRaw = resource_image::fromRaw(raw.data(), raw.size());
        const QImage png = decodedPng(path);
        ASSERT_FALSE(png.isNull());
        EXPECT_TRUE(samePixels(fromRaw, png));
        EXPECT_TRUE(samePixels(resource_image::read(path), png));
    }
    // A picture with no raw form is decoded as before.
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.png"));
    QImage picture(5, 4, QImage::Format_ARGB32);
    picture.fill(QColor(10, 200, 30, 128));
    ASSERT_TRUE(picture.save(other, "PNG"));
    EXPECT_TRUE(samePixels(resource_image::read(other), decodedPng(other)));
}

QByteArray rawOf(quint32 w, quint32 h, qint64 pixelBytes, const char* magic = "KRAW") {
    QByteArray data(12, '\0');
    std::memcpy(data.data(), magic, 4);
    qToLittleEndian<quint32>(w, data.data() + 4);
    qToLittleEndian<quint32>(h, data.data() + 8);
    data.append(QByteArray(pixelBytes, '\x7f'));
    return data;
}

TEST(ResourceImage, RawDataThatIsNotWholeGivesNoPicture) {
    struct Case {
        const char* name;
        QByteArray data;
        bool readable;
    };
    const Case cases[] = {
        {"whole", rawOf(3, 2, 3 * 2 * 4), true},
        {"a byte short", rawOf(3, 2, 3 * 2 * 4 - 1), false},
        {"a byte over", rawOf(3, 2, 3 * 2 * 4 + 1), false},
        {"header only", rawOf(3, 2, 0), false},
        {"cut header", rawOf(3, 2, 0).left(7), false},
        {"other magic", rawOf(3, 2, 3 * 2 * 4, "PNG\x89"), false},
        {"no width", rawOf(0, 2, 0), false},
        // Sizes whose product wraps in 32 bits must not pass for a small picture.
        {"wrapping size", rawOf(65536, 65536, 0), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = resource_image::fromRaw(reinterpret_cast<const uchar*>(c.data.constData()), c.data.size());
        EXPECT_EQ(!image.isNull(), c.readable);
        if (c.readable) {
            EXPECT_EQ(image.size(), QSize(3, 2));
            EXPECT_EQ(image.pixel(2, 1), 0x7f7f7f7fu);
        }
    }
}

}  // namespace
