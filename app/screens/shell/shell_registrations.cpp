// The frame's pages in the screen registry, so code outside it (the splash, the sign-in, the
// counter's way back to the store) can open them by route.

#include "screens/screen_registry.h"
#include "screens/shell/global_search_screen.h"
#include "screens/shell/more_screen.h"
#include "screens/shell/settings_hub_screen.h"
#include "screens/shell/shell_screen.h"
#include "screens/shell/shell_routes.h"

namespace {

const bool shellRegistered = [] {
    screens::registerRoute<routes::Shell>([](const routes::Shell&) { return new ShellScreen; });
    screens::registerRoute<routes::More>([](const routes::More&) { return new MoreScreen; });
    screens::registerRoute<routes::SettingsHub>([](const routes::SettingsHub&) { return new SettingsHubScreen; });
    screens::registerRoute<routes::GlobalSearch>([](const routes::GlobalSearch&) { return new GlobalSearchScreen; });
    return true;
}();

}  // namespace
