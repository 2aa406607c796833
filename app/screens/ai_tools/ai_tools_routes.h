#pragma once

#include <QString>
#include <optional>

#include "screens/route_list.h"

// The AI tools: the import of products from text or pictures, and the connection for outside AI
// clients. The screens of this area that other areas open.
namespace routes {

struct AiConnect {
    static constexpr const char* kName = "AiConnectScreen";
    static constexpr const char* kTitle = "ربط الذكاء الاصطناعي";
};
struct AiImport {
    static constexpr const char* kName = "AiImportScreen";
    static constexpr const char* kTitle = "استيراد بالذكاء";
    bool openCamera = false;  // true: the camera opens as soon as the page is shown
};

using AiToolsRoutes = List<AiConnect, AiImport>;

}  // namespace routes
