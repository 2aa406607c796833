// The store assistant in the screen registry: the dashboard, the journey, the page help and
// the setup offer open it by route.

#include "screens/assistant/assistant_screen.h"
#include "screens/screen_registry.h"
#include "screens/assistant/assistant_routes.h"

namespace {

const bool assistantRegistered = [] {
    screens::registerRoute<routes::Assistant>(
        [](const routes::Assistant& r) { return new AssistantScreen(r.setupMode, r.page); });
    return true;
}();

}  // namespace
