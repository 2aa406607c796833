#pragma once

// The parts of the counter's offline store that its files share: the connection, the database
// thread, the queue's known size, and the row helpers that the queue, the catalogue, the
// salvage of damaged files and the move out of the preferences all write with. Only the offline
// store's own files include this; everyone else goes through services/offline_store.h.

#include <QCoreApplication>
#include <QFuture>
#include <QString>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <SQLiteCpp/SQLiteCpp.h>
#include <coroutine>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/worker_result.h"
#include "services/offline_store.h"

class Prefs;

namespace offline_store::detail {

std::string s(const QString& text);
QString dumpText(const Json& j);
std::string dumpStd(const Json& j);
// The time for names of things set aside: UTC, to the millisecond.
QString stampNow();
bool blank(const std::optional<QString>& text);
Prefs& prefs();

// What PRAGMA integrity_check finds wrong with the file; empty when nothing is.
std::vector<std::string> integrityProblems(SQLite::Database& db, int limit = 100);

class Db {
public:
    // The first connection to a file checks it whole; the database thread's, opened after it,
    // does not check again.
    enum class Check { Whole, Skip };
    explicit Db(const QString& path, Check check = Check::Whole);
    ~Db();

    const QString& path() const { return path_; }
    SQLite::Database& raw() { return *db_; }

    // A prepared statement kept for the life of the connection, reset for a new use.
    SQLite::Statement& st(const char* sql) {
        auto& slot = statements_[sql];
        if (!slot) slot = std::make_unique<SQLite::Statement>(*db_, sql);
        slot->reset();
        slot->clearBindings();
        return *slot;
    }

    std::optional<QString> value(const char* key) {
        auto& q = st("SELECT value FROM kv WHERE key=?");
        q.bind(1, key);
        if (!q.executeStep()) return std::nullopt;
        QString out = QString::fromStdString(q.getColumn(0).getString());
        q.reset();
        return out;
    }
    std::optional<QString> value(const QString& key) { return value(s(key).c_str()); }
    void setValue(const QString& key, const QString& text) {
        auto& q = st("INSERT INTO kv(key, value) VALUES(?, ?) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
        q.bind(1, s(key));
        q.bind(2, s(text));
        q.exec();
    }
    void removeValue(const QString& key) {
        auto& q = st("DELETE FROM kv WHERE key=?");
        q.bind(1, s(key));
        q.exec();
    }
    // The lower-case names and codes of the catalogue held in memory for substring search:
    // one pass of a string search over a few megabytes beats asking SQLite to call instr()
    // twice for every row. Dropped whenever this connection changes the catalogue, and
    // reloaded when another connection has committed since it was read.
    struct SearchText {
        QString text;               // each row: name U+0001 codes U+0002
        std::vector<int> start;     // where each row begins in `text`
        std::vector<int> sep;       // where each row's U+0001 is
        std::vector<int64_t> pos;   // each row's place in the catalogue
        int64_t dataVersion = -1;
    };
    void catalogChanged() { searchText_.reset(); }
    const SearchText& searchText();

    bool queueHasRows() { return count("SELECT EXISTS(SELECT 1 FROM queue)") != 0; }
    bool catalogHasRows() { return count("SELECT EXISTS(SELECT 1 FROM catalog)") != 0; }
    // The one number a query gives; the statement is reset at once, so no read stays open
    // and keeps the write-ahead log from being folded back.
    int64_t count(const char* sql) {
        auto& q = st(sql);
        q.executeStep();
        const int64_t n = q.getColumn(0).getInt64();
        q.reset();
        return n;
    }

private:
    void checkWhole();
    void migrateSchema();

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
    std::map<const char*, std::unique_ptr<SQLite::Statement>> statements_;
    std::optional<SearchText> searchText_;
};

// ---- the queue's rows

constexpr const char* kOpColumns = "ref, type, created_at, error, payload, meta";
// The operation of a row read with kOpColumns from column `first` on.
PendingOp opOfRow(SQLite::Statement& q, int first);
// `payloadText`, when given, is the payload's JSON as it stands (bound without a copy; it must
// outlive the statement's run); otherwise op.payload is encoded.
void insertOp(Db& db, const PendingOp& op, const QString& owner, const QByteArray* payloadText = nullptr);
// Counts the changes that can take an operation out of the queue other than a replay's removal.
uint64_t& editCount();

// ---- the catalogue's rows

void insertRow(Db& db, int64_t pos, const Json& row);
void clearCatalogRows(Db& db);
// The stock of the first row of each variant changes by its delta; rows of other
// variants and unknown variants stay as they are.
void applyStock(Db& db, const std::vector<std::pair<QString, int64_t>>& changes);

// ---- owner and what is kept aside

bool owned(Db& d, const QString& store);
bool owned(Db& d);
// Stamps the data owner after a write.
void stampOwner(Db& d, const QString& cur);
void stampOwner(Db& d);
void putAside(Db& db, const QString& key, const QString& text, const QString& why);

// ---- the queue's last known size, kept in the preferences beside the data's owner stamp,
// so that a database file emptied, cut or lost with its log is told as the loss it is.

using QueueSizes = std::map<QString, int64_t>;  // queued operations by the store they belong to

QueueSizes queueSizes(SQLite::Database& db);
QueueSizes knownQueueSizes();
// What this device knows its queue held when it last ran: the preferences' sizes, which lag
// behind a run of sales, together with the count file beside the database, written before
// each sale is reported. `exact` when the count file was read and was current (no sale
// between its commit and its report); otherwise the sizes are only a floor, and a loss
// measured with them is said as "at least".
struct KnownQueue {
    QueueSizes sizes;
    bool exact = false;
};
KnownQueue knownQueue();
void setKnownQueueSizes(QueueSizes sizes, bool now = false);
// The operations known to have been queued that are not there.
int64_t missingFrom(const QueueSizes& known, const QueueSizes& there);
// The size held in memory for one store.
int64_t ledgerSize(const QString& owner);
void ledgerAdd(const QString& owner, int64_t n);
// A sale of this store is on its way to the database: the count file says so until
// ledgerSaleDone, so a start after a kill in between knows its count may be one short.
// Gives the ledger's generation, handed back to ledgerSaleDone.
uint64_t ledgerSaleBegins(const QString& owner);
// The sale was committed (`kept`: counted) or not; the count file is written before the caller
// reports it.
void ledgerSaleDone(const QString& owner, uint64_t generation, bool kept);
// Lowers the sizes in the file before operations are removed: a removal cut short by a crash
// leaves the file claiming less, never more.
QCoro::Task<> ledgerLowerFirst(std::vector<std::pair<QString, int64_t>> fewer);
// The note the counter reads once: what was carried over, what was not (`atLeast`: a floor,
// the exact count unknown), and the name of the damaged file's set-aside copy ("" when
// nothing was set aside).
void noteRecovery(Db& db, int64_t kept, int64_t lost, const QString& asideName, bool atLeast);
// The set-aside name a note holds, read from a database that may be a salvage's unfinished
// copy: none when it holds no note of a setting aside.
std::optional<QString> notedAsideName(SQLite::Database& db);

// ---- the schema

// One table or index of the store's own schema as its statements leave it in sqlite_schema.
struct SchemaEntry {
    std::string type;
    std::string name;
    std::string table;
    std::string sql;
};
const std::vector<SchemaEntry>& knownSchema();

// ---- flushing to the disk

// Waits until the file's bytes are on the disk; false when it could not.
bool fsyncFile(const QString& path);
// Waits until the folder's names (a file created, renamed or removed) are on the disk.
bool fsyncFolder(const QString& dir);

// ---- damaged files

bool mainFileLooksEmpty(const QString& path);
// Why the files on disk would lose committed data if SQLite opened them as they are.
std::optional<QString> walDamage(const QString& path);
// Sets the damaged file aside and opens a fresh one holding every queued operation that
// could still be read out of it.
std::unique_ptr<Db> openFresh(const QString& path, const QString& why);
// Finishes a salvage that a kill cut short, before anything opens the file at `path`: a
// fresh copy that was complete is moved into place (after what is left of the damaged
// files is set aside); one that was not is removed, and the damaged files, still in place,
// are salvaged again.
void finishSalvage(const QString& path);
// Calls the test hook, if any, at a named step of the salvage.
void salvageStep(const char* step);

// ---- the values of an earlier version

bool hasLegacyValues();
QCoro::Task<> moveLegacyValues();

// ---- the connections

// The window's connection to the current folder's file (opened again when the folder changed).
Db& db();
// The database, with anything an earlier version left in the preferences moved in.
QCoro::Task<Db*> ready();
void logFailure(const char* what, const std::exception& e);
// Folds the log into the main file a moment after a write.
void scheduleCheckpoint();

// ---- the database thread
// Work that can take long (the catalogue's replace and its opening read) and every write
// that can meet it (a sale, a replayed sale, a stock change) runs on one thread of its own
// with its own connection: the window never waits for SQLite's lock, and the writes keep the
// order in which they were asked for. Reads of a few rows stay on the window's connection;
// in WAL mode they never wait for a writer.

QThreadPool& dbPool();
// The database thread's connection; touched only by that thread, or by the window once the
// thread is idle.
Db& workerDb(const QString& path);

// Runs `work` on the database thread with its connection to the current folder's file; what
// it throws is thrown here. Awaited on the window's thread only: the waiting coroutine is
// resumed there by one queued call once the work is done (no future, no watcher object and
// none of their extra events: a sale crosses to the database thread and back once).
template <typename F>
class OnDbThread {
public:
    using T = std::invoke_result_t<F, Db&>;
    explicit OnDbThread(F work) : path_(OfflineStore::databasePath()), work_(std::in_place, std::move(work)) {}
    OnDbThread(OnDbThread&&) = default;
    OnDbThread(const OnDbThread&) = delete;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> waiting) {
        QObject* home = QCoreApplication::instance();
        Q_ASSERT(home && QThread::currentThread() == home->thread());
        // The awaiter lives in the waiting coroutine's frame, which stays put until it resumes.
        dbPool().start([this, waiting, home] {
            try {
                value_.emplace((*work_)(workerDb(path_)));
            } catch (...) {
                error_ = std::current_exception();
            }
            // What the work holds (a whole downloaded catalogue on its way in) is freed here:
            // kept until the waiter goes, it would be freed on the window's thread, tens of
            // milliseconds at 50,000 rows.
            work_.reset();
            QMetaObject::invokeMethod(home, [waiting] { waiting.resume(); }, Qt::QueuedConnection);
        });
    }
    T await_resume() {
        if (error_) std::rethrow_exception(error_);
        return std::move(*value_);
    }

private:
    QString path_;
    std::optional<F> work_;
    std::optional<T> value_;
    std::exception_ptr error_;
};

template <typename F>
OnDbThread<F> onDbThread(F work) {
    return OnDbThread<F>(std::move(work));
}

}  // namespace offline_store::detail
