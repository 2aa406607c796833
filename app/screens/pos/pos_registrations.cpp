// The counter's pages in the screen registry, so the sign-in, the shell and the More hub
// open them by route.

#include "screens/pos/pos_screen.h"
#include "screens/pos/printer_settings_screen.h"
#include "screens/screen_registry.h"

namespace {

const bool registered = [] {
    screens::registerRoute<routes::Pos>([](const routes::Pos&) { return new PosScreen; });
    screens::registerRoute<routes::PrinterSettings>([](const routes::PrinterSettings&) { return new PrinterSettingsScreen; });
    return true;
}();

}  // namespace
