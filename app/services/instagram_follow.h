#pragma once

#include <QCoroTask>

#include "core/json.h"

// The Instagram follow card: shown after a few app starts, configured by the server.
class InstagramFollow {
public:
    // Counts one app start and recomputes whether the card shows; never fails.
    static QCoro::Task<> countOpen();
    static int opens() { return opens_; }
    static bool visible() { return visible_; }

private:
    static inline int opens_ = 0;
    static inline bool visible_ = false;
    static inline Json config_;
};
