#include "services/offline_store_internal.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sqlite3recover.h>

#include "core/desktop_log.h"
#include "core/paths.h"

// A damaged database file set aside, with every queued operation that can still be read out of
// it carried into a fresh one.

using namespace offline_store::detail;

namespace {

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

// ---- a schema SQLite cannot read: one changed byte in a table's statement stops every
// reader at the schema, SQLite's own recovery too, though every row of every table is intact.

// True when SQLite reads the file's schema (or cannot open the file at all).
bool schemaReads(const QString& file) {
    try {
        SQLite::Database db(s(file), SQLite::OPEN_READONLY);
        (void)db.execAndGet("SELECT count(*) FROM sqlite_schema");
    } catch (const SQLite::Exception& e) {
        const int code = e.getErrorCode() & 0xff;
        return code != SQLITE_CORRUPT && code != SQLITE_ERROR;
    }
    return true;
}

// The store's statement that a damaged entry of the schema was: the one of its name, or, the
// name itself damaged, the one its statement is or differs from in a few bytes.
const SchemaEntry* knownEntryOf(const std::string& name, const std::string& sql) {
    const auto& known = knownSchema();
    for (const SchemaEntry& k : known) {
        if (k.name == name) return &k;
    }
    const SchemaEntry* nearest = nullptr;
    size_t fewest = 9;
    for (const SchemaEntry& k : known) {
        if (k.sql.size() != sql.size()) continue;
        size_t differ = 0;
        for (size_t i = 0; i < sql.size() && differ < fewest; ++i) differ += k.sql[i] != sql[i];
        if (differ < fewest) {
            fewest = differ;
            nearest = &k;
        }
    }
    return nearest;
}

// Puts the store's own statements back into the schema of `file` where they were damaged
// (never done to the damaged file itself: its copy only); true when something was put back
// and SQLite now reads the schema.
bool restoreKnownSchema(const QString& file) {
    if (schemaReads(file)) return false;
    int restored = 0;
    try {
        SQLite::Database db(s(file), SQLite::OPEN_READWRITE);
        db.exec("PRAGMA writable_schema=ON");
        struct Row {
            int64_t id;
            std::string type, name, table, sql;
        };
        std::vector<Row> rows;
        {
            SQLite::Statement q(db, "SELECT rowid, type, name, tbl_name, sql FROM sqlite_schema");
            while (q.executeStep()) {
                if (q.getColumn(4).isNull()) continue;  // an index SQLite made itself
                rows.push_back({q.getColumn(0).getInt64(), q.getColumn(1).getString(), q.getColumn(2).getString(),
                                q.getColumn(3).getString(), q.getColumn(4).getString()});
            }
        }
        SQLite::Statement put(db, "UPDATE sqlite_schema SET type=?, name=?, tbl_name=?, sql=? WHERE rowid=?");
        for (const Row& row : rows) {
            const SchemaEntry* k = knownEntryOf(row.name, row.sql);
            if (!k || (k->type == row.type && k->name == row.name && k->table == row.table && k->sql == row.sql)) continue;
            put.reset();
            put.bind(1, k->type);
            put.bind(2, k->name);
            put.bind(3, k->table);
            put.bind(4, k->sql);
            put.bind(5, row.id);
            put.exec();
            ++restored;
        }
    } catch (const std::exception&) {
        return false;
    }
    return restored > 0 && schemaReads(file);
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
const QString kFreshSuffix = QStringLiteral(".new");
const QString kDatabaseSuffixes[] = {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};

void removeDatabaseFiles(const QString& base) {
    for (const QString& suffix : kDatabaseSuffixes) QFile::remove(base + suffix);
}

// Sets aside what is left of the damaged files (the main file first: a log beside no main
// file is never opened), then moves the complete fresh copy into their place. Each name
// change is on the disk before the next.
void moveFreshIn(const QString& path, const QString& aside) {
    const QString dir = QFileInfo(path).absolutePath();
    for (const QString& suffix : kDatabaseSuffixes) {
        if (!QFileInfo::exists(path + suffix)) continue;
        if (!QFile::rename(path + suffix, aside + suffix) && QFileInfo::exists(path + suffix))
            throw std::runtime_error("the damaged offline database could not be set aside");
        fsyncFolder(dir);
        if (suffix.isEmpty()) salvageStep("main set aside");
    }
    salvageStep("set aside");
    if (!QFile::rename(path + kFreshSuffix, path))
        throw std::runtime_error("the salvaged offline database could not be moved into place");
    fsyncFolder(dir);
    salvageStep("moved in");
}

}  // namespace

namespace offline_store::detail {

bool mainFileLooksEmpty(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return true;
    return f.read(16) != QByteArray("SQLite format 3\0", 16);
}

std::optional<QString> walDamage(const QString& path) {
    const QString wal = path + QStringLiteral("-wal");
    if (QFileInfo(wal).size() < 32) return std::nullopt;
    const WalScan scan = scanWal(wal);
    if (scan.damaged) return QStringLiteral("write-ahead log damaged");
    if (scan.usable && !scan.frames.empty() && mainFileLooksEmpty(path))
        return QStringLiteral("main file empty beside its write-ahead log");
    return std::nullopt;
}

// The damaged file is moved aside with the time in its name, after the queue rows that can
// still be read were taken out of it: as SQLite reads it, rebuilt from every good frame of
// its log, and from its pages by SQLite's own recovery. A fresh database gets them back.
//
// A kill can come at any step, and no step leaves the path with less than the damaged files
// held: the fresh database is built beside them under ".new", with its rows and its note
// committed and on the disk, and only then are the damaged files set aside and the fresh one
// moved into their place. The next start finishes what a kill cut short (finishSalvage).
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
            const bool rebuilt = rebuildFromWal(path, wal, pages);
            if (!rebuilt) QFile::copy(path, pages);
            if (QFileInfo::exists(pages)) {
                fitHeaderToFile(pages);
                found = integritySummary(pages);
                const bool restored = restoreKnownSchema(pages);
                if (restored) DesktopLog::write(QStringLiteral("pos: the damaged schema of the offline database was read with its own statements"));
                if (rebuilt || restored) {
                    Salvage later;
                    salvageFrom(pages, later);
                    for (auto& [seq, row] : later.rows) salvage.rows[seq] = std::move(row);
                    salvage.failed.insert(later.failed.begin(), later.failed.end());
                }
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
    const KnownQueue known = knownQueue();
    const int64_t lost = std::max(failedLost, missingFrom(known.sizes, kept));
    const QString dir = QFileInfo(path).absolutePath();
    const QString asideName = QFileInfo(path).fileName() + QStringLiteral(".corrupt-") + stampNow();
    const QString aside = paths::join(dir, asideName);
    const QString fresh = path + kFreshSuffix;
    salvageStep("read");

    // Built beside the damaged files. A leftover of an earlier salvage that never completed
    // holds nothing the damaged files do not.
    removeDatabaseFiles(fresh);
    {
        Db built(fresh, Db::Check::Skip);
        SQLite::Transaction tx(built.raw(), SQLite::TransactionBehavior::IMMEDIATE);
        for (const auto& [seq, row] : salvage.rows) insertOp(built, row.op, row.owner);
        salvageStep("rows written");
        noteRecovery(built, static_cast<int64_t>(salvage.rows.size()), lost, asideName, !known.exact);
        tx.commit();
        salvageStep("committed");
        // One file, whole: closing the only connection folds the log in and removes it.
        built.raw().exec("PRAGMA wal_checkpoint(TRUNCATE)");
    }
    if (!fsyncFile(fresh) || QFileInfo::exists(fresh + QStringLiteral("-wal")))
        throw std::runtime_error("the salvaged copy of the offline database could not be written whole");
    fsyncFolder(dir);
    salvageStep("built");

    DesktopLog::write(
        QStringLiteral("pos: offline database damaged (%1; integrity check: %2), moved aside to %3, "
                       "%4 queued operations kept, %5 lost")
            .arg(why, found, aside)
            .arg(salvage.rows.size())
            .arg(lost));
    moveFreshIn(path, aside);
    auto db = std::make_unique<Db>(path);
    setKnownQueueSizes(queueSizes(db->raw()), true);
    return db;
}

void finishSalvage(const QString& path) {
    const QString fresh = path + kFreshSuffix;
    if (!QFileInfo::exists(fresh)) return;
    std::optional<QString> asideName;
    try {
        // Opened with its log, should the kill have come before it was folded in; closed, the
        // log is folded in and removed.
        SQLite::Database d(s(fresh), SQLite::OPEN_READWRITE);
        asideName = notedAsideName(d);
        if (asideName) d.exec("PRAGMA wal_checkpoint(TRUNCATE)");
    } catch (const std::exception&) {
        asideName.reset();
    }
    if (!asideName || QFileInfo::exists(fresh + QStringLiteral("-wal")) || !fsyncFile(fresh)) {
        // Cut short before it was whole: the damaged files were not touched yet.
        removeDatabaseFiles(fresh);
        DesktopLog::write(QStringLiteral("pos: an unfinished salvage of the offline database was removed; the damaged "
                                         "file is read again"));
        return;
    }
    const QString aside = paths::join(QFileInfo(path).absolutePath(), *asideName);
    DesktopLog::write(QStringLiteral("pos: an interrupted salvage of the offline database is finished (moved aside to %1)")
                          .arg(aside));
    moveFreshIn(path, aside);
}

}  // namespace offline_store::detail
