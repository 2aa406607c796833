#pragma once

#include <windows.h>

#include <string>

namespace kavrel::host {

// A top-level window that hosts one child content window and keeps it filling the client
// area. Subclasses hook in through OnCreated, OnDestroyed and HandleMessage.
class Win32Window {
  public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Size {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden. Origin and size are logical pixels, scaled by the DPI of the
    // monitor nearest the origin. False when the window or OnCreated fails.
    [[nodiscard]] bool Create(const std::wstring& title, const Point& origin, const Size& size);
    bool Show();  // true when the window is visible afterwards
    void Destroy();

    void AttachContent(HWND content);
    void SetEndLoopOnClose(bool endLoop) { endLoopOnClose_ = endLoop; }

    HWND GetHandle() const { return windowHandle_; }
    RECT ClientArea() const;

    // Follows the user's light/dark app mode in the frame's title bar.
    static void ApplySystemTheme(HWND window);
    static LRESULT CALLBACK WndProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnCreated() { return true; }
    virtual void OnDestroyed() {}

  private:
    bool endLoopOnClose_ = false;
    HWND windowHandle_ = nullptr;
    HWND contentHandle_ = nullptr;
};

// The name the window class is registered under; a second copy of the program finds the
// first one's window by it.
inline constexpr wchar_t kWindowClassName[] = L"VORNEK_POS_WINDOW";

}  // namespace kavrel::host
