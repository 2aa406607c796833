// The digital pages in the screen registry: the "More" hub and the add-on catalogue open the
// hub; the product editor opens a product's delivery set-up.

#include "screens/digital/digital_hub_screen.h"
#include "screens/digital/digital_product_screen.h"
#include "screens/screen_registry.h"
#include "screens/digital/digital_routes.h"

namespace {

const bool digitalRegistered = [] {
    screens::registerRoute<routes::DigitalHub>([](const routes::DigitalHub&) { return new DigitalHubScreen; });
    screens::registerRoute<routes::DigitalProduct>([](const routes::DigitalProduct& r) {
        return new DigitalProductScreen(r.productId, r.productName, r.suggestedKind);
    });
    return true;
}();

}  // namespace
