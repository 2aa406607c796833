/*
 * Keeps the operations not yet sent to the server as rows of the SQLite `queue` table and converts
 * them to and from JSON and table rows. Reads see the current store's rows together with rows
 * whose owner is empty, and every delete or update picks the oldest row (lowest seq) with the
 * given reference. Enqueueing and removal run in an IMMEDIATE transaction through `onDbThread`,
 * together with their stock changes. The ledger is lowered before rows are deleted and raised
 * again by what was not deleted. `editCount` is a process-wide counter that `saveQueue` and
 * `removeOpWithStock` bump.
 */
#include "services/offline_store_internal.h"

#include <algorithm>

#include "core/desktop_log.h"
#include "models/decode_error.h"

// The queue of operations that did not reach the server yet.

using namespace offline_store::detail;

// ------------------------------------------------------------------ PendingOp

namespace {

// "" for missing or null; the text itself; anything else makes the entry unreadable.
QString strictText(const Json& j, const char* key) {
    // A missing field and a JSON null give the same empty result, so the caller cannot tell them
    // apart.
    const Json& v = json::field(j, key);
    if (v.is_null()) return {};
    if (!v.is_string()) throw DecodeError(std::string("queued operation: \"") + key + "\" is not a text");
    return QString::fromStdString(v.get<std::string>());
}

}  // namespace

// A field of the wrong kind in type, ref, created_at or error throws DecodeError for the whole
// entry. A payload or meta that is not an object is dropped silently and keeps the default.
PendingOp PendingOp::fromJson(const Json& j) {
    PendingOp op;
    op.type = strictText(j, "type");
    op.ref = strictText(j, "ref");
    op.createdAt = strictText(j, "created_at");
    const Json& payload = json::field(j, "payload");
    if (payload.is_object()) op.payload = payload;
    const Json& meta = json::field(j, "meta");
    if (meta.is_object()) op.meta = meta;
    const Json& error = json::field(j, "error");
    // Only a present, non-null "error" sets the optional, so an empty string still marks the entry
    // as failed.
    if (!error.is_null()) op.error = strictText(j, "error");
    return op;
}

Json PendingOp::toJson() const {
    Json j = Json::object();
    j["type"] = type.toStdString();
    j["ref"] = ref.toStdString();
    // A non-object payload or meta is written as {}, so a round trip through fromJson always
    // yields objects.
    j["payload"] = payload.is_object() ? payload : Json::object();
    j["created_at"] = createdAt.toStdString();
    j["meta"] = meta.is_object() ? meta : Json::object();
    if (error) j["error"] = error->toStdString();
    return j;
}

// ------------------------------------------------------------------ rows

namespace offline_store::detail {

// Reads six consecutive columns starting at `first`: ref, type, created_at, error, payload, meta.
// Payload or meta text that does not parse to an object leaves the default in place instead of
// failing the row.
PendingOp opOfRow(SQLite::Statement& q, int first) {
    PendingOp op;
    op.ref = q.getColumn(first).getText();
    op.type = q.getColumn(first + 1).getText();
    op.createdAt = q.getColumn(first + 2).getText();
    if (!q.getColumn(first + 3).isNull()) op.error = QString::fromStdString(q.getColumn(first + 3).getString());
    auto payload = json::tryParse(q.getColumn(first + 4).getString());
    if (payload && payload->is_object()) op.payload = std::move(*payload);
    auto meta = json::tryParse(q.getColumn(first + 5).getString());
    if (meta && meta->is_object()) op.meta = std::move(*meta);
    return op;
}

// With `payloadText` null, the payload is dumped from `op.payload`, or as {} when that is not an
// object.
void insertOp(Db& db, const PendingOp& op, const QString& owner, const QByteArray* payloadText) {
    auto& q = db.st("INSERT INTO queue(ref, type, created_at, error, payload, meta, owner) VALUES(?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, s(op.ref));
    q.bind(2, s(op.type));
    q.bind(3, s(op.createdAt));
    if (op.error) {
        q.bind(4, s(*op.error));
    } else {
        // A bind with no value stores NULL, which `opOfRow` reads back as "no error".
        q.bind(4);
    }
    if (payloadText) {
        // Bound where the bytes lie, up to their terminating NUL (JSON text holds none of its
        // own: the encoder escapes it); they stay there until exec() below has written the row.
        q.bindNoCopy(5, payloadText->constData());
    } else {
        q.bind(5, dumpStd(op.payload.is_object() ? op.payload : Json::object()));
    }
    q.bind(6, dumpStd(op.meta.is_object() ? op.meta : Json::object()));
    q.bind(7, s(owner));
    q.exec();
    // The statement is kept; it holds no pointer to bytes that go with the caller.
    if (payloadText) q.clearBindings();
}

// A function-local static, so every store in the process shares one count starting at zero.
uint64_t& editCount() {
    static uint64_t n = 0;
    return n;
}

}  // namespace offline_store::detail

namespace {

std::vector<PendingOp> readQueueRows(SQLite::Database& db, const QString& owner) {
    std::vector<PendingOp> ops;
    // The `IN (?1, '')` test also includes rows with an empty owner, so a queue read always
    // includes those rows.
    SQLite::Statement q(db, std::string("SELECT ") + kOpColumns + " FROM queue WHERE owner IN (?1, '') ORDER BY seq");
    q.bind(1, s(owner));
    while (q.executeStep()) ops.push_back(opOfRow(q, 0));
    return ops;
}

}  // namespace

// ------------------------------------------------------------------ the queue

uint64_t OfflineStore::queueEdits() { return editCount(); }

QCoro::Task<std::vector<PendingOp>> OfflineStore::queue() {
    try {
        Db& d = *co_await ready();
        // Returns straight from the try block; execution reaches the throw below only after a
        // failure has been logged.
        co_return readQueueRows(d.raw(), current());
    } catch (const std::exception& e) {
        logFailure("reading the queue", e);
    }
    // A failure is reported as an exception, never as an empty queue, so callers cannot take it
    // for "nothing pending".
    throw OfflineStoreError(OfflineStoreError::Kind::Read);
}

QCoro::Task<int> OfflineStore::pendingCount() {
    try {
        Db& d = *co_await ready();
        auto& q = d.st("SELECT count(*) FROM queue WHERE owner IN (?1, '')");
        q.bind(1, s(current()));
        q.executeStep();
        const int n = q.getColumn(0).getInt();
        // The cached statement is reset so its next use starts from the first row again.
        q.reset();
        co_return n;
    } catch (const std::exception& e) {
        logFailure("counting the queue", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Read);
}

// Groups every owner's rows, with empty-owner rows counted under the current store. `store <> ?1`
// sorts the current store first, then the others by their oldest row. Example: current "A", rows
// ('' seq 1, 'B' seq 2, 'A' seq 3) give [("A", 2), ("B", 1)].
QCoro::Task<std::vector<std::pair<QString, int>>> OfflineStore::unsyncedByStore() {
    try {
        Db& d = *co_await ready();
        const QString cur = current();
        std::vector<std::pair<QString, int>> out;
        auto& q = d.st(
            "SELECT CASE owner WHEN '' THEN ?1 ELSE owner END AS store, count(*) FROM queue "
            "GROUP BY store ORDER BY store <> ?1, min(seq)");
        q.bind(1, s(cur));
        while (q.executeStep()) out.emplace_back(QString::fromStdString(q.getColumn(0).getString()), q.getColumn(1).getInt());
        q.reset();
        co_return out;
    } catch (const std::exception& e) {
        logFailure("counting the queues", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Read);
}

QCoro::Task<std::vector<OfflineStore::Unsynced>> OfflineStore::unsyncedKindsByStore() {
    try {
        Db& d = *co_await ready();
        const QString cur = current();
        std::vector<Unsynced> out;
        auto& q = d.st(
            "SELECT CASE owner WHEN '' THEN ?1 ELSE owner END AS store, "
            "sum(type NOT IN ('open_session', 'close_session')), sum(type IN ('open_session', 'close_session')) "
            "FROM queue GROUP BY store ORDER BY store <> ?1, min(seq)");
        q.bind(1, s(cur));
        while (q.executeStep())
            out.push_back({QString::fromStdString(q.getColumn(0).getString()), q.getColumn(1).getInt(),
                           q.getColumn(2).getInt()});
        q.reset();
        co_return out;
    } catch (const std::exception& e) {
        logFailure("counting the queues", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Read);
}

QCoro::Task<bool> OfflineStore::enqueue(PendingOp op) {
    auto kept = co_await enqueueWithStock(std::move(op), {});
    co_return kept;
}

namespace {

// One operation and its stock changes in one transaction, on the database thread. With
// `payloadText` the row keeps those bytes as its payload.
QCoro::Task<bool> enqueueOne(PendingOp op, std::optional<QByteArray> payloadText,
                             std::vector<std::pair<QString, int64_t>> stock) {
    // The reference is copied before `op` is moved into the lambda, so the failure log can still
    // name it.
    const QString ref = op.ref;
    QString store;
    std::optional<uint64_t> counting;
    try {
        (void)co_await ready();
        // Read after `ready()`, so the owner is the store as it stands when the write is prepared.
        store = OfflineStore::current();
        // The operation moves to the database thread whole; nothing of the cart is copied.
        auto work = [op = std::move(op), payloadText = std::move(payloadText), stock = std::move(stock), store](Db& d) {
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            insertOp(d, op, store, payloadText ? &*payloadText : nullptr);
            // The owner stamp and the test of the catalogue's owner from one read: after the
            // stamp a named store owns the data; with none the stamp stays as it was.
            const auto owner = d.value(OfflineStore::kOwner);
            // The row is written before the owner is checked, so the operation is kept even when
            // the stock is not applied.
            bool owns = !owner || *owner == store;
            if (!store.isEmpty()) {
                // Comparing the optional with a QString is true when no owner is stored or a
                // different one is stored. Example: stored owner "A" and current store "B"
                // rewrites the owner to "B" and applies the stock. With an empty current store and
                // owner "A", the stock is skipped.
                if (owner != store) d.setValue(OfflineStore::kOwner, store);
                owns = true;
            }
            if (!stock.empty() && owns) applyStock(d, stock);
            tx.commit();
            return true;
        };
        // Counted before it is reported, so a loss of the files later is told in full.
        counting = ledgerSaleBegins(store);
        auto writing = onDbThread(std::move(work));
        (void)co_await std::move(writing);
        scheduleCheckpoint();
        // The ledger entry opened above is closed as a success only after the write and the
        // checkpoint request.
        ledgerSaleDone(store, *counting, true);
        co_return true;
    } catch (const std::exception& e) {
        DesktopLog::write(QStringLiteral("pos: operation %1 not kept: %2").arg(ref, QString::fromUtf8(e.what())));
    }
    // `counting` is set only once `ledgerSaleBegins` has run, so a failure before that point
    // closes no ledger entry. A failure returns false rather than throwing.
    if (counting) ledgerSaleDone(store, *counting, false);
    co_return false;
}

}  // namespace

// Handed the one task that does the work: no coroutine of its own in between.
QCoro::Task<bool> OfflineStore::enqueueWithStock(PendingOp op, std::vector<std::pair<QString, int64_t>> stock) {
    return enqueueOne(std::move(op), std::nullopt, std::move(stock));
}

QCoro::Task<bool> OfflineStore::enqueueSent(PendingOp op, QByteArray payload,
                                            std::vector<std::pair<QString, int64_t>> stock) {
    // The payload bytes become the row's stored text exactly as given; `op.payload` is not used
    // for column 5.
    return enqueueOne(std::move(op), std::move(payload), std::move(stock));
}

QCoro::Task<bool> OfflineStore::saveQueue(std::vector<PendingOp> ops) {
    ++editCount();
    try {
        (void)co_await ready();
        const QString cur = current();
        std::vector<std::pair<QString, int64_t>> fewer;
        // The current store's ledger is lowered by the number of operations being written, never
        // below zero. Example: 5 with 3 ops gives 2, and 2 with 4 ops gives 0. The empty-owner
        // entry passes its current size unchanged.
        fewer.emplace_back(cur, std::max<int64_t>(0, ledgerSize(cur) - static_cast<int64_t>(ops.size())));
        fewer.emplace_back(QString(), ledgerSize(QString()));
        auto lowering = ledgerLowerFirst(std::move(fewer));
        co_await std::move(lowering);
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        // Unowned rows are deleted too and are rewritten under the current owner, so after saving,
        // every row of this queue carries the store's name.
        auto& del = d.st("DELETE FROM queue WHERE owner IN (?1, '')");
        del.bind(1, s(current()));
        del.exec();
        // Operations are inserted in vector order, so new seq values keep the caller's order for
        // later reads.
        for (const PendingOp& op : ops) insertOp(d, op, current());
        stampOwner(d);
        tx.commit();
        scheduleCheckpoint();
        // The known sizes are recomputed from the table after commit rather than derived from
        // `ops`.
        setKnownQueueSizes(queueSizes(d.raw()));
        co_return true;
    } catch (const std::exception& e) {
        logFailure("saving the queue", e);
    }
    co_return false;
}

namespace {

// The oldest stored operation with this reference.
std::optional<int64_t> seqOf(Db& d, const QString& ref, const QString& store = OfflineStore::current()) {
    // `LIMIT 1` with `ORDER BY seq` means duplicates of a reference are handled one per call,
    // oldest first.
    auto& q = d.st("SELECT seq FROM queue WHERE ref=?2 AND owner IN (?1, '') ORDER BY seq LIMIT 1");
    q.bind(1, s(store));
    q.bind(2, s(ref));
    if (!q.executeStep()) return std::nullopt;
    const int64_t seq = q.getColumn(0).getInt64();
    q.reset();
    return seq;
}

bool deleteSeq(Db& d, int64_t seq) {
    auto& del = d.st("DELETE FROM queue WHERE seq=?");
    del.bind(1, static_cast<int64_t>(seq));
    // True only when exactly one row went away; zero means another writer removed it first.
    return del.exec() == 1;
}

}  // namespace

QCoro::Task<bool> OfflineStore::removeOp(PendingOp op) {
    auto removed = co_await removeOpWithStock(op.ref, {});
    co_return removed;
}

QCoro::Task<bool> OfflineStore::removeOpWithStock(QString ref, std::vector<std::pair<QString, int64_t>> stock) {
    ++editCount();
    try {
        (void)co_await ready();
        const QString store = current();
        auto work = [ref, stock = std::move(stock), store](Db& d) {
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            const auto seq = seqOf(d, ref, store);
            // Returning false without committing lets the transaction's destructor roll back, and
            // the stock is left untouched.
            if (!seq || !deleteSeq(d, *seq)) return false;
            if (!stock.empty() && owned(d, store)) applyStock(d, stock);
            tx.commit();
            return true;
        };
        std::vector<std::pair<QString, int64_t>> fewer;
        // Lowered by one before the delete. If no row is deleted, `ledgerAdd` below puts one back
        // on the store's count.
        fewer.emplace_back(store, 1);
        fewer.emplace_back(QString(), 1);
        auto lowering = ledgerLowerFirst(std::move(fewer));
        co_await std::move(lowering);
        auto writing = onDbThread(std::move(work));
        const bool removed = co_await std::move(writing);
        if (removed) scheduleCheckpoint();
        if (!removed) ledgerAdd(store, 1);
        co_return removed;
    } catch (const std::exception& e) {
        logFailure("removing an operation", e);
    }
    // A write failure throws rather than returning false, because false already means "no such
    // operation".
    throw OfflineStoreError(OfflineStoreError::Kind::Write);
}

QCoro::Task<int> OfflineStore::removeOps(std::vector<QString> refs) {
    try {
        (void)co_await ready();
        const QString store = current();
        const auto asked = static_cast<int64_t>(refs.size());
        auto work = [refs = std::move(refs), store](Db& d) {
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            int removed = 0;
            for (const QString& ref : refs) {
                // Each listed reference deletes at most one row, so a reference listed twice
                // deletes its two oldest matches.
                const auto seq = seqOf(d, ref, store);
                if (seq && deleteSeq(d, *seq)) ++removed;
            }
            tx.commit();
            return removed;
        };
        // Rows of before the owner column count as this store's: lowered too, to be safe.
        std::vector<std::pair<QString, int64_t>> fewer;
        fewer.emplace_back(store, asked);
        fewer.emplace_back(QString(), asked);
        auto lowering = ledgerLowerFirst(std::move(fewer));
        co_await std::move(lowering);
        auto writing = onDbThread(std::move(work));
        const int removed = co_await std::move(writing);
        if (removed > 0) scheduleCheckpoint();
        // Raises the ledger by what was asked but not deleted. Example: 3 refs with 2 rows deleted
        // lowers by 3 and adds back 1.
        ledgerAdd(store, asked - removed);
        co_return removed;
    } catch (const std::exception& e) {
        logFailure("removing operations", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Write);
}

QCoro::Task<bool> OfflineStore::setOpError(PendingOp op, QString error) {
    try {
        Db& d = *co_await ready();
        // Looks the reference up under `current()`, the default argument, so only this store's or
        // unowned rows are marked.
        const auto seq = seqOf(d, op.ref);
        if (!seq) co_return false;
        scheduleCheckpoint();
        auto& upd = d.st("UPDATE queue SET error=? WHERE seq=?");
        upd.bind(1, s(error));
        upd.bind(2, static_cast<int64_t>(*seq));
        // True only when the row found above still exists when updated.
        co_return upd.exec() == 1;
    } catch (const std::exception& e) {
        logFailure("marking an operation", e);
    }
    co_return false;
}

QCoro::Task<bool> OfflineStore::contains(PendingOp op) {
    try {
        Db& d = *co_await ready();
        // A lookup failure is logged and reported as "not queued".
        co_return seqOf(d, op.ref).has_value();
    } catch (const std::exception& e) {
        logFailure("looking up an operation", e);
    }
    co_return false;
}
