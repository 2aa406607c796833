#pragma once

#include <QString>
#include <optional>

#include "screens/route_list.h"

// The assistant and the AI tools. The screens of this area that other areas open.
namespace routes {

struct Assistant {
    static constexpr const char* kName = "AssistantScreen";
    static constexpr const char* kTitle = "مساعد كافريل";
    bool setupMode = false;       // opened by the setup guide
    std::optional<QString> page;  // the page key of the page-help menu that opened it
};
struct AiConnect {
    static constexpr const char* kName = "AiConnectScreen";
    static constexpr const char* kTitle = "ربط الذكاء الاصطناعي";
};
struct AiImport {
    static constexpr const char* kName = "AiImportScreen";
    static constexpr const char* kTitle = "استيراد بالذكاء";
    bool openCamera = false;  // true: the camera opens as soon as the page is shown
};

using AssistantRoutes = List<Assistant, AiConnect, AiImport>;

}  // namespace routes
