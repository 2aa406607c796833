// Writes a picture in the form the program draws without decoding it: "KRAW", the width and the
// height (32-bit little-endian), then the premultiplied ARGB32 rows in the machine's word order.
// Used at build time for the pictures of the first frame (app/ui/resource_image.h).
#include <QImage>
#include <QSaveFile>
#include <QtEndian>
#include <cstdio>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <picture> <output>\n", argv[0]);
        return 2;
    }
    QImage image(QString::fromLocal8Bit(argv[1]));
    if (image.isNull()) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[1]);
        return 1;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    QSaveFile out(QString::fromLocal8Bit(argv[2]));
    if (!out.open(QIODevice::WriteOnly)) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    char header[12] = {'K', 'R', 'A', 'W'};
    qToLittleEndian<quint32>(quint32(image.width()), header + 4);
    qToLittleEndian<quint32>(quint32(image.height()), header + 8);
    out.write(header, sizeof header);
    for (int y = 0; y < image.height(); ++y)
        out.write(reinterpret_cast<const char*>(image.constScanLine(y)), qsizetype(image.width()) * 4);
    if (!out.commit()) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
