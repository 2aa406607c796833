#pragma once

#include <QCoroTask>

#include "core/json.h"

// The Instagram follow card: shown after a few app starts, configured by the server.
class InstagramFollow {
public:
    // Counts one app start in memory and recomputes whether the card shows; never fails.
    // Writes nothing: the start must not wait for the preferences file before its first
    // frame.
    static QCoro::Task<> countOpen();
    // Stores the count of starts; called once the first frame is shown. Never fails.
    static QCoro::Task<> saveOpens();
    static int opens() { return opens_; }
    static bool visible() { return visible_; }

private:
    static inline int opens_ = 0;
    static inline bool visible_ = false;
    static inline Json config_;
};
