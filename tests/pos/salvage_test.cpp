// Queued sales salvaged from a damaged database file: every sale that SQLite's own recovery
// can still read is kept and sent once, and the counts the counter is given are true; losses
// the files alone cannot show (an emptied file, a log cut or gone) are told all the same.

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <SQLiteCpp/SQLiteCpp.h>
#include <functional>
#include <map>
#include <set>
#include <sqlite3.h>
#include <sqlite3recover.h>

#include "core/paths.h"
#include "core/safe_prefs_store.h"
#include "pos_fixture.h"
#include "services/pos_service.h"
#include "services/sync_service.h"
#include "support/harness.h"

namespace pos_test {
namespace {

constexpr int kSales = 120;

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Where things lie in the main file, read before it is damaged.
struct Layout {
    int pageSize = 4096;
    int queueRoot = 0;
};

// The references that SQLite's recovery itself finds in a file, in its queue table or among
// the rows of lost tables: the least the salvage must keep.
std::set<QString> readableBySqlite(const QString& damaged, const std::set<QString>& queued) {
    std::set<QString> found;
    QTemporaryDir dir;
    const QString copy = dir.filePath(QStringLiteral("copy.db"));
    const QString out = dir.filePath(QStringLiteral("out.db"));
    QFile::copy(damaged, copy);
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(copy.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
        sqlite3_recover* r = sqlite3_recover_init(db, "main", out.toUtf8().constData());
        sqlite3_recover_config(r, SQLITE_RECOVER_LOST_AND_FOUND, const_cast<char*>("laf"));
        sqlite3_recover_run(r);
        sqlite3_recover_finish(r);
    }
    sqlite3_close(db);
    try {
        SQLite::Database rec(out.toStdString(), SQLite::OPEN_READONLY);
        for (const char* sql : {"SELECT ref FROM queue", "SELECT c1 FROM laf"}) {
            try {
                SQLite::Statement q(rec, sql);
                while (q.executeStep()) {
                    const QString ref = QString::fromStdString(q.getColumn(0).getString());
                    if (queued.count(ref)) found.insert(ref);
                }
            } catch (const std::exception&) {
            }
        }
    } catch (const std::exception&) {
    }
    return found;
}

// One SQLite in the process, ours, with the page table the salvage needs: no system
// libsqlite3 is loaded beside it (two copies would not see each other's file locks).
TEST(OneSqlite, TheProgramRunsOnItsOwnSqliteWithThePageTable) {
    EXPECT_STREQ(sqlite3_libversion(), SQLITE_VERSION);
    EXPECT_TRUE(sqlite3_compileoption_used("ENABLE_DBPAGE_VTAB"));
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (maps.open(QIODevice::ReadOnly)) {
        EXPECT_FALSE(maps.readAll().contains("libsqlite3")) << "a second SQLite is loaded";
    }
}

// The queue's last known size for the signed-in store, as the preferences hold it.
int knownSize() {
    const auto text = Prefs::instance().getString(OfflineStore::kQueueKnown);
    const auto sizes = text ? json::tryParse(text->toStdString()) : std::nullopt;
    return sizes && sizes->is_object() ? sizes->value("demo", 0) : 0;
}

// Lets the writes behind the store's changes reach the preferences.
void settleKnownSize(int n) {
    for (int i = 0; i < 200 && knownSize() != n; ++i) harness::drainEvents(10);
    ASSERT_EQ(knownSize(), n);
}

struct DamageCase {
    const char* name;
    std::function<void(const QString& file, const Layout&)> damage;
    int setAside;   // 1: the file is moved aside; 0: it is repaired in place; -1: either
    int atLeast;    // operations that must come back whatever SQLite's recovery says
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class SalvageTest : public SeededPosTest, public ::testing::WithParamInterface<DamageCase> {
protected:
    // The counter's own folder and preferences file, as a restarted program opens them.
    void useFolder(const QString& dir) {
        paths::setAppSupportDir(dir);
        Prefs::install(std::make_shared<SafePrefsStore>(dir + QLatin1Char('/') + SafePrefsStore::kFileName));
        OfflineStore::dropCachesForTest();
        runTask(prefs().load());
    }
    // An offline shift with kSales sales, checkpointed into the main file: their references.
    std::vector<QString> sellOffline() {
        runTask(PosService::refreshCatalog());
        const PosProduct p = runTask(OfflineStore::catalog())[0];
        network(false);
        const auto opened = runTask(PosService::openSessionSmart(500, std::nullopt, std::nullopt));
        EXPECT_TRUE(opened.offline);
        std::vector<PosSaleLine> lines{{p, 1}};
        for (int i = 0; i < kSales; ++i) {
            runTask(PosService::sellSmart(PosSale{lines, QStringLiteral("cash"), opened.session->id, 0, 2500, 2500, 0, 2500}));
        }
        std::vector<QString> refs;
        for (const PendingOp& op : runTask(OfflineStore::queue())) refs.push_back(op.ref);
        EXPECT_EQ(refs.size(), static_cast<size_t>(kSales + 1));
        return refs;
    }
    Layout layout() {
        SQLite::Database raw(OfflineStore::databasePath().toStdString(), SQLite::OPEN_READONLY);
        Layout l;
        l.pageSize = raw.execAndGet("PRAGMA page_size").getInt();
        l.queueRoot = raw.execAndGet("SELECT rootpage FROM sqlite_schema WHERE name='queue'").getInt();
        return l;
    }
};

TEST_P(SalvageTest, EveryQueuedSaleSqliteCanReadIsKeptAndSentOnce) {
    const DamageCase& c = GetParam();
    const QString dir = supportPath(QStringLiteral("salvage"));
    QDir().mkpath(dir);
    useFolder(dir);
    OfflineStore::setCheckpointDelay(-1);
    const std::vector<QString> refs = sellOffline();
    const int queued = static_cast<int>(refs.size());
    settleKnownSize(queued);
    OfflineStore::execForTest(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    const Layout where = layout();
    const QString db = OfflineStore::databasePath();
    OfflineStore::dropCachesForTest();
    ASSERT_FALSE(QFileInfo::exists(db + QStringLiteral("-wal")) && QFileInfo(db + QStringLiteral("-wal")).size() > 0);

    c.damage(db, where);
    const std::set<QString> all(refs.begin(), refs.end());
    const std::set<QString> readable = readableBySqlite(db, all);

    useFolder(dir);
    const auto queue = runTask(OfflineStore::queue());
    const auto recovery = runTask(OfflineStore::takeRecovery());
    std::vector<QString> back;
    for (const PendingOp& op : queue) back.push_back(op.ref);
    // In their order, each once, none made up.
    std::vector<QString> expected;
    for (const QString& r : refs) {
        if (std::find(back.begin(), back.end(), r) != back.end()) expected.push_back(r);
    }
    EXPECT_EQ(back, expected);
    for (const QString& r : readable) EXPECT_TRUE(std::count(back.begin(), back.end(), r) == 1) << r.toStdString();
    EXPECT_GE(static_cast<int>(back.size()), c.atLeast);
    const bool setAside = !QDir(dir).entryList({QStringLiteral("pos_offline.db.corrupt-*")}).isEmpty();
    if (c.setAside >= 0) {
        EXPECT_EQ(setAside, c.setAside == 1);
    }
    if (setAside) {
        ASSERT_TRUE(recovery.has_value()) << "the damage went unnoticed";
        EXPECT_TRUE(recovery->setAside);
        EXPECT_EQ(recovery->kept, static_cast<int>(back.size()));
        EXPECT_EQ(recovery->kept + recovery->lost, queued);
    } else {
        // Repaired where it lies: nothing lost, nothing to say, the catalogue still found by code.
        EXPECT_FALSE(recovery.has_value());
        EXPECT_EQ(static_cast<int>(back.size()), queued);
        const auto catalog = runTask(OfflineStore::catalog());
        ASSERT_FALSE(catalog.empty());
        const QString code = catalog[0].barcode.isEmpty() ? catalog[0].sku : catalog[0].barcode;
        EXPECT_FALSE(runTask(OfflineStore::rowsForCode(code, 5)).empty());
        SQLite::Database check(db.toStdString(), SQLite::OPEN_READONLY);
        EXPECT_EQ(check.execAndGet("PRAGMA integrity_check").getString(), "ok");
    }

    // Sent: every kept sale reaches the store once.
    network(true);
    (void)runTask(SyncService::syncPending());
    std::multiset<std::string> sent;
    for (const auto& s : sales()) sent.insert(s.clientReference);
    int keptSales = 0;
    for (const PendingOp& op : queue) {
        if (op.type != QStringLiteral("sale")) continue;
        ++keptSales;
        EXPECT_EQ(sent.count(op.ref.toStdString()), 1u) << op.ref.toStdString();
    }
    EXPECT_EQ(static_cast<int>(sent.size()), keptSales);
    // Repaired in place, nothing stays behind once sent.
    if (!setAside) {
        EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
    }
    OfflineStore::setCheckpointDelay(1000);
}

// A damage done to the file's bytes.
std::function<void(const QString&, const Layout&)> onBytes(std::function<void(QByteArray&, const Layout&)> damage) {
    return [damage](const QString& file, const Layout& where) {
        QByteArray bytes = readFile(file);
        damage(bytes, where);
        writeFile(file, bytes);
    };
}

void overwritePage(QByteArray& bytes, int page, int pageSize) {
    const qsizetype at = static_cast<qsizetype>(page - 1) * pageSize;
    if (at + pageSize <= bytes.size()) std::fill(bytes.begin() + at, bytes.begin() + at + pageSize, '\x5a');
}

// A change written around an index, its pages left sound: the index no longer matches its
// table (integrity_check: "row N missing from index ...", "wrong # of entries in index ...").
std::function<void(const QString&, const Layout&)> writtenAroundIndex(std::string index, std::string change) {
    return [index, change](const QString& file, const Layout&) {
        std::string sql;
        std::string table;
        {
            SQLite::Database raw(file.toStdString(), SQLite::OPEN_READWRITE);
            SQLite::Statement q(raw, "SELECT sql, tbl_name FROM sqlite_schema WHERE name=?");
            q.bind(1, index);
            ASSERT_TRUE(q.executeStep());
            sql = q.getColumn(0).getString();
            table = q.getColumn(1).getString();
            q.reset();
            raw.exec("PRAGMA writable_schema=ON");
            // Taken for an index of another table while the change is made, then given back.
            SQLite::Statement hide(raw, "UPDATE sqlite_schema SET name='hidden', tbl_name='kv', "
                                        "sql='CREATE INDEX hidden ON kv(key)' WHERE name=?");
            hide.bind(1, index);
            hide.exec();
        }
        SQLite::Database raw(file.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec(change);
        raw.exec("PRAGMA writable_schema=ON");
        SQLite::Statement back(raw, "UPDATE sqlite_schema SET name=?, tbl_name=?, sql=? WHERE name='hidden'");
        back.bind(1, index);
        back.bind(2, table);
        back.bind(3, sql);
        back.exec();
        raw.exec("PRAGMA writable_schema=OFF");
        raw.exec("PRAGMA journal_mode=DELETE");
    };
}

INSTANTIATE_TEST_SUITE_P(
    DamageKinds, SalvageTest,
    ::testing::Values(
        DamageCase{"header zeroed", onBytes([](QByteArray& b, const Layout&) { std::fill(b.begin(), b.begin() + 100, '\0'); }),
                   1, kSales + 1},
        DamageCase{"cut to half", onBytes([](QByteArray& b, const Layout&) { b.truncate(b.size() / 2); }), 1, 1},
        DamageCase{"queue root page overwritten",
                   onBytes([](QByteArray& b, const Layout& l) { overwritePage(b, l.queueRoot, l.pageSize); }), 1,
                   kSales + 1},
        // In the heads of pages (their kind, cell counts and cell pointers), where a flip costs
        // more than a letter of a text.
        DamageCase{"twenty bit flips", onBytes([](QByteArray& b, const Layout& l) {
                       QRandomGenerator rng(20261217);
                       const auto pages = static_cast<quint32>(b.size() / l.pageSize);
                       for (int i = 0; i < 20; ++i) {
                           const qsizetype at = static_cast<qsizetype>(rng.bounded(1u, pages)) * l.pageSize + rng.bounded(0, 24);
                           b[at] = static_cast<char>(b[at] ^ (1 << rng.bounded(8)));
                       }
                   }),
                   -1, 1},
        DamageCase{"an entry missing from the code index",
                   writtenAroundIndex("catalog_code_pos", "INSERT INTO catalog_code(code, pos) SELECT 'extra-code', min(pos) FROM catalog"),
                   0, kSales + 1},
        // The replay finds a sent sale by its reference through this index: a stale entry would
        // leave the sale queued after it was sent, to be sent again.
        DamageCase{"a stale entry in the queue's index",
                   writtenAroundIndex("queue_ref", "UPDATE queue SET seq = seq + 1000 WHERE seq = (SELECT max(seq) FROM queue)"),
                   0, kSales + 1}),
    [](const ::testing::TestParamInfo<DamageCase>& info) {
        std::string name;
        for (const char ch : std::string(info.param.name)) name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
        return name;
    });

// Losses that no damaged page shows: a main file emptied or replaced, a write-ahead log
// deleted or cut at a frame boundary. The queue's last known size, kept in the preferences,
// tells them; a restart after sales and removals that lost nothing says nothing.
class LossTest : public PosTest {
protected:
    struct Files {
        QByteArray main;
        QByteArray wal;
    };
    struct Case {
        const char* name;
        int inLogOnly;  // operations queued after the last fold into the main file
        std::function<void(Files&)> damage;
        bool told;      // a note is left for the counter
        bool setAside;
        int lost;       // -1: some, the count depending on where the log was cut
    };
};

TEST_F(LossTest, AQueueSmallerThanLastKnownIsToldAsTheLossItIs) {
    constexpr int kFolded = 40;
    constexpr int kRemoved = 5;
    constexpr int kFrame = 24 + 4096;
    const Case cases[] = {
        {"nothing damaged", 60, [](Files&) {}, false, false, 0},
        {"main file emptied", 0, [](Files& f) { f.main.clear(); }, true, true, kFolded - kRemoved},
        {"main file without its header", 0, [](Files& f) { f.main = QByteArray(f.main.size(), 'j'); }, true, true,
         kFolded - kRemoved},
        {"log deleted", 60, [](Files& f) { f.wal.clear(); }, true, false, 60},
        {"log cut at a frame boundary", 60,
         [](Files& f) { f.wal.truncate(32 + ((f.wal.size() - 32) / kFrame / 2) * kFrame); }, true, false, -1},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = supportPath(QStringLiteral("loss-%1").arg(n++));
        QDir().mkpath(dir);
        paths::setAppSupportDir(dir);
        Prefs::install(std::make_shared<SafePrefsStore>(dir + QLatin1Char('/') + SafePrefsStore::kFileName));
        OfflineStore::dropCachesForTest();
        runTask(prefs().load());
        OfflineStore::setCheckpointDelay(-1);
        ASSERT_EQ(runTask(OfflineStore::pendingCount()), 0);
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        std::vector<QString> refs;
        const auto queueOne = [&] {
            PendingOp op;
            op.type = QStringLiteral("sale");
            op.ref = offline_store::generateUuidV4();
            op.payload = Json{{"client_reference", op.ref.toStdString()}, {"note", std::string(200, 'x')}};
            op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
            ASSERT_TRUE(runTask(OfflineStore::enqueue(op)));
            refs.push_back(op.ref);
        };
        for (int i = 0; i < kFolded; ++i) queueOne();
        // Sent and removed: the known size goes down with them.
        ASSERT_EQ(runTask(OfflineStore::removeOps(std::vector<QString>(refs.begin(), refs.begin() + kRemoved))), kRemoved);
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        for (int i = 0; i < c.inLogOnly; ++i) queueOne();
        const int queued = kFolded - kRemoved + c.inLogOnly;
        settleKnownSize(queued);

        // The files as a crash leaves them (closing would fold the log in), then damaged.
        const QString db = OfflineStore::databasePath();
        Files files{readFile(db), readFile(db + QStringLiteral("-wal"))};
        OfflineStore::dropCachesForTest();
        c.damage(files);
        writeFile(db, files.main);
        QFile::remove(db + QStringLiteral("-wal"));
        QFile::remove(db + QStringLiteral("-shm"));
        if (!files.wal.isEmpty()) writeFile(db + QStringLiteral("-wal"), files.wal);

        OfflineStore::dropCachesForTest();
        const int there = static_cast<int>(runTask(OfflineStore::queue()).size());
        const auto note = runTask(OfflineStore::takeRecovery());
        EXPECT_EQ(note.has_value(), c.told);
        EXPECT_EQ(!QDir(dir).entryList({QStringLiteral("pos_offline.db.corrupt-*")}).isEmpty(), c.setAside);
        if (note) {
            EXPECT_EQ(note->setAside, c.setAside);
            EXPECT_EQ(note->kept, there);
            EXPECT_EQ(note->kept + note->lost, queued);
            EXPECT_GT(note->lost, 0);
            if (c.lost >= 0) {
                EXPECT_EQ(note->lost, c.lost);
            }
        } else {
            EXPECT_EQ(there, queued);
        }
        // Said once: the next start is quiet.
        OfflineStore::dropCachesForTest();
        settleKnownSize(there);
        (void)runTask(OfflineStore::pendingCount());
        EXPECT_FALSE(runTask(OfflineStore::takeRecovery()).has_value());
        OfflineStore::setCheckpointDelay(1000);
    }
}

// One changed byte in the statement of one of the store's tables, as sqlite_schema holds it:
// SQLite then reads no table at all, its recovery stops at the schema, yet every row is
// intact. Every queued operation comes back, each once, and nothing is told lost.
TEST_F(LossTest, ADamagedTableDefinitionLosesNoQueuedOperation) {
    constexpr int kQueued = 30;
    const QString source = supportPath(QStringLiteral("schema-source"));
    QDir().mkpath(source);
    paths::setAppSupportDir(source);
    Prefs::install(std::make_shared<SafePrefsStore>(source + QLatin1Char('/') + SafePrefsStore::kFileName));
    OfflineStore::dropCachesForTest();
    runTask(prefs().load());
    std::vector<QString> refs;
    for (int i = 0; i < kQueued; ++i) {
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = offline_store::generateUuidV4();
        op.payload = Json{{"client_reference", op.ref.toStdString()}};
        op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
        ASSERT_TRUE(runTask(OfflineStore::enqueue(op)));
        refs.push_back(op.ref);
    }
    runTask(OfflineStore::saveCatalog({pos_test::row("v1", "شاي", "6281000000017"), pos_test::row("v2", "قهوة")}));
    settleKnownSize(kQueued);
    OfflineStore::close();
    const QString sourceDb = paths::join(source, QStringLiteral("pos_offline.db"));
    std::vector<std::pair<std::string, std::string>> tables;  // name, statement
    {
        SQLite::Database raw(sourceDb.toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement q(raw, "SELECT name, sql FROM sqlite_schema WHERE type='table' ORDER BY name");
        while (q.executeStep()) tables.emplace_back(q.getColumn(0).getString(), q.getColumn(1).getString());
    }
    ASSERT_EQ(tables.size(), 7u);  // the store's six and SQLite's own sequence table
    const QByteArray original = readFile(sourceDb);

    int n = 0;
    for (const auto& [table, sql] : tables) {
        const qsizetype at = original.indexOf(QByteArray::fromStdString(sql));
        ASSERT_GE(at, 0) << table;
        ASSERT_EQ(at, original.lastIndexOf(QByteArray::fromStdString(sql))) << table;
        for (const qsizetype offset : {qsizetype(0), qsizetype(14), qsizetype(20), static_cast<qsizetype>(sql.size()) - 1}) {
            SCOPED_TRACE(table + " byte " + std::to_string(offset));
            const QString dir = supportPath(QStringLiteral("schema-%1").arg(n++));
            QDir().mkpath(dir);
            // A file of a preferences write still under way may be gone meanwhile.
            for (const QString& name : QDir(source).entryList(QDir::Files)) {
                if (!QFile::copy(source + '/' + name, dir + '/' + name)) {
                    ASSERT_FALSE(QFileInfo::exists(source + '/' + name)) << name.toStdString();
                }
            }
            QByteArray damaged = original;
            damaged[at + offset] = damaged[at + offset] == 'Z' ? 'Y' : 'Z';
            writeFile(paths::join(dir, QStringLiteral("pos_offline.db")), damaged);

            paths::setAppSupportDir(dir);
            Prefs::install(std::make_shared<SafePrefsStore>(dir + QLatin1Char('/') + SafePrefsStore::kFileName));
            OfflineStore::dropCachesForTest();
            runTask(prefs().load());
            std::vector<QString> back;
            for (const PendingOp& op : runTask(OfflineStore::queue())) back.push_back(op.ref);
            EXPECT_EQ(back, refs);
            if (const auto note = runTask(OfflineStore::takeRecovery())) {
                EXPECT_EQ(note->kept, kQueued);
                EXPECT_EQ(note->lost, 0);
                EXPECT_FALSE(note->atLeast);
            }
            // The damaged file itself is kept as it was found.
            for (const QString& aside : QDir(dir).entryList({QStringLiteral("pos_offline.db.corrupt-*")}))
                if (aside.endsWith(QLatin1Char('Z'))) { EXPECT_EQ(readFile(paths::join(dir, aside)), damaged); }
            OfflineStore::dropCachesForTest();
        }
    }
}

// A burst of sales reported as kept, then a kill before the queue's size reached the
// preferences, then damage: the count told is never short of what was lost, and never
// "nothing" when something was. Said as a floor only where the device cannot know more.
TEST_F(LossTest, ALossAfterABurstOfSalesIsToldInFull) {
    constexpr int kBefore = 10;
    constexpr int kBurst = 100;
    constexpr int kFrame = 24 + 4096;
    struct Burst {
        const char* name;
        bool foldedIn;  // the burst was folded into the main file before the kill
        std::function<void(Files&)> damage;
        bool countFileKept;
    };
    const Burst cases[] = {
        {"main file emptied", true, [](Files& f) { f.main.clear(); }, true},
        {"main file without its header", true, [](Files& f) { f.main = QByteArray(f.main.size(), 'j'); }, true},
        {"log deleted", false, [](Files& f) { f.wal.clear(); }, true},
        {"log cut at a frame boundary", false,
         [](Files& f) { f.wal.truncate(32 + ((f.wal.size() - 32) / kFrame / 2) * kFrame); }, true},
        {"the queue's table definition changed", true,
         [](Files& f) {
             const qsizetype at = f.main.indexOf("CREATE TABLE queue(");
             ASSERT_GE(at, 0);
             f.main[at + 14] = 'Z';
         },
         true},
        // The count file lost with the log (a device that never wrote one): only the
        // preferences, behind the burst, are left to count with.
        {"log deleted with the count file", false, [](Files& f) { f.wal.clear(); }, false},
    };
    int n = 0;
    for (const Burst& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = supportPath(QStringLiteral("burst-%1").arg(n++));
        QDir().mkpath(dir);
        paths::setAppSupportDir(dir);
        Prefs::install(std::make_shared<SafePrefsStore>(dir + QLatin1Char('/') + SafePrefsStore::kFileName));
        OfflineStore::dropCachesForTest();
        runTask(prefs().load());
        OfflineStore::setCheckpointDelay(-1);
        ASSERT_EQ(runTask(OfflineStore::pendingCount()), 0);
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        const auto queueOne = [&] {
            PendingOp op;
            op.type = QStringLiteral("sale");
            op.ref = offline_store::generateUuidV4();
            op.payload = Json{{"client_reference", op.ref.toStdString()}, {"note", std::string(200, 'x')}};
            op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
            ASSERT_TRUE(runTask(OfflineStore::enqueue(op)));
        };
        for (int i = 0; i < kBefore; ++i) queueOne();
        settleKnownSize(kBefore);
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        for (int i = 0; i < kBurst; ++i) queueOne();
        if (c.foldedIn) OfflineStore::execForTest(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        constexpr int queued = kBefore + kBurst;

        // Killed now: every file of the folder as it stands.
        std::map<QString, QByteArray> left;
        for (const QString& name : QDir(dir).entryList(QDir::Files)) left[name] = readFile(paths::join(dir, name));
        Files files{left[QStringLiteral("pos_offline.db")], left[QStringLiteral("pos_offline.db-wal")]};
        // The writes still under way end before the folder is put back as the kill left it.
        settleKnownSize(queued);
        OfflineStore::dropCachesForTest();
        for (const QString& name : QDir(dir).entryList(QDir::Files)) QFile::remove(paths::join(dir, name));
        left.erase(QStringLiteral("pos_offline.db-shm"));
        if (!c.countFileKept) left.erase(QStringLiteral("pos_offline.count"));
        c.damage(files);
        left[QStringLiteral("pos_offline.db")] = files.main;
        left.erase(QStringLiteral("pos_offline.db-wal"));
        if (!files.wal.isEmpty()) left[QStringLiteral("pos_offline.db-wal")] = files.wal;
        for (const auto& [name, bytes] : left) writeFile(paths::join(dir, name), bytes);

        Prefs::install(std::make_shared<SafePrefsStore>(dir + QLatin1Char('/') + SafePrefsStore::kFileName));
        OfflineStore::dropCachesForTest();
        runTask(prefs().load());
        const int there = static_cast<int>(runTask(OfflineStore::queue()).size());
        const int lost = queued - there;
        const auto note = runTask(OfflineStore::takeRecovery());
        if (c.countFileKept) {
            if (lost > 0) {
                ASSERT_TRUE(note.has_value()) << lost << " lost, nothing told";
                EXPECT_FALSE(note->atLeast);
            }
            if (note) { EXPECT_EQ(note->lost, lost); }
        } else if (note && note->lost > 0) {
            // What it says is true: at least that many.
            EXPECT_TRUE(note->atLeast);
            EXPECT_LE(note->lost, lost);
        }
        if (note) { EXPECT_EQ(note->kept, there); }
        OfflineStore::setCheckpointDelay(1000);
        OfflineStore::dropCachesForTest();
    }
}

}  // namespace
}  // namespace pos_test
