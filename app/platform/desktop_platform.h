#pragma once

#include <functional>

class QWidget;
class QString;

namespace platform {

// Registers the desktop implementations of every facility for the given main window.
// Returns the call that marks the window ready to be shown.
std::function<void()> registerDesktop(QWidget* mainWindow);

}  // namespace platform
