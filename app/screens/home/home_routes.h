#pragma once

#include "screens/route_list.h"

// The home dashboard. The screens of this area that other areas open.
namespace routes {

struct Dashboard {
    static constexpr const char* kName = "DashboardScreen";
    static constexpr const char* kTitle = "الرئيسية";
};

using HomeRoutes = List<Dashboard>;

}  // namespace routes
