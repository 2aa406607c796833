#pragma once

#include <memory>

#include "engine_facade.h"
#include "win32_window.h"

namespace kavrel::host {

// The main window: a frame whose only child is the engine's view, shown once the app module
// has drawn its first frame.
class EngineWindow : public Win32Window {
  public:
    explicit EngineWindow(const EngineProject& project);
    ~EngineWindow() override;

  protected:
    bool OnCreated() override;
    void OnDestroyed() override;
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override;

  private:
    EngineProject project_;
    std::unique_ptr<EngineFacade> engine_;
};

// Registers the platform plugins with the engine, in the order the app module expects them.
void RegisterHostPlugins(EngineFacade& engine);

}  // namespace kavrel::host
