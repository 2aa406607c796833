// The checkout driven through every fault a shop's network makes, with the sheet and the
// whole window taken away at every moment: nothing crashes, and every sale ends recorded
// once, on the store or in the device's queue, never twice.

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <set>

#include "counter_screen_fixture.h"
#include "services/sync_service.h"
#include "widgets/ui_fixture.h"
#include "screens/pos/pos_routes.h"

namespace counter_screen_test {
namespace {

class CheckoutFaultsTest : public CounterScreenTest {
protected:
    // Every reference the checkout produced, on the store or in the queue.
    std::set<std::string> references() {
        std::set<std::string> out;
        for (const auto& s : sales()) out.insert(s.clientReference);
        for (const PendingOp& op : runTask(OfflineStore::queue())) out.insert(op.ref.toStdString());
        return out;
    }

    // A new window, as after the old one closed: the counter opens in it afresh. While the
    // fault is still on it may not get past its loading (a gateway answering 502 to every
    // read), so only a window opened with the network back waits for it.
    void reopenWindow(bool waitForCounter = true) {
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        harness::drainEvents(5);
        auto screen = harness::makeScreenWindow({1100, 860});
        window = std::move(screen.window);
        root = screen.root;
        page = new QWidget;
        (void)root->push(page);
        window->show();
        if (waitForCounter) {
            openCounter();
        } else {
            counter = screens::open(routes::Pos{});
            (void)root->push(counter);
            harness::drainEvents(5);
        }
    }
};

TEST_F(CheckoutFaultsTest, EverySaleEndsOnceWhateverDropsAndWhateverCloses) {
    struct Fault {
        const char* name;
        bool down;          // dropped before connecting
        double dropBefore;  // dropped during the request, before the store saw it
        double dropAfter;   // dropped after the store committed
        int statusAfter;    // a gateway's answer after the store committed
        int delayMs;
    };
    const Fault faults[] = {
        {"no network", true, 0, 0, 0, 0},
        {"dropped during the request", false, 1, 0, 0, 30},
        {"dropped after the store committed", false, 0, 1, 0, 30},
        {"502 after the store committed", false, 0, 0, 502, 30},
        {"answered", false, 0, 0, 0, 30},
    };
    enum class Close { Never, EscAtOnce, SheetGoneAtOnce, WindowAtOnce, WindowAfterAFewTurns, WindowAfterMany };
    const Close moments[] = {Close::Never, Close::EscAtOnce, Close::SheetGoneAtOnce,
                             Close::WindowAtOnce, Close::WindowAfterAFewTurns, Close::WindowAfterMany};

    openCounter();
    startShift();
    size_t attempted = 0;
    for (const Fault& f : faults) {
        for (const Close moment : moments) {
            SCOPED_TRACE(std::string(f.name) + " / close " + std::to_string(static_cast<int>(moment)));
            fakestore::pos::NetworkFaults nf;
            nf.down = f.down;
            nf.dropBefore = f.dropBefore;
            nf.dropAfter = f.dropAfter;
            nf.statusAfter = f.statusAfter;
            nf.delayMs = f.delayMs;

            // The cart is filled with the network up; the fault strikes the sale.
            scan(barcodeOf(1));
            ASSERT_TRUE(waitCart({"v1:1"}));
            key(part<QLineEdit>("posSearch"), Qt::Key_F9);
            QWidget* sheet = top("checkoutSheet");
            ASSERT_NE(sheet, nullptr);
            fakestore::pos::setNetwork(store->state(), nf);
            click(in<QPushButton>(sheet, "confirmSale"));
            ++attempted;
            switch (moment) {
                case Close::Never:
                    break;
                case Close::EscAtOnce:
                    QTest::keyClick(OverlayRoute::of(sheet), Qt::Key_Escape);
                    break;
                case Close::SheetGoneAtOnce:
                    OverlayRoute::of(sheet)->close();
                    break;
                case Close::WindowAtOnce:
                    reopenWindow(false);
                    break;
                case Close::WindowAfterAFewTurns:
                    harness::drainEvents(3);
                    reopenWindow(false);
                    break;
                case Close::WindowAfterMany:
                    harness::drainEvents(40);
                    reopenWindow(false);
                    break;
            }
            // Every attempt ends recorded by the store, kept in the queue, or both (an answer
            // lost after the store committed): one reference each, whatever happened.
            ASSERT_TRUE(QTest::qWaitFor([&] { return references().size() == attempted; }, 8000))
                << references().size() << " of " << attempted;
            // The counter that saw the outcome empties its cart and shows the receipt.
            if (moment == Close::Never || moment == Close::EscAtOnce || moment == Close::SheetGoneAtOnce) {
                closeReceipt();
                ASSERT_TRUE(waitCart({}));
                network(true);
            } else {
                // The new window's counter loaded while the fault was on; open it again.
                network(true);
                reopenWindow();
                ASSERT_TRUE(visible("terminal"));
                EXPECT_TRUE(cartLines().empty());  // a cart lives in memory only
            }
        }
    }
    // Once the network is back, the replay records each kept sale once.
    network(true);
    (void)runTask(SyncService::syncPending());
    std::set<std::string> unique;
    for (const auto& s : sales()) EXPECT_TRUE(unique.insert(s.clientReference).second) << "recorded twice";
    EXPECT_EQ(unique.size(), attempted);
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
}

// A login page answering the catalogue refresh keeps the stored rows to sell from, and the
// counter says so in a quiet line; a sale whose answer a gateway lost is kept offline.
TEST_F(CheckoutFaultsTest, ARefusedCatalogueKeepsTheRowsAndALostAnswerKeepsTheSale) {
    runTask(PosService::refreshCatalog());
    const size_t stored = runTask(OfflineStore::catalogRaw()).size();
    ASSERT_GT(stored, 0u);
    server.on("GET", pos_test::api("/dashboard/pos/products/catalog"), [](const fakestore::Request&) {
        return fakestore::Response::text("<html><body>سجّل دخولك إلى شبكة المقهى</body></html>", 200, "text/html");
    });
    openCounter();
    startShift();
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("catalogKept"); }, 5000));
    EXPECT_EQ(runTask(OfflineStore::catalogRaw()).size(), stored);
    harness::drainEvents(30);
    harness::saveScreenshot(window.get(), QStringLiteral("counter_catalogue_kept"));

    scan(barcodeOf(2));
    ASSERT_TRUE(waitCart({"v2:1"}));
    key(part<QLineEdit>("posSearch"), Qt::Key_F9);
    QWidget* sheet = top("checkoutSheet");
    ASSERT_NE(sheet, nullptr);
    fakestore::pos::NetworkFaults lost;
    lost.statusAfter = 502;
    fakestore::pos::setNetwork(store->state(), lost);
    click(in<QPushButton>(sheet, "confirmSale"));
    closeReceipt();
    ASSERT_TRUE(waitCart({}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return visible("offlineBanner") && visible("pendingBar"); }, 3000));
    ASSERT_EQ(runTask(OfflineStore::queue()).size(), 1u);
    ASSERT_EQ(sales().size(), 1u);
    EXPECT_EQ(sales()[0].clientReference, runTask(OfflineStore::queue())[0].ref.toStdString());
    harness::drainEvents(30);
    harness::saveScreenshot(window.get(), QStringLiteral("counter_sale_kept_after_502"));
}

// What the counter says after its data file was found damaged or short: a loss is said as a
// loss with its count, never as "all recovered".
TEST_F(CheckoutFaultsTest, ALostQueueIsToldAsALossNeverAsAllRecovered) {
    struct Case {
        const char* name;
        int queued;
        std::function<void(const QString& db, const QByteArray& folded)> damage;
        const char* says;  // a piece of the snack
    };
    const Case cases[] = {
        {"main file emptied", 3, [](const QString& db, const QByteArray&) { QFile(db).resize(0); },
         "فنُقل جانباً، وتعذّرت استعادة 3 عمليات معلّقة لم"},
        {"log deleted", 3,
         [](const QString& db, const QByteArray& folded) {
             QFile f(db);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(folded);
         },
         "لم يُعثر على 3 عمليات معلّقة كانت"},
        // Without the count file kept beside the database the device knows only a floor of
        // what it had queued, and says so.
        {"log deleted with the count file", 3,
         [](const QString& db, const QByteArray& folded) {
             QFile f(db);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(folded);
             ASSERT_TRUE(QFile::remove(QFileInfo(db).absolutePath() + QStringLiteral("/pos_offline.count")));
         },
         "لم يُعثر على ما لا يقل عن 3 عمليات معلّقة كانت"},
        {"main file emptied with the count file", 3,
         [](const QString& db, const QByteArray&) {
             QFile(db).resize(0);
             ASSERT_TRUE(QFile::remove(QFileInfo(db).absolutePath() + QStringLiteral("/pos_offline.count")));
         },
         "فنُقل جانباً، وتعذّرت استعادة ما لا يقل عن 3 عمليات معلّقة لم"},
        {"not a database, nothing queued", 0,
         [](const QString& db, const QByteArray&) {
             QFile f(db);
             ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
             f.write(QByteArray(8192, 'j'));
         },
         "ولم يُعثر فيه على عمليات معلّقة"},
        // Every one read back, but whether more were queued is not known: never "all".
        {"header zeroed with the count file", 3,
         [](const QString& db, const QByteArray&) {
             QFile f(db);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             f.write(QByteArray(100, '\0'));
             f.close();
             ASSERT_TRUE(QFile::remove(QFileInfo(db).absolutePath() + QStringLiteral("/pos_offline.count")));
         },
         "فنُقل جانباً: استُعيدت 3 عمليات معلّقة."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        snacks.clear();
        OfflineStore::setCheckpointDelay(-1);
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        OfflineStore::execForTest(QStringLiteral("PRAGMA wal_autocheckpoint=0"));
        const QString db = OfflineStore::databasePath();
        QFile main(db);
        ASSERT_TRUE(main.open(QIODevice::ReadOnly));
        const QByteArray folded = main.readAll();
        main.close();
        for (int i = 0; i < c.queued; ++i) {
            PendingOp op;
            op.type = QStringLiteral("sale");
            op.ref = offline_store::generateUuidV4();
            op.payload = Json{{"client_reference", op.ref.toStdString()}};
            ASSERT_TRUE(runTask(OfflineStore::enqueue(op)));
        }
        harness::drainEvents(300);  // the known size reaches the preferences
        // The sales sit in the log; then the files are damaged as if the program had died.
        OfflineStore::dropCachesForTest();
        QFile::remove(db + QStringLiteral("-shm"));
        QFile::remove(db + QStringLiteral("-wal"));
        c.damage(db, folded);

        openCounter();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return std::any_of(snacks.begin(), snacks.end(), [&](const QString& t) { return t.contains(QString::fromUtf8(c.says)); });
            },
            3000));
        for (const QString& t : snacks) EXPECT_FALSE(t.contains(QStringLiteral("كل العمليات"))) << t.toStdString();
        harness::drainEvents(30);
        harness::saveScreenshot(window.get(), QStringLiteral("counter_loss_%1").arg(&c - cases));
        (void)root->pop();
        harness::drainEvents(30);
        OfflineStore::setCheckpointDelay(1000);
    }
}

}  // namespace
}  // namespace counter_screen_test
