#pragma once

// Watches for the first paint of a window, the moment the user sees it, and (when `print`)
// prints "first-frame-ms=<ms since the clock started>" on standard output; once that paint is
// done, "frame-peak-rss-kb=<the process's peak resident memory so far>" (Linux). The host
// program and the bare window that start-up is measured against share it, so both are measured
// the same way. The host prints only when asked (kMeasureEnv); a normal start prints nothing.
// `afterPaint`, when set, runs once that first paint is done (before the exit asked for).

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QObject>
#include <cstdio>
#include <functional>

class FirstPaintProbe : public QObject {
public:
    // The environment variable that asks the host program for its start-up measurements.
    static constexpr const char* kMeasureEnv = "KAVREL_MEASURE_START";

    FirstPaintProbe(QElapsedTimer* clock, bool exitAfter, bool print = true)
        : clock_(clock), exitAfter_(exitAfter), print_(print) {}

    std::function<void()> afterPaint;

    bool event(QEvent* event) override {
        if (event->type() != kPainted) return QObject::event(event);
        if (print_) {
            std::printf("frame-peak-rss-kb=%lld\n", peakRssKb());
            std::fflush(stdout);
        }
        if (afterPaint) afterPaint();
        if (exitAfter_) QCoreApplication::quit();
        return true;
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint) {
            done_ = true;
            if (print_) {
                std::printf("first-frame-ms=%lld\n", static_cast<long long>(clock_->elapsed()));
                std::fflush(stdout);
            }
            // Ahead of everything else queued: read right after this paint has finished.
            QCoreApplication::postEvent(this, new QEvent(kPainted), Qt::HighEventPriority);
        }
        return false;
    }

private:
    static constexpr QEvent::Type kPainted = static_cast<QEvent::Type>(QEvent::User + 731);

    static long long peakRssKb() {
#ifdef __linux__
        QFile status(QStringLiteral("/proc/self/status"));
        if (status.open(QIODevice::ReadOnly)) {
            for (const QByteArray& line : status.readAll().split('\n')) {
                if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLongLong();
            }
        }
#endif
        return -1;
    }

    QElapsedTimer* clock_;
    bool exitAfter_;
    bool print_;
    bool done_ = false;
};
