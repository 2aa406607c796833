#pragma once

#include <QDateTime>
#include <functional>

// "Now", replaceable so that tests never wait for real time to pass.
namespace app_clock {

QDateTime now();
qint64 nowMs();

// Replaces the clock; an empty function restores the system clock.
void setNowForTest(std::function<QDateTime()> now);

}  // namespace app_clock
