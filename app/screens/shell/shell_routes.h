#pragma once

#include "screens/route_list.h"

// The frame and its hubs. The screens of this area that other areas open.
namespace routes {

struct Shell {
    static constexpr const char* kName = "ShellScreen";
    static constexpr const char* kTitle = "كافريل";
};
struct More {
    static constexpr const char* kName = "MoreScreen";
    static constexpr const char* kTitle = "المزيد";
};
struct SettingsHub {
    static constexpr const char* kName = "SettingsHubScreen";
    static constexpr const char* kTitle = "الإعدادات";
};
struct GlobalSearch {
    static constexpr const char* kName = "GlobalSearchScreen";
    static constexpr const char* kTitle = "بحث";
};

using ShellRoutes = List<Shell, More, SettingsHub, GlobalSearch>;

}  // namespace routes
