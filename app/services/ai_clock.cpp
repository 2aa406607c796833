/*
 * Keeps the replaceable sleeper in a function-local static; sleep uses it when set, otherwise a
 * real QCoro timer.
 */
#include "services/ai_clock.h"

#include <QCoroTimer>

namespace ai_clock {

namespace {
Sleeper& slot() {
    static Sleeper s;
    return s;
}
}  // namespace

QCoro::Task<> sleep(std::chrono::milliseconds wait) {
    if (const Sleeper& s = slot()) {
        auto waiting = s(wait);
        co_await std::move(waiting);
        co_return;
    }
    co_await QCoro::sleepFor(wait);
}

void setSleeperForTest(Sleeper sleeper) { slot() = std::move(sleeper); }

}  // namespace ai_clock
