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

#include "core/safe_prefs_store.h"
#include "pos_fixture.h"
#include "services/auth_service.h"
#include "services/pos_service.h"
#include "services/sync_service.h"

namespace pos_test {
namespace {

class CrashTest : public PosTest {};

TEST_F(CrashTest, EverySalePrintedAsRecordedSurvivesSigkill) {
    const QString dir = supportPath(QStringLiteral("seller"));
    QDir().mkpath(dir);
    const std::string closed = closedOrigin();
    std::set<std::string> printed;
    QRandomGenerator rng(20261214);
    constexpr int kRounds = 8;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        QProcess seller;
        seller.start(QStringLiteral(KAVREL_POS_SELLER_PATH), {dir, QString::fromStdString(closed)});
        ASSERT_TRUE(seller.waitForStarted(5000));
        // Let it get into its loop, then kill it at a random moment of a sale.
        QByteArray out;
        QElapsedTimer waited;
        waited.start();
        while (!out.contains("recorded ") && waited.elapsed() < 10000 && seller.state() == QProcess::Running) {
            seller.waitForReadyRead(50);
            out += seller.readAllStandardOutput();
        }
        QThread::msleep(rng.bounded(5, 120));
        seller.kill();  // SIGKILL
        ASSERT_TRUE(seller.waitForFinished(5000));
        out += seller.readAllStandardOutput();
        ASSERT_EQ(seller.exitStatus(), QProcess::CrashExit) << seller.readAllStandardError().toStdString();

        int lines = 0;
        for (const QByteArray& line : out.split('\n')) {
            if (!line.startsWith("recorded ")) continue;
            printed.insert(line.mid(9).trimmed().toStdString());
            ++lines;
        }
        EXPECT_GT(lines, 0);

        // The preferences load cleanly and hold every sale ever printed.
        SafePrefsStore::clearRecoveryNoteForTest();
        Prefs::install(std::make_shared<SafePrefsStore>(dir + QLatin1Char('/') + SafePrefsStore::kFileName));
        OfflineStore::dropCachesForTest();
        const auto queue = runTask(OfflineStore::queue());
        // A damaged file would have been set aside as ".corrupt-…"; an interrupted write may
        // only be finished from its ".tmp".
        EXPECT_TRUE(QDir(dir).entryList({QStringLiteral("*.corrupt-*")}).isEmpty());
        const auto text = prefs().getString(OfflineStore::kQueue);
        ASSERT_TRUE(text.has_value());
        const auto parsed = json::tryParse(text->toStdString());
        ASSERT_TRUE(parsed && parsed->is_array());
        EXPECT_EQ(parsed->size(), queue.size());
        std::set<std::string> queued;
        for (const PendingOp& op : queue) {
            EXPECT_EQ(op.type, QStringLiteral("sale"));
            queued.insert(op.ref.toStdString());
        }
        EXPECT_EQ(queued.size(), queue.size()) << "a sale queued twice";
        for (const std::string& ref : printed) EXPECT_TRUE(queued.count(ref)) << "lost " << ref;
        // The cached stock went down with the sales that were kept.
        EXPECT_FALSE(runTask(OfflineStore::catalogRaw()).empty());
        Prefs::install(std::make_shared<SafePrefsStore>());
    }
    EXPECT_GT(printed.size(), static_cast<size_t>(kRounds));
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
                            {"items", Json::parse(R"([{"variant_id":"v3","quantity":1,"unit_price":3000}])")},
                            {"payments", Json::parse(R"([{"method":"cash","amount":3000}])")},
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
