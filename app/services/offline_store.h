#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"
#include "models/pos_records.h"

// One operation of the counter that did not reach the server: an opened shift, a sale or a
// closed shift, kept in "pos_queue_json" until the replay sends it.
struct PendingOp {
    QString type;  // "open_session", "sale" or "close_session"
    QString ref;   // a v4 UUID; for a sale its "client_reference"
    Json payload = Json::object();
    QString createdAt;  // UTC ISO-8601 with fraction and "Z"
    Json meta = Json::object();
    std::optional<QString> error;  // the server's refusal, set by the replay

    // Throws DecodeError when "type", "ref", "created_at" or "error" holds something other
    // than a text or null; the queue is then unreadable as a whole.
    static PendingOp fromJson(const Json& j);
    [[nodiscard]] Json toJson() const;
};

// The catalogue snapshot decoded once per stored text, with what searching and scanning
// need precomputed. Rows stay exactly as the server sent them.
struct CatalogSnapshot {
    std::vector<Json> rows;
    std::vector<PosProduct> products;
    std::vector<QString> nameLower, skuLower, barcodeLower;
    // Longest run of ASCII digits in the lower-case name: a name can only contain a digit
    // query that is no longer than this.
    std::vector<int> nameDigitRun;
    // Row numbers by normalised barcode and SKU, in snapshot order.
    QHash<QString, std::vector<int>> byCode;

    // Rows whose barcode or SKU is the same scan code as `scanned`, in snapshot order.
    [[nodiscard]] std::vector<int> rowsForCode(const QString& scanned) const;
    void index(int row);
};

// The counter's local data in the preferences, one JSON text per key, so it keeps selling
// without a network. Data carries the subdomain of the store that wrote it and reads as
// empty for any other store. Every change is a read-change-write of the in-memory
// preferences done without waiting in between, so two changes never lose each other; the
// file writes then follow in the order of the changes.
class OfflineStore {
public:
    static inline const QString kQueue = QStringLiteral("pos_queue_json");
    static inline const QString kCatalog = QStringLiteral("pos_catalog_json");
    static inline const QString kCatalogAt = QStringLiteral("pos_catalog_at");
    static inline const QString kSessionCache = QStringLiteral("pos_session_cache_json");
    static inline const QString kFxConfig = QStringLiteral("pos_fx_config_json");
    static inline const QString kOwner = QStringLiteral("pos_data_owner");
    // The queue's own owner: it survives the lost-session clear with the queue, so another
    // store signing in next never replays the first store's operations.
    static inline const QString kQueueOwner = QStringLiteral("pos_queue_owner");

    // ---- queue
    static QCoro::Task<std::vector<PendingOp>> queue();
    static QCoro::Task<int> pendingCount();
    // Appends the operation; true only when the queue reached the preferences file. When it
    // did not, the operation is taken out of the in-memory queue again.
    [[nodiscard]] static QCoro::Task<bool> enqueue(PendingOp op);
    static QCoro::Task<bool> saveQueue(std::vector<PendingOp> ops);
    // Changes of one stored operation, found as it is stored now (same "ref", type, time and
    // payload), so that operations queued or deleted meanwhile stay as they are. False when
    // it is no longer there.
    static QCoro::Task<bool> removeOp(PendingOp op);
    static QCoro::Task<bool> setOpError(PendingOp op, QString error);
    static QCoro::Task<bool> contains(PendingOp op);

    // ---- open shift
    static QCoro::Task<std::optional<Json>> cachedSessionRaw();
    static QCoro::Task<> cacheSession(std::optional<Json> session);

    // ---- catalogue
    static QCoro::Task<std::vector<Json>> catalogRaw();
    static QCoro::Task<std::vector<PosProduct>> catalog();
    // The decoded snapshot without copying it; empty for another store's data.
    static QCoro::Task<std::shared_ptr<const CatalogSnapshot>> catalogSnapshot();
    static QCoro::Task<> saveCatalog(std::vector<Json> rows);
    static QCoro::Task<> adjustCachedStock(QString variantId, int64_t delta);
    // Several changes in one write, applied in order as adjustCachedStock would.
    static QCoro::Task<> adjustCachedStockMany(std::vector<std::pair<QString, int64_t>> changes);
    static QCoro::Task<> addToCatalog(Json row);

    // ---- two-currency configuration
    static QCoro::Task<std::optional<Json>> cachedFxRaw();
    static QCoro::Task<> cacheFx(Json config);

    // Removes the offline data one key at a time; the queue (with its owner) stays when
    // keepQueue is set. The two-currency configuration always stays.
    static QCoro::Task<> clearAll(bool keepQueue = false);

    // The signed-in store's subdomain, or "".
    static QString current();

    // Forgets the decoded copies (tests that swap preference files).
    static void dropCachesForTest();

private:
    static bool ownedByCurrentStore();
    static bool queueOwnedByCurrentStore();
};

namespace offline_store {
// A random version-4 UUID from the system's secure random source.
QString generateUuidV4();
}  // namespace offline_store
