#include "win32_window.h"

#include <dwmapi.h>

#include <utility>

#include "host_util.h"

namespace kavrel::host {

namespace {

// Older SDK headers (MinGW's among them) do not name this attribute yet.
constexpr DWORD kDwmwaUseImmersiveDarkMode = 20;

constexpr wchar_t kThemeKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize";
constexpr wchar_t kLightThemeValue[] = L"AppsUseLightTheme";

constexpr int kIconResourceId = 101;

// Window objects alive in the process. The class stays registered while any of them lives.
int g_liveWindows = 0;

// Remembers whether the window class is registered, so it is registered once and
// unregistered only after the last window object has gone.
class WindowClassRegistrar {
  public:
    static WindowClassRegistrar& Instance() {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    // The class name, or null when registration failed.
    const wchar_t* Register() {
        if (registered_) return kWindowClassName;
        WNDCLASSW windowClass{};
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = Win32Window::WndProc;
        windowClass.cbClsExtra = 0;
        windowClass.cbWndExtra = 0;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hIcon = ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResourceId));
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.hbrBackground = nullptr;
        windowClass.lpszMenuName = nullptr;
        windowClass.lpszClassName = kWindowClassName;
        registered_ = ::RegisterClassW(&windowClass) != 0;
        return registered_ ? kWindowClassName : nullptr;
    }

    void Unregister() {
        if (!registered_) return;
        ::UnregisterClassW(kWindowClassName, ::GetModuleHandleW(nullptr));
        registered_ = false;
    }

  private:
    bool registered_ = false;
};

// Resolves an export at run time; the casts go through void (*)() so that the compiler
// accepts the change of signature.
template <typename Function>
Function LoadExport(HMODULE module, const char* name) {
    if (module == nullptr) return nullptr;
    const FARPROC address = ::GetProcAddress(module, name);
    if (address == nullptr) return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(address));
}

// Effective DPI of a monitor. Windows before 8.1 has no per-monitor query; the system DPI
// is the best answer there, and 96 when even that is unknown.
UINT MonitorDpi(HMONITOR monitor) {
    using GetDpiForMonitorFunction = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    static const auto getDpiForMonitor =
        LoadExport<GetDpiForMonitorFunction>(::LoadLibraryW(L"Shcore.dll"), "GetDpiForMonitor");
    constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
    UINT dpiX = 0;
    UINT dpiY = 0;
    if (monitor != nullptr && getDpiForMonitor != nullptr &&
        SUCCEEDED(getDpiForMonitor(monitor, kEffectiveDpi, &dpiX, &dpiY)) && dpiX > 0) {
        return dpiX;
    }
    HDC screen = ::GetDC(nullptr);
    const int systemDpi = screen != nullptr ? ::GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen != nullptr) ::ReleaseDC(nullptr, screen);
    return systemDpi > 0 ? static_cast<UINT>(systemDpi) : USER_DEFAULT_SCREEN_DPI;
}

// Lets Windows scale the title bar and borders with the monitor's DPI. The export only
// exists from Windows 10 1607; without it the frame simply keeps its unscaled borders.
void TryEnableNonClientDpiScaling(HWND window) {
    using EnableNonClientDpiScalingFunction = BOOL(WINAPI*)(HWND);
    HMODULE user32 = ::LoadLibraryW(L"User32.dll");
    if (user32 == nullptr) return;
    if (const auto enable =
            LoadExport<EnableNonClientDpiScalingFunction>(user32, "EnableNonClientDpiScaling")) {
        enable(window);
    }
    ::FreeLibrary(user32);
}

void FillClientArea(HWND frame, HWND content) {
    RECT area{};
    ::GetClientRect(frame, &area);
    ::MoveWindow(content, area.left, area.top, area.right - area.left, area.bottom - area.top,
                 TRUE);
}

}  // namespace

Win32Window::Win32Window() {
    ++g_liveWindows;
}

Win32Window::~Win32Window() {
    --g_liveWindows;
    Destroy();
}

bool Win32Window::Create(const std::wstring& title, const Point& origin, const Size& size) {
    Destroy();

    const wchar_t* windowClass = WindowClassRegistrar::Instance().Register();
    if (windowClass == nullptr) return false;

    const POINT target{origin.x, origin.y};
    const HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const ScaledRect frame =
        ScaleRect(origin.x, origin.y, size.width, size.height, MonitorDpi(monitor));

    // WM_NCCREATE stores `this` with the window and sets windowHandle_.
    HWND window = ::CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, frame.x,
                                    frame.y, frame.width, frame.height, nullptr, nullptr,
                                    ::GetModuleHandleW(nullptr), this);
    if (window == nullptr) return false;

    ApplySystemTheme(window);
    return OnCreated();
}

bool Win32Window::Show() {
    if (windowHandle_ == nullptr) return false;
    // ShowWindow answers whether the window was visible before, not whether showing worked.
    ::ShowWindow(windowHandle_, SW_SHOWNORMAL);
    return ::IsWindowVisible(windowHandle_) != FALSE;
}

void Win32Window::Destroy() {
    OnDestroyed();
    // OnDestroyed took the content down with its owner; its handle may be reused by now.
    contentHandle_ = nullptr;
    // Cleared before DestroyWindow so that the WM_DESTROY it sends knows the teardown is
    // already under way and does not run it a second time.
    if (HWND window = std::exchange(windowHandle_, nullptr)) ::DestroyWindow(window);
    if (g_liveWindows == 0) WindowClassRegistrar::Instance().Unregister();
}

void Win32Window::AttachContent(HWND content) {
    contentHandle_ = content;
    ::SetParent(content, windowHandle_);
    FillClientArea(windowHandle_, content);
    ::SetFocus(content);
}

RECT Win32Window::ClientArea() const {
    RECT area{};
    if (windowHandle_ != nullptr) ::GetClientRect(windowHandle_, &area);
    return area;
}

void Win32Window::ApplySystemTheme(HWND window) {
    DWORD lightTheme = 0;
    DWORD size = sizeof(lightTheme);
    const LSTATUS status = ::RegGetValueW(HKEY_CURRENT_USER, kThemeKey, kLightThemeValue,
                                          RRF_RT_REG_DWORD, nullptr, &lightTheme, &size);
    if (status != ERROR_SUCCESS) return;  // no preference known: keep the system's frame
    const BOOL dark = lightTheme == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kDwmwaUseImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT CALLBACK Win32Window::WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        auto* self = static_cast<Win32Window*>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        TryEnableNonClientDpiScaling(window);
        self->windowHandle_ = window;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<Win32Window*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
        // The last message of the window: forget the object so nothing reaches it afterwards.
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO comes first) find no object yet.
    if (self != nullptr) return self->HandleMessage(window, message, wparam, lparam);
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // Closed from outside (the user, the app): run the teardown. When Destroy sent this
            // message itself, the handle is already cleared and the teardown has run.
            if (std::exchange(windowHandle_, nullptr) != nullptr) Destroy();
            if (endLoopOnClose_) ::PostQuitMessage(0);
            return 0;

        case WM_SIZE:
            if (contentHandle_ != nullptr) FillClientArea(window, contentHandle_);
            return 0;

        case WM_ACTIVATE:
            if (contentHandle_ != nullptr) ::SetFocus(contentHandle_);
            return 0;

        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }

        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplySystemTheme(window);
            return 0;

        default:
            // The handle passed in, not windowHandle_: after WM_DESTROY the latter is null while
            // WM_NCDESTROY still needs its default handling.
            return ::DefWindowProcW(window, message, wparam, lparam);
    }
}

}  // namespace kavrel::host
