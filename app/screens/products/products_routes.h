#pragma once

#include <QString>

#include "screens/route_list.h"

// The catalogue. The screens of this area that other areas open.
namespace routes {

struct Products {
    static constexpr const char* kName = "ProductsScreen";
    static constexpr const char* kTitle = "المنتجات";
    QString categoryId;  // empty: every category
};
struct Categories {
    static constexpr const char* kName = "CategoriesScreen";
    static constexpr const char* kTitle = "الفئات";
    bool returnChoice = false;  // false: "show products" opens the product list
};
struct AddProduct {
    static constexpr const char* kName = "AddProductScreen";
    static constexpr const char* kTitle = "إضافة منتج";
};
struct EditProduct {
    static constexpr const char* kName = "EditProductScreen";
    static constexpr const char* kTitle = "تعديل المنتج";
    QString productId;
    bool openPhotoStyles = false;
};

using ProductsRoutes = List<Products, Categories, AddProduct, EditProduct>;

}  // namespace routes
