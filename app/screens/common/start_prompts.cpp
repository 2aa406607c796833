/*
 * Counts live Turn objects with one shared completer: the first Turn creates a fresh completer,
 * the last destroyed completes it, and waitForTurn waits on it.
 */
#include "screens/common/start_prompts.h"

#include <optional>

#include "core/completer.h"

namespace start_prompts {

namespace {

int& held() {
    static int count = 0;
    return count;
}

std::optional<async::Completer<bool>>& freed() {
    static std::optional<async::Completer<bool>> completer;
    return completer;
}

}  // namespace

Turn::Turn() {
    if (held()++ == 0) freed().emplace();
}

Turn::~Turn() {
    if (--held() == 0) freed()->complete(true);
}

QCoro::Task<> waitForTurn() {
    // A loop, because a new turn may be taken before the waiter resumes.
    while (held() > 0) {
        const async::Completer<bool> turn = *freed();
        (void)co_await turn.wait();
    }
}

}  // namespace start_prompts
