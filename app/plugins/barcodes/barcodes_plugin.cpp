// The barcode encoder (zint): shelf labels and the store's QR code, drawn as vectors.
#include <memory>
#include <zint.h>

#include "platform/desktop_plugins.h"

namespace {

using desktop_plugins::EncodedSymbol;
using desktop_plugins::SymbolKind;

class ZintBarcodes final : public desktop_plugins::Barcodes {
public:
    std::optional<EncodedSymbol> encode(SymbolKind kind, const QByteArray& data) override {
        std::unique_ptr<zint_symbol, void (*)(zint_symbol*)> sym(ZBarcode_Create(), ZBarcode_Delete);
        if (!sym) return std::nullopt;
        switch (kind) {
            case SymbolKind::Ean13:
            case SymbolKind::Ean8:
                sym->symbology = BARCODE_EANX_CHK;
                break;
            case SymbolKind::UpcA:
                sym->symbology = BARCODE_UPCA_CHK;
                break;
            case SymbolKind::Code128:
                sym->symbology = BARCODE_CODE128;
                break;
            case SymbolKind::Qr:
                sym->symbology = BARCODE_QRCODE;
                sym->option_1 = 3;  // error correction level Q; the version is the smallest that holds it
                sym->input_mode = DATA_MODE;
                break;
        }
        if (kind != SymbolKind::Qr) {
            sym->show_hrt = 0;  // the code line is drawn by the document in its own font
            sym->output_options |= BARCODE_QUIET_ZONES;
        }
        const int rc = ZBarcode_Encode(sym.get(), reinterpret_cast<const unsigned char*>(data.constData()),
                                       static_cast<int>(data.size()));
        if (rc >= ZINT_ERROR) return std::nullopt;
        if (ZBarcode_Buffer_Vector(sym.get(), 0) >= ZINT_ERROR || !sym->vector) return std::nullopt;
        EncodedSymbol out;
        out.width = sym->vector->width;
        out.height = sym->vector->height;
        for (const zint_vector_rect* r = sym->vector->rectangles; r; r = r->next) {
            // Colour 0 is the foreground; other colours are whitespace boxes.
            if (r->colour == 0 || r->colour == -1) out.dark.emplace_back(r->x, r->y, r->width, r->height);
        }
        if (out.dark.empty() || out.width <= 0 || out.height <= 0) return std::nullopt;
        return out;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static ZintBarcodes barcodes;
    return static_cast<desktop_plugins::Barcodes*>(&barcodes);
}
