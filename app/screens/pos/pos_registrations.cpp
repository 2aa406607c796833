// The counter's printing pages in the screen registry, so the More hub and the invoice
// list open them by route.

#include "screens/pos/printer_settings_screen.h"
#include "screens/screen_registry.h"

namespace {

const bool registered = [] {
    screens::registerRoute<routes::PrinterSettings>([](const routes::PrinterSettings&) { return new PrinterSettingsScreen; });
    return true;
}();

}  // namespace
