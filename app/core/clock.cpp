#include "core/clock.h"

namespace app_clock {

namespace {
std::function<QDateTime()>& slot() {
    static std::function<QDateTime()> f;
    return f;
}
}  // namespace

QDateTime now() { return slot() ? slot()() : QDateTime::currentDateTime(); }
qint64 nowMs() { return now().toMSecsSinceEpoch(); }
void setNowForTest(std::function<QDateTime()> f) { slot() = std::move(f); }

}  // namespace app_clock
