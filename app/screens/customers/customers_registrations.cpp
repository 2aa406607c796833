// The customer-side pages in the screen registry, so the More hub, the add-on catalogue
// the help centre and the journey open them by route.

#include "screens/customers/abandoned_carts_screen.h"
#include "screens/customers/customers_screen.h"
#include "screens/customers/newsletter_screen.h"
#include "screens/customers/reviews_screen.h"
#include "screens/customers/wallet_topups_screen.h"
#include "screens/screen_registry.h"
#include "screens/customers/customers_routes.h"

namespace {

const bool customersRegistered = [] {
    screens::registerRoute<routes::Customers>([](const routes::Customers&) { return new CustomersScreen; });
    screens::registerRoute<routes::AbandonedCarts>([](const routes::AbandonedCarts&) { return new AbandonedCartsScreen; });
    screens::registerRoute<routes::WalletTopups>([](const routes::WalletTopups&) { return new WalletTopupsScreen; });
    screens::registerRoute<routes::Reviews>([](const routes::Reviews&) { return new ReviewsScreen; });
    screens::registerRoute<routes::Newsletter>([](const routes::Newsletter&) { return new NewsletterScreen; });
    return true;
}();

}  // namespace
