#pragma once

#include <QString>
#include <optional>

#include "screens/route_list.h"

// The assistant. The screens of this area that other areas open.
namespace routes {

struct Assistant {
    static constexpr const char* kName = "AssistantScreen";
    static constexpr const char* kTitle = "مساعد كافريل";
    bool setupMode = false;       // opened by the setup guide
    std::optional<QString> page;  // the page key of the page-help menu that opened it
};

using AssistantRoutes = List<Assistant>;

}  // namespace routes
