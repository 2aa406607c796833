#include <windows.h>

#include <objbase.h>

#include <memory>

#include "engine_facade.h"
#include "engine_window.h"
#include "host_util.h"
#include "win32_window.h"

namespace {

using kavrel::host::RunningInstance;

constexpr wchar_t kSingleInstanceMutexName[] = L"Local\\VornekPOS_SingleInstance";
constexpr wchar_t kWindowTitle[] = L"Kavrel POS";

// How long a second copy waits for the first copy's window to come up before leaving.
constexpr DWORD kFirstWindowWaitMs = 5000;
constexpr DWORD kFirstWindowPollMs = 100;

HWND FindShownInstanceWindow() {
    HWND window = ::FindWindowW(kavrel::host::kWindowClassName, nullptr);
    return window != nullptr && ::IsWindowVisible(window) ? window : nullptr;
}

void RaiseWindow(HWND window) {
    ::ShowWindow(window, ::IsIconic(window) ? SW_RESTORE : SW_SHOW);
    ::SetForegroundWindow(window);
}

// Another copy holds the mutex. Only one copy may run: two would share the preferences file
// and the point-of-sale queue. Returns true when this copy should run after all, because the
// first one ended while we waited and the mutex is now ours.
bool DeferToRunningInstance(HANDLE mutex) {
    const kavrel::host::RunningInstanceProbes probes{
        FindShownInstanceWindow,
        [mutex](DWORD milliseconds) {
            const DWORD wait = ::WaitForSingleObject(mutex, milliseconds);
            return wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
        },
    };
    const auto found =
        kavrel::host::AwaitRunningInstance(probes, kFirstWindowWaitMs, kFirstWindowPollMs);
    if (found.outcome == RunningInstance::WindowShown) RaiseWindow(found.window);
    return found.outcome == RunningInstance::Gone;
}

void CloseSingleInstanceMutex(HANDLE mutex, bool owned) {
    if (mutex == nullptr) return;
    // Released before closing, so a copy waiting for it gets it now rather than when this
    // thread ends.
    if (owned) ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
}

}  // namespace

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    using namespace kavrel::host;

    // Without a handle there is no single-instance check and the program simply runs.
    HANDLE mutex = ::CreateMutexW(nullptr, TRUE, kSingleInstanceMutexName);
    bool ownsMutex = mutex != nullptr;
    if (mutex != nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS) {
        ownsMutex = DeferToRunningInstance(mutex);
        if (!ownsMutex) {
            ::CloseHandle(mutex);
            return 0;
        }
    }

    if (::AttachConsole(ATTACH_PARENT_PROCESS)) {
        ConnectParentConsoleStreams(ResyncEngineOutputStreams);
    } else if (::IsDebuggerPresent()) {
        AttachDebugConsole(ResyncEngineOutputStreams);
    }

    // A failure is not fatal: the window code does not depend on COM. Only a successful
    // call (S_FALSE included) must be balanced by CoUninitialize.
    const bool comReady = SUCCEEDED(::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));

    EngineProject project(L"data");
    project.entryArguments = CollectEntryArguments();

    auto window = std::make_unique<EngineWindow>(project);
    if (!window->Create(kWindowTitle, {10, 10}, {1280, 720})) {
        window.reset();
        if (comReady) ::CoUninitialize();
        CloseSingleInstanceMutex(mutex, ownsMutex);
        return 1;
    }
    window->SetEndLoopOnClose(true);

    MSG message;
    // GetMessageW returns -1 on an error; only WM_QUIT (0) is the normal end.
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    if (comReady) ::CoUninitialize();
    CloseSingleInstanceMutex(mutex, ownsMutex);
    window.reset();
    return 0;
}
