// The design screens in the screen registry, so the product list and editor open the
// storefront preview by route.

#include "screens/design/store_preview_screen.h"
#include "screens/screen_registry.h"

namespace {

const bool registered = [] {
    screens::registerRoute<routes::StorePreview>([](const routes::StorePreview& r) {
        return new StorePreviewScreen(r.fields ? *r.fields : StorePreviewFields{});
    });
    return true;
}();

}  // namespace
