#include "host_util.h"

#include <shellapi.h>

#include <io.h>

#include <cstdio>
#include <iostream>

namespace kavrel::host {

std::string WideToUtf8(const wchar_t* utf16) {
    if (utf16 == nullptr) return {};
    // -1 lets the system measure the text itself, terminator included, so no length cast
    // can overflow; WC_ERR_INVALID_CHARS turns an unpaired surrogate into a failure instead
    // of a silent U+FFFD.
    const int size = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, nullptr, 0,
                                           nullptr, nullptr);
    if (size <= 1) return {};
    std::string utf8(static_cast<size_t>(size), '\0');
    const int written = ::WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16, -1, utf8.data(),
                                              size, nullptr, nullptr);
    if (written != size) return {};
    utf8.resize(static_cast<size_t>(size) - 1);  // drop the terminator
    return utf8;
}

std::vector<std::string> SplitEntryArguments(const wchar_t* commandLine) {
    // CommandLineToArgvW reads an empty line as "this program" and a null one is not allowed.
    if (commandLine == nullptr || *commandLine == L'\0') return {};
    int count = 0;
    wchar_t** argv = ::CommandLineToArgvW(commandLine, &count);
    if (argv == nullptr) return {};
    std::vector<std::string> arguments;
    if (count > 1) arguments.reserve(static_cast<size_t>(count) - 1);
    for (int i = 1; i < count; ++i) arguments.push_back(WideToUtf8(argv[i]));
    ::LocalFree(argv);
    return arguments;
}

std::vector<std::string> CollectEntryArguments() {
    return SplitEntryArguments(::GetCommandLineW());
}

namespace {

// Points `stream` (descriptor `fd`) at the console; when that fails, borrows standard
// output's descriptor so the stream still goes somewhere.
void ReopenOnConsole(FILE* stream, int fd) {
    FILE* reopened = nullptr;
    if (::freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
        ::_dup2(::_fileno(stdout), fd);
    }
}

void FinishStreams(void (*resyncEngineStreams)()) {
    std::ios::sync_with_stdio(true);
    std::cout.clear();
    std::cerr.clear();
    if (resyncEngineStreams != nullptr) resyncEngineStreams();
}

}  // namespace

void AttachDebugConsole(void (*resyncEngineStreams)()) {
    if (!::AllocConsole()) return;
    ReopenOnConsole(stdout, 1);
    ReopenOnConsole(stderr, 2);
    FinishStreams(resyncEngineStreams);
}

void ConnectParentConsoleStreams(void (*resyncEngineStreams)()) {
    // A GUI program's runtime leaves the streams unconnected (negative descriptor) unless the
    // parent redirected them; redirections must survive, so only the unconnected ones move.
    if (::_fileno(stdout) < 0) ReopenOnConsole(stdout, 1);
    if (::_fileno(stderr) < 0) ReopenOnConsole(stderr, 2);
    FinishStreams(resyncEngineStreams);
}

ScaledRect ScaleRect(int x, int y, int width, int height, unsigned dpi) {
    const double scale = static_cast<double>(dpi) / USER_DEFAULT_SCREEN_DPI;
    const auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(x), scaled(y), scaled(width), scaled(height)};
}

RunningInstanceResult AwaitRunningInstance(const RunningInstanceProbes& probes, DWORD totalMs,
                                           DWORD stepMs) {
    const DWORD step = stepMs > 0 ? stepMs : 1;
    DWORD waited = 0;
    for (;;) {
        if (HWND window = probes.findShownWindow()) return {RunningInstance::WindowShown, window};
        if (waited >= totalMs) return {RunningInstance::TimedOut, nullptr};
        const DWORD left = totalMs - waited;
        const DWORD slice = left < step ? left : step;
        if (probes.acquireMutex(slice)) return {RunningInstance::Gone, nullptr};
        waited += slice;
    }
}

}  // namespace kavrel::host
