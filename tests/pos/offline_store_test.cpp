// The offline store: owner guard, clearing, queued operations, catalogue edits, references,
// and the interleavings of changes that must not lose each other. Texts put into the
// preferences are what an earlier version left there: the store moves them in first.

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>

#include "core/attempt.h"
#include "core/desktop_log.h"
#include "core/safe_prefs_store.h"
#include "pos_fixture.h"
#include "services/offline_store_internal.h"

namespace pos_test {
namespace {

using OS = OfflineStore;

class OfflineStoreTest : public PosTest {
protected:
    static PendingOp sale(const QString& ref) {
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = ref;
        op.payload = Json{{"client_reference", ref.toStdString()}};
        op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
        op.meta = Json{{"label", "بيع — قطعة واحدة"}};
        return op;
    }
    static std::vector<QString> refs(const std::vector<PendingOp>& ops) {
        std::vector<QString> out;
        for (const auto& op : ops) out.push_back(op.ref);
        return out;
    }
    static void forgetOwners() {
        OS::execForTest(QStringLiteral("DELETE FROM kv WHERE key IN ('pos_data_owner', 'pos_queue_owner')"));
        OS::execForTest(QStringLiteral("UPDATE queue SET owner = ''"));
    }
    static bool isStored(const QString& key) { return OS::storedForTest().contains(key); }
    static Json catalogNow() { return Json(runTask(OS::catalogRaw())); }
    void fillAll() {
        ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("a")))));
        runTask(OS::saveCatalog({row("v1", "شاي")}));
        runTask(OS::cacheSession(Json{{"id", "s1"}}));
        runTask(OS::cacheFx(Json{{"enabled", true}, {"rate", 13000}}));
    }
};

// A write's work holds what it writes (a whole downloaded catalogue): it must be freed on the
// database thread once done, not when the waiting page resumes on the window's thread, where
// freeing 50,000 rows held the window for tens of milliseconds.
TEST_F(OfflineStoreTest, WhatAWriteHoldsIsFreedOnTheDatabaseThread) {
    struct Witness {
        explicit Witness(std::atomic<QThread*>* at) : at_(at) {}
        ~Witness() { at_->store(QThread::currentThread()); }
        std::atomic<QThread*>* at_;
    };
    for (const bool throws : {false, true}) {
        SCOPED_TRACE(throws ? "work that throws" : "work that returns");
        std::atomic<QThread*> freedOn{nullptr};
        auto run = [&]() -> QCoro::Task<int> {
            auto held = std::make_shared<Witness>(&freedOn);
            auto work = [held = std::move(held), throws](offline_store::detail::Db&) {
                if (throws) throw std::runtime_error("refused");
                return 7;
            };
            try {
                co_return co_await offline_store::detail::onDbThread(std::move(work));
            } catch (const std::runtime_error&) {
                co_return -1;
            }
        };
        EXPECT_EQ(runTask(run()), throws ? -1 : 7);
        ASSERT_NE(freedOn.load(), nullptr);
        EXPECT_NE(freedOn.load(), QThread::currentThread());
    }
}

TEST_F(OfflineStoreTest, OwnerGuardReadsOnlyTheCurrentStoresData) {
    fillAll();
    EXPECT_TRUE(isStored(OS::kOwner));

    struct Case {
        const char* name;
        std::optional<QString> signedInAs;
        bool visible;
    };
    const Case cases[] = {
        {"same store", QStringLiteral("demo"), true},
        {"other store", QStringLiteral("beta"), false},
        {"nobody signed in", std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiClient::subdomain = c.signedInAs;
        EXPECT_EQ(runTask(OS::queue()).size(), c.visible ? 1u : 0u);
        EXPECT_EQ(runTask(OS::pendingCount()), c.visible ? 1 : 0);
        EXPECT_EQ(runTask(OS::catalogRaw()).size(), c.visible ? 1u : 0u);
        EXPECT_EQ(runTask(OS::cachedSessionRaw()).has_value(), c.visible);
        EXPECT_EQ(runTask(OS::cachedFxRaw()).has_value(), c.visible);
    }

    // Data written before any stamp existed counts as the current store's.
    forgetOwners();
    asStore(QStringLiteral("beta"));
    EXPECT_EQ(runTask(OS::queue()).size(), 1u);
    EXPECT_EQ(runTask(OS::catalogRaw()).size(), 1u);
}

TEST_F(OfflineStoreTest, ClearAllWithAndWithoutKeepingTheQueue) {
    struct Case {
        bool keepQueue;
        std::vector<QString> left;
    };
    const Case cases[] = {
        {false, {OS::kFxConfig}},
        {true, {OS::kQueue, OS::kFxConfig}},
    };
    const QString all[] = {OS::kQueue, OS::kQueueOwner, OS::kCatalog, OS::kCatalogAt,
                           OS::kSessionCache, OS::kFxConfig, OS::kOwner};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keepQueue);
        asStore(QStringLiteral("demo"));
        fillAll();
        runTask(OS::clearAll(c.keepQueue));
        for (const QString& key : all) {
            const bool expected = std::find(c.left.begin(), c.left.end(), key) != c.left.end();
            EXPECT_EQ(isStored(key), expected) << key.toStdString();
        }
        // The configuration has no stamp left: it reads for whichever store signs in.
        asStore(QStringLiteral("beta"));
        EXPECT_TRUE(runTask(OS::cachedFxRaw()).has_value());
        runTask(OS::clearAll(false));
    }
}

TEST_F(OfflineStoreTest, AQueueKeptAfterALostSessionStaysWithItsStore) {
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("demo-sale")))));
    // A queue written before the queue had its own stamp: clearing pins the data owner on it.
    OS::execForTest(QStringLiteral("DELETE FROM kv WHERE key = 'pos_queue_owner'"));
    runTask(OS::clearAll(/*keepQueue=*/true));
    EXPECT_FALSE(isStored(OS::kOwner));

    // Another store signs in next and works: it never sees the first store's queue.
    asStore(QStringLiteral("beta"));
    EXPECT_TRUE(runTask(OS::queue()).empty());
    runTask(OS::cacheSession(Json{{"id", "beta-shift"}}));
    runTask(OS::saveCatalog({row("b1", "قهوة")}));
    EXPECT_TRUE(runTask(OS::queue()).empty());

    // The owner signs in again: the queue is there to replay.
    asStore(QStringLiteral("demo"));
    EXPECT_EQ(refs(runTask(OS::queue())), std::vector<QString>{QStringLiteral("demo-sale")});
}

TEST_F(OfflineStoreTest, StoresTakingTurnsKeepTheirQueuesApart) {
    // The first store's session is lost with two sales unsent.
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("demo-1")))));
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("demo-2")))));
    runTask(OS::clearAll(/*keepQueue=*/true));

    // Another store signs in, sells offline and signs out, discarding its own queue only.
    asStore(QStringLiteral("beta"));
    EXPECT_EQ(runTask(OS::pendingCount()), 0);
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("beta-1")))));
    EXPECT_EQ(refs(runTask(OS::queue())), std::vector<QString>{QStringLiteral("beta-1")});
    using Counts = std::vector<std::pair<QString, int>>;
    EXPECT_EQ(runTask(OS::unsyncedByStore()), (Counts{{QStringLiteral("beta"), 1}, {QStringLiteral("demo"), 2}}));
    // Neither the other store's operations nor its stock can be touched from here.
    EXPECT_FALSE(runTask(OS::removeOpWithStock(QStringLiteral("demo-1"), {})));
    EXPECT_FALSE(runTask(OS::contains(sale(QStringLiteral("demo-2")))));
    runTask(OS::saveQueue({}));
    runTask(OS::clearAll(/*keepQueue=*/false));
    EXPECT_EQ(runTask(OS::unsyncedByStore()), (Counts{{QStringLiteral("demo"), 2}}));
    EXPECT_TRUE(OS::takeAsideForTest().empty());

    // The first store signs in again: its sales are there to replay, in order.
    asStore(QStringLiteral("demo"));
    EXPECT_EQ(refs(runTask(OS::queue())), (std::vector<QString>{QStringLiteral("demo-1"), QStringLiteral("demo-2")}));
    EXPECT_EQ(runTask(OS::pendingCount()), 2);
}

TEST_F(OfflineStoreTest, StoreFailuresReachTheCallerWithTheStoresMessage) {
    runTask(OS::saveCatalog({row("v1", "شاي")}));
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("a")))));
    const auto failureOf = [](auto task) {
        auto result = runTask(async::attempt(std::move(task)));
        return result ? QString() : result.error();
    };
    // Writes the disk refuses.
    OS::execForTest(QStringLiteral(
        "CREATE TEMP TRIGGER refuseCatalog BEFORE DELETE ON catalog BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    OS::execForTest(QStringLiteral(
        "CREATE TEMP TRIGGER refuseStock BEFORE UPDATE ON catalog BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    OS::execForTest(QStringLiteral(
        "CREATE TEMP TRIGGER refuseQueue BEFORE DELETE ON queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    EXPECT_EQ(failureOf(OS::saveCatalog({row("v2", "قهوة")})), OfflineStoreError::kWriteMessage);
    EXPECT_EQ(failureOf(OS::adjustCachedStock(QStringLiteral("v1"), -1)), OfflineStoreError::kWriteMessage);
    EXPECT_EQ(failureOf(OS::clearAll(false)), OfflineStoreError::kWriteMessage);
    EXPECT_EQ(failureOf(OS::removeOpWithStock(QStringLiteral("a"), {{QStringLiteral("v1"), 1}})),
              OfflineStoreError::kWriteMessage);
    EXPECT_EQ(runTask(OS::catalog())[0].stockQuantity, 10);
    EXPECT_EQ(runTask(OS::pendingCount()), 1);

    // A database that cannot be opened at all: no empty queue, no 0.
    OS::dropCachesForTest();
    const QString db = OS::databasePath();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) QFile::remove(db + suffix);
    ASSERT_TRUE(QDir().mkpath(db));
    EXPECT_EQ(failureOf(OS::queue()), OfflineStoreError::kReadMessage);
    EXPECT_EQ(failureOf(OS::pendingCount()), OfflineStoreError::kReadMessage);
    EXPECT_EQ(failureOf(OS::unsyncedByStore()), OfflineStoreError::kReadMessage);
    QDir(db).removeRecursively();
    OS::dropCachesForTest();
}

TEST_F(OfflineStoreTest, ForeignOrUnreadableTextIsMovedAsideBeforeItIsReplaced) {
    QDir().mkpath(supportDir() + QStringLiteral("/logs"));
    runTask(DesktopLog::init());
    struct Case {
        const char* name;
        QString key;
        QString oldText;
        std::optional<QString> oldOwner;
        std::function<void()> save;
        std::function<size_t()> count;  // entries of the current store's own value afterwards
    };
    const auto queueSize = [] { return runTask(OS::queue()).size(); };
    const auto catalogSize = [] { return runTask(OS::catalogRaw()).size(); };
    const Case cases[] = {
        {"unreadable queue", OS::kQueue, QStringLiteral("[{\"type\":\"sale\""), std::nullopt,
         [] { ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("n"))))); }, queueSize},
        {"unreadable catalogue", OS::kCatalog, QStringLiteral("{\"not\":\"a list\"}"), std::nullopt,
         [] { runTask(OS::saveCatalog({row("v1", "شاي")})); }, catalogSize},
        {"catalogue of another store", OS::kCatalog, QStringLiteral("[{\"variant_id\":\"z\"}]"),
         QStringLiteral("alpha"), [] { runTask(OS::addToCatalog(row("v1", "شاي"))); }, catalogSize},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(OS::clearAll(false));
        (void)OS::takeAsideForTest();
        put(c.key, c.oldText);
        if (c.oldOwner) put(OS::kOwner, *c.oldOwner);
        c.save();

        const auto aside = OS::takeAsideForTest();
        ASSERT_EQ(aside.size(), 1u);
        const QString& name = aside[0].first;
        EXPECT_TRUE(name.startsWith(c.key + QStringLiteral("_aside_")));
        EXPECT_TRUE(name.contains(QRegularExpression(QStringLiteral("_aside_\\d{8}T\\d{9}Z"))));
        if (c.oldOwner) {
            // Another store's rows, kept whole.
            const auto kept = json::tryParse(aside[0].second.toStdString());
            ASSERT_TRUE(kept && kept->is_array() && kept->size() == 1u);
            const Json old = Json::parse(c.oldText.toStdString())[0];
            for (auto it = old.begin(); it != old.end(); ++it) EXPECT_EQ((*kept)[0][it.key()], it.value()) << it.key();
        } else {
            EXPECT_EQ(aside[0].second, c.oldText);
        }
        EXPECT_EQ(c.count(), 1u);  // the current store's own value
        EXPECT_FALSE(prefs().contains(c.key));  // moved out of the preferences
        QFile log(DesktopLog::filePath());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(name));
    }
}

TEST_F(OfflineStoreTest, OldDataMovesInAfterStartWithoutTheCounter) {
    // Nothing old: the database is not even created.
    runTask(OS::moveOldData());
    EXPECT_FALSE(QFile::exists(OS::databasePath()));
    // What an older version left is moved in and leaves the preferences.
    put(OS::kCatalog, QStringLiteral("[{\"variant_id\":\"v1\",\"product_name\":\"شاي\"}]"));
    put(OS::kOwner, QStringLiteral("demo"));
    runTask(OS::moveOldData());
    EXPECT_FALSE(get(OS::kCatalog).has_value());
    EXPECT_TRUE(isStored(OS::kCatalog));
    EXPECT_EQ(catalogNow().size(), 1u);
}

// An earlier version's catalogue of megabytes, in the preferences file as that version left
// it: the file is read from the disk as the move needs it, and every row still reaches the
// database whole, and the preferences keep nothing of it, also after a later write.
TEST_F(OfflineStoreTest, AnEarlierVersionsCatalogueOfMegabytesMovesInWhole) {
    Json rows = Json::array();
    for (int i = 0; i < 12000; ++i) {
        const std::string number = std::to_string(i);
        rows.push_back(Json{{"variant_id", "v" + number}, {"product_name", "منتج \"" + number + "\""},
                            {"barcode", "62" + std::to_string(100000000 + i)}, {"price", 1000 + i}});
    }
    const std::string prefix = SafePrefsStore::kKeyPrefix.toStdString();
    Json old = Json::object();
    old[prefix + "store_subdomain"] = "demo";
    old[prefix + OS::kCatalog.toStdString()] = rows.dump();
    old[prefix + OS::kOwner.toStdString()] = "demo";
    const QByteArray text = QByteArray::fromStdString(old.dump());
    ASSERT_GT(text.size(), 1024 * 1024);
    const QString path = supportPath(SafePrefsStore::kFileName);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(text), text.size());
    }
    Prefs::install(std::make_shared<SafePrefsStore>());
    runTask(prefs().load());

    runTask(OS::moveOldData());
    const Json moved = catalogNow();
    ASSERT_EQ(moved.size(), rows.size());
    for (size_t i : {size_t{0}, size_t{5000}, rows.size() - 1}) {
        for (auto it = rows[i].begin(); it != rows[i].end(); ++it) EXPECT_EQ(moved[i][it.key()], it.value()) << i;
    }
    EXPECT_FALSE(get(OS::kCatalog).has_value());
    put(QStringLiteral("other"), QStringLiteral("x"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const Json now = Json::parse(f.readAll().toStdString());
    EXPECT_FALSE(now.contains(prefix + OS::kCatalog.toStdString()));
    EXPECT_EQ(now[prefix + "other"], "x");
}

TEST_F(OfflineStoreTest, PendingOpReadingAndWriting) {
    // Entries are read one by one; anything that makes one entry unreadable empties the queue.
    struct Case {
        const char* name;
        const char* text;
        std::vector<QString> refs;
    };
    const Case cases[] = {
        {"not JSON", "[{", {}},
        {"not a list", "{\"type\":\"sale\"}", {}},
        {"a ref that is a number", "[{\"type\":\"sale\",\"ref\":\"a\"},{\"type\":\"sale\",\"ref\":7}]", {}},
        {"an error that is an object", "[{\"type\":\"sale\",\"ref\":\"a\",\"error\":{}}]", {}},
        {"non-objects skipped", "[1,{\"type\":\"sale\",\"ref\":\"a\"},\"x\",{\"ref\":\"b\",\"type\":null}]",
         {QStringLiteral("a"), QStringLiteral("b")}},
        {"blank", "  ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(OS::clearAll(false));
        put(OS::kQueue, text(c.text));
        EXPECT_EQ(refs(runTask(OS::queue())), c.refs);
    }

    const PendingOp bare = PendingOp::fromJson(Json{{"type", "sale"}, {"ref", "r"}, {"payload", 5}});
    EXPECT_EQ(bare.payload, Json::object());
    EXPECT_EQ(bare.meta, Json::object());
    EXPECT_FALSE(bare.error.has_value());
    EXPECT_EQ(bare.createdAt, QString());
    // Written back in the fixed key order, without "error" unless it is set.
    EXPECT_EQ(bare.toJson().dump(),
              R"({"type":"sale","ref":"r","payload":{},"created_at":"","meta":{}})");
    PendingOp refused = bare;
    refused.error = QStringLiteral("مرفوض");
    EXPECT_EQ(PendingOp::fromJson(refused.toJson()).error, refused.error);
    EXPECT_EQ(refused.toJson().back(), "مرفوض");
}

TEST_F(OfflineStoreTest, AdjustCachedStock) {
    struct Case {
        const char* name;
        std::vector<Json> rows;
        std::string id;
        int64_t delta;
        std::vector<Json> stocks;  // "stock_quantity" of each row afterwards
    };
    const Case cases[] = {
        {"lowers the matching row", {row("v1", "a"), row("v2", "b")}, "v2", -3, {10, 7}},
        {"missing stock counts as 0", {Json{{"variant_id", "v1"}}}, "v1", -2, {-2}},
        {"a fraction is cut off", {row("v1", "a", "", "", 4.9)}, "v1", 1, {5}},
        {"a text counts as 0", {row("v1", "a", "", "", "8")}, "v1", 1, {1}},
        {"only the first of two rows", {row("v1", "a"), row("v1", "b")}, "v1", 5, {15, 10}},
        {"a numeric id matches its text", {Json{{"variant_id", 42}, {"stock_quantity", 1}}}, "42", 1, {2}},
        {"unknown variant writes nothing", {row("v1", "a")}, "v9", 1, {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(OS::saveCatalog(c.rows));
        runTask(OS::adjustCachedStock(QString::fromStdString(c.id), c.delta));
        const Json after = catalogNow();
        ASSERT_EQ(after.size(), c.stocks.size());
        for (size_t i = 0; i < c.stocks.size(); ++i) EXPECT_EQ(after[i]["stock_quantity"], c.stocks[i]) << i;
        // The decoded copy follows the written text.
        EXPECT_EQ(runTask(OS::catalog())[0].stockQuantity, after[0]["stock_quantity"].get<int64_t>());
    }
}

TEST_F(OfflineStoreTest, AddToCatalogKeepsOneRowPerVariantAtTheEnd) {
    runTask(OS::saveCatalog({row("v1", "a"), row("v2", "b"), row("v1", "c")}));
    runTask(OS::addToCatalog(row("v1", "new", "123")));
    const Json after = catalogNow();
    ASSERT_EQ(after.size(), 2u);
    EXPECT_EQ(after[0]["variant_id"], "v2");
    EXPECT_EQ(after[1]["product_name"], "new");
    // The index follows the new row.
    EXPECT_EQ(runTask(OS::catalogSnapshot())->rowsForCode(QStringLiteral("123")), std::vector<int>{1});
}

// A download stored over a catalogue: whatever stood there before, the rows read back are
// the download's, in its order, and a scan or a typed name finds exactly the rows that hold
// that code or name now (never a code or name a row held before).
TEST_F(OfflineStoreTest, AStoredDownloadIsTheWholeCatalogueWhateverStoodBefore) {
    const std::vector<Json> base = {row("v1", "شاي", "111"), row("v2", "قهوة", "222"), row("v3", "سكر", "333"),
                                    row("v4", "حليب", "444")};
    auto with = [&](std::function<void(std::vector<Json>&)> change) {
        std::vector<Json> rows = base;
        change(rows);
        return rows;
    };
    struct Case {
        const char* name;
        std::vector<Json> before;
        std::optional<Json> added;  // put at the end after `before`, over a row of its variant
        std::vector<Json> after;
    };
    const Case cases[] = {
        {"the same rows", base, std::nullopt, base},
        {"a stock moved", base, std::nullopt, with([](auto& r) { r[2]["stock_quantity"] = 4; })},
        {"a code changed", base, std::nullopt, with([](auto& r) { r[1]["barcode"] = "999"; })},
        {"a name changed", base, std::nullopt, with([](auto& r) { r[3]["product_name"] = "لبن"; })},
        {"a row put in the middle", base, std::nullopt,
         with([](auto& r) { r.insert(r.begin() + 1, row("v9", "شاي أخضر", "999")); })},
        {"the last rows gone", base, std::nullopt, with([](auto& r) { r.resize(2); })},
        {"rows added at the end", base, std::nullopt, with([](auto& r) { r.push_back(row("v5", "أرز", "555")); })},
        {"nothing left", base, std::nullopt, {}},
        {"a first download", {}, std::nullopt, base},
        {"a row replaced since, at a place past the download's end", base, row("v2", "قهوة مرة", "777"), base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(OS::saveCatalog(c.before));
        if (c.added) runTask(OS::addToCatalog(*c.added));
        ASSERT_TRUE(runTask(OS::saveCatalog(c.after)));

        EXPECT_EQ(catalogNow(), Json(c.after));
        std::set<std::string> codes;
        std::set<std::string> names;
        for (const auto* rows : {&c.before, &c.after})
            for (const Json& r : *rows) {
                codes.insert(r["barcode"].get<std::string>());
                names.insert(r["product_name"].get<std::string>());
            }
        if (c.added) {
            codes.insert((*c.added)["barcode"].get<std::string>());
            names.insert((*c.added)["product_name"].get<std::string>());
        }
        auto positions = [](const std::vector<CatalogHit>& hits) {
            std::vector<int64_t> out;
            for (const CatalogHit& h : hits) out.push_back(h.pos);
            return out;
        };
        for (const std::string& code : codes) {
            std::vector<int64_t> want;
            for (size_t i = 0; i < c.after.size(); ++i)
                if (c.after[i]["barcode"] == code) want.push_back(static_cast<int64_t>(i));
            EXPECT_EQ(positions(runTask(OS::rowsForCode(QString::fromStdString(code), 100))), want) << code;
        }
        for (const std::string& name : names) {
            std::vector<int64_t> want;
            for (size_t i = 0; i < c.after.size(); ++i)
                if (c.after[i]["product_name"].get<std::string>().find(name) != std::string::npos)
                    want.push_back(static_cast<int64_t>(i));
            EXPECT_EQ(positions(runTask(OS::rowsContaining(QString::fromStdString(name), true, 100, {}))), want) << name;
        }
    }
}

// A catalogue of several read chunks, turned into products chunk by chunk, comes back whole
// and in order.
TEST_F(OfflineStoreTest, ALargeCatalogueIsReadWholeAndInOrder) {
    constexpr int kRows = 4096 * 2 + 17;
    std::vector<Json> rows;
    for (int i = 0; i < kRows; ++i) {
        const std::string number = std::to_string(i);
        rows.push_back(row("v" + number, "صنف " + number));
    }
    ASSERT_TRUE(runTask(OS::saveCatalog(rows)));
    const std::vector<PosProduct> products = runTask(OS::catalog());
    ASSERT_EQ(products.size(), static_cast<size_t>(kRows));
    for (int i = 0; i < kRows; ++i) ASSERT_EQ(products[static_cast<size_t>(i)].variantId, QStringLiteral("v%1").arg(i)) << i;
}

TEST_F(OfflineStoreTest, GenerateUuidV4) {
    const QRegularExpression form(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    QSet<QString> seen;
    for (int i = 0; i < 500; ++i) {
        const QString id = offline_store::generateUuidV4();
        ASSERT_TRUE(form.match(id).hasMatch()) << id.toStdString();
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 500);
}

TEST_F(OfflineStoreTest, InterleavedChangesDoNotLoseEachOther) {
    // Started together, as a sale, a deletion and the replay would be: each one reads,
    // changes and writes the stored value, and all changes survive.
    runTask(OS::saveCatalog({row("v1", "a"), row("v2", "b")}));
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("a")))));
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("b")))));

    auto t1 = OS::enqueue(sale(QStringLiteral("c")));
    auto t2 = OS::removeOp(sale(QStringLiteral("a")));
    auto t3 = OS::adjustCachedStock(QStringLiteral("v1"), -1);
    auto t4 = OS::addToCatalog(row("v3", "c"));
    auto t5 = OS::adjustCachedStock(QStringLiteral("v2"), -2);
    auto t6 = OS::setOpError(sale(QStringLiteral("b")), QStringLiteral("مرفوض"));
    EXPECT_TRUE(runTask(std::move(t1)));
    EXPECT_TRUE(runTask(std::move(t2)));
    runTask(std::move(t3));
    runTask(std::move(t4));
    runTask(std::move(t5));
    EXPECT_TRUE(runTask(std::move(t6)));

    const auto ops = runTask(OS::queue());
    EXPECT_EQ(refs(ops), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(ops[0].error, QStringLiteral("مرفوض"));
    const Json cat = catalogNow();
    ASSERT_EQ(cat.size(), 3u);
    EXPECT_EQ(cat[0]["stock_quantity"], 9);
    EXPECT_EQ(cat[1]["stock_quantity"], 8);

    // And the file holds it: a new connection reads the same.
    OS::dropCachesForTest();
    EXPECT_EQ(refs(runTask(OS::queue())), (std::vector<QString>{QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(runTask(OS::catalogRaw()).size(), 3u);
}

TEST_F(OfflineStoreTest, EnqueueReportsAWriteThatDidNotReachTheFile) {
    runTask(OS::saveCatalog({row("v1", "a")}));
    ASSERT_TRUE(runTask(OS::enqueue(sale(QStringLiteral("kept")))));
    // The disk refuses the next queued row.
    OS::execForTest(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));

    EXPECT_FALSE(runTask(OS::enqueue(sale(QStringLiteral("lost")))));
    // A sale's stock change goes with its operation: neither is kept.
    EXPECT_FALSE(runTask(OS::enqueueWithStock(sale(QStringLiteral("lost2")), {{QStringLiteral("v1"), -4}})));
    EXPECT_EQ(refs(runTask(OS::queue())), std::vector<QString>{QStringLiteral("kept")});
    EXPECT_EQ(runTask(OS::catalog())[0].stockQuantity, 10);

    OS::execForTest(QStringLiteral("DROP TRIGGER refuse"));
    EXPECT_TRUE(runTask(OS::enqueueWithStock(sale(QStringLiteral("now")), {{QStringLiteral("v1"), -4}})));
    EXPECT_EQ(runTask(OS::catalog())[0].stockQuantity, 6);
    // Removing gives stock back only once, and only for an operation that was there.
    EXPECT_TRUE(runTask(OS::removeOpWithStock(QStringLiteral("now"), {{QStringLiteral("v1"), 4}})));
    EXPECT_FALSE(runTask(OS::removeOpWithStock(QStringLiteral("now"), {{QStringLiteral("v1"), 4}})));
    EXPECT_EQ(runTask(OS::catalog())[0].stockQuantity, 10);
}

}  // namespace
}  // namespace pos_test
