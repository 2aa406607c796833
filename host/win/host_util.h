#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace kavrel::host {

// UTF-16 to UTF-8. Null, empty and text that is not valid UTF-16 (an unpaired surrogate)
// all give "": the caller cannot tell them apart and does not need to.
std::string WideToUtf8(const wchar_t* utf16);

// The arguments of a command line in its UTF-8 form, without the program path (argument 0).
// An argument that cannot be converted keeps its place as "".
std::vector<std::string> SplitEntryArguments(const wchar_t* commandLine);

// SplitEntryArguments of this process's own command line.
std::vector<std::string> CollectEntryArguments();

// Opens a console of our own and points the standard streams at it. `resyncEngineStreams`
// lets the engine pick up the new streams; it may be null.
void AttachDebugConsole(void (*resyncEngineStreams)());

// After attaching to the parent's console: connects the standard streams that are not
// connected yet (a GUI program starts without them), leaving redirected ones alone.
void ConnectParentConsoleStreams(void (*resyncEngineStreams)());

struct ScaledRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    friend bool operator==(const ScaledRect&, const ScaledRect&) = default;
};

// Logical pixels (96 DPI) to physical pixels at `dpi`, each value truncated toward zero.
ScaledRect ScaleRect(int x, int y, int width, int height, unsigned dpi);

// What a second copy of the program found while the first copy holds the single-instance mutex.
enum class RunningInstance {
    WindowShown,  // the first copy's window is up: raise it and leave
    Gone,         // the mutex became ours: the first copy has ended, so run normally
    TimedOut,     // neither in time: leave; the first copy is still starting or closing
};

struct RunningInstanceProbes {
    // The first copy's window once it is visible, else null. A window that exists but is still
    // hidden belongs to a copy that has not drawn yet; showing it early would show an empty frame.
    std::function<HWND()> findShownWindow;
    // Waits up to `milliseconds` for the mutex; true when it is ours.
    std::function<bool(DWORD milliseconds)> acquireMutex;
};

struct RunningInstanceResult {
    RunningInstance outcome = RunningInstance::TimedOut;
    HWND window = nullptr;
};

// Polls for the first copy's window every `stepMs` for at most `totalMs`. The waiting itself
// happens inside acquireMutex, so a fake probe makes this run without real time passing.
RunningInstanceResult AwaitRunningInstance(const RunningInstanceProbes& probes, DWORD totalMs,
                                           DWORD stepMs);

}  // namespace kavrel::host
