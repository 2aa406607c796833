#pragma once

#include "screens/route_list.h"

// Guidance. The screens of this area that other areas open.
namespace routes {

struct Journey {
    static constexpr const char* kName = "JourneyScreen";
    static constexpr const char* kTitle = "رحلة أول زبون";
};
struct Lessons {
    static constexpr const char* kName = "LessonsScreen";
    static constexpr const char* kTitle = "دروس الفيديو";
    int tab = 0;  // clamped to 0..1 by the screen
};
struct HelpCenter {
    static constexpr const char* kName = "HelpCenterScreen";
    static constexpr const char* kTitle = "مركز المساعدة";
};

using GuidanceRoutes = List<Journey, Lessons, HelpCenter>;

}  // namespace routes
