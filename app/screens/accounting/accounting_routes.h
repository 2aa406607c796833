#pragma once

#include "screens/route_list.h"

// The books. The screens of this area that other areas open.
namespace routes {

struct Accounting {
    static constexpr const char* kName = "AccountingScreen";
    static constexpr const char* kTitle = "المحاسبة";
};

using AccountingRoutes = List<Accounting>;

}  // namespace routes
