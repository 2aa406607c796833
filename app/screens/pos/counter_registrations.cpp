// The counter's camera scanner in the screen registry, so other areas open it by name to
// read one code into a field or a search.

#include <QVariantList>

#include "screens/pos/camera_scanner_screen.h"
#include "screens/screen_registry.h"

namespace {

const bool registered = [] {
    screens::registerScreenArgs(QStringLiteral("ScannerScreen"), [](const QVariantList& args) {
        return new ScannerScreen(args.value(0).toString());
    });
    return true;
}();

}  // namespace
