/*
 * Produces camera images for the barcode tests. render asks zint for a bitmap with quiet zones and
 * copies it out before freeing the symbol. frame centres that bitmap on a white canvas, turns it
 * and can soften it with repeated 3×3 box blurs, while blankFrame gives a white VGA image with no
 * code. ScriptedFrames stands in for a camera: the test pushes images through show and can make
 * start report a named failure.
 */
#include "barcode_frames.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <QTransform>
#include <stdexcept>
#include <zint.h>

namespace barcode_frames {

namespace {

// Both EAN kinds map to zint's one EAN symbology, which picks EAN-8 or EAN-13 from the digit count
// of the data; the return after the switch covers enum values outside the listed cases.
int symbologyOf(Symbology s) {
    switch (s) {
    case Symbology::Ean13:
    case Symbology::Ean8: return BARCODE_EANX;
    case Symbology::UpcA: return BARCODE_UPCA;
    case Symbology::Code128: return BARCODE_CODE128;
    }
    return BARCODE_CODE128;
}

// Averages each pixel with its in-bounds neighbours, so n is 9 inside, 6 on an edge and 4 in a
// corner, never zero; the result is Grayscale8 whatever the input format.
QImage boxBlur(const QImage& in) {
    const QImage src = in.convertToFormat(QImage::Format_Grayscale8);
    QImage out(src.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < src.height(); ++y) {
        uchar* o = out.scanLine(y);
        for (int x = 0; x < src.width(); ++x) {
            int sum = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= src.height()) continue;
                const uchar* row = src.constScanLine(yy);
                for (int dx = -1; dx <= 1; ++dx) {
                    const int xx = x + dx;
                    if (xx < 0 || xx >= src.width()) continue;
                    sum += row[xx];
                    ++n;
                }
            }
            o[x] = static_cast<uchar>(sum / n);
        }
    }
    return out;
}

}  // namespace

QImage render(Symbology symbology, const QString& data, int scale) {
    zint_symbol* sym = ZBarcode_Create();
    sym->symbology = symbologyOf(symbology);
    sym->scale = static_cast<float>(scale);
    sym->output_options |= BARCODE_QUIET_ZONES;
    const QByteArray bytes = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer(sym, reinterpret_cast<const unsigned char*>(bytes.constData()),
                                              static_cast<int>(bytes.size()), 0);
    if (rc >= ZINT_ERROR) {
        const std::string why = sym->errtxt;
        ZBarcode_Delete(sym);
        throw std::runtime_error("zint: " + why);
    }
    // This QImage does not own zint's buffer, so it is copied before ZBarcode_Delete frees it; the
    // row stride of width × 3 matches packed RGB rows.
    QImage image(sym->bitmap, sym->bitmap_width, sym->bitmap_height, sym->bitmap_width * 3, QImage::Format_RGB888);
    QImage copy = image.copy();
    ZBarcode_Delete(sym);
    return copy;
}

QImage blankFrame() {
    QImage f(640, 480, QImage::Format_RGB32);
    f.fill(Qt::white);
    return f;
}

QImage frame(Symbology symbology, const QString& data, Look look) {
    const QImage code = render(symbology, data);
    // Large enough for the code in any turn, and never smaller than a VGA frame.
    const int diagonal = static_cast<int>(std::hypot(code.width(), code.height())) + 60;
    QImage f(std::max(640, diagonal), std::max(480, diagonal), QImage::Format_RGB32);
    f.fill(Qt::white);
    {
        QPainter p(&f);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.translate(f.width() / 2.0, f.height() / 2.0);
        p.rotate(look.angle);
        p.drawImage(QPointF(-code.width() / 2.0, -code.height() / 2.0), code);
    }
    for (int i = 0; i < look.blurPasses; ++i) f = boxBlur(f);
    return f;
}

}  // namespace barcode_frames

void ScriptedFrames::start() {
    started = true;
    if (failOnStart.isEmpty()) return;
    // The name is copied now, and the zero-delay timer makes failed arrive only once the event
    // loop runs, after start has returned with started already true.
    const QString name = failOnStart;
    QTimer::singleShot(0, this, [this, name] { Q_EMIT failed(name); });
}
