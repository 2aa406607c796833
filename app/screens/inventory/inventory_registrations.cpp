// The inventory screens in the screen registry, so the hub and the help centre open them by route.

#include "screens/inventory/stock_screen.h"
#include "screens/screen_registry.h"

namespace {

const bool registered = [] {
    screens::registerRoute<routes::Stock>([](const routes::Stock&) { return new InventoryScreen; });
    return true;
}();

}  // namespace
