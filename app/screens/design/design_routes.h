#pragma once

#include <QString>

#include "screens/route_list.h"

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

using DesignRoutes = List<StoreDesign, StorePopup>;

}  // namespace routes
