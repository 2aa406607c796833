#pragma once

#include "screens/route_list.h"

// Coupons. The screens of this area that other areas open.
namespace routes {

struct Coupons {
    static constexpr const char* kName = "CouponsScreen";
    static constexpr const char* kTitle = "الكوبونات";
};

using CouponsRoutes = List<Coupons>;

}  // namespace routes
