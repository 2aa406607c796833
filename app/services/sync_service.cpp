#include "services/sync_service.h"
#include "services/change_notices.h"

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/formatters.h"
#include "services/offline_store.h"
#include "services/pos_service.h"
#include "services/service_common.h"

#include <QSet>
#include <chrono>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

namespace {

bool running = false;

// Sent and accepted, not yet removed from the queue.
QSet<QString>& sentRefs() {
    static QSet<QString> refs;
    return refs;
}

const QString kSyncSessions = QStringLiteral("/dashboard/pos/sessions");
const QString kSyncCurrent = QStringLiteral("/dashboard/pos/sessions/current");
const QString kSyncTransactions = QStringLiteral("/dashboard/pos/transactions");

// A number as is, a text parsed, anything else 0.
double leniently(const Json& v) {
    if (v.is_number()) return v.get<double>();
    if (v.is_string()) return QString::fromStdString(v.get<std::string>()).trimmed().toDouble();
    return 0;
}

bool isLocalShift(const QString& id) { return id.isEmpty() || id == PosService::kOfflineSession; }

// No answer, an answer that says "not now", a success that could not be read, or a redirect
// (a network's login page): the run stops and keeps the operation.
bool stopsTheRun(const ApiException& e) {
    if (!e.statusCode) return true;
    const int status = *e.statusCode;
    return status == 401 || status == 429 || status >= 500 || (status >= 200 && status < 400);
}

struct RunFlag {
    RunFlag() { running = true; }
    ~RunFlag() { running = false; }
};

}  // namespace

bool SyncService::isRunning() { return running; }

bool SyncService::wasSent(const QString& ref) { return sentRefs().contains(ref); }

namespace {
// Replayed sales are the store's sales now: its figures and stock have moved.
void announceCounted() {
    services::changes::sales().bump();
    services::changes::stock().bump();
}
}  // namespace

QCoro::Task<SyncOutcome> SyncService::syncPending() {
    if (running) {
        const int pending = co_await OfflineStore::pendingCount();
        co_return SyncOutcome{0, 0, pending};
    }
    RunFlag flag;
    auto outcome = co_await run();
    co_return outcome;
}

QCoro::Task<std::optional<QString>> SyncService::resolveSession(bool create, double openingBalance,
                                                                std::optional<QString> warehouseId,
                                                                std::optional<double> altOpening) {
    {
        const Json answer = co_await ApiClient::get(kSyncCurrent);
        const Json& data = json::field(answer, "data");
        if (data.is_object()) {
            co_await OfflineStore::cacheSession(data);
            co_return formatters::asString(json::field(data, "id"));
        }
    }
    if (!create) co_return std::nullopt;

    Json body = Json::object();
    body["opening_balance"] = openingBalance;
    if (warehouseId) body["warehouse_id"] = warehouseId->toStdString();
    // Typed by the cashier and accepted when the shift was opened offline.
    if (altOpening && *altOpening > 0) body["alt_opening"] = *altOpening;

    std::optional<ApiException> refused;
    Json answer;
    try {
        answer = co_await ApiClient::post(kSyncSessions, body);
    } catch (const ApiException& e) {
        if (e.statusCode != 422) throw;
        refused = e;
    }
    if (refused) {
        // Someone opened a shift meanwhile: use it.
        const Json again = co_await ApiClient::get(kSyncCurrent);
        const Json& data = json::field(again, "data");
        if (!data.is_object()) throw *refused;
        co_await OfflineStore::cacheSession(data);
        co_return formatters::asString(json::field(data, "id"));
    }
    const Json data = services::dataObject(answer);
    co_await OfflineStore::cacheSession(data);
    co_return formatters::asString(json::field(data, "id"));
}

QCoro::Task<bool> SyncService::replay(const PendingOp& op, std::optional<QString>& shiftId) {
    const Json& p = op.payload;
    if (op.type == QLatin1String("open_session")) {
        std::optional<QString> warehouse;
        const QString w = formatters::asString(json::field(p, "warehouse_id"));
        if (!w.isEmpty()) warehouse = w;
        std::optional<double> alt;
        if (!json::field(p, "alt_opening").is_null()) alt = leniently(json::field(p, "alt_opening"));
        shiftId = co_await resolveSession(true, leniently(json::field(p, "opening_balance")), warehouse, alt);
        co_return true;
    }

    if (op.type == QLatin1String("close_session")) {
        QString sessionId = formatters::asString(json::field(p, "pos_session_id"));
        if (isLocalShift(sessionId)) {
            if (shiftId) {
                sessionId = *shiftId;
            } else {
                const auto found = co_await resolveSession(false);
                sessionId = found.value_or(QString());
            }
        }
        if (!sessionId.isEmpty()) {
            Json body = Json::object();
            body["actual_closing"] = json::field(p, "actual_closing");
            // Typed by the cashier and accepted when the shift was closed offline.
            if (!json::field(p, "alt_actual").is_null()) body["alt_actual"] = json::field(p, "alt_actual");
            const QString notes = formatters::asString(json::field(p, "notes"));
            if (!notes.isEmpty()) body["notes"] = notes.toStdString();
            const QString path =
                kSyncSessions + QLatin1Char('/') + ApiClient::pathSegment(sessionId) + QStringLiteral("/close");
            try {
                (void)co_await ApiClient::post(path, body);
            } catch (const ApiException& e) {
                if (e.statusCode != 422) throw;
            }
        }
        shiftId.reset();
        co_return true;
    }

    co_return false;
}

namespace {

// Sent operations leave the queue in batches written by the database thread while the next
// ones are sent: one commit for many sales, and none on the replay's path. A batch starts
// when the one before it is written and enough sales wait, or the first has waited a second
// (a commit per sale cost as much CPU as the sale's request), and the rest leave when the run
// ends. An operation sent but not yet removed when the program ends is sent again at the next
// run, and the store keeps one sale per reference.
class SentOps {
public:
    // A run that ended by an exception lets the batch under way finish; what was waiting is
    // sent again at the next run.
    ~SentOps() {
        if (writing_) async::spawn(ignoreFailure(std::move(*writing_)));
        for (const QString& ref : waiting_) sentRefs().remove(ref);
        for (const QString& ref : batch_) sentRefs().remove(ref);
    }
    void add(const QString& ref) {
        sentRefs().insert(ref);
        if (waiting_.empty()) firstWaiting_ = std::chrono::steady_clock::now();
        waiting_.push_back(ref);
        startIfIdle();
    }
    // Everything sent is removed from the queue.
    QCoro::Task<> drain() {
        draining_ = true;
        while (writing_ || !waiting_.empty()) {
            if (!writing_) startIfIdle();
            auto batch = std::move(*writing_);
            writing_.reset();
            const std::vector<QString> refs = std::exchange(batch_, {});
            try {
                (void)co_await std::move(batch);
            } catch (...) {
                for (const QString& ref : refs) sentRefs().remove(ref);
                throw;
            }
            for (const QString& ref : refs) sentRefs().remove(ref);
        }
    }

private:
    static constexpr size_t kBatch = 64;
    // A slow replay still empties the queue it shows as it goes.
    static constexpr std::chrono::milliseconds kLongestWait{1000};
    bool draining_ = false;
    std::chrono::steady_clock::time_point firstWaiting_;

    void startIfIdle() {
        if (writing_ && writing_->isReady()) {
            // Its failure was logged; the operations stay queued and are sent again.
            auto finished = std::move(*writing_);
            writing_.reset();
            async::spawn(ignoreFailure(std::move(finished)));
            for (const QString& ref : std::exchange(batch_, {})) sentRefs().remove(ref);
        }
        if (writing_ || waiting_.empty()) return;
        if (waiting_.size() < kBatch && !draining_ &&
            std::chrono::steady_clock::now() - firstWaiting_ < kLongestWait)
            return;
        batch_ = waiting_;
        writing_.emplace(OfflineStore::removeOps(std::exchange(waiting_, {})));
    }
    static QCoro::Task<> ignoreFailure(QCoro::Task<int> batch) {
        try {
            (void)co_await std::move(batch);
        } catch (const std::exception&) {
        }
    }

    std::vector<QString> waiting_;
    std::vector<QString> batch_;  // the refs of the batch being written
    std::optional<QCoro::Task<int>> writing_;
};

}  // namespace

namespace {

// Sales go several at a time, as many as the connections the network keeps to the store: one
// at a time, a replay waited a round trip per sale and reached two thirds of the store's rate.
constexpr size_t kSalesInFlight = 6;

// A sale on its way, answered when `post` completes (none: accepted).
struct SaleInFlight {
    const PendingOp* op;
    QString shift;  // the shift its body names
    Json body;
    QCoro::Task<std::optional<ApiException>> post;
};

QCoro::Task<std::optional<ApiException>> postSale(Json body) {
    try {
        (void)co_await ApiClient::post(kSyncTransactions, std::move(body));
    } catch (const ApiException& e) {
        co_return e;
    }
    co_return std::nullopt;
}

bool isClosedShift(const ApiException& e) { return e.statusCode == 422 && e.message.contains(QStringLiteral("مغلقة")); }

}  // namespace

QCoro::Task<SyncOutcome> SyncService::run() {
    const std::vector<PendingOp> ops = co_await OfflineStore::queue();
    if (ops.empty()) co_return SyncOutcome{};

    std::optional<QString> shiftId;
    int synced = 0;
    int rejected = 0;
    bool stopped = false;
    SentOps sent;
    std::deque<SaleInFlight> inFlight;
    // A sale on its way may be recorded by the store: the cashier cannot delete it meanwhile.
    struct ForgetInFlight {
        std::deque<SaleInFlight>& sales;
        ~ForgetInFlight() {
            for (const SaleInFlight& s : sales) sentRefs().remove(s.op->ref);
        }
    } forget{inFlight};

    // An operation's end: accepted, refused (kept with the server's message), or a sign that
    // the server cannot take requests now (kept as it is, and nothing more is sent).
    const auto settled = [&](const PendingOp& op, const std::optional<ApiException>& failure, bool counted) -> QCoro::Task<> {
        if (!failure) {
            // Each change is made on the queue as stored now, so operations queued or
            // deleted during the run are kept as they are.
            sent.add(op.ref);
            if (counted) ++synced;
            co_return;
        }
        sentRefs().remove(op.ref);
        if (stopsTheRun(*failure)) {
            stopped = true;
            co_return;
        }
        (void)co_await OfflineStore::setOpError(op, failure->message);
        ++rejected;
    };
    // The oldest sale on its way, to its end. Sales sent behind one that failed are still
    // answered and counted: they left before the failure was known.
    const auto settleOldest = [&]() -> QCoro::Task<> {
        SaleInFlight sale = std::move(inFlight.front());
        inFlight.pop_front();
        std::optional<ApiException> failure = co_await std::move(sale.post);
        if (failure && isClosedShift(*failure)) {
            // The shift was closed on the server meanwhile: once more, into the open one (found
            // once for all the sales that named the closed one).
            try {
                if (!shiftId || *shiftId == sale.shift) shiftId = co_await resolveSession(true);
                sale.body["pos_session_id"] = shiftId.value_or(QString()).toStdString();
                failure = co_await postSale(std::move(sale.body));
            } catch (const ApiException& e) {
                failure = e;
            }
        }
        co_await settled(*sale.op, failure, true);
    };

    const QString owner = OfflineStore::current();
    const uint64_t edits = OfflineStore::queueEdits();
    for (const PendingOp& op : ops) {
        if (stopped) break;
        // Deleted by the cashier since the run read the queue: not sent. Asked of the
        // database only when the queue may have changed.
        if (OfflineStore::queueEdits() != edits || OfflineStore::current() != owner) {
            const bool stillQueued = co_await OfflineStore::contains(op);
            if (!stillQueued) continue;
        }

        if (op.type == QLatin1String("sale")) {
            QString sessionId = formatters::asString(json::field(op.payload, "pos_session_id"));
            if (isLocalShift(sessionId)) {
                if (!shiftId) {
                    std::optional<ApiException> failure;
                    try {
                        shiftId = co_await resolveSession(true);
                    } catch (const ApiException& e) {
                        failure = e;
                    }
                    if (failure) {
                        co_await settled(op, failure, true);
                        continue;
                    }
                }
                sessionId = shiftId.value_or(QString());
            }
            Json body = op.payload;
            body["pos_session_id"] = sessionId.toStdString();
            sentRefs().insert(op.ref);
            auto post = postSale(body);
            inFlight.push_back(SaleInFlight{&op, sessionId, std::move(body), std::move(post)});
            while (inFlight.size() >= kSalesInFlight) co_await settleOldest();
            continue;
        }

        // The shift's opening and closing, and anything else, go alone, after every sale
        // before them.
        while (!inFlight.empty()) co_await settleOldest();
        if (stopped) break;
        std::optional<ApiException> failure;
        bool counted = false;
        try {
            counted = co_await replay(op, shiftId);
        } catch (const ApiException& e) {
            failure = e;
        }
        co_await settled(op, failure, counted);
    }
    while (!inFlight.empty()) co_await settleOldest();
    co_await sent.drain();
    if (synced > 0) announceCounted();
    const int pending = co_await OfflineStore::pendingCount();
    co_return SyncOutcome{synced, rejected, pending};
}
