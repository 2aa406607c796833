#pragma once

#include <QString>
#include <vector>

class QImage;

// Barcodes in a picture: a camera frame or a rendered label.
namespace barcode_decoder {

struct Decoded {
    QString text;
    QString format;  // "EAN-13", "UPC-A", "Code128", …
};

// Every symbology, also turned a quarter or upside down. Frames wider or higher than
// `maxSide` are scaled down first, which keeps a live camera responsive.
// Nothing is found where the camera plugin (which holds the decoder) is missing.
[[nodiscard]] std::vector<Decoded> decode(const QImage& image, int maxSide = 1280);
// False where the decoder cannot be loaded.
[[nodiscard]] bool available();

}  // namespace barcode_decoder
