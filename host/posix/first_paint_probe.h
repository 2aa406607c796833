#pragma once

// Watches for the first paint of a window, the moment the user sees it, and prints
// "first-frame-ms=<ms since the clock started>" on standard output. The host program and the
// bare window that start-up is measured against share it, so both are timed the same way.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <cstdio>

class FirstPaintProbe : public QObject {
public:
    FirstPaintProbe(QElapsedTimer* clock, bool exitAfter) : clock_(clock), exitAfter_(exitAfter) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint) {
            done_ = true;
            std::printf("first-frame-ms=%lld\n", static_cast<long long>(clock_->elapsed()));
            std::fflush(stdout);
            if (exitAfter_) QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QElapsedTimer* clock_;
    bool exitAfter_;
    bool done_ = false;
};
