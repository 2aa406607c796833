#pragma once

#include <QCoroTask>
#include <chrono>
#include <functional>

// The waits between polls of the AI tools' server jobs. A real timer by default; tests put
// their own clock in its place so that four-second ticks and a 150-second limit pass at once.
namespace ai_clock {

using Sleeper = std::function<QCoro::Task<>(std::chrono::milliseconds)>;

// Completes after `wait` on the current clock.
QCoro::Task<> sleep(std::chrono::milliseconds wait);

// Replaces the clock's waits; an empty function restores the real timer.
void setSleeperForTest(Sleeper sleeper);

}  // namespace ai_clock
