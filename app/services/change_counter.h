#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>

namespace services {

// A process-wide "something changed" counter: listeners reload when it moves; the value
// itself means nothing. Changed and observed on the user-interface thread only.
class ChangeCounter : public QObject {
    Q_OBJECT
public:
    int value() const { return value_; }
    void bump() {
        ++value_;
        Q_EMIT changed(value_);
    }

Q_SIGNALS:
    void changed(int value);

private:
    int value_ = 0;
};

// One screen's watch on a counter. The reload runs on the next turn of the event loop, once
// for a burst of moves, and only when the screen's last load does not already cover them:
// a screen that wrote, then refreshed itself (or removed the row itself), calls covered() so
// its own write does not load the list a second time.
class ChangeFollower : public QObject {
public:
    ChangeFollower(ChangeCounter& counter, QObject* owner, std::function<void()> reload)
        : QObject(owner), counter_(&counter), reload_(std::move(reload)), seen_(counter.value()) {
        connect(counter_, &ChangeCounter::changed, this, [this] {
            if (pending_) return;
            pending_ = true;
            QTimer::singleShot(0, this, [this] {
                pending_ = false;
                if (counter_ && counter_->value() != seen_) {
                    seen_ = counter_->value();
                    reload_();
                }
            });
        });
    }
    void covered() {
        if (counter_) seen_ = counter_->value();
    }

private:
    QPointer<ChangeCounter> counter_;
    std::function<void()> reload_;
    int seen_ = 0;
    bool pending_ = false;
};

}  // namespace services
