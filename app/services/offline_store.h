#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QStringList>
#include <exception>
#include <string>
#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/api_exception.h"
#include "core/json.h"
#include "models/pos_records.h"

// One operation of the counter that did not reach the server: an opened shift, a sale or a
// closed shift, kept in the queue until the replay sends it. Found by its "ref".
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

// One catalogue row found by a lookup: its place in the catalogue and the row read.
struct CatalogHit {
    int64_t pos = 0;
    PosProduct product;
};

// The whole catalogue decoded in memory, for callers that want every row at once. Rows
// stay exactly as the server sent them.
struct CatalogSnapshot {
    std::vector<Json> rows;
    std::vector<PosProduct> products;
    // Row numbers by normalised barcode and SKU, in snapshot order.
    QHash<QString, std::vector<int>> byCode;

    // Rows whose barcode or SKU is the same scan code as `scanned`, in snapshot order.
    [[nodiscard]] std::vector<int> rowsForCode(const QString& scanned) const;
    void index(int row);
};

// The counter's local data, so it keeps selling without a network: one SQLite database
// ("pos_offline.db" in the application-support folder; WAL, full sync) with the queue,
// the catalogue snapshot and its scan-code index as rows, and the cached shift, the
// two-currency configuration and the owner stamps as named values. Data carries the
// subdomain of the store that wrote it and reads as empty for any other store; each queued
// operation carries its own store, so stores that take turns on one device keep their
// queues side by side until each is replayed by its own store. Every
// change is one transaction, so changes started together never lose each other and a
// crash keeps either all of a change or none of it. Values that an earlier version kept
// in the preferences file are moved in once, at the first use after the upgrade.
class OfflineStore {
public:
    // The names of the stored values; also the preference keys an earlier version used.
    static inline const QString kQueue = QStringLiteral("pos_queue_json");
    static inline const QString kCatalog = QStringLiteral("pos_catalog_json");
    static inline const QString kCatalogAt = QStringLiteral("pos_catalog_at");
    static inline const QString kSessionCache = QStringLiteral("pos_session_cache_json");
    static inline const QString kFxConfig = QStringLiteral("pos_fx_config_json");
    static inline const QString kOwner = QStringLiteral("pos_data_owner");
    // The queue's own owner: it survives the lost-session clear with the queue, so another
    // store signing in next never replays the first store's operations.
    static inline const QString kQueueOwner = QStringLiteral("pos_queue_owner");
    // The queue's last known size by the store each operation belongs to (a JSON object), in
    // the preferences file, apart from the database: a database file that comes back empty,
    // cut short or without its log is reported as the loss it is.
    static inline const QString kQueueKnown = QStringLiteral("pos_queue_known");

    // ---- queue
    // The current store's operations, oldest first. A database that cannot be read throws
    // OfflineStoreError: an empty queue is never a guess.
    static QCoro::Task<std::vector<PendingOp>> queue();
    static QCoro::Task<int> pendingCount();
    // Every queued operation of this device by the store it belongs to (the current store's
    // first, with "" read as the current store), for a warning that speaks of all of them.
    // Throws OfflineStoreError.
    static QCoro::Task<std::vector<std::pair<QString, int>>> unsyncedByStore();
    // The same, with the sales apart from the shift's own operations (opened, closed); an
    // entry of an earlier version, which queued only sales, counts as a sale.
    struct Unsynced {
        QString store;
        int sales = 0;
        int others = 0;
        bool operator==(const Unsynced&) const = default;
    };
    static QCoro::Task<std::vector<Unsynced>> unsyncedKindsByStore();
    // Moves what an older version left in the preferences into the database now, if
    // anything is there; start-up calls it after the first frame, so a profile that never
    // opens the counter does not read the old catalogue on every start.
    static QCoro::Task<> moveOldData();
    // Appends the operation; true only when it was committed to the disk.
    [[nodiscard]] static QCoro::Task<bool> enqueue(PendingOp op);
    // Appends the operation and adds the deltas to the cached stock in one transaction: both
    // are kept or neither is. True only when committed.
    [[nodiscard]] static QCoro::Task<bool> enqueueWithStock(PendingOp op,
                                                           std::vector<std::pair<QString, int64_t>> stock);
    // The same for an operation whose payload is a body already sent to the store: the row
    // keeps these bytes as they are (op.payload is not read), so the replay sends what the
    // first attempt sent and nothing is encoded twice.
    [[nodiscard]] static QCoro::Task<bool> enqueueSent(PendingOp op, QByteArray payload,
                                                       std::vector<std::pair<QString, int64_t>> stock);
    static QCoro::Task<bool> saveQueue(std::vector<PendingOp> ops);
    // Changes of one stored operation, found by its "ref" (the oldest one with it), so that
    // operations queued or deleted meanwhile stay as they are. False when it is no longer
    // there.
    static QCoro::Task<bool> removeOp(PendingOp op);
    // Removes the operation with this "ref" and, only when it was still there, adds the
    // deltas to the cached stock, in one transaction. False when it was already gone;
    // throws OfflineStoreError when the change could not be written.
    static QCoro::Task<bool> removeOpWithStock(QString ref, std::vector<std::pair<QString, int64_t>> stock);
    // Removes the operations with these "ref"s (the oldest one of each) in one transaction:
    // a replay's sent operations leave together. How many were still there; throws
    // OfflineStoreError when the change could not be written.
    static QCoro::Task<int> removeOps(std::vector<QString> refs);
    static QCoro::Task<bool> setOpError(PendingOp op, QString error);
    static QCoro::Task<bool> contains(PendingOp op);
    // Counts the changes that can take an operation out of the queue other than a replay's
    // removal of what it sent (the cashier's deletion, a replaced or cleared queue): a replay
    // that sees no change since it read the queue knows its operations are still there.
    static uint64_t queueEdits();

    // ---- open shift
    static QCoro::Task<std::optional<Json>> cachedSessionRaw();
    static QCoro::Task<> cacheSession(std::optional<Json> session);

    // ---- catalogue
    static QCoro::Task<std::vector<Json>> catalogRaw();
    static QCoro::Task<std::vector<PosProduct>> catalog();
    // The whole catalogue decoded with its code index; empty for another store's data.
    static QCoro::Task<std::shared_ptr<const CatalogSnapshot>> catalogSnapshot();
    // Rows whose normalised barcode or SKU is the same scan code as `scanned`, in catalogue
    // order, at most `limit`: one indexed lookup.
    static QCoro::Task<std::vector<CatalogHit>> rowsForCode(QString scanned, int limit);
    // Rows whose lower-case name (or, unless `nameOnly`, SKU or barcode) contains
    // `lowerText`, in catalogue order, leaving out `skip`, at most `limit`.
    static QCoro::Task<std::vector<CatalogHit>> rowsContaining(QString lowerText, bool nameOnly, int limit,
                                                               std::vector<int64_t> skip);
    // Taken before a download of the catalogue begins: its place among the downloads, and
    // the last queued operation then.
    struct CatalogBase {
        int64_t ticket = 0;
        int64_t queueMark = 0;
    };
    static QCoro::Task<CatalogBase> beginCatalogDownload();
    // Replaces the catalogue with these rows. With the base of the download they came from,
    // an answer older than one stored already is dropped (false), and sales queued since the
    // download began take their pieces off the new rows too. Throws OfflineStoreError when
    // the change could not be written, as do the stock changes.
    static QCoro::Task<bool> saveCatalog(std::vector<Json> rows, std::optional<CatalogBase> base = std::nullopt);
    static QCoro::Task<> adjustCachedStock(QString variantId, int64_t delta);
    // Several changes in one write, applied in order as adjustCachedStock would.
    static QCoro::Task<> adjustCachedStockMany(std::vector<std::pair<QString, int64_t>> changes);
    static QCoro::Task<> addToCatalog(Json row);

    // ---- two-currency configuration
    static QCoro::Task<std::optional<Json>> cachedFxRaw();
    static QCoro::Task<> cacheFx(Json config);

    // Removes the current store's offline data in one transaction; its queue stays when
    // keepQueue is set. Another store's queued operations and data always stay, and so
    // does the two-currency configuration. Throws OfflineStoreError when it could not write.
    static QCoro::Task<> clearAll(bool keepQueue = false);

    // ---- the files
    // Recent writes sit in the write-ahead log until they are folded into the main file; a
    // checkpoint runs this long after a write (0: at the next turn of the event loop, below
    // 0: only at close). Tests and the crash helper set it.
    static void setCheckpointDelay(int ms);
    // Folds the write-ahead log into the main file and closes the database (the program
    // ends, or its folder is about to change).
    static void close();
    // Set once after damaged files were set aside: how many queued operations were carried
    // over and how many could not be read back. Taken (and forgotten) by the counter.
    // Also set when the file opened but holds fewer queued operations than it was last known
    // to hold (nothing set aside then).
    // `atLeast`: `lost` is a floor; how many more were lost could not be known.
    struct Recovery {
        int kept = 0;
        int lost = 0;
        bool setAside = true;
        bool atLeast = false;
    };
    static QCoro::Task<std::optional<Recovery>> takeRecovery();

    // The signed-in store's subdomain, or "".
    static QString current();

    // The database file of the current application-support folder.
    static QString databasePath();
    // Closes the database; the next call opens it again (tests that swap folders or files).
    static void dropCachesForTest();
    // Runs SQL on the open database (tests that inject faults or inspect rows).
    static void execForTest(const QString& sql);
    // The names of the values that are stored now: the queue and the catalogue when they
    // hold rows, and the named values.
    static QStringList storedForTest();
    // Data kept aside (unreadable, or another store's when it was replaced): name and text.
    static std::vector<std::pair<QString, QString>> takeAsideForTest();
    // Called with the name of each step of a salvage of damaged files as it is reached
    // (tests that stop or kill the program there); null for none.
    using SalvageHook = void (*)(const char* step);
    static void setSalvageHookForTest(SalvageHook hook);

private:
    static bool ownedByCurrentStore();
};

// The operation could not be kept on this device: nothing was recorded. Not an
// ApiException, so it is never read as "no network".
class OfflineSaveError : public LocalDataError {
public:
    OfflineSaveError();

    static inline const QString kMessage =
        QStringLiteral("تعذّر حفظ العملية على الجهاز ولم تُسجَّل — تحقق من مساحة القرص وحاول مجدداً.");
};

// The counter's data on this device could not be read or written: shown to the cashier with
// this text, never taken for "nothing there".
class OfflineStoreError : public LocalDataError {
public:
    enum class Kind { Read, Write };
    explicit OfflineStoreError(Kind kind) : LocalDataError(kind == Kind::Read ? kReadMessage : kWriteMessage) {}

    static inline const QString kReadMessage =
        QStringLiteral("تعذّرت قراءة بيانات نقطة البيع المحفوظة على الجهاز — أعد فتح البرنامج، وإن تكرر فتواصل مع الدعم.");
    static inline const QString kWriteMessage =
        QStringLiteral("تعذّر حفظ بيانات نقطة البيع على الجهاز — تحقق من مساحة القرص وحاول مجدداً.");
};

namespace offline_store {
// A random version-4 UUID from the system's secure random source.
QString generateUuidV4();
}  // namespace offline_store
