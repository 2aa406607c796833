#pragma once

#include "screens/route_list.h"

// Reports and analytics. The screens of this area that other areas open.
namespace routes {

struct Analytics {
    static constexpr const char* kName = "AnalyticsScreen";
    static constexpr const char* kTitle = "التقارير والتحليلات";
};
struct ReferralLinks {
    static constexpr const char* kName = "ReferralLinksScreen";
    static constexpr const char* kTitle = "روابط الإحالة";
};
struct Traffic {
    static constexpr const char* kName = "TrafficScreen";
    static constexpr const char* kTitle = "الزيارات";
};
struct MerchantReports {
    static constexpr const char* kName = "MerchantReportsScreen";
    static constexpr const char* kTitle = "التقارير المفصّلة";
    int initialTab = 0;  // 0 sales, 1 orders, 2 product visits, 3 by source
};

using AnalyticsRoutes = List<Analytics, ReferralLinks, Traffic, MerchantReports>;

}  // namespace routes
