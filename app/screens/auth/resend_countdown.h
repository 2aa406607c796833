#pragma once

#include <QObject>
#include <chrono>

class QTimer;

// The resend countdown of the one-time-code screens: whole seconds left, lowered once a
// second against the app clock until 0.
class ResendCountdown : public QObject {
    Q_OBJECT
public:
    explicit ResendCountdown(QObject* parent = nullptr);

    // Any running countdown is dropped first.
    void start(int seconds);
    void stop();
    int secondsLeft() const { return left_; }
    bool isRunning() const;

    // How often the count is refreshed (tests make it short and move the app clock).
    static inline std::chrono::milliseconds tickInterval{1000};

Q_SIGNALS:
    void changed(int secondsLeft);

private:
    void tick();

    QTimer* timer_;
    qint64 deadlineMs_ = 0;
    int left_ = 0;
};
