// The add-on pages in the screen registry: the More hub, the help centre and the guidance
// card open the catalogue; the settings hub opens the notification preferences and the
// integrations.

#include "screens/addons/addons_screen.h"
#include "screens/addons/integrations_screen.h"
#include "screens/addons/notification_prefs_screen.h"
#include "screens/screen_registry.h"
#include "screens/addons/addons_routes.h"
#include "screens/settings/settings_routes.h"

namespace {

const bool addonsRegistered = [] {
    screens::registerRoute<routes::Addons>([](const routes::Addons& r) {
        return new AddonsScreen(r.source == QLatin1String("zovedez") ? r.source : QStringLiteral("merchant"));
    });
    screens::registerRoute<routes::NotificationPrefs>([](const routes::NotificationPrefs&) { return new NotificationPrefsScreen; });
    screens::registerRoute<routes::Integrations>([](const routes::Integrations&) { return new IntegrationsScreen; });
    return true;
}();

}  // namespace
