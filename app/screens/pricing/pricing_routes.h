#pragma once

#include "screens/route_list.h"

// Pricing tools. The screens of this area that other areas open.
namespace routes {

struct Pricing {
    static constexpr const char* kName = "PricingScreen";
    static constexpr const char* kTitle = "التسعير ونسبة الربح";
};

using PricingRoutes = List<Pricing>;

}  // namespace routes
