// The user-interface engine of the Windows host: Qt with the app module linked in. The
// app's main widget lives as the only child of the host's frame window; the host's own
// message loop drives Qt, whose Windows event dispatcher works from any thread message loop.
//
// Only this file of the host needs Qt. Builds on Windows with Qt 6 and the `app` library.

// windows.h must not define min and max as macros: Qt's headers call std::numeric_limits::max.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <QApplication>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "app_entry.h"
#include "core/async.h"
#include "engine_facade.h"
#include "platform/desktop_platform.h"
#include "platform/platform.h"
#include "ui/kavrel_application.h"

namespace kavrel::host {

namespace {

std::wstring ExecutableDirectory() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD length =
            ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length == 0) return {};
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// The project's paths are relative to the executable's folder, not to whatever folder the
// program was started from.
QString ResolveAgainstExecutable(const std::wstring& relative) {
    const std::wstring base = ExecutableDirectory();
    return QString::fromStdWString(base.empty() ? relative : base + L"\\" + relative);
}

int ScaleForWindow(int logical, HWND window) {
    return ::MulDiv(logical, static_cast<int>(::GetDpiForWindow(window)), USER_DEFAULT_SCREEN_DPI);
}

// The window manager facility for the host's frame: the app sizes, centres, retitles,
// maximises, drags and closes the frame through it, and hears of maximise and focus changes.
class FrameWindowManager final : public platform::WindowManager {
  public:
    explicit FrameWindowManager(HWND frame) : frame_(frame) {}

    // The app has drawn: run the callbacks that waited for a window worth showing.
    void markReady() {
        ready_ = true;
        auto pending = std::exchange(pending_, {});
        for (auto& onReady : pending) async::spawn(onReady());
    }

    QCoro::Task<> ensureInitialized() override {
        RequireFrame();
        co_return;
    }

    QCoro::Task<> waitUntilReadyToShow(platform::WindowOptions options,
                                       std::function<QCoro::Task<>()> onReady) override {
        RequireFrame();
        frameless_ = options.hideTitleBar;
        minimumSize_ = options.minimumSize;
        if (!options.title.isEmpty()) {
            ::SetWindowTextW(frame_, reinterpret_cast<const wchar_t*>(options.title.utf16()));
        }
        const int width = ScaleForWindow(options.size.width(), frame_);
        const int height = ScaleForWindow(options.size.height(), frame_);
        RECT current{};
        ::GetWindowRect(frame_, &current);
        POINT origin{current.left, current.top};
        if (options.center) {
            MONITORINFO monitor{};
            monitor.cbSize = sizeof(monitor);
            if (::GetMonitorInfoW(::MonitorFromWindow(frame_, MONITOR_DEFAULTTONEAREST),
                                  &monitor)) {
                const RECT& area = monitor.rcWork;
                origin.x = area.left + (area.right - area.left - width) / 2;
                origin.y = area.top + (area.bottom - area.top - height) / 2;
            }
        }
        // SWP_FRAMECHANGED: the caption goes away at once, not on the next resize.
        ::SetWindowPos(frame_, nullptr, origin.x, origin.y, width, height,
                       SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        if (onReady) {
            if (ready_)
                async::spawn(onReady());
            else
                pending_.push_back(std::move(onReady));
        }
        co_return;
    }

    QCoro::Task<bool> isMaximized() override { co_return ::IsZoomed(frame_) != FALSE; }
    QCoro::Task<> maximize() override {
        ::ShowWindow(frame_, SW_MAXIMIZE);
        co_return;
    }
    QCoro::Task<> unmaximize() override {
        ::ShowWindow(frame_, SW_RESTORE);
        co_return;
    }
    QCoro::Task<> minimize() override {
        ::ShowWindow(frame_, SW_MINIMIZE);
        co_return;
    }
    // Posted, not sent: the caller runs inside the view that the close takes down.
    QCoro::Task<> close() override {
        ::PostMessageW(frame_, WM_CLOSE, 0, 0);
        co_return;
    }
    QCoro::Task<> show() override {
        if (!::IsWindowVisible(frame_)) ::ShowWindow(frame_, SW_SHOW);
        co_return;
    }
    QCoro::Task<> focus() override {
        ::SetForegroundWindow(frame_);
        co_return;
    }
    // Hands the pressed mouse to the system's move loop as if the caption had been pressed.
    // Posted, so that the move loop does not run nested inside the app's mouse handler.
    QCoro::Task<> startDragging() override {
        POINT cursor{};
        ::GetCursorPos(&cursor);
        ::ReleaseCapture();
        ::PostMessageW(frame_, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
        co_return;
    }

    // Sees every message of the frame before the frame does; a value ends its handling.
    std::optional<LRESULT> HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
        switch (message) {
            case WM_NCCALCSIZE:
                if (frameless_ && wparam == TRUE) return RemoveCaption(window, wparam, lparam);
                return std::nullopt;
            case WM_GETMINMAXINFO:
                if (minimumSize_.isValid()) {
                    auto* info = reinterpret_cast<MINMAXINFO*>(lparam);
                    info->ptMinTrackSize.x = ScaleForWindow(minimumSize_.width(), window);
                    info->ptMinTrackSize.y = ScaleForWindow(minimumSize_.height(), window);
                    return 0;
                }
                return std::nullopt;
            case WM_SIZE:
                if (wparam == SIZE_MAXIMIZED || wparam == SIZE_RESTORED) {
                    const bool maximizedNow = wparam == SIZE_MAXIMIZED;
                    if (maximizedNow != wasMaximized_) {
                        wasMaximized_ = maximizedNow;
                        if (maximizedNow)
                            Q_EMIT maximized();
                        else
                            Q_EMIT unmaximized();
                    }
                }
                return std::nullopt;  // the frame still fits its content to the new size
            case WM_ACTIVATE:
                if (LOWORD(wparam) == WA_INACTIVE)
                    Q_EMIT unfocused();
                else
                    Q_EMIT focused();
                return std::nullopt;
            default:
                return std::nullopt;
        }
    }

  private:
    void RequireFrame() const {
        if (!::IsWindow(frame_)) throw platform::Unavailable("no main window");
    }

    // Keeps the side and bottom borders (they resize the window) and drops the caption,
    // which the app draws itself.
    static LRESULT RemoveCaption(HWND window, WPARAM wparam, LPARAM lparam) {
        auto* params = reinterpret_cast<NCCALCSIZE_PARAMS*>(lparam);
        const LONG top = params->rgrc[0].top;
        ::DefWindowProcW(window, WM_NCCALCSIZE, wparam, lparam);
        params->rgrc[0].top = top;
        if (::IsZoomed(window)) {
            // A maximised window hangs over the screen edge by its frame; keep the app's
            // title bar on screen.
            const UINT dpi = ::GetDpiForWindow(window);
            params->rgrc[0].top += ::GetSystemMetricsForDpi(SM_CYFRAME, dpi) +
                                   ::GetSystemMetricsForDpi(SM_CXPADDEDBORDER, dpi);
        }
        return 0;
    }

    HWND frame_;
    bool ready_ = false;
    bool frameless_ = false;
    bool wasMaximized_ = false;
    QSize minimumSize_;
    std::vector<std::function<QCoro::Task<>()>> pending_;
};

// Names the host registers that the desktop platform layer provides. It installs all of
// them in one call; the firebase core and permission handler have no desktop counterpart.
constexpr std::array<std::string_view, 9> kDesktopPlugins = {
    "FileSelector",    "SecureStorage", "PictureSaver", "Printing",      "AudioRecorder",
    "ScreenRetriever", "Share",         "UrlLauncher",  "WindowManager",
};

class QtEngine final : public EngineFacade {
  public:
    ~QtEngine() override {
        // The app's widgets go first, then the facilities that refer to them, then Qt itself.
        view_.reset();
        if (facilitiesInstalled_) platform::install({});
        frameWindow_.reset();
        application_.reset();
    }

    bool Start(HWND frame, int width, int height, const EngineProject& project) {
        frame_ = frame;
        // Qt's own plugins (platforms\qwindows.dll and the image formats) ship in the assets
        // folder; the path must be known before the application object loads them.
        QCoreApplication::addLibraryPath(ResolveAgainstExecutable(project.assetsPath));
        if (QCoreApplication::instance() == nullptr) {
            application_ = std::make_unique<KavrelApplication>(argc_, argv_.data());
        }
        QApplication::setApplicationName(QStringLiteral("Kavrel"));
        QApplication::setOrganizationName(QStringLiteral("Kavrel"));

        // The frame as a Qt window, so the view becomes its child the way Qt knows about,
        // rather than behind Qt's back.
        frameWindow_.reset(QWindow::fromWinId(reinterpret_cast<WId>(frame)));
        view_ = std::make_unique<QWidget>();
        view_->setObjectName(QStringLiteral("mainWindow"));
        view_->setAttribute(Qt::WA_NativeWindow);
        view_->winId();  // creates the native window and its QWindow
        if (view_->windowHandle() == nullptr) return false;
        view_->windowHandle()->setParent(frameWindow_.get());
        view_->resize(QSize(width, height) / view_->devicePixelRatioF());
        view_->show();  // shown inside the frame, which itself stays hidden

        bridge_.window = view_.get();
        bridge_.args = project.entryArguments;
        bridge_.onFirstFrame = [this] {
            frameDrawn_ = true;
            DeliverNextFrame();
        };
        kavrel::appMain(bridge_);
        return true;
    }

    HWND ViewWindow() const override {
        return view_ ? reinterpret_cast<HWND>(view_->winId()) : nullptr;
    }
    bool HasEngine() const override { return QCoreApplication::instance() != nullptr; }

    void SetNextFrameCallback(std::function<void()> callback) override {
        nextFrame_ = std::move(callback);
    }

    void ForceRedraw() override {
        if (!view_) return;
        view_->update();
        // The app reports its first frame once; when that has happened already, the frame
        // the host waits for is this one.
        if (frameDrawn_) QTimer::singleShot(0, view_.get(), [this] { DeliverNextFrame(); });
    }

    std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam) override {
        if (!windowManager_) return std::nullopt;
        return windowManager_->HandleMessage(window, message, wparam, lparam);
    }

    // The system sends WM_FONTCHANGE to top-level windows only; the view is a child.
    void ReloadSystemFonts() override {
        if (HWND view = ViewWindow()) ::SendMessageW(view, WM_FONTCHANGE, 0, 0);
    }

    bool RegisterPlugin(std::string_view registrationName) override {
        if (std::find(kDesktopPlugins.begin(), kDesktopPlugins.end(), registrationName) ==
            kDesktopPlugins.end()) {
            return false;
        }
        if (!facilitiesInstalled_) InstallFacilities();
        return true;
    }

  private:
    void InstallFacilities() {
        // The desktop layer's own window manager works on a top-level widget; ours is a
        // child of the frame, so the frame gets a window manager of its own. Readiness is
        // ours to signal, so the returned "ready" call is not needed.
        (void)platform::registerDesktop(view_.get());
        windowManager_ = std::make_shared<FrameWindowManager>(frame_);
        platform::get().windowManager = windowManager_;
        facilitiesInstalled_ = true;
    }

    // The host shows the frame first; only then may the app's ready callbacks maximise or
    // focus it, or the plain show would undo a maximise.
    void DeliverNextFrame() {
        if (auto callback = std::exchange(nextFrame_, nullptr)) {
            callback();
            if (windowManager_) windowManager_->markReady();
        }
    }

    // QApplication keeps references to these for its whole life.
    int argc_ = 1;
    char programName_[14] = "kavrel_mobile";
    std::array<char*, 2> argv_{programName_, nullptr};

    HWND frame_ = nullptr;
    std::unique_ptr<QApplication> application_;
    std::unique_ptr<QWindow> frameWindow_;
    std::unique_ptr<QWidget> view_;
    kavrel::HostBridge bridge_;
    std::shared_ptr<FrameWindowManager> windowManager_;
    std::function<void()> nextFrame_;
    bool frameDrawn_ = false;
    bool facilitiesInstalled_ = false;
};

}  // namespace

std::unique_ptr<EngineFacade> CreateEngine(HWND frame, int width, int height,
                                           const EngineProject& project) {
    auto engine = std::make_unique<QtEngine>();
    if (!engine->Start(frame, width, height, project)) return nullptr;
    return engine;
}

// Qt writes its messages through the C runtime's stderr, which AttachDebugConsole has just
// reopened, and chooses between the console and the debugger output at its first message,
// which comes later. Nothing is cached that needs refreshing.
void ResyncEngineOutputStreams() {}

}  // namespace kavrel::host
