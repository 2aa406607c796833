#pragma once

#include "screens/route_list.h"

// Store channels and team. The payment methods, team and domain routes are declared with
// the settings that open them; this area adds the screens only it opens.
namespace routes {

struct PaymentGateways {
    static constexpr const char* kName = "PaymentGatewaysScreen";
    static constexpr const char* kTitle = "بوابات الدفع الإلكتروني";
};

using ChannelsRoutes = List<PaymentGateways>;

}  // namespace routes
