#pragma once

#include <QString>

#include "screens/route_list.h"

// Add-ons. The screens of this area that other areas open.
namespace routes {

struct Addons {
    static constexpr const char* kName = "AddonsScreen";
    static constexpr const char* kTitle = "الإضافات";
    QString source;  // "merchant" from the More hub
};

using AddonsRoutes = List<Addons>;

}  // namespace routes
