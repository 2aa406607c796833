#include "engine_window.h"

#include <array>

namespace kavrel::host {

namespace {

// Registration names of the platform plugins, in registration order.
constexpr std::array<std::string_view, 11> kHostPlugins = {
    "FileSelector",  "FirebaseCore",  "SecureStorage",   "PictureSaver", "PermissionHandler",
    "Printing",      "AudioRecorder", "ScreenRetriever", "Share",        "UrlLauncher",
    "WindowManager",
};

}  // namespace

void RegisterHostPlugins(EngineFacade& engine) {
    for (const std::string_view name : kHostPlugins) {
        // A plugin the engine does not know leaves its facility failing the way it fails on a
        // platform without it; the others still register.
        engine.RegisterPlugin(name);
    }
}

EngineWindow::EngineWindow(const EngineProject& project) : project_(project) {}

// The engine goes first: the base destructor tears down the frame it lives in.
EngineWindow::~EngineWindow() {
    engine_.reset();
}

bool EngineWindow::OnCreated() {
    if (!Win32Window::OnCreated()) return false;

    const RECT frame = ClientArea();
    // One engine per window: the old one must be gone before the next starts.
    engine_.reset();
    engine_ =
        CreateEngine(GetHandle(), frame.right - frame.left, frame.bottom - frame.top, project_);
    if (!engine_ || !engine_->HasEngine() || engine_->ViewWindow() == nullptr) return false;

    RegisterHostPlugins(*engine_);
    AttachContent(engine_->ViewWindow());

    // The frame stays hidden until the app module has something to show in it.
    engine_->SetNextFrameCallback([this] { Show(); });
    engine_->ForceRedraw();
    return true;
}

void EngineWindow::OnDestroyed() {
    engine_.reset();
    Win32Window::OnDestroyed();
}

LRESULT EngineWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (engine_) {
        if (const std::optional<LRESULT> result =
                engine_->HandleTopLevelWindowProc(window, message, wparam, lparam)) {
            return *result;
        }
    }
    if (message == WM_FONTCHANGE && engine_) engine_->ReloadSystemFonts();
    return Win32Window::HandleMessage(window, message, wparam, lparam);
}

}  // namespace kavrel::host
