// The analytics pages in the screen registry: the More hub and the journey open the
// analytics screen by route; traffic, referral links and the reports open from it, and by
// route from the add-on catalogue and the help centre.

#include "screens/analytics/analytics_screen.h"
#include "screens/analytics/merchant_reports_screen.h"
#include "screens/analytics/referral_links_screen.h"
#include "screens/analytics/traffic_screen.h"
#include "screens/screen_registry.h"
#include "screens/analytics/analytics_routes.h"

namespace {

const bool analyticsRegistered = [] {
    screens::registerRoute<routes::Analytics>([](const routes::Analytics&) { return new AnalyticsScreen; });
    screens::registerRoute<routes::ReferralLinks>([](const routes::ReferralLinks&) { return new ReferralLinksScreen; });
    screens::registerRoute<routes::Traffic>([](const routes::Traffic&) { return new TrafficScreen; });
    screens::registerRoute<routes::MerchantReports>(
        [](const routes::MerchantReports& r) { return new MerchantReportsScreen(r.initialTab); });
    return true;
}();

}  // namespace
