// Real faults: a process killed while it records offline sales, and a network that drops
// and returns while the queue is replayed against devstore.

#include <httplib.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <set>

#include <SQLiteCpp/SQLiteCpp.h>

#include <map>

#include "core/desktop_log.h"
#include "core/paths.h"
#include "core/safe_prefs_store.h"
#include "pos_fixture.h"
#include "services/auth_service.h"
#include "services/pos_service.h"
#include "services/sync_service.h"

namespace pos_test {
namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class CrashTest : public PosTest {
protected:
    // Opens the seller's folder as a restarted counter would.
    void openAsRestarted(const QString& dir) {
        paths::setAppSupportDir(dir);
        SafePrefsStore::clearRecoveryNoteForTest();
        Prefs::install(std::make_shared<SafePrefsStore>(dir + QLatin1Char('/') + SafePrefsStore::kFileName));
        OfflineStore::dropCachesForTest();
    }
    void backToOwnFolder() {
        OfflineStore::dropCachesForTest();
        paths::setAppSupportDir(supportDir());
        Prefs::install(std::make_shared<SafePrefsStore>());
    }
    static std::string integrity(const QString& db) {
        SQLite::Database check(db.toStdString(), SQLite::OPEN_READONLY);
        return check.execAndGet("PRAGMA integrity_check").getString();
    }
    // Runs the seller until it printed `lines` lines (0: not waited for), then waits a random
    // moment and kills it; gives back what it printed.
    QByteArray runAndKill(const QStringList& args, int lines, int maxDelayMs, QRandomGenerator& rng) {
        QProcess seller;
        seller.start(QStringLiteral(KAVREL_POS_SELLER_PATH), args);
        EXPECT_TRUE(seller.waitForStarted(5000));
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (lines > 0 && out.count('\n') < lines && waited.elapsed() < 10000 &&
               seller.state() == QProcess::Running) {
            seller.waitForReadyRead(20);
            out += seller.readAllStandardOutput();
        }
        QThread::msleep(rng.bounded(0, maxDelayMs));
        seller.kill();  // SIGKILL
        seller.waitForFinished(5000);
        out += seller.readAllStandardOutput();
        EXPECT_TRUE(seller.readAllStandardError().isEmpty());
        return out;
    }
};

TEST_F(CrashTest, EverySalePrintedAsRecordedSurvivesSigkill) {
    const QString dir = supportPath(QStringLiteral("seller"));
    QDir().mkpath(dir);
    const QString closed = QString::fromStdString(closedOrigin());
    std::set<std::string> printed;
    QRandomGenerator rng(20261214);
    constexpr int kRounds = 10;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        // The first rounds are killed from the start on, while the database is created and
        // the first catalogue written; the others in the middle of selling, some of them
        // while the catalogue is being replaced.
        const bool early = round < 3;
        // Every other round folds the log into the main file after each sale, so kills land
        // inside checkpoints as well.
        QStringList args{dir, closed};
        if (round % 2 == 1) args << QStringLiteral("--checkpoint");
        const QByteArray out = runAndKill(args, early ? 0 : 1, early ? 150 : 200, rng);
        for (const QByteArray& line : out.split('\n')) {
            if (line.startsWith("recorded ")) printed.insert(line.mid(9).trimmed().toStdString());
        }

        openAsRestarted(dir);
        const auto queue = runTask(OfflineStore::queue());
        const auto catalog = runTask(OfflineStore::catalog());
        // The database opened cleanly: nothing was set aside as damaged, and no loss is
        // claimed (the queue's known size is never ahead of what was committed).
        EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
        EXPECT_EQ(integrity(OfflineStore::databasePath()), "ok");
        EXPECT_FALSE(runTask(OfflineStore::takeRecovery()).has_value());

        std::set<std::string> queued;
        std::map<QString, int64_t> sold;
        for (const PendingOp& op : queue) {
            EXPECT_EQ(op.type, QStringLiteral("sale"));
            queued.insert(op.ref.toStdString());
            for (const Json& item : op.meta["items"]) {
                sold[QString::fromStdString(item["variant_id"].get<std::string>())] += item["quantity"].get<int64_t>();
            }
        }
        EXPECT_EQ(queued.size(), queue.size()) << "a sale queued twice";
        for (const std::string& ref : printed) EXPECT_TRUE(queued.count(ref)) << "lost " << ref;
        // The cached stock went down by exactly the sales that were kept.
        if (!queue.empty()) {
            ASSERT_EQ(catalog.size(), 200u);
        }
        for (const PosProduct& p : catalog) EXPECT_EQ(p.stockQuantity, 1000 - sold[p.variantId]) << p.variantId.toStdString();
        backToOwnFolder();
    }
    EXPECT_GT(printed.size(), static_cast<size_t>(kRounds));
}

TEST_F(CrashTest, AMoveOutOfThePreferencesKilledAnywhereLosesAndDoublesNothing) {
    const QString closed = QString::fromStdString(closedOrigin());
    QRandomGenerator rng(1412);
    constexpr int kOps = 300;
    constexpr int kRows = 3000;
    Json legacyQueue = Json::array();
    std::set<std::string> refs;
    for (int i = 0; i < kOps; ++i) {
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = offline_store::generateUuidV4();
        op.payload = Json{{"client_reference", op.ref.toStdString()}, {"note", std::string(200, 'x')}};
        op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
        legacyQueue.push_back(op.toJson());
        refs.insert(op.ref.toStdString());
    }
    Json legacyCatalog = Json::array();
    for (int i = 0; i < kRows; ++i) {
        const std::string number = std::to_string(i);
        legacyCatalog.push_back(row("v" + number, "منتج " + number, std::to_string(100000 + i)));
    }

    constexpr int kRounds = 6;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        const QString dir = supportPath(QStringLiteral("migrate-%1").arg(round));
        QDir().mkpath(dir);
        // What an earlier version left: everything in the preferences file.
        openAsRestarted(dir);
        runTask(prefs().load());
        put(OfflineStore::kQueue, QString::fromStdString(legacyQueue.dump()));
        put(OfflineStore::kCatalog, QString::fromStdString(legacyCatalog.dump()));
        put(OfflineStore::kOwner, QStringLiteral("demo"));
        put(OfflineStore::kSessionCache, QStringLiteral("{\"id\":\"s1\"}"));
        backToOwnFolder();

        // Killed once or twice at a random point of the move.
        for (int kill = 0; kill <= round % 2; ++kill)
            (void)runAndKill({dir, closed, QStringLiteral("--migrate")}, 0, 250, rng);

        openAsRestarted(dir);
        runTask(prefs().load());
        const auto queue = runTask(OfflineStore::queue());
        std::multiset<std::string> queued;
        for (const PendingOp& op : queue) queued.insert(op.ref.toStdString());
        EXPECT_EQ(queued.size(), static_cast<size_t>(kOps));
        for (const std::string& ref : refs) EXPECT_EQ(queued.count(ref), 1u) << ref;
        EXPECT_EQ(runTask(OfflineStore::catalogRaw()).size(), static_cast<size_t>(kRows));
        EXPECT_EQ(runTask(OfflineStore::cachedSessionRaw()).value()["id"], "s1");
        for (const QString& key : {OfflineStore::kQueue, OfflineStore::kCatalog, OfflineStore::kOwner})
            EXPECT_FALSE(prefs().contains(key)) << key.toStdString();
        EXPECT_EQ(integrity(OfflineStore::databasePath()), "ok");
        backToOwnFolder();
    }
}

TEST_F(CrashTest, ADamagedDatabaseIsSetAsideKeepingTheQueueRowsItCanStillRead) {
    QDir().mkpath(supportDir() + QStringLiteral("/logs"));
    runTask(DesktopLog::init());
    for (const char* ref : {"a", "b"}) {
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = QString::fromLatin1(ref);
        ASSERT_TRUE(runTask(OfflineStore::enqueue(op)));
    }
    runTask(OfflineStore::saveCatalog({row("v1", "شاي")}));
    const QString db = OfflineStore::databasePath();

    // Index pages overwritten: the file opens but fails its check.
    OfflineStore::dropCachesForTest();
    {
        SQLite::Database raw(db.toStdString(), SQLite::OPEN_READWRITE);
        raw.exec("PRAGMA wal_checkpoint(TRUNCATE)");
        const int page = raw.execAndGet("SELECT rootpage FROM sqlite_master WHERE name='catalog_variant'").getInt();
        const int size = raw.execAndGet("PRAGMA page_size").getInt();
        raw.exec("PRAGMA journal_mode=DELETE");
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(static_cast<qint64>(page - 1) * size);
        f.write(QByteArray(size, '\x5a'));
    }
    EXPECT_EQ(runTask(OfflineStore::pendingCount()), 2);
    // The database file (with its journal files beside it) under a name with the time.
    const auto setAside = [this] {
        return QDir(supportDir())
            .entryList({QStringLiteral("pos_offline.db.corrupt-*")})
            .filter(QRegularExpression(QStringLiteral("corrupt-\\d{8}T\\d{9}Z$")));
    };
    const QStringList aside = setAside();
    ASSERT_EQ(aside.size(), 1);
    QFile log(DesktopLog::filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(aside[0]));

    // Not a database at all: a fresh one, with nothing to carry over.
    OfflineStore::dropCachesForTest();
    for (const QString& extra : {QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(db + extra);
    QFile junk(db);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly | QIODevice::Truncate));
    junk.write(QByteArray(8192, 'j'));
    junk.close();
    EXPECT_EQ(runTask(OfflineStore::pendingCount()), 0);
    PendingOp later;
    later.type = QStringLiteral("sale");
    later.ref = QStringLiteral("c");
    ASSERT_TRUE(runTask(OfflineStore::enqueue(later)));
    EXPECT_EQ(setAside().size(), 2);
#ifndef Q_OS_WIN
    // Readable by the user only.
    EXPECT_EQ(QFileInfo(db).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
#endif
}

// Damage SQLite cannot see: a write-ahead log with a damaged frame (SQLite drops it and every
// frame after it), an empty main file beside a full log, and a main file cut in half after
// the log was folded in. Every queued sale that can still be read comes back, and the count
// of those that cannot is kept for the counter to say.
TEST_F(CrashTest, DamagedLogOrMainFileKeepsEveryQueuedSaleItCanRead) {
    constexpr int kSales = 200;
    struct Files {
        QByteArray main;
        QByteArray wal;
    };
    struct Case {
        const char* name;
        bool foldedIn;  // the log was folded into the main file before the damage
        std::function<void(Files&)> damage;
        int atLeast;             // sales that must come back
        bool lostCounted;        // the sales that did not come back are all counted
    };
    const Case cases[] = {
        {"damaged frame in the log", false,
         [](Files& f) {
             // A frame early in the log: SQLite alone would keep only the sales before it.
             const qsizetype at = 32 + 20 * (24 + 4096) + 24 + 200;
             f.wal[at] = static_cast<char>(f.wal[at] ^ 0x5a);
         },
         kSales * 9 / 10, false},
        {"empty main file beside a full log", false, [](Files& f) { f.main.clear(); }, kSales, true},
        {"main file cut in half", true, [](Files& f) { f.main.truncate(f.main.size() / 2); }, 1, true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = supportPath(QStringLiteral("damage-%1").arg(n++));
        QDir().mkpath(dir);
        openAsRestarted(dir);
        OfflineStore::setCheckpointDelay(-1);
        ASSERT_EQ(runTask(OfflineStore::pendingCount()), 0);
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        std::vector<QString> refs;
        for (int i = 0; i < kSales; ++i) {
            PendingOp op;
            op.type = QStringLiteral("sale");
            op.ref = offline_store::generateUuidV4();
            op.payload = Json{{"client_reference", op.ref.toStdString()}, {"note", std::string(300, 'x')}};
            op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
            ASSERT_TRUE(runTask(OfflineStore::enqueue(op)));
            refs.push_back(op.ref);
        }
        if (c.foldedIn) OfflineStore::execForTest(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString db = OfflineStore::databasePath();
        const auto read = [](const QString& path) {
            QFile f(path);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        Files files{read(db), read(db + QStringLiteral("-wal"))};
        if (!c.foldedIn) {
            ASSERT_GT(files.wal.size(), 100 * 1024);
        }
        // Closing folds the log in and removes it: the files are put back as they were, damaged.
        OfflineStore::dropCachesForTest();
        c.damage(files);
        for (const auto& [path, bytes] : {std::pair{db, files.main}, std::pair{db + QStringLiteral("-wal"), files.wal}}) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(bytes);
        }
        QFile::remove(db + QStringLiteral("-shm"));

        openAsRestarted(dir);
        const auto queue = runTask(OfflineStore::queue());
        const auto recovery = runTask(OfflineStore::takeRecovery());
        ASSERT_TRUE(recovery.has_value()) << "the damage went unnoticed";
        EXPECT_EQ(recovery->kept, static_cast<int>(queue.size()));
        if (c.lostCounted) {
            EXPECT_EQ(recovery->kept + recovery->lost, kSales);
        }
        EXPECT_FALSE(QDir(dir).entryList({QStringLiteral("pos_offline.db.corrupt-*")}).isEmpty());
        EXPECT_GE(queue.size(), static_cast<size_t>(c.atLeast));
        // What came back is in its order, each sale once, with its body.
        std::vector<QString> back;
        for (const PendingOp& op : queue) {
            back.push_back(op.ref);
            EXPECT_EQ(QString::fromStdString(op.payload["client_reference"].get<std::string>()), op.ref);
        }
        std::vector<QString> expected;
        std::set<QString> have(back.begin(), back.end());
        for (const QString& r : refs) {
            if (have.count(r)) expected.push_back(r);
        }
        EXPECT_EQ(back, expected);
        EXPECT_EQ(have.size(), back.size());
        OfflineStore::setCheckpointDelay(1000);
        backToOwnFolder();
    }
}

// The salvage of a damaged file killed at each of its steps, and killed again while the next
// start finishes it: the start after that holds every queued sale that a salvage left alone
// keeps, each once, and tells the same count kept and lost.
TEST_F(CrashTest, ASalvageKilledAtAnyStepKeepsEverySaleOnce) {
    constexpr int kSales = 60;
    const QString closed = QString::fromStdString(closedOrigin());
    struct Damage {
        const char* name;
        bool foldedIn;  // the log was folded into the main file before the damage
        std::function<void(QByteArray& main, QByteArray& wal)> damage;
    };
    const Damage damages[] = {
        {"header zeroed", true, [](QByteArray& main, QByteArray&) { std::fill(main.begin(), main.begin() + 100, '\0'); }},
        // The log stays beside the damaged main file until both are set aside: a log left
        // behind would be read into the fresh file.
        {"main file emptied beside its log", false, [](QByteArray& main, QByteArray&) { main.clear(); }},
    };
    // The kills of one round, in order: at a step of the salvage, then at a step of the next
    // start's finishing of it.
    const std::vector<std::vector<const char*>> rounds = {
        {"read"},           {"rows written"}, {"committed"},          {"built"},
        {"main set aside"}, {"set aside"},    {"moved in"},           {"committed", "main set aside"},
        {"built", "moved in"},
    };
    const auto copyFolder = [&](const QString& from, const QString& to) {
        QDir().mkpath(to);
        // A file of a preferences write still under way may be gone meanwhile.
        for (const QString& name : QDir(from).entryList(QDir::Files)) {
            if (!QFile::copy(from + '/' + name, to + '/' + name)) { ASSERT_FALSE(QFileInfo::exists(from + '/' + name)) << name.toStdString(); }
        }
    };
    struct Outcome {
        std::vector<std::string> queue;
        std::optional<OfflineStore::Recovery> note;
    };
    const auto openAndRead = [&](const QString& dir) {
        openAsRestarted(dir);
        runTask(prefs().load());
        Outcome o;
        for (const PendingOp& op : runTask(OfflineStore::queue())) o.queue.push_back(op.ref.toStdString());
        o.note = runTask(OfflineStore::takeRecovery());
        return o;
    };
    int n = 0;
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        // The damaged folder, as a crash left it.
        const QString damaged = supportPath(QStringLiteral("kill-salvage-%1").arg(n++));
        QDir().mkpath(damaged);
        openAsRestarted(damaged);
        runTask(prefs().load());
        OfflineStore::setCheckpointDelay(-1);
        ASSERT_EQ(runTask(OfflineStore::pendingCount()), 0);
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        std::vector<std::string> refs;
        for (int i = 0; i < kSales; ++i) {
            PendingOp op;
            op.type = QStringLiteral("sale");
            op.ref = offline_store::generateUuidV4();
            op.payload = Json{{"client_reference", op.ref.toStdString()}, {"note", std::string(300, 'x')}};
            op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
            ASSERT_TRUE(runTask(OfflineStore::enqueue(op)));
            refs.push_back(op.ref.toStdString());
        }
        if (d.foldedIn) OfflineStore::execForTest(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        const QString db = OfflineStore::databasePath();
        QByteArray main = readAll(db);
        QByteArray wal = readAll(db + QStringLiteral("-wal"));
        OfflineStore::dropCachesForTest();
        OfflineStore::setCheckpointDelay(1000);
        d.damage(main, wal);
        writeAll(db, main);
        QFile::remove(db + QStringLiteral("-wal"));
        QFile::remove(db + QStringLiteral("-shm"));
        if (!wal.isEmpty()) writeAll(db + QStringLiteral("-wal"), wal);
        backToOwnFolder();

        // What a salvage that nobody stops keeps.
        const QString whole = damaged + QStringLiteral("-whole");
        copyFolder(damaged, whole);
        const Outcome expected = openAndRead(whole);
        backToOwnFolder();
        ASSERT_TRUE(expected.note.has_value());
        EXPECT_EQ(expected.queue, refs);

        for (const auto& kills : rounds) {
            std::string trace;
            for (const char* step : kills) trace += std::string(step) + "; ";
            SCOPED_TRACE(trace);
            const QString dir = damaged + QStringLiteral("-%1").arg(&kills - rounds.data());
            copyFolder(damaged, dir);
            for (const char* step : kills) {
                QProcess seller;
                seller.start(QStringLiteral(KAVREL_POS_SELLER_PATH), {dir, closed, QStringLiteral("--open"), QString::fromLatin1(step)});
                ASSERT_TRUE(seller.waitForStarted(5000));
                QByteArray out;
                const QByteArray stopped = QByteArray("at ") + step + '\n';
                QElapsedTimer waited;
                waited.start();
                while (!out.contains(stopped) && seller.state() == QProcess::Running && waited.elapsed() < 30000) {
                    seller.waitForReadyRead(50);
                    out += seller.readAllStandardOutput();
                }
                seller.kill();  // SIGKILL, wherever it stands
                seller.waitForFinished(5000);
                out += seller.readAllStandardOutput();
                EXPECT_TRUE(out.contains(stopped)) << out.toStdString() << seller.readAllStandardError().toStdString();
            }
            const Outcome after = openAndRead(dir);
            EXPECT_EQ(after.queue, expected.queue);
            ASSERT_TRUE(after.note.has_value()) << "the damage went untold";
            EXPECT_EQ(after.note->kept, expected.note->kept);
            EXPECT_EQ(after.note->lost, expected.note->lost);
            EXPECT_TRUE(after.note->setAside);
            EXPECT_EQ(integrity(OfflineStore::databasePath()), "ok");
            // One damaged file set aside, no copy left half made.
            const QDir folder(dir);
            EXPECT_EQ(folder.entryList({QStringLiteral("pos_offline.db.corrupt-*")}).filter(QRegularExpression(QStringLiteral("Z$"))).size(), 1);
            EXPECT_TRUE(folder.entryList({QStringLiteral("pos_offline.db.new*")}).isEmpty());
            // Said once.
            OfflineStore::dropCachesForTest();
            EXPECT_EQ(static_cast<int>(runTask(OfflineStore::queue()).size()), static_cast<int>(expected.queue.size()));
            EXPECT_FALSE(runTask(OfflineStore::takeRecovery()).has_value());
            backToOwnFolder();
        }
    }
}

// devstore as its own process, as the demo runs it.
class DevstoreTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        devstore.start(QStringLiteral(KAVREL_DEVSTORE_PATH), {QStringLiteral("--port"), QStringLiteral("0")});
        ASSERT_TRUE(devstore.waitForStarted(5000));
        QByteArray out;
        const QRegularExpression listening(QStringLiteral("listening on (http://127\\.0\\.0\\.1:\\d+)"));
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 10000) {
            devstore.waitForReadyRead(100);
            out += devstore.readAllStandardOutput();
            const auto m = listening.match(QString::fromUtf8(out));
            if (m.hasMatch()) {
                origin = m.captured(1).toStdString();
                break;
            }
        }
        ASSERT_FALSE(origin.empty()) << out.toStdString();
        useOrigin(origin);
        ApiClient::token.reset();
        ApiClient::subdomain.reset();
        runTask(AuthService::login(QString::fromUtf8(fakestore::SeededStore::kOwnerEmail),
                                   QString::fromUtf8(fakestore::SeededStore::kPassword)));
        ASSERT_EQ(ApiClient::subdomain, QStringLiteral("demo"));
    }
    void TearDown() override {
        devstore.terminate();
        devstore.waitForFinished(5000);
        PosTest::TearDown();
    }
    QProcess devstore;
    std::string origin;
};

// The switch lives outside the API; it is reached with a plain client.
void setFaults(const std::string& origin, double dropBefore, double dropAfter, int seed) {
    httplib::Client client(origin);
    const Json body{{"drop_before", dropBefore}, {"drop_after", dropAfter}, {"seed", seed}};
    const auto res = client.Post("/_fake/pos/network", body.dump(), "application/json");
    ASSERT_TRUE(res);
    ASSERT_EQ(res->status, 200);
}

TEST_F(DevstoreTest, DropsDuringAReplayRecordEachSaleExactlyOnce) {
    // Whatever the demo's catalogue holds: its first product is sold a hundred times.
    const std::vector<PosProduct> found = runTask(PosService::search(QString()));
    ASSERT_FALSE(found.empty());
    const Json line{{"variant_id", found.front().variantId.toStdString()},
                    {"quantity", 1},
                    {"unit_price", found.front().price}};
    const Json payment{{"method", "cash"}, {"amount", found.front().price}};
    std::vector<PendingOp> queue;
    PendingOp open;
    open.type = QStringLiteral("open_session");
    open.ref = offline_store::generateUuidV4();
    open.payload = Json{{"opening_balance", 1000}};
    queue.push_back(open);
    std::set<std::string> refs;
    for (int i = 0; i < 100; ++i) {
        PendingOp sale;
        sale.type = QStringLiteral("sale");
        sale.ref = offline_store::generateUuidV4();
        sale.payload = Json{{"pos_session_id", "@offline"},
                            {"items", Json::array({line})},
                            {"payments", Json::array({payment})},
                            {"client_reference", sale.ref.toStdString()},
                            {"sold_at", PosService::soldAtNow().toStdString()}};
        refs.insert(sale.ref.toStdString());
        queue.push_back(sale);
    }
    ASSERT_TRUE(runTask(OfflineStore::saveQueue(queue)));

    // Requests are lost before the store sees them, or their answers after it acted.
    setFaults(origin, 0.08, 0.08, 7);
    int runs = 0;
    SyncOutcome last;
    while (runs < 400) {
        ++runs;
        last = runTask(SyncService::syncPending());
        EXPECT_EQ(last.rejected, 0);
        if (last.pending == 0) break;
    }
    setFaults(origin, 0, 0, 1);
    EXPECT_EQ(last.pending, 0) << "after " << runs << " runs";
    EXPECT_GT(runs, 1);  // the faults did interrupt the replay
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());

    std::multiset<std::string> recorded;
    for (int page = 1;; ++page) {
        const PosInvoicePage got = runTask(PosService::invoices(page, false));
        for (const Json& tx : got.items) recorded.insert(tx.value("client_reference", ""));
        if (!got.hasMore) break;
    }
    EXPECT_EQ(recorded.size(), 100u);
    for (const std::string& ref : refs) EXPECT_EQ(recorded.count(ref), 1u) << ref;
}

}  // namespace
}  // namespace pos_test
