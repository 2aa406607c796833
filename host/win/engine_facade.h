#pragma once

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kavrel::host {

// What the engine needs to start the app module. The paths stay relative to the project
// folder as given; the engine resolves them against the executable's folder, where the
// shipped layout puts "data".
struct EngineProject {
    explicit EngineProject(const std::wstring& folder)
        : assetsPath(folder + L"\\qt"),
          icuDataPath(folder + L"\\icudtl.dat"),
          appModulePath(folder + L"\\app.so") {}

    std::wstring assetsPath;
    std::wstring icuDataPath;
    std::wstring appModulePath;
    // The program's command-line arguments in UTF-8, without the program path.
    std::vector<std::string> entryArguments;
    // Empty: the app module's default entry point.
    std::string entryPoint;
};

// The host's whole view of the user-interface engine: one running engine with its view,
// created for one frame window. The Win32 side talks to nothing else, so it builds without
// the engine's headers.
class EngineFacade {
  public:
    virtual ~EngineFacade() = default;

    // The view's window, to be placed as the frame's only child; null when there is no view.
    virtual HWND ViewWindow() const = 0;
    virtual bool HasEngine() const = 0;

    // Called once, on the next frame the app module draws.
    virtual void SetNextFrameCallback(std::function<void()> callback) = 0;
    // Makes sure a frame is pending, so the next-frame callback fires even when the first
    // frame was drawn before the callback was set.
    virtual void ForceRedraw() = 0;

    // Offers a message of the frame window to the engine and its plugins; a value means they
    // handled it and the frame must return that value.
    virtual std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message,
                                                            WPARAM wparam, LPARAM lparam) = 0;
    virtual void ReloadSystemFonts() = 0;

    // Registers the platform plugin known by `registrationName`; false when the engine has
    // no plugin by that name.
    virtual bool RegisterPlugin(std::string_view registrationName) = 0;
};

// Creates and runs the engine with the app module, for a view of width x height physical
// pixels inside `frame`. Null when the engine cannot start.
std::unique_ptr<EngineFacade> CreateEngine(HWND frame, int width, int height,
                                           const EngineProject& project);

// Lets the engine pick up standard streams that were reopened on a console.
void ResyncEngineOutputStreams();

}  // namespace kavrel::host
