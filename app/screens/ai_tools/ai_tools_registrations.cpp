// The AI tools in the screen registry: the product list opens the import (with or without
// the camera), the settings hub the connection for outside AI clients.

#include "screens/ai_tools/ai_connect_screen.h"
#include "screens/ai_tools/ai_import_screen.h"
#include "screens/screen_registry.h"
#include "screens/ai_tools/ai_tools_routes.h"

namespace {

const bool aiToolsRegistered = [] {
    screens::registerRoute<routes::AiImport>([](const routes::AiImport& r) { return new AiImportScreen(r.openCamera); });
    screens::registerRoute<routes::AiConnect>([](const routes::AiConnect&) { return new AiConnectScreen; });
    return true;
}();

}  // namespace
