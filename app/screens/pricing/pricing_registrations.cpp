// The pricing page in the screen registry: the product list's menu opens it by route.

#include "screens/pricing/pricing_screen.h"
#include "screens/screen_registry.h"
#include "screens/pricing/pricing_routes.h"

namespace {

const bool pricingRegistered = [] {
    screens::registerRoute<routes::Pricing>([](const routes::Pricing&) { return new PricingScreen; });
    return true;
}();

}  // namespace
