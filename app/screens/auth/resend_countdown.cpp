/*
 * Counts whole seconds down to zero against the app clock. start sets a deadline and emits the
 * starting count, and a precise timer then calls tick, which works out the seconds from that
 * deadline and emits only when the shown number changes. stop halts the timer and emits 0 only if
 * a count was left.
 */
#include "screens/auth/resend_countdown.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

#include "core/clock.h"

ResendCountdown::ResendCountdown(QObject* parent) : QObject(parent), timer_(new QTimer(this)) {
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { tick(); });
}

void ResendCountdown::start(int seconds) {
    timer_->stop();
    // A negative start counts as 0: it emits 0 once and never starts the timer.
    left_ = std::max(0, seconds);
    deadlineMs_ = app_clock::nowMs() + qint64(left_) * 1000;
    Q_EMIT changed(left_);
    if (left_ > 0) timer_->start(tickInterval);
}

void ResendCountdown::stop() {
    timer_->stop();
    if (left_ != 0) {
        left_ = 0;
        Q_EMIT changed(0);
    }
}

bool ResendCountdown::isRunning() const { return timer_->isActive(); }

void ResendCountdown::tick() {
    // Rounded to the nearest second, so a timer that fires a little early or late still
    // shows each second once.
    const qint64 remaining = deadlineMs_ - app_clock::nowMs();
    // Capped at the current count, so a clock that moves backwards never raises the number.
    const int left = std::clamp(static_cast<int>(std::llround(double(remaining) / 1000.0)), 0, left_);
    if (left <= 0) {
        stop();
        return;
    }
    if (left != left_) {
        left_ = left;
        Q_EMIT changed(left_);
    }
}
