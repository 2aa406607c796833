#include "ui/barcode_decoder.h"

#include <QImage>

#include "platform/desktop_plugins.h"

namespace barcode_decoder {

// ZXing lives in the camera plugin, loaded with the first decode.
std::vector<Decoded> decode(const QImage& image, int maxSide) {
    if (image.isNull()) return {};
    auto* camera = desktop_plugins::get<desktop_plugins::Camera>(desktop_plugins::kCamera);
    if (!camera) return {};
    std::vector<Decoded> out;
    for (const auto& code : camera->decode(image, maxSide)) out.push_back({code.text, code.format});
    return out;
}

bool available() { return desktop_plugins::get<desktop_plugins::Camera>(desktop_plugins::kCamera) != nullptr; }

}  // namespace barcode_decoder
