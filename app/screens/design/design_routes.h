#pragma once

#include <QString>
#include <memory>

#include "screens/route_list.h"

struct StorePreviewFields;

// Store design. The screens of this area that other areas open.
namespace routes {

struct StoreDesign {
    static constexpr const char* kName = "StoreDesignScreen";
    static constexpr const char* kTitle = "تصميم المتجر";
    QString area;  // empty: the editor's first area
};
struct StorePopup {
    static constexpr const char* kName = "StorePopupScreen";
    static constexpr const char* kTitle = "النافذة المنبثقة";
};

// The storefront as customers will see it: unsaved design values, or one link (a product).
struct StorePreview {
    static constexpr const char* kName = "StorePreviewScreen";
    static constexpr const char* kTitle = "معاينة متجرك";
    std::shared_ptr<const StorePreviewFields> fields;  // none: the storefront as it is
};

using DesignRoutes = List<StoreDesign, StorePopup, StorePreview>;

}  // namespace routes
