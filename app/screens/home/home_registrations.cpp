// The home area's pages in the screen registry: the shell's home destination opens the
// dashboard by route.

#include "screens/home/dashboard_screen.h"
#include "screens/screen_registry.h"
#include "screens/home/home_routes.h"

namespace {

const bool homeRegistered = [] {
    screens::registerRoute<routes::Dashboard>([](const routes::Dashboard&) { return new DashboardScreen; });
    return true;
}();

}  // namespace
