// An engine that never starts, for linking the host program without the real engine. The
// program built with it takes every Win32 step up to the engine and then exits with 1, which
// is what check.sh expects of it.

#include "../engine_facade.h"

namespace kavrel::host {

std::unique_ptr<EngineFacade> CreateEngine(HWND, int, int, const EngineProject&) {
    return nullptr;
}

void ResyncEngineOutputStreams() {}

}  // namespace kavrel::host
