#pragma once

#include <QObject>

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

}  // namespace services
