// The store settings in the screen registry: the hubs, the setup card, the journey, the help
// centre and the add-on catalogue open it by route, on a tab or at a section.

#include "screens/screen_registry.h"
#include "screens/settings/settings_screen.h"
#include "screens/settings/store_location_screen.h"
#include "screens/settings/settings_routes.h"

namespace {

const bool settingsRegistered = [] {
    screens::registerRoute<routes::Settings>(
        [](const routes::Settings& r) { return new SettingsScreen(r.tab, r.focus); });
    screens::registerRoute<routes::StoreLocation>(
        [](const routes::StoreLocation& r) { return new StoreLocationScreen(r.lat, r.lng); });
    return true;
}();

}  // namespace
