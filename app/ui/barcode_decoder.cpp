#include "ui/barcode_decoder.h"

#include <QImage>

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

namespace barcode_decoder {

std::vector<Decoded> decode(const QImage& image, int maxSide) {
    if (image.isNull()) return {};
    QImage gray = image;
    if (maxSide > 0 && (gray.width() > maxSide || gray.height() > maxSide))
        gray = gray.scaled(maxSide, maxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    gray = gray.convertToFormat(QImage::Format_Grayscale8);

    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Any);
    hints.setTryHarder(true);
    hints.setTryRotate(true);
    // One code per frame is all a scan uses; asking for more also trips an assertion of the
    // library when one linear code is found on several rows of a large frame.
    hints.setMaxNumberOfSymbols(1);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                static_cast<int>(gray.bytesPerLine()));
    std::vector<Decoded> out;
    for (const ZXing::Result& r : ZXing::ReadBarcodes(view, hints)) {
        if (!r.isValid()) continue;
        out.push_back({QString::fromStdString(r.text()), QString::fromStdString(ZXing::ToString(r.format()))});
    }
    return out;
}

}  // namespace barcode_decoder
