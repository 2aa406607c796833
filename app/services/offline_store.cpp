#include "services/offline_store.h"

#include <QCoroFuture>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPromise>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>
#include <SQLiteCpp/SQLiteCpp.h>
#include <algorithm>
#include <atomic>
#include <type_traits>
#include <climits>
#include <cstring>
#include <iterator>
#include <cmath>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sqlite3recover.h>

#ifndef Q_OS_WIN
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include "core/api_client.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/desktop_log.h"
#include "core/formatters.h"
#include "core/paths.h"
#include "core/worker_result.h"
#include "core/prefs.h"
#include "models/decode_error.h"
#include "models/pos_scan_code.h"

// ------------------------------------------------------------------ PendingOp

namespace {

// "" for missing or null; the text itself; anything else makes the entry unreadable.
QString strictText(const Json& j, const char* key) {
    const Json& v = json::field(j, key);
    if (v.is_null()) return {};
    if (!v.is_string()) throw DecodeError(std::string("queued operation: \"") + key + "\" is not a text");
    return QString::fromStdString(v.get<std::string>());
}

}  // namespace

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
    if (!error.is_null()) op.error = strictText(j, "error");
    return op;
}

Json PendingOp::toJson() const {
    Json j = Json::object();
    j["type"] = type.toStdString();
    j["ref"] = ref.toStdString();
    j["payload"] = payload.is_object() ? payload : Json::object();
    j["created_at"] = createdAt.toStdString();
    j["meta"] = meta.is_object() ? meta : Json::object();
    if (error) j["error"] = error->toStdString();
    return j;
}

OfflineSaveError::OfflineSaveError() : LocalDataError(kMessage) {}

// ------------------------------------------------------------------ CatalogSnapshot

void CatalogSnapshot::index(int row) {
    const PosProduct& p = products[static_cast<size_t>(row)];
    for (const QString* code : {&p.barcode, &p.sku}) {
        if (code->trimmed().isEmpty()) continue;
        std::vector<int>& list = byCode[normalizeScanCode(*code)];
        if (list.empty() || list.back() != row) list.push_back(row);
    }
}

std::vector<int> CatalogSnapshot::rowsForCode(const QString& scanned) const {
    std::vector<int> found;
    for (const QString& twin : scanCodeTwins(scanned)) {
        const auto it = byCode.constFind(twin);
        if (it != byCode.constEnd()) found.insert(found.end(), it->begin(), it->end());
    }
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    return found;
}

// ------------------------------------------------------------------ the database

namespace {

const QString kDbName = QStringLiteral("pos_offline.db");
constexpr int kSchemaVersion = 2;
constexpr int kBusyTimeoutMs = 5000;
// Names of values of the database that were never preference keys.
const char* const kMigratedQueue = "migrated:pos_queue_json";
const char* const kMigratedCatalog = "migrated:pos_catalog_json";
// What the last setting aside of damaged files carried over and lost, until the counter says so.
const char* const kRecoveryKept = "recovery:kept";
const char* const kRecoveryLost = "recovery:lost";
const char* const kRecoveryAside = "recovery:aside";

std::string s(const QString& text) { return text.toStdString(); }

QString dumpText(const Json& j) { return QString::fromStdString(j.dump(-1, ' ', false, Json::error_handler_t::replace)); }
std::string dumpStd(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace); }

QString stampNow() { return app_clock::now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'")); }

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

// What PRAGMA integrity_check finds wrong with the file; empty when nothing is.
std::vector<std::string> integrityProblems(SQLite::Database& db, int limit = 100) {
    std::vector<std::string> out;
    SQLite::Statement q(db, "PRAGMA integrity_check(" + std::to_string(limit) + ")");
    while (q.executeStep()) {
        std::string line = q.getColumn(0).getString();
        if (line != "ok") out.push_back(std::move(line));
    }
    return out;
}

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

class Db {
public:
    // The first connection to a file checks it whole; the database thread's, opened after it,
    // does not check again.
    enum class Check { Whole, Skip };
    explicit Db(const QString& path, Check check = Check::Whole) : path_(path) {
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
    ~Db() {
        statements_.clear();
        db_.reset();
    }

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
    const SearchText& searchText() {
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
    // The whole check, indexes included (a quick check never compares an index with its
    // table, and a damaged index of the queue finds no sale to remove after it was sent). An
    // index found damaged is rebuilt from its table; any other damage throws, and the file is
    // set aside.
    void checkWhole() {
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

    void migrateSchema() {
        const int version = db_->execAndGet("PRAGMA user_version").getInt();
        if (version >= kSchemaVersion) return;
        SQLite::Transaction tx(*db_, SQLite::TransactionBehavior::IMMEDIATE);
        if (version < 1) db_->exec(kSchemaV1);
        if (version < 2) db_->exec(kSchemaV2);
        db_->exec("PRAGMA user_version=" + std::to_string(kSchemaVersion));
        tx.commit();
    }

    QString path_;
    std::unique_ptr<SQLite::Database> db_;
    std::map<const char*, std::unique_ptr<SQLite::Statement>> statements_;
    std::optional<SearchText> searchText_;
};

std::unique_ptr<Db>& dbSlot() {
    static std::unique_ptr<Db> db;
    return db;
}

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

constexpr const char* kOpColumns = "ref, type, created_at, error, payload, meta";

std::vector<PendingOp> readQueueRows(SQLite::Database& db, const QString& owner) {
    std::vector<PendingOp> ops;
    SQLite::Statement q(db, std::string("SELECT ") + kOpColumns + " FROM queue WHERE owner IN (?1, '') ORDER BY seq");
    q.bind(1, s(owner));
    while (q.executeStep()) ops.push_back(opOfRow(q, 0));
    return ops;
}

void insertOp(Db& db, const PendingOp& op, const QString& owner) {
    auto& q = db.st("INSERT INTO queue(ref, type, created_at, error, payload, meta, owner) VALUES(?, ?, ?, ?, ?, ?, ?)");
    q.bind(1, s(op.ref));
    q.bind(2, s(op.type));
    q.bind(3, s(op.createdAt));
    if (op.error) {
        q.bind(4, s(*op.error));
    } else {
        q.bind(4);
    }
    q.bind(5, dumpStd(op.payload.is_object() ? op.payload : Json::object()));
    q.bind(6, dumpStd(op.meta.is_object() ? op.meta : Json::object()));
    q.bind(7, s(owner));
    q.exec();
}

// ---- the write-ahead log, read by hand: SQLite stops at the first frame whose checksum fails
// and drops every later one without a word, so committed sales that follow a damaged frame
// would vanish. Each frame is checked against the checksum its predecessor stored, so one
// damaged frame does not hide the good ones after it.

uint32_t bigEndian32(const uchar* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

void walChecksum(bool bigEndian, const uchar* data, qsizetype n, uint32_t& s0, uint32_t& s1) {
    for (qsizetype i = 0; i + 8 <= n; i += 8) {
        uint32_t x0 = 0;
        uint32_t x1 = 0;
        if (bigEndian) {
            x0 = bigEndian32(data + i);
            x1 = bigEndian32(data + i + 4);
        } else {
            std::memcpy(&x0, data + i, 4);
            std::memcpy(&x1, data + i + 4, 4);
        }
        s0 += x0 + s1;
        s1 += x1 + s0;
    }
}

struct WalScan {
    bool usable = false;   // a valid header
    bool damaged = false;  // committed frames follow one that fails its checksum
    int pageSize = 0;
    // Frames whose checksum holds, up to the last such commit: page number and data.
    std::vector<std::pair<uint32_t, QByteArray>> frames;
};

WalScan scanWal(const QString& walPath) {
    WalScan scan;
    QFile f(walPath);
    if (!f.open(QIODevice::ReadOnly)) return scan;
    const QByteArray all = f.readAll();
    if (all.size() < 32) return scan;
    const auto* h = reinterpret_cast<const uchar*>(all.constData());
    const uint32_t magic = bigEndian32(h);
    const uint32_t pageSize = bigEndian32(h + 8);
    if ((magic & 0xFFFFFFFEu) != 0x377f0682u || bigEndian32(h + 4) != 3007000u || pageSize < 512 ||
        pageSize > 65536 || (pageSize & (pageSize - 1)) != 0) {
        scan.damaged = true;
        return scan;
    }
    const bool be = (magic & 1u) != 0;
    uint32_t s0 = 0;
    uint32_t s1 = 0;
    walChecksum(be, h, 24, s0, s1);
    if (s0 != bigEndian32(h + 24) || s1 != bigEndian32(h + 28)) {
        scan.damaged = true;
        return scan;
    }
    scan.usable = true;
    scan.pageSize = static_cast<int>(pageSize);
    const qsizetype frameSize = 24 + static_cast<qsizetype>(pageSize);
    uint32_t prev0 = s0;
    uint32_t prev1 = s1;
    bool bad = false;
    std::vector<std::pair<uint32_t, QByteArray>> good;
    size_t keep = 0;
    for (qsizetype at = 32; at + frameSize <= all.size(); at += frameSize) {
        const uchar* fh = h + at;
        // A frame of an earlier run of the log ends the current one.
        if (std::memcmp(fh + 8, h + 16, 8) != 0) break;
        uint32_t c0 = prev0;
        uint32_t c1 = prev1;
        walChecksum(be, fh, 8, c0, c1);
        walChecksum(be, fh + 24, pageSize, c0, c1);
        const bool ok = c0 == bigEndian32(fh + 16) && c1 == bigEndian32(fh + 20);
        prev0 = bigEndian32(fh + 16);
        prev1 = bigEndian32(fh + 20);
        if (!ok) {
            bad = true;
            continue;
        }
        good.emplace_back(bigEndian32(fh), QByteArray(reinterpret_cast<const char*>(fh + 24), pageSize));
        if (bigEndian32(fh + 4) != 0) {
            keep = good.size();
            if (bad) scan.damaged = true;
        }
    }
    good.resize(keep);
    scan.frames = std::move(good);
    return scan;
}

bool mainFileLooksEmpty(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return true;
    return f.read(16) != QByteArray("SQLite format 3\0", 16);
}

// Why the files on disk would lose committed data if SQLite opened them as they are.
std::optional<QString> walDamage(const QString& path) {
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo(wal).size() < 32) return std::nullopt;
    const WalScan scan = scanWal(wal);
    if (scan.damaged) return QStringLiteral("write-ahead log damaged");
    if (scan.usable && !scan.frames.empty() && mainFileLooksEmpty(path))
        return QStringLiteral("main file empty beside its write-ahead log");
    return std::nullopt;
}

// The main file with every good frame of the log written over it, as a file SQLite opens
// without the log.
bool rebuildFromWal(const QString& mainPath, const QString& walPath, const QString& out) {
    const WalScan scan = scanWal(walPath);
    if (!scan.usable || scan.frames.empty()) return false;
    QFile::remove(out);
    if (QFileInfo::exists(mainPath) && !QFile::copy(mainPath, out)) return false;
    QFile f(out);
    if (!f.open(QIODevice::ReadWrite)) return false;
    for (const auto& [page, data] : scan.frames) {
        if (page == 0) continue;
        f.seek(static_cast<qint64>(page - 1) * scan.pageSize);
        f.write(data);
    }
    // Bytes 18 and 19 say "write-ahead log"; the rebuilt file has none.
    if (f.size() >= 100) {
        f.seek(18);
        f.write(QByteArray("\x01\x01", 2));
    }
    return true;
}

// A file cut short still says in its header how many pages it had, and SQLite then calls
// every read damaged; the copy that is salvaged says how many it has now.
void fitHeaderToFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite) || f.size() < 100) return;
    const QByteArray head = f.read(100);
    const auto* h = reinterpret_cast<const uchar*>(head.constData());
    uint32_t pageSize = (uint32_t(h[16]) << 8) | h[17];
    if (pageSize == 1) pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return;
    const auto pages = static_cast<uint32_t>(f.size() / pageSize);
    if (bigEndian32(h + 28) <= pages) return;
    const char size[4] = {char(pages >> 24), char(pages >> 16), char(pages >> 8), char(pages)};
    f.seek(28);
    f.write(size, 4);
}

struct SalvagedOp {
    PendingOp op;
    QString owner;
};

struct Salvage {
    std::map<int64_t, SalvagedOp> rows;
    std::set<int64_t> failed;  // rows that were there but could not be read
};

std::optional<int64_t> tryCount(SQLite::Database& db, const char* sql) {
    try {
        SQLite::Statement q(db, sql);
        if (q.executeStep() && !q.getColumn(0).isNull()) return q.getColumn(0).getInt64();
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

std::optional<QString> tryValue(SQLite::Database& db, const QString& key) {
    try {
        SQLite::Statement q(db, "SELECT value FROM kv WHERE key=?");
        q.bind(1, s(key));
        if (q.executeStep()) return QString::fromStdString(q.getColumn(0).getString());
    } catch (const std::exception&) {
    }
    return std::nullopt;
}

// Reads the queue row by row, so a damaged page costs the rows on it and no others.
void salvageFrom(const QString& file, Salvage& into) {
    try {
        SQLite::Database old(s(file), SQLite::OPEN_READWRITE);
        const QString fallbackOwner =
            tryValue(old, OfflineStore::kQueueOwner).value_or(tryValue(old, OfflineStore::kOwner).value_or(QString()));
        bool hasOwner = true;
        try {
            SQLite::Statement probe(old, "SELECT owner FROM queue LIMIT 0");
        } catch (const std::exception&) {
            hasOwner = false;
        }
        const std::string columns = std::string(kOpColumns) + (hasOwner ? ", owner" : ", ''");
        const int64_t bound = std::max(tryCount(old, "SELECT seq FROM sqlite_sequence WHERE name='queue'").value_or(0),
                                       tryCount(old, "SELECT max(seq) FROM queue").value_or(0));
        const auto take = [&](SQLite::Statement& q, int64_t seq) {
            PendingOp op = opOfRow(q, 0);
            const auto payload = json::tryParse(q.getColumn(4).getString());
            if (op.ref.isEmpty() || op.type.isEmpty() || !payload || !payload->is_object()) {
                into.failed.insert(seq);
                return;
            }
            QString owner = QString::fromStdString(q.getColumn(6).getString());
            if (owner.isEmpty()) owner = fallbackOwner;
            into.rows[seq] = SalvagedOp{std::move(op), owner};
        };
        if (bound > 0) {
            SQLite::Statement q(old, "SELECT " + columns + " FROM queue WHERE seq=?");
            for (int64_t seq = 1; seq <= bound; ++seq) {
                try {
                    q.reset();
                    q.bind(1, seq);
                    if (q.executeStep()) take(q, seq);
                } catch (const std::exception&) {
                    into.failed.insert(seq);
                }
            }
            return;
        }
        // No bound could be read: in order, as far as the rows can be read.
        SQLite::Statement q(old, "SELECT seq, " + columns + " FROM queue ORDER BY seq");
        try {
            while (q.executeStep()) {
                const int64_t seq = q.getColumn(0).getInt64();
                SQLite::Statement one(old, "SELECT " + columns + " FROM queue WHERE seq=?");
                one.bind(1, seq);
                if (one.executeStep()) take(one, seq);
            }
        } catch (const std::exception&) {
        }
    } catch (const std::exception&) {
    }
}

// ---- SQLite's own recovery: every row it can still find on the pages of a damaged file,
// through the trees that still hold together and, for pages no tree reaches any more (a lost
// root page, a header gone), from the pages themselves.

const char* const kLostAndFound = "lost_and_found";

// Writes what SQLite's recovery reads from `from` into a new database `to`: the tables as
// they were, and rows whose table is unknown in the lost-and-found table.
bool recoverPages(const QString& from, const QString& to) {
    const QByteArray in = QFile::encodeName(from);
    const QByteArray out = QFile::encodeName(to);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(in.constData(), &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return false;
    }
    int rc = SQLITE_NOMEM;
    if (sqlite3_recover* r = sqlite3_recover_init(db, "main", out.constData())) {
        sqlite3_recover_config(r, SQLITE_RECOVER_LOST_AND_FOUND, const_cast<char*>(kLostAndFound));
        sqlite3_recover_run(r);
        rc = sqlite3_recover_finish(r);
    }
    sqlite3_close(db);
    return rc == SQLITE_OK;
}

// A queued operation among the rows whose table was lost: a row of the queue's shape (the
// seq kept as the row id, ref, type, created_at, error, payload, meta and, since the owner
// column, owner) with a reference, a known type and an object as its body.
std::optional<SalvagedOp> queueRowOf(SQLite::Statement& q, int first, int fields, const QString& fallbackOwner) {
    if (fields != 7 && fields != 8) return std::nullopt;
    const auto text = [&](int i) -> std::optional<QString> {
        const SQLite::Column c = q.getColumn(first + i);
        if (!c.isText()) return std::nullopt;
        return QString::fromStdString(c.getString());
    };
    if (!q.getColumn(first).isNull()) return std::nullopt;
    const auto ref = text(1);
    const auto type = text(2);
    const auto createdAt = text(3);
    const auto payloadText = text(5);
    const auto metaText = text(6);
    static const QStringList kTypes{QStringLiteral("sale"), QStringLiteral("open_session"),
                                    QStringLiteral("close_session")};
    if (!ref || ref->isEmpty() || !type || !kTypes.contains(*type) || !createdAt || !payloadText || !metaText)
        return std::nullopt;
    auto payload = json::tryParse(s(*payloadText));
    auto meta = json::tryParse(s(*metaText));
    if (!payload || !payload->is_object() || !meta || !meta->is_object()) return std::nullopt;
    SalvagedOp row;
    row.op.ref = *ref;
    row.op.type = *type;
    row.op.createdAt = *createdAt;
    row.op.error = text(4);
    row.op.payload = std::move(*payload);
    row.op.meta = std::move(*meta);
    row.owner = fields == 8 ? text(7).value_or(QString()) : QString();
    if (row.owner.isEmpty()) row.owner = fallbackOwner;
    return row;
}

// The queue rows of a database that SQLite's recovery wrote: those of its queue table, and
// those of the queue's shape that it found on pages no tree reached.
void salvageRecovered(const QString& file, Salvage& into) {
    salvageFrom(file, into);
    try {
        SQLite::Database db(s(file), SQLite::OPEN_READONLY);
        const QString fallbackOwner =
            tryValue(db, OfflineStore::kQueueOwner).value_or(tryValue(db, OfflineStore::kOwner).value_or(QString()));
        if (!tryCount(db, "SELECT count(*) FROM sqlite_schema WHERE name='lost_and_found'").value_or(0)) return;
        // rootpgno, pgno, nfield, id, c0, c1, ...
        SQLite::Statement q(db, "SELECT * FROM lost_and_found ORDER BY id");
        const int columns = q.getColumnCount();
        while (q.executeStep()) {
            if (q.getColumn(3).isNull()) continue;
            const int fields = q.getColumn(2).getInt();
            if (4 + fields > columns) continue;
            const int64_t seq = q.getColumn(3).getInt64();
            if (into.rows.count(seq)) continue;
            if (auto row = queueRowOf(q, 4, fields, fallbackOwner)) into.rows[seq] = std::move(*row);
        }
    } catch (const std::exception&) {
    }
}

// What PRAGMA integrity_check says of a damaged file, for the log line: a few of its findings.
QString integritySummary(const QString& file) {
    try {
        SQLite::Database db(s(file), SQLite::OPEN_READONLY);
        const std::vector<std::string> problems = integrityProblems(db, 3);
        if (problems.empty()) return QStringLiteral("ok");
        QStringList lines;
        for (const std::string& p : problems) lines << QString::fromStdString(p);
        return lines.join(QStringLiteral("; "));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
}

// ---- the queue's last known size, kept in the preferences beside the data's owner stamp,
// so that a database file emptied, cut or lost with its log is told as the loss it is.

using QueueSizes = std::map<QString, int64_t>;  // queued operations by the store they belong to

QueueSizes knownQueueSizes();
void setKnownQueueSizes(QueueSizes sizes, bool now = false);
int64_t knownQueueTotal();

QueueSizes queueSizes(SQLite::Database& db) {
    QueueSizes out;
    SQLite::Statement q(db, "SELECT owner, count(*) FROM queue GROUP BY owner");
    while (q.executeStep()) out[QString::fromStdString(q.getColumn(0).getString())] = q.getColumn(1).getInt64();
    return out;
}

// The operations known to have been queued that are not there.
int64_t missingFrom(const QueueSizes& known, const QueueSizes& there) {
    int64_t missing = 0;
    for (const auto& [owner, n] : known) {
        const auto it = there.find(owner);
        missing += std::max<int64_t>(0, n - (it == there.end() ? 0 : it->second));
    }
    return missing;
}

// The note the counter reads once: what was carried over, what was not, and whether the
// file was set aside.
void noteRecovery(Db& db, int64_t kept, int64_t lost, bool setAside) {
    db.setValue(QString::fromLatin1(kRecoveryKept), QString::number(kept));
    db.setValue(QString::fromLatin1(kRecoveryLost), QString::number(lost));
    db.setValue(QString::fromLatin1(kRecoveryAside), setAside ? QStringLiteral("1") : QStringLiteral("0"));
}

// A damaged file is moved aside with the time in its name, after the queue rows that can
// still be read were taken out of it: as SQLite reads it, rebuilt from every good frame of
// its log, and from its pages by SQLite's own recovery. A fresh database gets them back.
std::unique_ptr<Db> openFresh(const QString& path, const QString& why) {
    Salvage salvage;
    const QString wal = path + QStringLiteral("-wal");
    QString found = QStringLiteral("unreadable");
    {
        QTemporaryDir scratch;
        if (scratch.isValid()) {
            // Read from copies: SQLite may change the files it opens.
            const QString view = scratch.filePath(QStringLiteral("view.db"));
            QFile::copy(path, view);
            if (QFileInfo::exists(wal)) QFile::copy(wal, view + QStringLiteral("-wal"));
            fitHeaderToFile(view);
            salvageFrom(view, salvage);
            // The pages as they were last committed: the main file with the log's good frames
            // written over it, or the main file alone.
            const QString pages = scratch.filePath(QStringLiteral("pages.db"));
            if (rebuildFromWal(path, wal, pages)) {
                fitHeaderToFile(pages);
                Salvage later;
                salvageFrom(pages, later);
                for (auto& [seq, row] : later.rows) salvage.rows[seq] = std::move(row);
                salvage.failed.insert(later.failed.begin(), later.failed.end());
            } else if (QFile::copy(path, pages)) {
                fitHeaderToFile(pages);
            }
            if (QFileInfo::exists(pages)) {
                found = integritySummary(pages);
                const QString recovered = scratch.filePath(QStringLiteral("recovered.db"));
                Salvage fromPages;
                if (recoverPages(pages, recovered)) salvageRecovered(recovered, fromPages);
                for (auto& [seq, row] : fromPages.rows) salvage.rows.try_emplace(seq, std::move(row));
                salvage.failed.insert(fromPages.failed.begin(), fromPages.failed.end());
            }
        }
    }
    int64_t failedLost = 0;
    for (const int64_t seq : salvage.failed) {
        if (!salvage.rows.count(seq)) ++failedLost;
    }
    QueueSizes kept;
    for (const auto& [seq, row] : salvage.rows) ++kept[row.owner];
    const int64_t lost = std::max(failedLost, missingFrom(knownQueueSizes(), kept));
    const QString aside = path + QStringLiteral(".corrupt-") + stampNow();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        if (QFileInfo::exists(path + suffix)) QFile::rename(path + suffix, aside + suffix);
    }
    DesktopLog::write(
        QStringLiteral("pos: offline database damaged (%1; integrity check: %2), moved aside to %3, "
                       "%4 queued operations kept, %5 lost")
            .arg(why, found, aside)
            .arg(salvage.rows.size())
            .arg(lost));
    auto db = std::make_unique<Db>(path);
    SQLite::Transaction tx(db->raw(), SQLite::TransactionBehavior::IMMEDIATE);
    for (const auto& [seq, row] : salvage.rows) insertOp(*db, row.op, row.owner);
    noteRecovery(*db, static_cast<int64_t>(salvage.rows.size()), lost, true);
    tx.commit();
    setKnownQueueSizes(queueSizes(db->raw()), true);
    return db;
}

// A main file that holds nothing (no bytes, or no database header) with no log beside it,
// where queued operations are known to have been: SQLite would open it as a new empty
// database and the queue would vanish without a word.
bool emptiedWhileQueued(const QString& path) {
    if (knownQueueTotal() <= 0 || QFileInfo(path + QStringLiteral("-wal")).size() > 0) return false;
    return QFileInfo::exists(path) && mainFileLooksEmpty(path);
}

std::unique_ptr<Db> openChecked(const QString& path) {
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
    const int64_t missing = missingFrom(knownQueueSizes(), there);
    if (missing > 0 && !db->value(kRecoveryKept)) {
        int64_t total = 0;
        for (const auto& [owner, n] : there) total += n;
        DesktopLog::write(QStringLiteral("pos: %1 queued operations known to this device are missing from the offline "
                                         "database (%2 there)")
                              .arg(missing)
                              .arg(total));
        SQLite::Transaction tx(db->raw(), SQLite::TransactionBehavior::IMMEDIATE);
        noteRecovery(*db, total, missing, false);
        tx.commit();
    }
    setKnownQueueSizes(there, true);
    return db;
}

// ---- checkpoints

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

void checkpointOnDbThread();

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

Prefs& prefs() { return Prefs::instance(); }

// The last known sizes live in memory and go to the preferences file behind the writes that
// change them: a sale waits for its own transaction only, and a run of sales is written at
// most every kLedgerSpacingMs, so the file's writes never crowd the sales' own. A size goes up
// in the file only after the operation is committed and down before it is removed, so the
// file never claims more than the database holds, and a start never reports a loss that did
// not happen (what it may miss is the sales of the last moment).
constexpr int kLedgerSpacingMs = 200;

struct QueueLedger {
    QueueSizes sizes;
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

int64_t knownQueueTotal() {
    int64_t total = 0;
    for (const auto& [owner, n] : knownQueueSizes()) total += n;
    return total;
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
}

// `now`: the sizes may have gone down (a start found fewer than known), so they are written
// at once rather than after the spacing, which a close would cancel.
void setKnownQueueSizes(QueueSizes sizes, bool now) {
    QueueLedger& l = queueLedger();
    l.sizes = std::move(sizes);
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
    saveLedgerLater();
}

// Lowers the sizes in the file before operations are removed: a removal cut short by a crash
// leaves the file claiming less, never more.
QCoro::Task<> ledgerLowerFirst(std::vector<std::pair<QString, int64_t>> fewer) {
    for (const auto& [owner, n] : fewer) {
        int64_t& size = queueLedger().sizes[owner];
        size = std::max<int64_t>(0, size - n);
    }
    if (!prefs().isLoaded()) co_return;
    const QString text = ledgerText(queueLedger().sizes);
    if (prefs().getString(OfflineStore::kQueueKnown) != text) (void)co_await prefs().setString(OfflineStore::kQueueKnown, text);
}

bool blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

// ---- the rows of the catalogue

struct RowFields {
    QString variantId;
    QString name;   // lower case
    QString codes;  // lower-case SKU and barcode
    std::vector<QString> scanCodes;
};

RowFields fieldsOf(const Json& row) {
    const PosProduct p = PosProduct::fromJson(row);
    RowFields f;
    f.variantId = formatters::asString(json::field(row, "variant_id"));
    f.name = p.productName.toLower();
    // Kept apart by a character no typed query holds, so no match runs across the two.
    f.codes = p.sku.toLower() + QChar(0x1) + p.barcode.toLower();
    for (const QString* code : {&p.barcode, &p.sku}) {
        if (code->trimmed().isEmpty()) continue;
        const QString n = normalizeScanCode(*code);
        if (std::find(f.scanCodes.begin(), f.scanCodes.end(), n) == f.scanCodes.end()) f.scanCodes.push_back(n);
    }
    return f;
}

// A row as it is written: its fields and its text, worked out before the write begins.
struct PreparedRow {
    RowFields fields;
    std::string text;
};

PreparedRow prepareRow(const Json& row) { return PreparedRow{fieldsOf(row), dumpStd(row)}; }

void insertPrepared(Db& db, int64_t pos, const PreparedRow& row) {
    db.catalogChanged();
    const RowFields& f = row.fields;
    auto& c = db.st("INSERT INTO catalog(pos, variant_id, row) VALUES(?, ?, ?)");
    c.bind(1, static_cast<int64_t>(pos));
    c.bind(2, s(f.variantId));
    c.bindNoCopy(3, row.text);
    c.exec();
    auto& t = db.st("INSERT INTO catalog_text(pos, name, codes) VALUES(?, ?, ?)");
    t.bind(1, static_cast<int64_t>(pos));
    t.bind(2, s(f.name));
    t.bind(3, s(f.codes));
    t.exec();
    for (const QString& code : f.scanCodes) {
        auto& k = db.st("INSERT OR IGNORE INTO catalog_code(code, pos) VALUES(?, ?)");
        k.bind(1, s(code));
        k.bind(2, static_cast<int64_t>(pos));
        k.exec();
    }
}

void insertRow(Db& db, int64_t pos, const Json& row) { insertPrepared(db, pos, prepareRow(row)); }

void clearCatalogRows(Db& db) {
    db.catalogChanged();
    db.raw().exec("DELETE FROM catalog_code; DELETE FROM catalog_text; DELETE FROM catalog;");
}

void deleteRow(Db& db, int64_t pos) {
    db.catalogChanged();
    for (const char* sql : {"DELETE FROM catalog_code WHERE pos=?", "DELETE FROM catalog_text WHERE pos=?",
                            "DELETE FROM catalog WHERE pos=?"}) {
        auto& d = db.st(sql);
        d.bind(1, static_cast<int64_t>(pos));
        d.exec();
    }
}

std::vector<Json> readCatalogRows(Db& db) {
    std::vector<Json> rows;
    auto& q = db.st("SELECT row FROM catalog ORDER BY pos");
    while (q.executeStep()) {
        auto row = json::tryParse(q.getColumn(0).getString());
        if (row && row->is_object()) rows.push_back(std::move(*row));
    }
    return rows;
}

// The stock of the first row of each variant changes by its delta; rows of other
// variants and unknown variants stay as they are.
void applyStock(Db& db, const std::vector<std::pair<QString, int64_t>>& changes) {
    for (const auto& [variantId, delta] : changes) {
        auto& find = db.st("SELECT pos, row FROM catalog WHERE variant_id=? ORDER BY pos LIMIT 1");
        find.bind(1, s(variantId));
        if (!find.executeStep()) continue;
        const int64_t pos = find.getColumn(0).getInt64();
        auto row = json::tryParse(find.getColumn(1).getString());
        find.reset();
        if (!row || !row->is_object()) continue;
        const Json& stock = json::field(*row, "stock_quantity");
        int64_t now = 0;
        if (stock.is_number_integer()) {
            now = stock.get<int64_t>();
        } else if (stock.is_number_float()) {
            const double d = stock.get<double>();
            // A fraction is cut off; a figure beyond the integer range cannot be a stock.
            if (std::isfinite(d) && std::fabs(d) < 9.0e18) now = static_cast<int64_t>(d);
        }
        int64_t next = 0;
        if (__builtin_add_overflow(now, delta, &next)) next = delta < 0 ? INT64_MIN : INT64_MAX;
        (*row)["stock_quantity"] = next;
        auto& upd = db.st("UPDATE catalog SET row=? WHERE pos=?");
        upd.bind(1, dumpStd(*row));
        upd.bind(2, static_cast<int64_t>(pos));
        upd.exec();
    }
}

// ---- kept aside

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

QString catalogText(const std::vector<Json>& rows) {
    Json arr = Json::array();
    for (const Json& row : rows) arr.push_back(row);
    return dumpText(arr);
}

}  // namespace

// ------------------------------------------------------------------ owner

namespace {

Db& db();

bool owned(Db& d, const QString& store) {
    const auto owner = d.value(OfflineStore::kOwner);
    return !owner || *owner == store;
}
bool owned(Db& d) { return owned(d, OfflineStore::current()); }

// Stamps the data owner after a write.
void stampOwner(Db& d, const QString& cur) {
    if (cur.isEmpty()) return;
    if (d.value(OfflineStore::kOwner) != cur) d.setValue(OfflineStore::kOwner, cur);
}
void stampOwner(Db& d) { stampOwner(d, OfflineStore::current()); }

void asideForeignCatalog(Db& d, const QString& store) {
    if (owned(d, store) || !d.catalogHasRows()) return;
    putAside(d, OfflineStore::kCatalog, catalogText(readCatalogRows(d)),
             QStringLiteral("owner ") + d.value(OfflineStore::kOwner).value_or(QString()));
    clearCatalogRows(d);
}

// ---- moving the values of an earlier version out of the preferences

std::optional<std::vector<PendingOp>> legacyQueue(const QString& text) {
    const auto parsed = json::tryParse(s(text));
    if (!parsed || !parsed->is_array()) return std::nullopt;
    std::vector<PendingOp> ops;
    try {
        for (const Json& item : *parsed) {
            if (item.is_object()) ops.push_back(PendingOp::fromJson(item));
        }
    } catch (const std::exception&) {
        return std::nullopt;
    }
    return ops;
}

QString digest(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

const QString* legacyKeys() {
    static const QString keys[] = {OfflineStore::kQueue,        OfflineStore::kQueueOwner, OfflineStore::kCatalog,
                                   OfflineStore::kCatalogAt,    OfflineStore::kSessionCache, OfflineStore::kFxConfig,
                                   OfflineStore::kOwner};
    return keys;
}
constexpr int kLegacyKeyCount = 7;

bool hasLegacyValues() {
    if (!prefs().isLoaded()) return false;
    for (int i = 0; i < kLegacyKeyCount; ++i) {
        if (prefs().contains(legacyKeys()[i])) return true;
    }
    return false;
}

// What an earlier version left in the preferences, read before the move begins.
struct LegacyValues {
    std::optional<QString> owner, catalogAt, queue, queueOwner, catalog, session, fx;
};

// Everything in one transaction; the preferences lose the values only after the commit. A
// queue or catalogue whose text was already moved (a crash came before the preferences
// were written) is recognised by its digest and not moved twice.
bool migrateFromPrefs(Db& d, const LegacyValues& old) {
    SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
    if (old.owner) d.setValue(OfflineStore::kOwner, *old.owner);
    if (old.catalogAt) d.setValue(OfflineStore::kCatalogAt, *old.catalogAt);
    if (const auto& text = old.queue; !blank(text)) {
        const QString sum = digest(*text);
        if (d.value(kMigratedQueue) != sum) {
            const QString owner = old.queueOwner.value_or(old.owner.value_or(QString()));
            if (const auto ops = legacyQueue(*text)) {
                for (const PendingOp& op : *ops) insertOp(d, op, owner);
            } else {
                putAside(d, OfflineStore::kQueue, *text, QStringLiteral("unreadable"));
            }
            d.setValue(QString::fromLatin1(kMigratedQueue), sum);
        }
    }
    if (const auto& text = old.catalog; !blank(text)) {
        const QString sum = digest(*text);
        if (d.value(kMigratedCatalog) != sum) {
            const auto parsed = json::tryParse(s(*text));
            if (parsed && parsed->is_array()) {
                clearCatalogRows(d);
                int64_t pos = 0;
                for (const Json& row : *parsed) {
                    if (row.is_object()) insertRow(d, pos++, row);
                }
            } else {
                putAside(d, OfflineStore::kCatalog, *text, QStringLiteral("unreadable"));
            }
            d.setValue(QString::fromLatin1(kMigratedCatalog), sum);
        }
    }
    const std::pair<QString, const std::optional<QString>*> objects[] = {{OfflineStore::kSessionCache, &old.session},
                                                                         {OfflineStore::kFxConfig, &old.fx}};
    for (const auto& [key, text] : objects) {
        if (blank(*text)) continue;
        const auto parsed = json::tryParse(s(**text));
        if (parsed && parsed->is_object()) {
            d.setValue(key, dumpText(*parsed));
        } else {
            putAside(d, key, **text, QStringLiteral("unreadable"));
        }
    }
    tx.commit();
    return true;
}

// Opens the database of the current folder (again when the folder changed).
Db& db() {
    auto& slot = dbSlot();
    const QString path = OfflineStore::databasePath();
    if (!slot || slot->path() != path) {
        slot.reset();
        slot = openAt(path);
    }
    return *slot;
}

QCoro::Task<> moveLegacyValues();

// The database, with anything an earlier version left in the preferences moved in.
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

// Touched only by the database thread, or by the window once that thread is idle.
std::unique_ptr<Db>& workerSlot() {
    static std::unique_ptr<Db> db;
    return db;
}

Db& workerDb(const QString& path) {
    auto& slot = workerSlot();
    if (!slot || slot->path() != path) {
        slot.reset();
        slot = std::make_unique<Db>(path, Db::Check::Skip);
    }
    return *slot;
}

// Waits until the database thread has finished what it was given (the program closes, or
// the folder is about to change), then closes its connection.
void closeWorker() {
    dbPool().waitForDone();
    workerSlot().reset();
}

template <typename T>
struct OfflineStoreOutcome {
    std::optional<T> value;
    std::exception_ptr error;
};

// Runs `work` on the database thread with its connection to the current folder's file;
// what it throws is thrown here.
template <typename F>
QCoro::Task<std::invoke_result_t<F, Db&>> onDbThread(F work) {
    using T = std::invoke_result_t<F, Db&>;
    const QString path = OfflineStore::databasePath();
    QFuture<OfflineStoreOutcome<T>> job = QtConcurrent::run(&dbPool(), [path, work = std::move(work)]() mutable {
        OfflineStoreOutcome<T> out;
        try {
            out.value.emplace(work(workerDb(path)));
        } catch (...) {
            out.error = std::current_exception();
        }
        return out;
    });
    auto taking = async::takeResult(std::move(job));
    OfflineStoreOutcome<T> out = co_await std::move(taking);
    if (out.error) std::rethrow_exception(out.error);
    co_return std::move(*out.value);
}

// The move out of the preferences under way, which every other caller waits for.
std::optional<QFuture<void>>& legacyMove() {
    static std::optional<QFuture<void>> move;
    return move;
}

// The old values are read (the large ones decoded on a worker), written to the database by
// its thread, and only then removed from the preferences, in one write of the file.
QCoro::Task<> moveLegacyValues() {
    if (auto& running = legacyMove()) {
        QFuture<void> wait = *running;
        co_await wait;
        co_return;
    }
    QPromise<void> done;
    done.start();
    legacyMove() = done.future();
    std::exception_ptr failure;
    try {
        LegacyValues old;
        old.owner = prefs().getString(OfflineStore::kOwner);
        old.catalogAt = prefs().getString(OfflineStore::kCatalogAt);
        old.queueOwner = prefs().getString(OfflineStore::kQueueOwner);
        old.session = prefs().getString(OfflineStore::kSessionCache);
        old.fx = prefs().getString(OfflineStore::kFxConfig);
        old.queue = co_await prefs().getLargeString(OfflineStore::kQueue);
        old.catalog = co_await prefs().getLargeString(OfflineStore::kCatalog);
        auto writing = onDbThread([old = std::move(old)](Db& d) { return migrateFromPrefs(d, old); });
        (void)co_await std::move(writing);
        scheduleCheckpoint();
        setKnownQueueSizes(queueSizes(db().raw()));
        DesktopLog::write(QStringLiteral("pos: offline data moved from the preferences into the database"));
        std::vector<QString> keys;
        for (int i = 0; i < kLegacyKeyCount; ++i) {
            if (prefs().contains(legacyKeys()[i])) keys.push_back(legacyKeys()[i]);
        }
        (void)co_await prefs().removeMany(std::move(keys));
    } catch (...) {
        failure = std::current_exception();
    }
    legacyMove().reset();
    done.finish();
    if (failure) std::rethrow_exception(failure);
}

// Downloads of the catalogue are numbered when they begin; the database thread stores an
// answer only when no later download has been stored already.
int64_t& catalogTickets() {
    static int64_t n = 0;
    return n;
}
std::atomic<int64_t>& catalogStored() {
    static std::atomic<int64_t> n{0};
    return n;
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
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        d.removeValue(QString::fromLatin1(kRecoveryKept));
        d.removeValue(QString::fromLatin1(kRecoveryLost));
        d.removeValue(QString::fromLatin1(kRecoveryAside));
        tx.commit();
        co_return r;
    } catch (const std::exception& e) {
        logFailure("reading the recovery note", e);
    }
    co_return std::nullopt;
}

QCoro::Task<> OfflineStore::moveOldData() {
    try {
        co_await prefs().load();
        if (!hasLegacyValues()) co_return;
        (void)co_await ready();
    } catch (const std::exception& e) {
        logFailure("moving the old offline data", e);
    }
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

// ------------------------------------------------------------------ queue

namespace {
uint64_t& editCount() {
    static uint64_t n = 0;
    return n;
}
}  // namespace

uint64_t OfflineStore::queueEdits() { return editCount(); }

QCoro::Task<std::vector<PendingOp>> OfflineStore::queue() {
    try {
        Db& d = *co_await ready();
        co_return readQueueRows(d.raw(), current());
    } catch (const std::exception& e) {
        logFailure("reading the queue", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Read);
}

QCoro::Task<int> OfflineStore::pendingCount() {
    try {
        Db& d = *co_await ready();
        auto& q = d.st("SELECT count(*) FROM queue WHERE owner IN (?1, '')");
        q.bind(1, s(current()));
        q.executeStep();
        const int n = q.getColumn(0).getInt();
        q.reset();
        co_return n;
    } catch (const std::exception& e) {
        logFailure("counting the queue", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Read);
}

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

QCoro::Task<bool> OfflineStore::enqueueWithStock(PendingOp op, std::vector<std::pair<QString, int64_t>> stock) {
    try {
        (void)co_await ready();
        const QString store = current();
        auto work = [op, stock = std::move(stock), store](Db& d) {
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            insertOp(d, op, store);
            stampOwner(d, store);
            if (!stock.empty() && owned(d, store)) applyStock(d, stock);
            tx.commit();
            return true;
        };
        auto writing = onDbThread(std::move(work));
        (void)co_await std::move(writing);
        scheduleCheckpoint();
        ledgerAdd(store, 1);
        co_return true;
    } catch (const std::exception& e) {
        DesktopLog::write(QStringLiteral("pos: operation %1 not kept: %2").arg(op.ref, QString::fromUtf8(e.what())));
    }
    co_return false;
}

QCoro::Task<bool> OfflineStore::saveQueue(std::vector<PendingOp> ops) {
    ++editCount();
    try {
        (void)co_await ready();
        const QString cur = current();
        const auto size = [](const QString& owner) {
            const auto it = queueLedger().sizes.find(owner);
            return it == queueLedger().sizes.end() ? int64_t(0) : it->second;
        };
        std::vector<std::pair<QString, int64_t>> fewer;
        fewer.emplace_back(cur, std::max<int64_t>(0, size(cur) - static_cast<int64_t>(ops.size())));
        fewer.emplace_back(QString(), size(QString()));
        auto lowering = ledgerLowerFirst(std::move(fewer));
        co_await std::move(lowering);
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        auto& del = d.st("DELETE FROM queue WHERE owner IN (?1, '')");
        del.bind(1, s(current()));
        del.exec();
        for (const PendingOp& op : ops) insertOp(d, op, current());
        stampOwner(d);
        tx.commit();
        scheduleCheckpoint();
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
            if (!seq || !deleteSeq(d, *seq)) return false;
            if (!stock.empty() && owned(d, store)) applyStock(d, stock);
            tx.commit();
            return true;
        };
        std::vector<std::pair<QString, int64_t>> fewer;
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
        const auto seq = seqOf(d, op.ref);
        if (!seq) co_return false;
        scheduleCheckpoint();
        auto& upd = d.st("UPDATE queue SET error=? WHERE seq=?");
        upd.bind(1, s(error));
        upd.bind(2, static_cast<int64_t>(*seq));
        co_return upd.exec() == 1;
    } catch (const std::exception& e) {
        logFailure("marking an operation", e);
    }
    co_return false;
}

QCoro::Task<bool> OfflineStore::contains(PendingOp op) {
    try {
        Db& d = *co_await ready();
        co_return seqOf(d, op.ref).has_value();
    } catch (const std::exception& e) {
        logFailure("looking up an operation", e);
    }
    co_return false;
}

// ------------------------------------------------------------------ named values

namespace {

QCoro::Task<std::optional<Json>> guardedObject(QString key) {
    try {
        Db& d = *co_await ready();
        if (!owned(d)) co_return std::nullopt;
        const auto text = d.value(key);
        if (blank(text)) co_return std::nullopt;
        auto parsed = json::tryParse(s(*text));
        if (!parsed || !parsed->is_object()) co_return std::nullopt;
        co_return std::move(*parsed);
    } catch (const std::exception& e) {
        logFailure("reading a value", e);
    }
    co_return std::nullopt;
}

QCoro::Task<> storeObject(QString key, Json value) {
    try {
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        d.setValue(key, dumpText(value));
        stampOwner(d);
        tx.commit();
        scheduleCheckpoint();
    } catch (const std::exception& e) {
        logFailure("storing a value", e);
    }
}

}  // namespace

QCoro::Task<std::optional<Json>> OfflineStore::cachedSessionRaw() {
    auto session = co_await guardedObject(kSessionCache);
    co_return session;
}

QCoro::Task<> OfflineStore::cacheSession(std::optional<Json> session) {
    if (session) {
        co_await storeObject(kSessionCache, std::move(*session));
        co_return;
    }
    try {
        Db& d = *co_await ready();
        d.removeValue(kSessionCache);
    } catch (const std::exception& e) {
        logFailure("removing the cached shift", e);
    }
}

QCoro::Task<std::optional<Json>> OfflineStore::cachedFxRaw() {
    auto fx = co_await guardedObject(kFxConfig);
    co_return fx;
}

QCoro::Task<> OfflineStore::cacheFx(Json config) { co_await storeObject(kFxConfig, std::move(config)); }

// ------------------------------------------------------------------ catalogue

QCoro::Task<std::vector<Json>> OfflineStore::catalogRaw() {
    try {
        Db& d = *co_await ready();
        if (!owned(d)) co_return std::vector<Json>{};
        co_return readCatalogRows(d);
    } catch (const std::exception& e) {
        logFailure("reading the catalogue", e);
    }
    co_return std::vector<Json>{};
}

namespace {

constexpr size_t kCatalogChunk = 4096;

std::vector<PosProduct> productsOf(const std::vector<std::string>& texts) {
    std::vector<PosProduct> out;
    out.reserve(texts.size());
    for (const std::string& text : texts) {
        const auto row = json::tryParse(text);
        if (row && row->is_object()) out.push_back(PosProduct::fromJson(*row));
    }
    return out;
}

}  // namespace

QCoro::Task<std::vector<PosProduct>> OfflineStore::catalog() {
    // The rows are read on the database thread and turned into products by the thread pool
    // a chunk at a time, while the next chunk is read: the window goes on meanwhile, and the
    // catalogue's text never sits in memory whole next to the products.
    try {
        (void)co_await ready();
        const QString store = current();
        auto work = [store](Db& d) {
            std::vector<PosProduct> out;
            if (!owned(d, store)) return out;
            std::vector<QFuture<std::vector<PosProduct>>> parts;
            std::vector<std::string> chunk;
            chunk.reserve(kCatalogChunk);
            auto& q = d.st("SELECT row FROM catalog ORDER BY pos");
            while (q.executeStep()) {
                chunk.push_back(q.getColumn(0).getString());
                if (chunk.size() == kCatalogChunk) {
                    parts.push_back(QtConcurrent::run([texts = std::move(chunk)] { return productsOf(texts); }));
                    chunk = {};
                    chunk.reserve(kCatalogChunk);
                }
            }
            q.reset();
            if (!chunk.empty()) parts.push_back(QtConcurrent::run([texts = std::move(chunk)] { return productsOf(texts); }));
            for (QFuture<std::vector<PosProduct>>& part : parts) {
                std::vector<PosProduct> products = part.takeResult();
                if (out.empty()) out.reserve(products.size() * parts.size());
                std::move(products.begin(), products.end(), std::back_inserter(out));
            }
            return out;
        };
        auto reading = onDbThread(std::move(work));
        auto products = co_await std::move(reading);
        co_return products;
    } catch (const std::exception& e) {
        logFailure("reading the catalogue", e);
    }
    co_return std::vector<PosProduct>{};
}

QCoro::Task<std::shared_ptr<const CatalogSnapshot>> OfflineStore::catalogSnapshot() {
    auto snap = std::make_shared<CatalogSnapshot>();
    snap->rows = co_await catalogRaw();
    snap->products.reserve(snap->rows.size());
    for (const Json& row : snap->rows) snap->products.push_back(PosProduct::fromJson(row));
    for (int i = 0; i < static_cast<int>(snap->rows.size()); ++i) snap->index(i);
    co_return std::shared_ptr<const CatalogSnapshot>(std::move(snap));
}

namespace {

std::vector<CatalogHit> hitsOf(SQLite::Statement& q, int limit, const std::vector<int64_t>& skip) {
    std::vector<CatalogHit> out;
    while (static_cast<int>(out.size()) < limit && q.executeStep()) {
        const int64_t pos = q.getColumn(0).getInt64();
        if (std::find(skip.begin(), skip.end(), pos) != skip.end()) continue;
        const auto row = json::tryParse(q.getColumn(1).getString());
        if (!row || !row->is_object()) continue;
        out.push_back(CatalogHit{pos, PosProduct::fromJson(*row)});
    }
    q.reset();
    return out;
}

}  // namespace

QCoro::Task<std::vector<CatalogHit>> OfflineStore::rowsForCode(QString scanned, int limit) {
    try {
        Db& d = *co_await ready();
        const QSet<QString> twins = scanCodeTwins(scanned);
        QStringList codes(twins.begin(), twins.end());
        if (codes.size() == 1) codes << codes[0];
        // The owner test rides in the same statement: a scan is one read of the file.
        auto& q = d.st(
            "SELECT pos, row FROM catalog WHERE pos IN "
            "(SELECT pos FROM catalog_code WHERE code IN (?1, ?2)) "
            "AND NOT EXISTS(SELECT 1 FROM kv WHERE key=?3 AND value<>?4) ORDER BY pos");
        q.bind(1, s(codes[0]));
        q.bind(2, s(codes[1]));
        q.bind(3, s(kOwner));
        q.bind(4, s(current()));
        co_return hitsOf(q, limit, {});
    } catch (const std::exception& e) {
        logFailure("looking up a code", e);
    }
    co_return std::vector<CatalogHit>{};
}

QCoro::Task<std::vector<CatalogHit>> OfflineStore::rowsContaining(QString lowerText, bool nameOnly, int limit,
                                                                  std::vector<int64_t> skip) {
    try {
        Db& d = *co_await ready();
        if (!owned(d) || limit <= 0) co_return std::vector<CatalogHit>{};
        // The separators of the in-memory text cannot be searched for; such a query (no
        // one types it) goes to SQLite, where the codes column joins SKU and barcode with
        // U+0001, so a query holding it is looked for in the name only.
        if (lowerText.contains(QChar(0x1)) || lowerText.contains(QChar(0x2))) {
            auto& q = d.st(
                "SELECT c.pos, c.row FROM catalog_text t JOIN catalog c ON c.pos = t.pos "
                "WHERE instr(t.name, ?1) > 0 ORDER BY t.pos");
            q.bind(1, s(lowerText));
            co_return hitsOf(q, limit, skip);
        }
        const Db::SearchText& t = d.searchText();
        std::vector<int64_t> found;
        const qsizetype end = t.text.size();
        qsizetype from = 0;
        while (static_cast<int>(found.size()) < limit && from < end) {
            const qsizetype at = t.text.indexOf(lowerText, from);
            if (at < 0 || at >= end) break;
            const auto row = static_cast<size_t>(std::upper_bound(t.start.begin(), t.start.end(), at) - t.start.begin() - 1);
            // The first match of a row lies in its name exactly when the name holds the text.
            const bool counts = !nameOnly || at < t.sep[row];
            if (counts && std::find(skip.begin(), skip.end(), t.pos[row]) == skip.end()) found.push_back(t.pos[row]);
            from = row + 1 < t.start.size() ? t.start[row + 1] : end;
        }
        std::vector<CatalogHit> out;
        auto& q = d.st("SELECT row FROM catalog WHERE pos=?");
        for (const int64_t pos : found) {
            q.reset();
            q.bind(1, pos);
            if (!q.executeStep()) continue;
            const auto row = json::tryParse(q.getColumn(0).getString());
            if (row && row->is_object()) out.push_back(CatalogHit{pos, PosProduct::fromJson(*row)});
        }
        q.reset();
        co_return out;
    } catch (const std::exception& e) {
        logFailure("searching the catalogue", e);
    }
    co_return std::vector<CatalogHit>{};
}

QCoro::Task<OfflineStore::CatalogBase> OfflineStore::beginCatalogDownload() {
    CatalogBase base;
    base.ticket = ++catalogTickets();
    try {
        Db& d = *co_await ready();
        base.queueMark = d.count("SELECT coalesce(max(seq), 0) FROM queue");
    } catch (const std::exception& e) {
        logFailure("reading the queue", e);
        throw OfflineStoreError(OfflineStoreError::Kind::Read);
    }
    co_return base;
}

namespace {

std::vector<PreparedRow> prepareRows(const std::vector<Json>& rows) {
    std::vector<PreparedRow> out;
    out.reserve(rows.size());
    for (const Json& row : rows) {
        if (row.is_object()) out.push_back(prepareRow(row));
    }
    return out;
}

// The stock that sales queued after `mark` took, still owed by the rows: the download was
// answered before the store heard of them.
std::vector<std::pair<QString, int64_t>> stockQueuedSince(Db& d, int64_t mark, const QString& store) {
    std::vector<std::pair<QString, int64_t>> out;
    SQLite::Statement q(d.raw(), "SELECT meta FROM queue WHERE seq > ?1 AND type = 'sale' AND owner IN (?2, '') ORDER BY seq");
    q.bind(1, static_cast<int64_t>(mark));
    q.bind(2, s(store));
    while (q.executeStep()) {
        const auto meta = json::tryParse(q.getColumn(0).getString());
        if (!meta) continue;
        const Json& items = json::field(*meta, "items");
        if (!items.is_array()) continue;
        for (const Json& item : items) {
            if (!item.is_object()) continue;
            out.emplace_back(formatters::asString(json::field(item, "variant_id")),
                             -formatters::asInt(json::field(item, "quantity")));
        }
    }
    return out;
}

}  // namespace

QCoro::Task<bool> OfflineStore::saveCatalog(std::vector<Json> rows, std::optional<CatalogBase> base) {
    const int64_t ticket = base ? base->ticket : ++catalogTickets();
    try {
        (void)co_await ready();
        // The rows are made ready for the write on the thread pool, so the write itself is
        // short and nothing waits for it long.
        auto preparing = async::takeResult(QtConcurrent::run([rows = std::move(rows)] { return prepareRows(rows); }));
        std::vector<PreparedRow> prepared = co_await std::move(preparing);
        const QString store = current();
        const QString at = app_clock::now().toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
        const std::optional<int64_t> mark = base ? std::optional<int64_t>(base->queueMark) : std::nullopt;
        auto work = [prepared = std::move(prepared), store, at, mark, ticket](Db& d) {
            // A download begun later is stored already: this older answer would undo it.
            if (ticket < catalogStored().load()) return false;
            // All rows or none: the old catalogue stays until the new one is committed whole.
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            asideForeignCatalog(d, store);
            clearCatalogRows(d);
            int64_t pos = 0;
            for (const PreparedRow& row : prepared) insertPrepared(d, pos++, row);
            if (mark) applyStock(d, stockQueuedSince(d, *mark, store));
            d.setValue(kCatalogAt, at);
            stampOwner(d, store);
            tx.commit();
            catalogStored() = ticket;
            return true;
        };
        auto writing = onDbThread(std::move(work));
        const bool stored = co_await std::move(writing);
        if (stored) scheduleCheckpoint();
        co_return stored;
    } catch (const std::exception& e) {
        logFailure("saving the catalogue", e);
    }
    throw OfflineStoreError(OfflineStoreError::Kind::Write);
}

QCoro::Task<> OfflineStore::adjustCachedStock(QString variantId, int64_t delta) {
    std::vector<std::pair<QString, int64_t>> one;
    one.emplace_back(std::move(variantId), delta);
    co_await adjustCachedStockMany(std::move(one));
}

QCoro::Task<> OfflineStore::adjustCachedStockMany(std::vector<std::pair<QString, int64_t>> changes) {
    try {
        (void)co_await ready();
        const QString store = current();
        auto work = [changes = std::move(changes), store](Db& d) {
            if (!owned(d, store)) return false;
            SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
            applyStock(d, changes);
            tx.commit();
            return true;
        };
        auto writing = onDbThread(std::move(work));
        if (co_await std::move(writing)) scheduleCheckpoint();
    } catch (const std::exception& e) {
        logFailure("changing the cached stock", e);
        throw OfflineStoreError(OfflineStoreError::Kind::Write);
    }
}

QCoro::Task<> OfflineStore::addToCatalog(Json row) {
    try {
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        asideForeignCatalog(d, current());
        const QString id = formatters::asString(json::field(row, "variant_id"));
        std::vector<int64_t> same;
        {
            auto& q = d.st("SELECT pos FROM catalog WHERE variant_id=?");
            q.bind(1, s(id));
            while (q.executeStep()) same.push_back(q.getColumn(0).getInt64());
        }
        for (int64_t pos : same) deleteRow(d, pos);
        const int64_t next = d.count("SELECT coalesce(max(pos), -1) FROM catalog") + 1;
        if (row.is_object()) insertRow(d, next, row);
        stampOwner(d);
        tx.commit();
        scheduleCheckpoint();
    } catch (const std::exception& e) {
        logFailure("adding to the catalogue", e);
    }
}

// ------------------------------------------------------------------ clearing

QCoro::Task<> OfflineStore::clearAll(bool keepQueue) {
    if (!keepQueue) ++editCount();
    try {
        (void)co_await ready();
        if (!keepQueue) {
            std::vector<std::pair<QString, int64_t>> all;
            all.emplace_back(current(), INT64_MAX / 2);
            all.emplace_back(QString(), INT64_MAX / 2);
            auto lowering = ledgerLowerFirst(std::move(all));
            co_await std::move(lowering);
        }
        Db& d = *co_await ready();
        SQLite::Transaction tx(d.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        // Data stamped for another store is that store's: it stays for its next sign-in.
        if (owned(d)) {
            clearCatalogRows(d);
            for (const QString& key : {kCatalogAt, kSessionCache, kOwner}) d.removeValue(key);
        }
        if (!keepQueue) {
            auto& del = d.st("DELETE FROM queue WHERE owner IN (?1, '')");
            del.bind(1, s(current()));
            del.exec();
        }
        tx.commit();
        scheduleCheckpoint();
        if (!keepQueue) setKnownQueueSizes(queueSizes(d.raw()));
    } catch (const std::exception& e) {
        logFailure("clearing the offline data", e);
        throw OfflineStoreError(OfflineStoreError::Kind::Write);
    }
}

// ------------------------------------------------------------------ references

namespace offline_store {
QString generateUuidV4() {
    quint8 b[16];
    QRandomGenerator* rng = QRandomGenerator::system();
    for (auto& byte : b) byte = static_cast<quint8>(rng->bounded(256));
    b[6] = (b[6] & 0x0F) | 0x40;
    b[8] = (b[8] & 0x3F) | 0x80;
    QString out;
    out.reserve(36);
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) out += QLatin1Char('-');
        out += QStringLiteral("%1").arg(b[i], 2, 16, QLatin1Char('0'));
    }
    return out;
}
}  // namespace offline_store
