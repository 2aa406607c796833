// The analytics pages in the screen registry: the More hub and the journey open the
// analytics screen by route; traffic, referral links and the reports open from it.

#include "screens/analytics/analytics_screen.h"
#include "screens/screen_registry.h"

namespace {

const bool registered = [] {
    screens::registerRoute<routes::Analytics>([](const routes::Analytics&) { return new AnalyticsScreen; });
    return true;
}();

}  // namespace
