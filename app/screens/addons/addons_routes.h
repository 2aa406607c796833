#pragma once

#include <QString>
#include <optional>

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

namespace addons_screen {

// The screen where a tool is set up after it was switched on, by the add-on's setup name
// (what the assistant opens after it turned an add-on on); none for a name without one.
std::optional<routes::Route> addonSetupScreen(const QString& setup);

}  // namespace addons_screen
