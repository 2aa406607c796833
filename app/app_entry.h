#pragma once

#include <functional>
#include <string>
#include <vector>

#include "core/module_export.h"

class QWidget;

namespace kavrel {

// What the host program hands to the app module: the main window it created (hidden),
// its command-line arguments without the program name, and a call that tells the
// host the module has drawn its first frame.
struct HostBridge {
    QWidget* window = nullptr;
    std::vector<std::string> args;
    std::function<void()> onFirstFrame;
};

// The app module's entry point. Starts the module and returns at once; the start-up
// steps continue on the event loop. Never throws.
KAVREL_EXPORT void appMain(HostBridge& host);

}  // namespace kavrel
