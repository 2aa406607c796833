// The catalogue pages in the screen registry: the shell's products destination and the
// More hub's categories open them by route.

#include "screens/products/categories_screen.h"
#include "screens/products/products_screen.h"
#include "screens/screen_registry.h"
#include "screens/products/products_routes.h"

namespace {

const bool productsRegistered = [] {
    screens::registerRoute<routes::Products>([](const routes::Products& r) { return new ProductsScreen(r.categoryId); });
    screens::registerRoute<routes::Categories>(
        [](const routes::Categories& r) { return new CategoriesScreen(r.returnChoice); });
    return true;
}();

}  // namespace
