// The coupons page in the screen registry: the dashboard's quick actions, the More hub, the
// guidance journey and the assistant open it by route.

#include "screens/coupons/coupons_screen.h"
#include "screens/screen_registry.h"
#include "screens/coupons/coupons_routes.h"

namespace {

const bool couponsRegistered = [] {
    screens::registerRoute<routes::Coupons>([](const routes::Coupons&) { return new CouponsScreen; });
    return true;
}();

}  // namespace
