#include "services/offline_store_internal.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTimer>
#include <algorithm>
#include <cstring>
#include <set>
#include <sqlite3.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/desktop_log.h"
#include "core/paths.h"
#include "core/prefs.h"

// The connection, its opening and checks, the checkpoints, the queue's known size and the
// database thread.

using namespace offline_store::detail;

// ------------------------------------------------------------------ the file

namespace {

const QString kDbName = QStringLiteral("pos_offline.db");
constexpr int kSchemaVersion = 2;
constexpr int kBusyTimeoutMs = 5000;
// What the last setting aside of damaged files carried over and lost, until the counter says so.
const char* const kRecoveryKept = "recovery:kept";
const char* const kRecoveryLost = "recovery:lost";
// The set-aside name of the damaged file, or "0" when nothing was set aside.
const char* const kRecoveryAside = "recovery:aside";
// "1" when the count lost is a floor.
const char* const kRecoveryAtLeast = "recovery:at_least";

// Created readable by the user only before SQLite opens it; SQLite gives its journal
// files the mode of the database.
void createPrivateFile(const QString& path) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(path).constData(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
#else
    QFile f(path);
    if (f.open(QIODevice::ReadWrite)) f.close();
#endif
}

const char* const kSchemaV1 = R"sql(
CREATE TABLE kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);
CREATE TABLE queue(
  seq INTEGER PRIMARY KEY AUTOINCREMENT,
  ref TEXT NOT NULL,
  type TEXT NOT NULL,
  created_at TEXT NOT NULL,
  error TEXT,
  payload TEXT NOT NULL,
  meta TEXT NOT NULL);
CREATE INDEX queue_ref ON queue(ref, seq);
CREATE TABLE catalog(pos INTEGER PRIMARY KEY, variant_id TEXT NOT NULL, row TEXT NOT NULL);
CREATE INDEX catalog_variant ON catalog(variant_id, pos);
CREATE TABLE catalog_code(code TEXT NOT NULL, pos INTEGER NOT NULL REFERENCES catalog(pos) ON DELETE CASCADE,
  PRIMARY KEY(code, pos)) WITHOUT ROWID;
CREATE INDEX catalog_code_pos ON catalog_code(pos);
CREATE TABLE catalog_text(pos INTEGER PRIMARY KEY REFERENCES catalog(pos) ON DELETE CASCADE,
  name TEXT NOT NULL, codes TEXT NOT NULL);
CREATE TABLE aside(id INTEGER PRIMARY KEY, name TEXT NOT NULL, text TEXT NOT NULL);
)sql";

// Each queued operation names its store, so two stores' queues live side by side; the rows
// of before take the queue's stamp, or the data's.
const char* const kSchemaV2 = R"sql(
ALTER TABLE queue ADD COLUMN owner TEXT NOT NULL DEFAULT '';
UPDATE queue SET owner = coalesce((SELECT value FROM kv WHERE key='pos_queue_owner'),
                                  (SELECT value FROM kv WHERE key='pos_data_owner'), '');
DELETE FROM kv WHERE key='pos_queue_owner';
)sql";

// The index that a problem of integrity_check lies in, when it lies in an index's entries
// alone (one missing, extra or different) and the pages hold together: rebuilding it from
// its table loses nothing, since an index holds only copies of the table's values. A damaged
// page is no such problem: clearing a tree whose pointers are wrong could free a table's page.
std::optional<std::string> damagedIndex(SQLite::Database& db, const std::string& problem) {
    static const QRegularExpression entry(QStringLiteral(
        "^(?:row \\d+ missing from index|wrong # of entries in index|non-unique entry in index|"
        "rowid not at end-of-record for row \\d+ of index|row \\d+ values differ from index) (\\S+)$"));
    const auto m = entry.match(QString::fromStdString(problem));
    if (!m.hasMatch()) return std::nullopt;
    try {
        SQLite::Statement q(db, "SELECT name FROM sqlite_schema WHERE type='index' AND name=?1");
        q.bind(1, m.captured(1).toStdString());
        if (q.executeStep()) return q.getColumn(0).getString();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

}  // namespace

namespace offline_store::detail {

std::string s(const QString& text) { return text.toStdString(); }

QString dumpText(const Json& j) { return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace)); }
std::string dumpStd(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

QString stampNow() { return app_clock::now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")); }

// What PRAGMA integrity_check finds wrong with the file; empty when nothing is.
std::vector<std::string> integrityProblems(SQLite::Database& db, int limit) {
    std::vector<std::string> out;
    SQLite::Statement q(db, "PRAGMA integrity_check(" + std::to_string(limit) + ")");
    while (q.executeStep()) {
        std::string line = q.getColumn(0).getString();
        if (line != "ok") out.push_back(std::move(line));
    }
    return out;
}

Prefs& prefs() { return Prefs::instance(); }

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

Db::Db(const QString& path, Check check) : path_(path) {
    paths::ensurePrivateDir(QFileInfo(path).absolutePath());
    createPrivateFile(path);
    db_ = std::make_unique<SQLite::Database>(s(path), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db_->setBusyTimeout(kBusyTimeoutMs);
    // A new file gets its tables before the log is used, so its main file is never empty
    // beside a log: SQLite would drop such a log, and start-up takes it for damage.
    if (QFileInfo(path).size() == 0) migrateSchema();
    db_->exec("PRAGMA journal_mode=WAL");
    db_->exec("PRAGMA synchronous=FULL");
    db_->exec("PRAGMA foreign_keys=ON");
    db_->exec("PRAGMA cache_size=-16384");
    // What is deleted is overwritten: a queued sale sent and removed never comes back from
    // the pages when a damaged file is salvaged, to be sent a second time.
    db_->exec("PRAGMA secure_delete=ON");
    if (check == Check::Whole) checkWhole();
    migrateSchema();
}

Db::~Db() {
    statements_.clear();
    db_.reset();
}

// The whole check, indexes included (a quick check never compares an index with its
// table, and a damaged index of the queue finds no sale to remove after it was sent). An
// index found damaged is rebuilt from its table; any other damage throws, and the file is
// set aside.
void Db::checkWhole() {
    std::vector<std::string> problems = integrityProblems(*db_);
    if (problems.empty()) return;
    std::set<std::string> indexes;
    for (const std::string& problem : problems) {
        const auto index = damagedIndex(*db_, problem);
        if (!index) throw std::runtime_error("integrity check: " + problem);
        indexes.insert(*index);
    }
    QStringList names;
    for (const std::string& index : indexes) {
        db_->exec("REINDEX \"" + index + "\"");
        names << QString::fromStdString(index);
    }
    const std::vector<std::string> after = integrityProblems(*db_);
    if (!after.empty()) throw std::runtime_error("integrity check after rebuilding indexes: " + after.front());
    DesktopLog::write(QStringLiteral("pos: damaged indexes of the offline database rebuilt: %1 (%2)")
                          .arg(names.join(QStringLiteral(", ")), QString::fromStdString(problems.front())));
}

void Db::migrateSchema() {
    const int version = db_->execAndGet("PRAGMA user_version").getInt();
    if (version >= kSchemaVersion) return;
    SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
    if (version < 1) db_->exec(kSchemaV1);
    if (version < 2) db_->exec(kSchemaV2);
    db_->exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
    tx.commit();
}

const std::vector<SchemaEntry>& knownSchema() {
    static const std::vector<SchemaEntry> entries = [] {
        std::vector<SchemaEntry> out;
        SQLite::Database mem(":memory:", SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        mem.exec(kSchemaV1);
        mem.exec(kSchemaV2);
        SQLite::Statement q(mem, "SELECT type, name, tbl_name, sql FROM sqlite_schema WHERE sql IS NOT NULL");
        while (q.executeStep())
            out.push_back({q.getColumn(0).getString(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                           q.getColumn(3).getString()});
        return out;
    }();
    return entries;
}

const Db::SearchText& Db::searchText() {
    const int64_t version = count("PRAGMA data_version");
    if (searchText_ && searchText_->dataVersion == version) return *searchText_;
    SearchText t;
    t.dataVersion = version;
    SQLite::Statement q(*db_, "SELECT pos, name, codes FROM catalog_text ORDER BY pos");
    while (q.executeStep()) {
        t.pos.push_back(q.getColumn(0).getInt64());
        t.start.push_back(static_cast<int>(t.text.size()));
        t.text += QString::fromUtf8(q.getColumn(1).getText());
        t.sep.push_back(static_cast<int>(t.text.size()));
        t.text += QChar(0x1);
        t.text += QString::fromUtf8(q.getColumn(2).getText());
        t.text += QChar(0x2);
    }
    searchText_ = std::move(t);
    return *searchText_;
}

}  // namespace offline_store::detail

// ------------------------------------------------------------------ the queue's known size

namespace {

// The last known sizes live in memory and go to the preferences file behind the writes that
// change them: a sale waits for its own transaction only, and a run of sales is written at
// most every kLedgerSpacingMs, so the file's writes never crowd the sales' own. A size goes up
// in the file only after the operation is committed and down before it is removed, so the
// file never claims more than the database holds, and a start never reports a loss that did
// not happen (what it may miss is the sales of the last moment).
constexpr int kLedgerSpacingMs = 200;

struct QueueLedger {
    QueueSizes sizes;
    // Sales on their way to the database, by store.
    QueueSizes pending;
    // The count file, mapped while this folder's database is open, and its text as last written.
    std::unique_ptr<QFile> countFile;
    uchar* countMap = nullptr;
    uint64_t countSeq = 0;
    std::optional<QByteArray> countText;
    bool writing = false;
    bool again = false;
    bool scheduled = false;
    QElapsedTimer lastWrite;
    // Moves when the database is closed: what was due for one folder is never written into
    // the preferences of the next.
    uint64_t generation = 0;
};

QueueLedger& queueLedger() {
    static QueueLedger l;
    return l;
}

QString ledgerText(const QueueSizes& sizes) {
    Json j = Json::object();
    for (const auto& [owner, n] : sizes) {
        if (n > 0) j[s(owner)] = n;
    }
    return dumpText(j);
}

// ---- the count file: the queue's sizes beside the database, in a file of their own, so that
// they outlive a database file emptied or a log lost. Written after each sale is committed and
// before it is reported, through a mapping of the file: a store into memory, no system call
// and no flush of its own (a sale waits for the disk once, for its transaction). What a kill
// leaves is what was stored; what only a power cut could take back is a sale that its own
// flushed log still holds. The sizes go down only after a flush, before the operations leave,
// so the file never claims more than the database holds.
//
// Two slots, written in turn, each a sequence number, the text's length, a checksum and the
// text: a kill in the middle of a store leaves the other slot whole. The text has one line per
// store with something queued, "s <store> <n>", and one per store with a sale on its way,
// "p <store> <n>" (the store percent-encoded, "" as "-").

const QString kCountName = QStringLiteral("pos_offline.count");
constexpr qint64 kCountSlot = 2048;
constexpr qint64 kCountHead = 20;  // sequence (8), length (4), checksum (8)

QString countPath() { return paths::join(QFileInfo(OfflineStore::databasePath()).absolutePath(), kCountName); }

uint64_t countChecksum(const uchar* head, const char* text, qint64 size) {
    uint64_t h = 14695981039346656037ull;  // FNV-1a
    const auto mix = [&h](const uchar* p, qint64 n) {
        for (qint64 i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
    };
    mix(head, 12);
    mix(reinterpret_cast<const uchar*>(text), size);
    return h;
}

QByteArray countFileText(const QueueLedger& l) {
    QByteArray out;
    const auto lines = [&out](char kind, const QueueSizes& sizes) {
        for (const auto& [owner, n] : sizes) {
            if (n <= 0) continue;
            out += kind;
            out += ' ';
            out += owner.isEmpty() ? QByteArray("-") : owner.toUtf8().toPercentEncoding();
            out += ' ';
            out += QByteArray::number(static_cast<qint64>(n));
            out += '\n';
        }
    };
    lines('s', l.sizes);
    lines('p', l.pending);
    return out;
}

struct CountSlot {
    uint64_t seq = 0;
    QByteArray text;
};

std::optional<CountSlot> countSlotAt(const uchar* slot) {
    CountSlot out;
    uint32_t size = 0;
    uint64_t sum = 0;
    std::memcpy(&out.seq, slot, 8);
    std::memcpy(&size, slot + 8, 4);
    std::memcpy(&sum, slot + 12, 8);
    if (out.seq == 0 || size > kCountSlot - kCountHead) return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(slot + kCountHead);
    if (countChecksum(slot, text, size) != sum) return std::nullopt;
    out.text = QByteArray(text, size);
    return out;
}

// The newer of the two slots that is whole.
std::optional<CountSlot> newestCountSlot(const uchar* file, qint64 size) {
    std::optional<CountSlot> best;
    for (qint64 at = 0; at + kCountSlot <= size && at < 2 * kCountSlot; at += kCountSlot) {
        auto slot = countSlotAt(file + at);
        if (slot && (!best || slot->seq > best->seq)) best = std::move(slot);
    }
    return best;
}

struct CountFile {
    QueueSizes sizes;
    QueueSizes pending;
};

std::optional<CountFile> readCountFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray all = f.read(2 * kCountSlot);
    const auto slot = newestCountSlot(reinterpret_cast<const uchar*>(all.constData()), all.size());
    if (!slot) return std::nullopt;
    CountFile out;
    for (const QByteArray& line : slot->text.split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        if (parts.size() != 3 || (parts[0] != "s" && parts[0] != "p")) continue;
        const QString owner = parts[1] == "-" ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(parts[1]));
        bool ok = false;
        const qint64 n = parts[2].toLongLong(&ok);
        if (!ok || n <= 0) return std::nullopt;
        (parts[0] == "s" ? out.sizes : out.pending)[owner] = n;
    }
    return out;
}

void closeCountFile() {
    QueueLedger& l = queueLedger();
    if (l.countFile && l.countMap) l.countFile->unmap(l.countMap);
    l.countMap = nullptr;
    l.countFile.reset();
    l.countText.reset();
}

// Maps the current folder's count file, made when missing (readable by the user only).
bool mapCountFile() {
    QueueLedger& l = queueLedger();
    const QString path = countPath();
    if (l.countMap && l.countFile->fileName() == path) return true;
    closeCountFile();
    createPrivateFile(path);
    auto file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadWrite)) return false;
    if (file->size() != 2 * kCountSlot) {
        if (!file->resize(2 * kCountSlot)) return false;
        // Opened again: the file's size as Qt knows it is the one before.
        file->close();
        if (!file->open(QIODevice::ReadWrite)) return false;
    }
    uchar* map = file->map(0, 2 * kCountSlot);
    if (!map) return false;
    const auto newest = newestCountSlot(map, 2 * kCountSlot);
    l.countSeq = newest ? newest->seq : 0;
    if (newest) l.countText = newest->text;
    l.countFile = std::move(file);
    l.countMap = map;
    return true;
}

// Stores the ledger's sizes in the count file; true when that changed the file.
bool writeCountFile() {
    QueueLedger& l = queueLedger();
    if (!mapCountFile()) return false;
    const QByteArray text = countFileText(l);
    if (text == l.countText) return false;
    if (text.size() > kCountSlot - kCountHead) {
        // More stores than a slot holds: the file says nothing rather than something old.
        std::memset(l.countMap, 0, 2 * kCountSlot);
        l.countText.reset();
        return true;
    }
    const uint64_t seq = ++l.countSeq;
    uchar* slot = l.countMap + (seq % 2) * kCountSlot;
    const auto size = static_cast<uint32_t>(text.size());
    std::memcpy(slot + kCountHead, text.constData(), size);
    std::memcpy(slot + 8, &size, 4);
    std::memcpy(slot, &seq, 8);
    const uint64_t sum = countChecksum(slot, text.constData(), size);
    std::memcpy(slot + 12, &sum, 8);
    l.countText = text;
    return true;
}

// Writes the count file and, when that changed it, waits off the window's thread until it is
// on the disk.
QCoro::Task<> flushCountFile() {
    if (!writeCountFile()) co_return;
    const QString path = queueLedger().countFile->fileName();
    QFuture<bool> flushing = QtConcurrent::run([path] { return fsyncFile(path); });
    (void)co_await flushing;
}

void saveLedgerLater();

QCoro::Task<> writeLedger() {
    QueueLedger& l = queueLedger();
    l.writing = true;
    l.again = false;
    l.lastWrite.start();
    const QString text = ledgerText(l.sizes);
    if (prefs().isLoaded() && prefs().getString(OfflineStore::kQueueKnown) != text)
        (void)co_await prefs().setString(OfflineStore::kQueueKnown, text);
    l.writing = false;
    if (l.again) saveLedgerLater();
}

// Writes the sizes behind the caller: one write at a time, the newest last, a run of changes
// spaced out.
void saveLedgerLater() {
    QueueLedger& l = queueLedger();
    if (l.writing) {
        l.again = true;
        return;
    }
    if (l.scheduled) return;
    const qint64 wait = l.lastWrite.isValid() ? std::max<qint64>(0, kLedgerSpacingMs - l.lastWrite.elapsed()) : 0;
    if (wait == 0 || !QCoreApplication::instance()) {
        async::spawn(writeLedger());
        return;
    }
    l.scheduled = true;
    const uint64_t generation = l.generation;
    QTimer::singleShot(static_cast<int>(wait), QCoreApplication::instance(), [generation] {
        QueueLedger& due = queueLedger();
        if (due.generation != generation) return;
        due.scheduled = false;
        saveLedgerLater();
    });
}

// The database is closed: nothing due is written any more; the next open sets the sizes anew.
void forgetLedger() {
    QueueLedger& l = queueLedger();
    ++l.generation;
    l.scheduled = false;
    l.again = false;
    l.pending.clear();
    closeCountFile();
}

}  // namespace

namespace offline_store::detail {

QueueSizes queueSizes(SQLite::Database& db) {
    QueueSizes out;
    SQLite::Statement q(db, "SELECT owner, count(*) FROM queue GROUP BY owner");
    while (q.executeStep()) out[QString::fromStdString(q.getColumn(0).getString())] = q.getColumn(1).getInt64();
    return out;
}

int64_t missingFrom(const QueueSizes& known, const QueueSizes& there) {
    int64_t missing = 0;
    for (const auto& [owner, n] : known) {
        const auto it = there.find(owner);
        missing += std::max<int64_t>(0, n - (it == there.end() ? 0 : it->second));
    }
    return missing;
}

QueueSizes knownQueueSizes() {
    QueueSizes out;
    if (!prefs().isLoaded()) return out;
    const auto text = prefs().getString(OfflineStore::kQueueKnown);
    if (!text) return out;
    const auto parsed = json::tryParse(s(*text));
    if (!parsed || !parsed->is_object()) return out;
    for (const auto& [owner, n] : parsed->items()) {
        if (n.is_number_integer() && n.get<int64_t>() > 0) out[QString::fromStdString(owner)] = n.get<int64_t>();
    }
    return out;
}

KnownQueue knownQueue() {
    KnownQueue known;
    known.sizes = knownQueueSizes();
    const auto file = readCountFile(countPath());
    if (!file) return known;
    known.exact = true;
    for (const auto& [owner, n] : known.sizes) {
        const auto it = file->sizes.find(owner);
        // The preferences, written behind, ahead of the file: the file is older than its
        // last sales (a power cut took back what a flush had not kept).
        if (it == file->sizes.end() || it->second < n) known.exact = false;
    }
    for (const auto& [owner, n] : file->sizes) known.sizes[owner] = std::max(known.sizes[owner], n);
    if (!file->pending.empty()) known.exact = false;
    return known;
}

// `now`: the sizes may have gone down (a start found fewer than known), so they are written
// at once rather than after the spacing, which a close would cancel.
void setKnownQueueSizes(QueueSizes sizes, bool now) {
    QueueLedger& l = queueLedger();
    l.sizes = std::move(sizes);
    if (now) {
        // Perhaps lowered (a loss found and noted): flushed, or a power cut could bring back
        // the higher count and have the loss told twice.
        async::spawn(flushCountFile());
    } else {
        (void)writeCountFile();
    }
    // A write issued now changes the preferences in memory at once and reaches the file after
    // any write under way: the file's writes keep their order.
    if (now) {
        async::spawn(writeLedger());
    } else {
        saveLedgerLater();
    }
}

void ledgerAdd(const QString& owner, int64_t n) {
    if (n == 0) return;
    int64_t& size = queueLedger().sizes[owner];
    size = std::max<int64_t>(0, size + n);
    (void)writeCountFile();
    saveLedgerLater();
}

uint64_t ledgerSaleBegins(const QString& owner) {
    QueueLedger& l = queueLedger();
    ++l.pending[owner];
    (void)writeCountFile();
    return l.generation;
}

void ledgerSaleDone(const QString& owner, uint64_t generation, bool kept) {
    QueueLedger& l = queueLedger();
    // Closed meanwhile: the next open counted what the database holds.
    if (l.generation != generation) return;
    if (int64_t& pending = l.pending[owner]; pending > 0) --pending;
    if (l.pending[owner] == 0) l.pending.erase(owner);
    if (kept) {
        ledgerAdd(owner, 1);
    } else {
        (void)writeCountFile();
    }
}

QCoro::Task<> ledgerLowerFirst(std::vector<std::pair<QString, int64_t>> fewer) {
    for (const auto& [owner, n] : fewer) {
        int64_t& size = queueLedger().sizes[owner];
        size = std::max<int64_t>(0, size - n);
    }
    co_await flushCountFile();
    if (!prefs().isLoaded()) co_return;
    const QString text = ledgerText(queueLedger().sizes);
    if (prefs().getString(OfflineStore::kQueueKnown) != text) (void)co_await prefs().setString(OfflineStore::kQueueKnown, text);
}

int64_t ledgerSize(const QString& owner) {
    const auto it = queueLedger().sizes.find(owner);
    return it == queueLedger().sizes.end() ? int64_t(0) : it->second;
}

void noteRecovery(Db& db, int64_t kept, int64_t lost, const QString& asideName, bool atLeast) {
    db.setValue(QString::fromLatin1(kRecoveryKept), QString::number(kept));
    db.setValue(QString::fromLatin1(kRecoveryLost), QString::number(lost));
    db.setValue(QString::fromLatin1(kRecoveryAside), asideName.isEmpty() ? QStringLiteral("0") : asideName);
    db.setValue(QString::fromLatin1(kRecoveryAtLeast), atLeast ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<QString> notedAsideName(SQLite::Database& db) {
    try {
        SQLite::Statement q(db, "SELECT value FROM kv WHERE key=?");
        q.bind(1, kRecoveryAside);
        if (!q.executeStep()) return std::nullopt;
        const QString name = QString::fromStdString(q.getColumn(0).getString());
        // A name of the folder's own, never a path elsewhere.
        if (name.isEmpty() || name == QStringLiteral("0") || name.contains(QLatin1Char('/')) ||
            name.contains(QLatin1Char('\\')))
            return std::nullopt;
        return name;
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

bool fsyncFile(const QString& path) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    QFile f(path);
    return f.open(QIODevice::ReadWrite) && f.flush();
#endif
}

bool fsyncFolder(const QString& dir) {
#ifndef Q_OS_WIN
    const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
#else
    Q_UNUSED(dir);
    return true;
#endif
}

}  // namespace offline_store::detail

// ------------------------------------------------------------------ opening and checkpoints

namespace {

std::unique_ptr<Db>& dbSlot() {
    static std::unique_ptr<Db> db;
    return db;
}

// A main file that holds nothing (no bytes, or no database header) with no log beside it,
// where queued operations are known to have been: SQLite would open it as a new empty
// database and the queue would vanish without a word.
bool emptiedWhileQueued(const QString& path) {
    int64_t known = 0;
    for (const auto& [owner, n] : knownQueue().sizes) known += n;
    if (known <= 0 || QFileInfo(path + QStringLiteral("-wal")).size() > 0) return false;
    return QFileInfo::exists(path) && mainFileLooksEmpty(path);
}

std::unique_ptr<Db> openChecked(const QString& path) {
    finishSalvage(path);
    if (const auto damage = walDamage(path)) return openFresh(path, *damage);
    if (emptiedWhileQueued(path)) return openFresh(path, QStringLiteral("main file holds no database while operations were queued"));
    try {
        return std::make_unique<Db>(path);
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xff;
        // Only a file that SQLite calls damaged is moved aside; a full disk or a folder
        // that cannot be written is not a damaged database.
        if (code != SQLITE_CORRUPT && code != SQLITE_NOTADB) throw;
        return openFresh(path, QString::fromUtf8(e.what()));
    } catch (const std::runtime_error& e) {
        return openFresh(path, QString::fromUtf8(e.what()));
    }
}

// Opens the file, and compares its queue with the size last known: operations that were
// queued and are gone without having been sent (a log cut short or deleted, a file replaced)
// are said, once.
std::unique_ptr<Db> openAt(const QString& path) {
    std::unique_ptr<Db> db = openChecked(path);
    const QueueSizes there = queueSizes(db->raw());
    const KnownQueue known = knownQueue();
    const int64_t missing = missingFrom(known.sizes, there);
    if (missing > 0 && !db->value(kRecoveryKept)) {
        int64_t total = 0;
        for (const auto& [owner, n] : there) total += n;
        DesktopLog::write(QStringLiteral("pos: %1 queued operations known to this device are missing from the offline "
                                         "database (%2 there)")
                              .arg(missing)
                              .arg(total));
        SQLite::Transaction tx(db->raw(), SQLite::TransactionBehavior::IMMEDIATE);
        noteRecovery(*db, total, missing, QString(), !known.exact);
        tx.commit();
    }
    setKnownQueueSizes(there, true);
    return db;
}

int& checkpointDelay() {
    static int ms = 1000;
    return ms;
}

bool& checkpointDue() {
    static bool due = false;
    return due;
}

void checkpointOpen() {
    checkpointDue() = false;
    auto& slot = dbSlot();
    if (!slot) return;
    try {
        slot->raw().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception& e) {
        DesktopLog::write(QStringLiteral("pos: checkpoint failed: ") + QString::fromUtf8(e.what()));
    }
}

// Touched only by the database thread, or by the window once that thread is idle.
std::unique_ptr<Db>& workerSlot() {
    static std::unique_ptr<Db> db;
    return db;
}

// Waits until the database thread has finished what it was given (the program closes, or
// the folder is about to change), then closes its connection.
void closeWorker() {
    dbPool().waitForDone();
    workerSlot().reset();
}

void checkpointOnDbThread() {
    checkpointDue() = false;
    const QString path = OfflineStore::databasePath();
    (void)QtConcurrent::run(&dbPool(), [path] {
        try {
            workerDb(path).raw().exec("PRAGMA wal_checkpoint(TRUNCATE)");
        } catch (const std::exception& e) {
            const QString why = QString::fromUtf8(e.what());
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [why] { DesktopLog::write(QStringLiteral("pos: checkpoint failed: ") + why); },
                Qt::QueuedConnection);
        }
    });
}

}  // namespace

namespace offline_store::detail {

// After a write, once the program is idle for a moment, the log is folded into the main
// file: recent sales do not live in the log alone for long. The fold copies what the log
// holds (a whole catalogue after a replace) and waits for the disk, so the database thread
// does it.
void scheduleCheckpoint() {
    if (checkpointDelay() < 0 || checkpointDue() || !QCoreApplication::instance()) return;
    checkpointDue() = true;
    QTimer::singleShot(checkpointDelay(), QCoreApplication::instance(), [] {
        if (checkpointDue()) checkpointOnDbThread();
    });
}

void putAside(Db& db, const QString& key, const QString& text, const QString& why) {
    const QString base = key + QStringLiteral("_aside_") + stampNow();
    QString name = base;
    for (int n = 2;; ++n) {
        auto& q = db.st("SELECT EXISTS(SELECT 1 FROM aside WHERE name=?)");
        q.bind(1, s(name));
        q.executeStep();
        const bool taken = q.getColumn(0).getInt() != 0;
        q.reset();
        if (!taken) break;
        name = base + QLatin1Char('_') + QString::number(n);
    }
    auto& ins = db.st("INSERT INTO aside(name, text) VALUES(?, ?)");
    ins.bind(1, s(name));
    ins.bind(2, s(text));
    ins.exec();
    DesktopLog::write(QStringLiteral("pos: %1 moved aside to %2 (%3)").arg(key, name, why));
}

bool owned(Db& d, const QString& store) {
    const auto owner = d.value(OfflineStore::kOwner);
    return !owner || *owner == store;
}
bool owned(Db& d) { return owned(d, OfflineStore::current()); }

void stampOwner(Db& d, const QString& cur) {
    if (cur.isEmpty()) return;
    if (d.value(OfflineStore::kOwner) != cur) d.setValue(OfflineStore::kOwner, cur);
}
void stampOwner(Db& d) { stampOwner(d, OfflineStore::current()); }

Db& db() {
    auto& slot = dbSlot();
    const QString path = OfflineStore::databasePath();
    if (!slot || slot->path() != path) {
        slot.reset();
        slot = openAt(path);
    }
    return *slot;
}

QCoro::Task<Db*> ready() {
    co_await prefs().load();
    (void)db();
    if (hasLegacyValues()) co_await moveLegacyValues();
    // Opened again should the folder have changed meanwhile.
    co_return &db();
}

void logFailure(const char* what, const std::exception& e) {
    DesktopLog::write(QStringLiteral("pos: %1 failed: %2").arg(QString::fromLatin1(what), QString::fromUtf8(e.what())));
}

// ---- the database thread
// Work that can take long (the catalogue's replace and its opening read) and every write
// that can meet it (a sale, a replayed sale, a stock change) runs on one thread of its own
// with its own connection: the window never waits for SQLite's lock, and the writes keep the
// order in which they were asked for. Reads of a few rows stay on the window's connection;
// in WAL mode they never wait for a writer.

QThreadPool& dbPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        return p;
    }();
    return *pool;
}

Db& workerDb(const QString& path) {
    auto& slot = workerSlot();
    if (!slot || slot->path() != path) {
        slot.reset();
        slot = std::make_unique<Db>(path, Db::Check::Skip);
    }
    return *slot;
}

}  // namespace offline_store::detail

QString OfflineStore::current() { return ApiClient::subdomain.value_or(QString()); }

QString OfflineStore::databasePath() { return paths::join(paths::appSupportDir(), kDbName); }

bool OfflineStore::ownedByCurrentStore() { return owned(db()); }

void OfflineStore::dropCachesForTest() {
    checkpointDue() = false;
    closeWorker();
    dbSlot().reset();
    forgetLedger();
}

void OfflineStore::setCheckpointDelay(int ms) { checkpointDelay() = ms; }

namespace {
OfflineStore::SalvageHook& salvageHook() {
    static OfflineStore::SalvageHook hook = nullptr;
    return hook;
}
}  // namespace

void OfflineStore::setSalvageHookForTest(SalvageHook hook) { salvageHook() = hook; }

void offline_store::detail::salvageStep(const char* step) {
    if (const OfflineStore::SalvageHook hook = salvageHook()) hook(step);
}

void OfflineStore::close() {
    // A replace under way is committed whole or not at all; the fold waits for it.
    closeWorker();
    checkpointOpen();
    dbSlot().reset();
    forgetLedger();
}

QCoro::Task<std::optional<OfflineStore::Recovery>> OfflineStore::takeRecovery() {
    try {
        Db& d = *co_await ready();
        const auto kept = d.value(kRecoveryKept);
        if (!kept) co_return std::nullopt;
        Recovery r;
        r.kept = kept->toInt();
        r.lost = d.value(kRecoveryLost).value_or(QString()).toInt();
        r.setAside = d.value(kRecoveryAside) != QStringLiteral("0");
        r.atLeast = d.value(kRecoveryAtLeast) == QStringLiteral("1");
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        for (const char* key : {kRecoveryKept, kRecoveryLost, kRecoveryAside, kRecoveryAtLeast})
            d.removeValue(QString::fromLatin1(key));
        tx.commit();
        co_return r;
    } catch (const std::exception& e) {
        logFailure("reading the recovery note", e);
    }
    co_return std::nullopt;
}

void OfflineStore::execForTest(const QString& sql) {
    db().catalogChanged();
    db().raw().exec(s(sql));
    // What belongs to a connection (a setting, a temporary trigger) holds for the database
    // thread's too.
    const QString t = sql.trimmed();
    const bool local = t.startsWith(QLatin1String("PRAGMA wal_autocheckpoint"), Qt::CaseInsensitive) ||
                       t.startsWith(QLatin1String("CREATE TEMP"), Qt::CaseInsensitive) ||
                       t.startsWith(QLatin1String("DROP TRIGGER"), Qt::CaseInsensitive);
    if (local) {
        const QString path = databasePath();
        const std::string text = s(sql);
        QtConcurrent::run(&dbPool(), [path, text] { workerDb(path).raw().exec(text); }).waitForFinished();
    }
}

QStringList OfflineStore::storedForTest() {
    Db& d = db();
    QStringList out;
    if (d.queueHasRows()) out << kQueue;
    if (d.catalogHasRows()) out << kCatalog;
    SQLite::Statement q(d.raw(), "SELECT key FROM kv WHERE key NOT LIKE 'migrated:%' ORDER BY key");
    while (q.executeStep()) out << QString::fromStdString(q.getColumn(0).getString());
    return out;
}

std::vector<std::pair<QString, QString>> OfflineStore::takeAsideForTest() {
    Db& d = db();
    std::vector<std::pair<QString, QString>> out;
    SQLite::Statement q(d.raw(), "SELECT name, text FROM aside ORDER BY id");
    while (q.executeStep()) out.emplace_back(q.getColumn(0).getText(), q.getColumn(1).getText());
    d.raw().exec("DELETE FROM aside");
    return out;
}
