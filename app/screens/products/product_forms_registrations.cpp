// The product forms in the screen registry, so the product list, the dashboard, the journey
// and the search open them by route.

#include "screens/products/add_product_screen.h"
#include "screens/products/edit_product_screen.h"
#include "screens/screen_registry.h"
#include "screens/products/products_routes.h"

namespace {

const bool productFormsRegistered = [] {
    screens::registerRoute<routes::AddProduct>([](const routes::AddProduct&) { return new AddProductScreen; });
    screens::registerRoute<routes::EditProduct>(
        [](const routes::EditProduct& r) { return new EditProductScreen(r.productId, r.openPhotoStyles); });
    return true;
}();

}  // namespace
