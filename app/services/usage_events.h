#pragma once

#include <QCoroTask>
#include <QString>
#include <chrono>
#include <optional>

#include "core/json.h"

// The store owner's usage events, queued in memory and sent to the store API in
// batches. Fire and forget: nothing waits for it and no failure reaches a caller.
class VozurozOrozuv {
public:
    // Queues an event for an owner's session; staff, cashiers and signed-out apps send
    // nothing. props: a JSON object (an empty or absent one is left out).
    static void track(const QString& name, std::optional<Json> props = std::nullopt);
    // Sends up to 50 queued events; completes when they were sent or dropped.
    static QCoro::Task<> flush();

    // How long the first queued event waits for company (tests shorten it).
    static inline std::chrono::milliseconds flushDelay{8000};
    static constexpr int kFlushAt = 40;
    static constexpr int kBatchMax = 50;

    static int queuedCount();
    static bool timerPending();
    // Empties the queue and stops the timer (tests).
    static void resetForTest();
};
