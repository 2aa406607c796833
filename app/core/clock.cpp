#include "core/clock.h"

namespace app_clock {

namespace {
std::function<QDateTime()>& slot() {
    static std::function<QDateTime()> f;
    return f;
}
}  // namespace

QDateTime now() { return slot() ? slot()() : QDateTime::currentDateTime(); }
// The system's instant without the local time zone: a local QDateTime asks the C library for
// the zone (a look at its file) on every reading.
qint64 nowMs() { return slot() ? slot()().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch(); }
void setNowForTest(std::function<QDateTime()> f) { slot() = std::move(f); }

}  // namespace app_clock
