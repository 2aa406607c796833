// The guidance screens in the screen registry: the More hub, the dashboard and the help
// centre open them by route.

#include "screens/guidance/help_center_screen.h"
#include "screens/guidance/journey_screen.h"
#include "screens/guidance/lessons_screen.h"
#include "screens/screen_registry.h"
#include "screens/guidance/guidance_routes.h"

namespace {

const bool guidanceRegistered = [] {
    screens::registerRoute<routes::Lessons>([](const routes::Lessons& r) { return new LessonsScreen(r.tab); });
    screens::registerRoute<routes::Journey>([](const routes::Journey&) { return new JourneyScreen; });
    screens::registerRoute<routes::HelpCenter>([](const routes::HelpCenter&) { return new HelpCenterScreen; });
    return true;
}();

}  // namespace
