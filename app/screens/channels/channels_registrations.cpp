// The channel pages in the screen registry: the settings hub, the setup card, the journey
// and the help centre open payment methods, team and domain by route; the gateways open
// from the payment methods.

#include "screens/channels/domain_screen.h"
#include "screens/channels/payment_gateways_screen.h"
#include "screens/channels/payment_methods_screen.h"
#include "screens/channels/team_screen.h"
#include "screens/screen_registry.h"
#include "screens/channels/channels_routes.h"
#include "screens/settings/settings_routes.h"

namespace {

const bool channelsRegistered = [] {
    screens::registerRoute<routes::PaymentMethods>([](const routes::PaymentMethods&) { return new PaymentMethodsScreen; });
    screens::registerRoute<routes::PaymentGateways>([](const routes::PaymentGateways&) { return new PaymentGatewaysScreen; });
    screens::registerRoute<routes::Team>([](const routes::Team&) { return new TeamScreen; });
    screens::registerRoute<routes::Domain>([](const routes::Domain&) { return new DomainScreen; });
    return true;
}();

}  // namespace
