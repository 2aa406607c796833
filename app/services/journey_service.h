#pragma once

#include <QCoroTask>
#include <QString>

#include "models/journey.h"

// The new store's programme: read it, and confirm a task done by hand. No cache.
class JourneyService {
public:
    static QCoro::Task<JourneyState> fetch();
    // The reply is the programme after the confirmation; `current` lends it its store link
    // when the reply leaves that out.
    static QCoro::Task<JourneyState> acknowledge(QString taskKey, JourneyState current);
};
