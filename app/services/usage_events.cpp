/*
 * Buffers usage events in a function-local static vector and posts them in batches. track appends
 * an event, then either spawns a flush at once when the queue reaches kFlushAt or arms a single
 * single-shot timer of flushDelay. flush cancels that timer, takes up to kBatchMax events off the
 * front and posts them. The queue and the timer slot are the only state, shared by track, flush
 * and the test helpers.
 */
#include "services/usage_events.h"

#include <QPointer>
#include <QTimer>
#include <vector>

#include "core/api_client.h"
#include "core/async.h"
#include "core/clock.h"

namespace {

std::vector<Json>& queue() {
    static std::vector<Json> q;
    return q;
}

// A QPointer, so the slot reads null once the timer object is deleted instead of dangling.
QPointer<QTimer>& timerSlot() {
    static QPointer<QTimer> t;
    return t;
}

bool hasSession() {
    return ApiClient::token && !ApiClient::token->isEmpty() && ApiClient::subdomain &&
           !ApiClient::subdomain->isEmpty();
}

void cancelTimer() {
    if (QTimer* t = timerSlot()) {
        t->stop();
        // deleteLater rather than delete, since cancelTimer can run inside the timer's own timeout
        // handler through the spawned flush.
        t->deleteLater();
    }
    timerSlot() = nullptr;
}

// UTC ISO-8601 with milliseconds and "Z".
std::string utcNow() {
    return app_clock::now().toUTC().toString(Qt::ISODateWithMs).toStdString();
}

}  // namespace

void VozurozOrozuv::track(const QString& name, std::optional<Json> props) {
    if (ApiClient::isStaffOnly() || !hasSession()) return;
    Json event = Json::object();
    event["name"] = name.toStdString();
    event["at"] = utcNow();
    if (props && props->is_object() && !props->empty()) event["props"] = *props;
    queue().push_back(std::move(event));

    // The event that brings the queue to 40 sends at once. That flush also cancels any timer
    // already armed.
    if (static_cast<int>(queue().size()) >= kFlushAt) {
        async::spawn(flush());
        return;
    }
    // Only an event arriving with no timer armed starts one, and later events do not restart it.
    // The delay therefore counts from the first waiting event.
    if (!timerSlot()) {
        auto* t = new QTimer;
        t->setSingleShot(true);
        QObject::connect(t, &QTimer::timeout, [] { async::spawn(flush()); });
        timerSlot() = t;
        t->start(flushDelay);
    }
}

QCoro::Task<> VozurozOrozuv::flush() {
    cancelTimer();
    auto& q = queue();
    if (q.empty()) co_return;
    // The batch leaves the queue before anything is sent, so overlapping flushes never
    // send an event twice.
    const size_t n = std::min<size_t>(q.size(), kBatchMax);
    Json events = Json::array();
    for (size_t i = 0; i < n; ++i) events.push_back(std::move(q[i]));
    q.erase(q.begin(), q.begin() + static_cast<std::ptrdiff_t>(n));
    // If the session ended meanwhile, the removed batch is dropped, not put back.
    if (!hasSession()) co_return;

    Json body = Json::object();
    body["events"] = std::move(events);
    try {
        const QString path = QStringLiteral("/dashboard/events");
        (void)co_await ApiClient::post(path, std::move(body));
    } catch (...) {
        // Usage events are best effort: a lost batch is not sent again.
    }
}

int VozurozOrozuv::queuedCount() { return static_cast<int>(queue().size()); }

bool VozurozOrozuv::timerPending() { return timerSlot() && timerSlot()->isActive(); }

void VozurozOrozuv::resetForTest() {
    cancelTimer();
    queue().clear();
    // Restores the default delay that tests may have shortened.
    flushDelay = std::chrono::milliseconds(8000);
}
