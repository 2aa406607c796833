// Replaying the offline queue.

#include <atomic>
#include <optional>

#include "pos_fixture.h"
#include "services/pos_service.h"
#include "services/sync_service.h"

namespace pos_test {
namespace {

PendingOp queuedSale(const std::string& ref, const std::string& session = "sess-1") {
    PendingOp op;
    op.type = QStringLiteral("sale");
    op.ref = QString::fromStdString(ref);
    op.payload = Json{{"pos_session_id", session},
                      {"items", Json::parse(R"([{"variant_id":"v1","quantity":1,"unit_price":2500}])")},
                      {"payments", Json::parse(R"([{"method":"cash","amount":2500}])")},
                      {"client_reference", ref},
                      {"sold_at", "2026-12-14T09:00:00.000Z"}};
    op.createdAt = QStringLiteral("2026-12-14T09:00:00.000Z");
    op.meta = Json{{"label", "بيع — قطعة واحدة"}, {"total", 2500}, {"items", Json::parse(R"([{"variant_id":"v1","quantity":1}])")}};
    return op;
}

std::vector<std::string> refsOf(const std::vector<PendingOp>& ops) {
    std::vector<std::string> out;
    for (const auto& op : ops) out.push_back(op.ref.toStdString());
    return out;
}

class SyncSeededTest : public SeededPosTest {};

TEST_F(SyncSeededTest, AnOfflineShiftBecomesOneServerShiftWithItsSales) {
    runTask(PosService::refreshCatalog());
    const PosProduct p = runTask(OfflineStore::catalog())[0];
    network(false);
    const auto opened = runTask(PosService::openSessionSmart(500, std::nullopt, 20.0));
    ASSERT_TRUE(opened.offline);
    EXPECT_EQ(opened.session->id, QStringLiteral("@offline"));
    std::vector<PosSaleLine> lines{{p, 1}};
    const auto s1 = runTask(PosService::sellSmart(PosSale{lines, QStringLiteral("cash"), opened.session->id, 0, 2500, 2500, 0, 2500}));
    const auto s2 = runTask(PosService::sellSmart(PosSale{lines, QStringLiteral("cash"), opened.session->id, 0, 2500, 2500, 0, 2500}));
    ASSERT_TRUE(runTask(PosService::closeSessionSmart(QStringLiteral("@offline"), 5500, 15.0, QStringLiteral("ok"))).offline);
    ASSERT_EQ(runTask(OfflineStore::pendingCount()), 4);

    network(true);
    EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{4, 0, 0}));
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());

    const auto shifts = this->shifts();
    ASSERT_EQ(shifts.size(), 1u);
    EXPECT_EQ(shifts[0].openingBalance, 500);
    EXPECT_FALSE(shifts[0].open);
    EXPECT_EQ(shifts[0].actualClosing, 5500);
    EXPECT_EQ(shifts[0].notes, "ok");
    // The second-currency figures the cashier typed go along.
    EXPECT_EQ(shifts[0].altOpening, 20);
    EXPECT_EQ(shifts[0].altActual, 15);
    const auto sales = this->sales();
    ASSERT_EQ(sales.size(), 2u);
    EXPECT_EQ(sales[0].clientReference, s1.receipt.id.toStdString());
    EXPECT_EQ(sales[1].clientReference, s2.receipt.id.toStdString());
    for (const auto& s : sales) EXPECT_EQ(s.sessionId, shifts[0].id);
    // Stock went down once per sale on the server.
    EXPECT_EQ(fakestore::pos::stockOf(store->state(), "demo", p.variantId.toStdString()), p.stockQuantity - 2);
}

TEST_F(SyncSeededTest, ServerShiftsAreReusedOrOpenedAsNeeded) {
    // A shift already open on the server: the queued open creates no second one.
    Json current = runTask(ApiClient::post(QStringLiteral("/dashboard/pos/sessions"), Json{{"opening_balance", 100}}));
    const std::string serverShift = current["data"]["id"];
    PendingOp open;
    open.type = QStringLiteral("open_session");
    open.ref = QStringLiteral("o1");
    open.payload = Json{{"opening_balance", "700"}};
    ASSERT_TRUE(runTask(OfflineStore::enqueue(open)));
    ASSERT_TRUE(runTask(OfflineStore::enqueue(queuedSale("a", "@offline"))));
    EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{2, 0, 0}));
    ASSERT_EQ(shifts().size(), 1u);
    EXPECT_EQ(sales()[0].sessionId, serverShift);
    EXPECT_EQ(runTask(OfflineStore::cachedSessionRaw()).value()["id"], serverShift);

    // A sale whose shift was closed on the server meanwhile lands, after one more attempt,
    // in a newly opened shift.
    ASSERT_TRUE(runTask(OfflineStore::enqueue(queuedSale("b", serverShift))));
    runTask(PosService::closeSession(QString::fromStdString(serverShift), 0, std::nullopt, QString()));
    EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{1, 0, 0}));
    const auto all = shifts();
    ASSERT_EQ(all.size(), 2u);
    EXPECT_TRUE(all[1].open);
    EXPECT_EQ(all[1].openingBalance, 0);
    EXPECT_EQ(sales().back().sessionId, all[1].id);

    // A close of the local shift with no shift in the run and none on the server... is
    // sent for the open one; a second close finds none and sends nothing.
    PendingOp close;
    close.type = QStringLiteral("close_session");
    close.ref = QStringLiteral("c1");
    close.payload = Json{{"pos_session_id", "@offline"}, {"actual_closing", 0}};
    ASSERT_TRUE(runTask(OfflineStore::enqueue(close)));
    close.ref = QStringLiteral("c2");
    ASSERT_TRUE(runTask(OfflineStore::enqueue(close)));
    PendingOp odd;
    odd.type = QStringLiteral("refund");
    odd.ref = QStringLiteral("x");
    ASSERT_TRUE(runTask(OfflineStore::enqueue(odd)));
    server.clearRequests();
    EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{2, 0, 0}));  // the odd type is not counted
    EXPECT_FALSE(shifts()[1].open);
    EXPECT_EQ(requestsTo("/dashboard/pos/sessions/" + all[1].id + "/close").size(), 1u);
}

class SyncScriptedTest : public PosTest {
protected:
    // The sale "s<n>" answers with `failure`; the others are recorded. A dropped connection
    // stays dropped for the sales after it, since the network stack resends a request once by
    // itself. Told by the sale's reference: several sales are on their way at once, and they
    // may arrive in any order.
    // With `held`, every answer waits until the test opens it.
    void failSale(int n, fakestore::Response failure, std::optional<harness::Gate> held = std::nullopt) {
        server.on("POST", api("/dashboard/pos/transactions"), [this, n, failure, held](const fakestore::Request& r) {
            ++posts;
            if (held) held->wait();
            const std::string ref = Json::parse(r.body).value("client_reference", "");
            const int index = ref.size() > 1 ? std::atoi(ref.c_str() + 1) : 0;
            if (index == n || (failure.drop && index > n)) return failure;
            return fakestore::Response::json({{"data", {{"id", "tx"}}}}, 201);
        });
    }
    void queueSales(int count) {
        for (int i = 1; i <= count; ++i) {
            const std::string number = std::to_string(i);
            ASSERT_TRUE(runTask(OfflineStore::enqueue(queuedSale("s" + number))));
        }
    }
    std::atomic<int> posts{0};
};

TEST_F(SyncScriptedTest, StopsOrGoesOnByTheKindOfFailure) {
    struct Case {
        const char* name;
        fakestore::Response failure;
        SyncOutcome outcome;
        std::vector<std::string> left;
        std::optional<QString> error;  // of the refused operation
    };
    const fakestore::Response dropped = [] {
        fakestore::Response r;
        r.drop = true;
        return r;
    }();
    // Ten sales, six on their way at once: when the third fails, the fourth to the eighth have
    // left already (each is answered and counted once) and nothing after them is sent.
    const std::vector<std::string> afterTheWindow{"s3", "s9", "s10"};
    const std::vector<std::string> fromTheThird{"s3", "s4", "s5", "s6", "s7", "s8", "s9", "s10"};
    const Case cases[] = {
        {"server error", fakestore::Response::json({{"message", "x"}}, 500), {7, 0, 3}, afterTheWindow, std::nullopt},
        {"too many requests", fakestore::Response::json({{"message", "x"}}, 429), {7, 0, 3}, afterTheWindow, std::nullopt},
        {"no network", dropped, {2, 0, 8}, fromTheThird, std::nullopt},
        // A network's login page answering 200: the sale may never have reached the store.
        {"unreadable success", fakestore::Response::text("<html>سجّل دخولك</html>", 200, "text/html"), {7, 0, 3},
         afterTheWindow, std::nullopt},
        {"refused", fakestore::Response::json({{"message", "الكمية غير متوفرة."}}, 422), {9, 1, 1}, {"s3"},
         QStringLiteral("الكمية غير متوفرة.")},
        {"conflict", fakestore::Response::json({{"message", "تعارض في البيانات."}}, 409), {9, 1, 1}, {"s3"},
         QStringLiteral("تعارض في البيانات.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(OfflineStore::clearAll());
        posts = 0;
        failSale(3, c.failure);
        queueSales(10);
        EXPECT_EQ(runTask(SyncService::syncPending()), c.outcome);
        const auto left = runTask(OfflineStore::queue());
        EXPECT_EQ(refsOf(left), c.left);
        ASSERT_FALSE(left.empty());
        EXPECT_EQ(left[0].error, c.error);
        // (A dropped sale may be resent once by the network stack.)
        if (!c.failure.drop) {
            EXPECT_EQ(posts.load(), c.outcome.rejected ? 10 : 8);
        }
    }
}

TEST_F(SyncScriptedTest, ChangesDuringARunSurviveAndASecondRunSendsNothing) {
    // The store holds its answers until the cashier's changes are made, so the run cannot
    // reach the last sales first, however slowly those changes are written.
    harness::Gate answers;
    failSale(0, {}, answers);
    queueSales(8);
    auto running = SyncService::syncPending();
    EXPECT_TRUE(SyncService::isRunning());
    // Timer and button together: the second call returns at once without sending.
    EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{0, 0, 8}));
    // The first six are on their way; the seventh waits for an answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return posts.load() == 6; }, 10000)) << posts.load();
    // Meanwhile a sale is queued, the cashier deletes the last queued one, and tries to delete
    // one on its way, which the store may record.
    ASSERT_TRUE(runTask(OfflineStore::enqueue(queuedSale("late"))));
    runTask(PosService::deletePendingOp(QStringLiteral("s8")));
    runTask(PosService::deletePendingOp(QStringLiteral("s1")));
    answers.open();

    EXPECT_EQ(runTask(std::move(running)), (SyncOutcome{7, 0, 1}));
    EXPECT_FALSE(SyncService::isRunning());
    EXPECT_EQ(posts.load(), 7);  // s8 was deleted before its turn: never sent; s1 went, once
    EXPECT_EQ(refsOf(runTask(OfflineStore::queue())), std::vector<std::string>{"late"});
}

}  // namespace
}  // namespace pos_test
