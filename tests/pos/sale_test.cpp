// Posting a sale: the request body, the receipt, and the offline road.

#include <limits>
#include <QRegularExpression>
#include <SQLiteCpp/SQLiteCpp.h>

#include "core/clock.h"
#include "core/http_transport.h"
#include "pos_fixture.h"
#include "services/pos_service.h"
#include "services/sync_service.h"

namespace pos_test {
namespace {

using namespace std::chrono_literals;

// Builds a catalogue product from C strings. The variant defaults to "Default", which receipts
// treat as no variant.
PosProduct product(const char* id, const char* name, double price, const char* variant = "Default") {
    PosProduct p;
    p.variantId = QString::fromUtf8(id);
    p.productName = QString::fromUtf8(name);
    p.variantName = QString::fromUtf8(variant);
    p.price = price;
    return p;
}

// The currency setup is a local and base currency of SYP with USD as the alternate; only `enabled`
// and the rate vary between cases.
PosCurrencyConfig usd(bool enabled, std::optional<double> rate) {
    PosCurrencyConfig fx;
    fx.enabled = enabled;
    fx.base = QStringLiteral("SYP");
    fx.alt = QStringLiteral("USD");
    fx.local = QStringLiteral("SYP");
    fx.rate = rate;
    return fx;
}

// Every sale in these tests posts to a fake store that answers 201 with a fixed transaction and a
// customer balance of 30.
class SaleBodyTest : public PosTest {
protected:
    void SetUp() override {
        PosTest::SetUp();
        server.on("POST", api("/dashboard/pos/transactions"), [](const fakestore::Request&) {
            return fakestore::Response::json(
                {{"data", {{"id", "tx-1"}, {"transaction_number", "POS-000001"}, {"total", 90}}},
                 {"customer_balance", 30}},
                201);
        });
    }
    // Expects exactly one sale request, then clears the log so that the next case starts from
    // none. It returns a null Json when nothing was sent.
    Json sentBody() {
        const auto sent = requestsTo("/dashboard/pos/transactions");
        EXPECT_EQ(sent.size(), 1u);
        server.clearRequests();
        return sent.empty() ? Json() : sent.back().json();
    }
    // Sells two of a 45 item with no discount or tax; the subtotal and total are passed in, so
    // each case can fix them at 90 or higher.
    PosSaleResult sell(QString method, double paid, double total, PosSaleOptions o = {}) {
        std::vector<PosSaleLine> lines{{product("v1", "شاي", 45), 2}};
        return runTask(PosService::sellSmart({.lines = lines, .method = method, .sessionId = QStringLiteral("sess-1"), .discount = 0, .paid = paid, .subtotal = total, .tax = 0, .total = total, .options = std::move(o)}));
    }
};

// Cash above the total sends `change_amount` as paid − total (100 − 90 = 10), while an exact
// payment sends no change key. Card sends what was paid, even above the total, and gives no change
// on the receipt.
TEST_F(SaleBodyTest, OneCurrencyPayments) {
    struct Case {
        const char* name;
        const char* method;
        double paid;
        Json payments;
        double receiptChange;
    };
    const Case cases[] = {
        {"cash with change", "cash", 100, Json::parse(R"([{"method":"cash","amount":100,"change_amount":10}])"), 10},
        {"cash exact", "cash", 90, Json::parse(R"([{"method":"cash","amount":90}])"), 0},
        {"card paid above the total", "card", 120, Json::parse(R"([{"method":"card","amount":120}])"), 0},
    };
    // `client_reference` must be a random version-4 UUID: "4" leads the third group and 8, 9, a or
    // b the fourth.
    const QRegularExpression v4(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PosSaleResult r = sell(QString::fromUtf8(c.method), c.paid, 90);
        const Json body = sentBody();
        EXPECT_EQ(body["payments"], c.payments);
        EXPECT_EQ(body["pos_session_id"], "sess-1");
        EXPECT_EQ(body["items"], Json::parse(R"([{"variant_id":"v1","quantity":2,"unit_price":45.0}])"));
        EXPECT_TRUE(v4.match(QString::fromStdString(body["client_reference"].get<std::string>())).hasMatch());
        EXPECT_TRUE(QString::fromStdString(body["sold_at"].get<std::string>())
                        .contains(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))));
        // None of these keys appear in the body for these sales: no totals, tax, discount,
        // second-currency or customer fields.
        for (const char* absent : {"tax", "tax_amount", "total", "subtotal", "credit", "discount_amount",
                                   "fx_currency", "fx_rate", "change_currency", "on_account", "customer_name"})
            EXPECT_FALSE(body.contains(absent)) << absent;
        EXPECT_FALSE(r.offline);
        EXPECT_EQ(r.receipt.transactionNumber, QStringLiteral("POS-000001"));
        EXPECT_EQ(r.receipt.paid, c.paid);
        EXPECT_EQ(r.receipt.change, c.receiptChange);
        EXPECT_EQ(r.receipt.method, QString::fromUtf8(c.method));
    }
}

// On account, the payment is capped at the total and the rest becomes credit. For example, 20 paid
// on 50 sends 20 and gives 30 of credit, 0 paid sends no payments, and 60 paid sends 50 with no
// credit and no change.
TEST_F(SaleBodyTest, OnAccount) {
    struct Case {
        double paid;
        Json payments;
        double credit;
        double receiptPaid;
    };
    const Case cases[] = {
        {20, Json::parse(R"([{"method":"cash","amount":20.0}])"), 30, 20},
        {0, Json::array(), 50, 0},
        {60, Json::parse(R"([{"method":"cash","amount":50.0}])"), 0, 50},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paid);
        // The debtor replaces `customerName`; its phone is sent trimmed, and the receipt shows the
        // debtor's name.
        PosSaleOptions o{.customerName = QStringLiteral("ignored"),
                         .onAccount = PosDebtor{QStringLiteral("c-7"), QStringLiteral("أبو سمير"), QStringLiteral(" 0933 ")}};
        const PosSaleResult r = sell(QStringLiteral("cash"), c.paid, 50, o);
        const Json body = sentBody();
        EXPECT_EQ(body["on_account"], Json::parse(R"({"customer_id":"c-7","name":"أبو سمير","phone":"0933"})"));
        EXPECT_FALSE(body.contains("customer_name"));
        EXPECT_EQ(body["payments"], c.payments);
        EXPECT_EQ(r.receipt.creditAmount, c.credit);
        EXPECT_EQ(r.receipt.paid, c.receiptPaid);
        EXPECT_EQ(r.receipt.change, 0);
        EXPECT_EQ(r.receipt.customerName, QStringLiteral("أبو سمير"));
        EXPECT_EQ(r.receipt.balance, 30);  // the answer's "customer_balance"
    }
}

// With the second currency enabled and a rate set, each non-zero tender becomes its own cash
// payment. Dollars are sent as 20 × 13000 = 260000 along with the 20 handed over. A zero tender is
// left out, and the fx and change-currency keys are added.
TEST_F(SaleBodyTest, TwoCurrencies) {
    struct Case {
        const char* name;
        std::optional<PosCurrencyConfig> fx;
        std::vector<TenderedAmount> tendered;
        std::optional<QString> changeCurrency;
        Json payments;
        bool twoCurrencyKeys;
    };
    // When the second currency is disabled or the rate is zero, the tenders are ignored and a
    // single cash payment of the paid amount is sent with no currency keys.
    const Case cases[] = {
        {"alternate only", usd(true, 13000), {{0, QStringLiteral("SYP")}, {20, QStringLiteral("USD")}}, std::nullopt,
         Json::parse(R"([{"method":"cash","amount":260000.0,"currency":"USD","tendered_amount":20.0}])"), true},
        {"both currencies", usd(true, 13000), {{10000, QStringLiteral("SYP")}, {20, QStringLiteral("USD")}},
         QStringLiteral("USD"),
         Json::parse(R"([{"method":"cash","amount":10000.0,"currency":"SYP"},)"
                     R"({"method":"cash","amount":260000.0,"currency":"USD","tendered_amount":20.0}])"),
         true},
        {"nothing handed over", usd(true, 13000), {{0, QStringLiteral("SYP")}, {0, QStringLiteral("USD")}}, std::nullopt,
         Json::array(), true},
        {"disabled", usd(false, 13000), {{20, QStringLiteral("USD")}}, std::nullopt,
         Json::parse(R"([{"method":"cash","amount":250000.0}])"), false},
        {"no rate", usd(true, 0), {{20, QStringLiteral("USD")}}, std::nullopt,
         Json::parse(R"([{"method":"cash","amount":250000.0}])"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PosSaleOptions o{.changeCurrency = c.changeCurrency, .fx = c.fx, .tendered = c.tendered};
        (void)sell(QStringLiteral("cash"), 250000, 250000, o);
        const Json body = sentBody();
        EXPECT_EQ(body["payments"], c.payments);
        EXPECT_EQ(body.contains("fx_currency"), c.twoCurrencyKeys);
        EXPECT_EQ(body.contains("fx_rate"), c.twoCurrencyKeys);
        EXPECT_EQ(body.contains("change_currency"), c.twoCurrencyKeys);
        if (c.twoCurrencyKeys) {
            EXPECT_EQ(body["fx_currency"], "USD");
            EXPECT_EQ(body["fx_rate"], 13000.0);
            // Without a chosen change currency, the change currency sent is SYP.
            EXPECT_EQ(body["change_currency"], c.changeCurrency.value_or(QStringLiteral("SYP")).toStdString());
        }
    }
}

class OfflineSaleTest : public SeededPosTest {};

// A sale with no network is written to the offline queue and takes stock from the local catalogue.
// Its receipt is built on the device: 2 + 1 pieces totalling 6200, with 10000 paid, give 3800 of
// change.
TEST_F(OfflineSaleTest, WithoutNetworkTheSaleIsQueuedWithALocalReceipt) {
    const int refreshed = runTask(PosService::refreshCatalog());
    ASSERT_GT(refreshed, 2);
    const auto catalog = runTask(OfflineStore::catalog());
    const PosProduct water = catalog[0];
    const PosProduct small = catalog[1];
    network(false);
    app_clock::setNowForTest([] { return QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7), Qt::LocalTime); });

    std::vector<PosSaleLine> lines{{water, 2}, {small, 1}};
    const PosSaleResult r = runTask(PosService::sellSmart({.lines = lines, .method = QStringLiteral("cash"), .sessionId = QStringLiteral("@offline"), .discount = 0, .paid = 10000, .subtotal = 6200, .tax = 0, .total = 6200}));
    EXPECT_TRUE(r.offline);
    // The offline number is "OFF-" followed by the clock's hours, minutes and seconds, so 09:05:07
    // gives OFF-090507.
    EXPECT_EQ(r.receipt.transactionNumber, QStringLiteral("OFF-090507"));
    EXPECT_TRUE(r.receipt.offline);
    EXPECT_EQ(r.receipt.change, 3800);
    ASSERT_EQ(r.receipt.items.size(), 2u);
    EXPECT_EQ(r.receipt.items[0].name, water.displayName());
    EXPECT_EQ(r.receipt.items[0].total, water.price * 2);

    const auto ops = runTask(OfflineStore::queue());
    ASSERT_EQ(ops.size(), 1u);
    const PendingOp& op = ops[0];
    EXPECT_EQ(op.type, QStringLiteral("sale"));
    // The receipt id, the queue ref and the body's `client_reference` are one value, so a replay
    // can be matched to the sale it stands for.
    EXPECT_EQ(op.ref, r.receipt.id);
    EXPECT_EQ(op.payload["client_reference"], r.receipt.id.toStdString());
    const QDateTime at(QDate(2026, 12, 14), QTime(9, 5, 7), Qt::LocalTime);
    // `sold_at` is the local time of sale converted to UTC, with milliseconds and a trailing Z.
    EXPECT_EQ(op.payload["sold_at"], at.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'")).toStdString());
    EXPECT_EQ(op.meta["label"], "بيع — 3 قطع");
    EXPECT_EQ(op.meta["total"], 6200.0);
    EXPECT_EQ(op.meta["items"], Json::parse(R"([{"variant_id":"v1","quantity":2},{"variant_id":"v2","quantity":1}])"));
    EXPECT_TRUE(op.createdAt.endsWith(QLatin1Char('Z')));
    // The body queued is the one that was sent and failed.
    EXPECT_EQ(op.payload["pos_session_id"], "@offline");

    const auto after = runTask(OfflineStore::catalog());
    EXPECT_EQ(after[0].stockQuantity, water.stockQuantity - 2);
    EXPECT_EQ(after[1].stockQuantity, small.stockQuantity - 1);
}

// A sale whose answer never came back may have been recorded: it is kept with the
// checkout's reference, and the replay of that reference records it once in all.
TEST_F(OfflineSaleTest, ASaleWhoseOutcomeIsUnknownIsKeptWithItsReferenceAndRecordedOnce) {
    // Each fault leaves the sale's fate unknown to the device. `recordedBeforeReplay` says whether
    // the store had in fact recorded it (1) or not (0). After the replay, the store must hold the
    // sale exactly once either way.
    struct Case {
        const char* name;
        fakestore::pos::NetworkFaults faults;
        size_t recordedBeforeReplay;
        bool kept = false;  // sent on the connection an earlier answer left open
    };
    // Builds a fault set: the status to answer after the store handles the request, drop chances
    // before and after, and an answer delay.
    const auto faults = [](int statusAfter, double dropBefore, double dropAfter, int delayMs = 0) {
        fakestore::pos::NetworkFaults f;
        f.statusAfter = statusAfter;
        f.dropBefore = dropBefore;
        f.dropAfter = dropAfter;
        f.delayMs = delayMs;
        return f;
    };
    const Case cases[] = {
        {"502 after the store committed", faults(502, 0, 0), 1},
        {"504 after the store committed", faults(504, 0, 0), 1},
        {"a login page answers 200", faults(200, 0, 0), 1},
        {"a redirect answers, and is not followed", faults(302, 0, 0), 1},
        {"connection dropped after sending", faults(0, 0, 1), 1},
        {"the kept connection dropped after the store committed", faults(0, 0, 1), 1, true},
        {"no answer within the limit after the store committed", faults(0, 0, 0, 1500), 1},
        {"connection dropped before the store", faults(0, 1, 0), 0},
    };
    runTask(PosService::refreshCatalog());
    const PosProduct p = runTask(OfflineStore::catalog())[0];
    const auto shift = runTask(PosService::openSessionSmart(0));
    ASSERT_FALSE(shift.offline);
    size_t recorded = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reference = offline_store::generateUuidV4();
        // Idle connections are closed so that each case starts from a fresh connection. In the
        // kept case, a GET first leaves exactly one idle connection for the sale to reuse.
        http::closeIdleConnections();
        if (c.kept) {
            (void)runTask(ApiClient::get(QStringLiteral("/dashboard/pos/sessions/current")));
            ASSERT_EQ(http::idleConnectionCount(), 1);
        }
        fakestore::pos::setNetwork(store->state(), c.faults);
        // A 300 ms request limit makes the 1500 ms delay run out, so the sale times out after the
        // store has already committed it.
        if (c.faults.delayMs > 0) ApiClient::limits.request = 300ms;
        std::vector<PosSaleLine> lines{{p, 1}};
        const PosSaleResult r = runTask(PosService::sellSmart({.lines = lines, .method = QStringLiteral("cash"), .sessionId = shift.session->id, .discount = 0, .paid = 100, .subtotal = 100, .tax = 0, .total = 100, .options = {.clientReference = reference}}));
        // The default limits are restored straight after the sale, so the lookup and replay below
        // are not cut short.
        ApiClient::limits = ApiLimits{};
        EXPECT_TRUE(r.offline);
        EXPECT_EQ(r.receipt.id, reference);
        const auto ops = runTask(OfflineStore::queue());
        // The queue holds only this case's sale, because the previous case's replay emptied it.
        ASSERT_EQ(ops.size(), 1u);
        EXPECT_EQ(ops[0].ref, reference);
        EXPECT_EQ(ops[0].payload["client_reference"], reference.toStdString());
        // `recorded` counts the sales from earlier cases. For example, the first case expects 0 +
        // 1 before replay, and the "dropped before the store" case expects no new sale until
        // replay.
        EXPECT_EQ(sales().size(), recorded + c.recordedBeforeReplay);
        // The queued row holds the request the store was sent, byte for byte: the replay
        // repeats that request, not one written again from the cart.
        std::string sent;
        for (const fakestore::Request& r : requestsTo("/dashboard/pos/transactions"))
            if (r.json().value("client_reference", "") == reference.toStdString()) sent = r.body;
        ASSERT_FALSE(sent.empty());
        // The queued payload is read straight from the database file and must be stored as text,
        // byte-equal to the body the store received.
        SQLite::Database file(OfflineStore::databasePath().toStdString(), SQLite::OPEN_READONLY);
        SQLite::Statement row(file, "SELECT payload FROM queue WHERE ref=?");
        row.bind(1, reference.toStdString());
        ASSERT_TRUE(row.executeStep());
        EXPECT_EQ(row.getColumn(0).getString(), sent);
        EXPECT_TRUE(row.getColumn(0).isText());

        network(true);
        // After the replay, the store's sales equal `recorded`, which was just raised by one, so a
        // sale already recorded is matched by its reference and not recorded a second time.
        EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{1, 0, 0}));
        ++recorded;
        const auto after = sales();
        ASSERT_EQ(after.size(), recorded);
        EXPECT_EQ(after.back().clientReference, reference.toStdString());
    }
}

// The same rule for the shift: an open whose answer was lost becomes the local shift, and
// the replay finds the one the store did open instead of opening a second; a close whose
// answer was lost is kept, and its replay finds the shift already closed.
TEST_F(OfflineSaleTest, AShiftOpenOrCloseWhoseAnswerIsLostIsKeptAndNotDoneTwice) {
    // A 502 after the store acts means the shift really opens on the store, while the device falls
    // back to the local "@offline" shift. The replay must find that shift rather than open a
    // second one.
    fakestore::pos::NetworkFaults f;
    f.statusAfter = 502;
    fakestore::pos::setNetwork(store->state(), f);
    const auto opened = runTask(PosService::openSessionSmart(300));
    EXPECT_TRUE(opened.offline);
    EXPECT_EQ(opened.session->id, QStringLiteral("@offline"));
    ASSERT_EQ(shifts().size(), 1u);
    network(true);
    EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{1, 0, 0}));
    ASSERT_EQ(shifts().size(), 1u);

    const QString id = QString::fromStdString(shifts()[0].id);
    fakestore::pos::setNetwork(store->state(), f);
    // The close also answers 502. The store's shift is already closed, the close is queued, and
    // its replay succeeds without adding or reopening a shift.
    EXPECT_TRUE(runTask(PosService::closeSessionSmart(id, 300, std::nullopt, QString())).offline);
    EXPECT_FALSE(shifts()[0].open);
    const auto kept = runTask(OfflineStore::queue());
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].type, QStringLiteral("close_session"));
    network(true);
    EXPECT_EQ(runTask(SyncService::syncPending()), (SyncOutcome{1, 0, 0}));
    EXPECT_EQ(shifts().size(), 1u);
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
}

// Offline numbers only have one-second resolution, so two sales in the same second share a number,
// and only their UUID ids keep them apart.
TEST_F(OfflineSaleTest, SameSecondSalesShareTheNumberButNotTheId) {
    runTask(PosService::refreshCatalog());
    const PosProduct p = runTask(OfflineStore::catalog())[0];
    network(false);
    app_clock::setNowForTest([] { return QDateTime(QDate(2026, 12, 14), QTime(23, 59, 1), Qt::LocalTime); });
    std::vector<PosSaleLine> lines{{p, 1}};
    const auto a = runTask(PosService::sellSmart({.lines = lines, .method = QStringLiteral("cash"), .sessionId = QStringLiteral("s"), .discount = 0, .paid = 0, .subtotal = 1, .tax = 0, .total = 1}));
    const auto b = runTask(PosService::sellSmart({.lines = lines, .method = QStringLiteral("cash"), .sessionId = QStringLiteral("s"), .discount = 0, .paid = 0, .subtotal = 1, .tax = 0, .total = 1}));
    EXPECT_EQ(a.receipt.transactionNumber, b.receipt.transactionNumber);
    EXPECT_NE(a.receipt.id, b.receipt.id);
    EXPECT_EQ(runTask(OfflineStore::queue())[0].meta["label"], "بيع — قطعة واحدة");
}

// A store refusal (422, no open shift) is an answer rather than a lost one, so the sale is neither
// queued nor taken from local stock.
TEST_F(OfflineSaleTest, ARefusedSaleIsNeitherQueuedNorTakenFromStock) {
    runTask(PosService::refreshCatalog());
    const PosProduct p = runTask(OfflineStore::catalog())[0];
    std::vector<PosSaleLine> lines{{p, 1}};
    // No shift is open on the server: 422.
    const ApiException e = api_test::apiFailure(
        PosService::sellSmart({.lines = lines, .method = QStringLiteral("cash"), .sessionId = QStringLiteral("sess-unknown"), .discount = 0, .paid = 0, .subtotal = 1, .tax = 0, .total = 1}));
    EXPECT_EQ(e.statusCode, 422);
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
    EXPECT_EQ(runTask(OfflineStore::catalog())[0].stockQuantity, p.stockQuantity);
}

TEST_F(OfflineSaleTest, ASaleTheDeviceCannotKeepIsAnErrorAndChangesNothing) {
    runTask(PosService::refreshCatalog());
    const PosProduct p = runTask(OfflineStore::catalog())[0];
    network(false);
    // A temporary trigger makes every insert into the queue abort, standing in for a device that
    // cannot save.
    OfflineStore::execForTest(QStringLiteral(
        "CREATE TEMP TRIGGER refuse BEFORE INSERT ON queue BEGIN SELECT RAISE(ABORT, 'disk full'); END"));
    std::vector<PosSaleLine> lines{{p, 2}};
    std::optional<OfflineSaveError> failure;
    try {
        (void)runTask(PosService::sellSmart({.lines = lines, .method = QStringLiteral("cash"), .sessionId = QStringLiteral("@offline"), .discount = 0, .paid = 0, .subtotal = p.price * 2, .tax = 0, .total = p.price * 2}));
    } catch (const OfflineSaveError& e) {
        failure = e;
    }
    // Its own error with its own text, never a receipt "OFF-…" nor an error read as "no network".
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->message, OfflineSaveError::kMessage);
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
    // Stock is unchanged, so the stock change does not outlive the failed queue insert.
    EXPECT_EQ(runTask(OfflineStore::catalog())[0].stockQuantity, p.stockQuantity);

    // Opening a shift offline that cannot be queued shows no shift open.
    runTask(OfflineStore::cacheSession(std::nullopt));
    EXPECT_THROW((void)runTask(PosService::openSessionSmart(100)), OfflineSaveError);
    EXPECT_FALSE(runTask(OfflineStore::cachedSessionRaw()).has_value());
}

// A NaN, infinite or negative figure in any part of the sale throws SaleFiguresError before any
// request or queue write, both online and offline. The sales count and queue are checked after
// every case.
TEST_F(OfflineSaleTest, FiguresThatCannotBeRightAreRefusedBeforeAnythingIsSent) {
    runTask(PosService::refreshCatalog());
    const PosProduct p = runTask(OfflineStore::catalog())[0];
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        double price, discount, paid, subtotal, tax, total;
        int64_t quantity;
        std::optional<double> rate;
    };
    const Case cases[] = {
        {"price NaN", nan, 0, 10, 10, 0, 10, 1, std::nullopt},
        {"negative price", -5, 0, 10, 10, 0, 10, 1, std::nullopt},
        {"negative quantity", 5, 0, 10, 10, 0, 10, -2, std::nullopt},
        {"paid infinite", 5, 0, inf, 5, 0, 5, 1, std::nullopt},
        {"negative discount", 5, -1, 5, 5, 0, 5, 1, std::nullopt},
        {"total NaN", 5, 0, 5, 5, 0, nan, 1, std::nullopt},
        {"tax negative", 5, 0, 5, 5, -1, 5, 1, std::nullopt},
        {"rate NaN", 5, 0, 5, 5, 0, 5, 1, nan},
    };
    for (const bool online : {true, false}) {
        network(online);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (online ? " online" : " offline"));
            PosProduct product = p;
            product.price = c.price;
            PosSaleOptions o;
            // A rate case needs the second currency enabled, since otherwise the rate would not be
            // looked at.
            if (c.rate) {
                PosCurrencyConfig fx;
                fx.enabled = true;
                fx.rate = c.rate;
                o.fx = fx;
            }
            const size_t before = sales().size();
            EXPECT_THROW((void)runTask(PosService::sellSmart({.lines = {{product, c.quantity}}, .method = QStringLiteral("cash"), .sessionId = QStringLiteral("@offline"), .discount = c.discount, .paid = c.paid, .subtotal = c.subtotal, .tax = c.tax, .total = c.total, .options = o})),
                         SaleFiguresError);
            EXPECT_EQ(sales().size(), before);
            EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
        }
    }
    // None of the refused cases, online or offline, took anything from stock.
    EXPECT_EQ(runTask(OfflineStore::catalog())[0].stockQuantity, p.stockQuantity);
}

// The label wording changes with the piece count (1, 2, 3 to 10, 11 and up). An on-account sale
// names its debtor only when credit is actually left.
TEST_F(OfflineSaleTest, LabelsOfQueuedSales) {
    struct Case {
        int64_t pieces;
        double paid;
        bool onAccount;
        const char* label;
    };
    const Case cases[] = {
        {1, 10, false, "بيع — قطعة واحدة"},
        {2, 10, false, "بيع — قطعتان"},
        {3, 10, false, "بيع — 3 قطع"},
        {11, 10, false, "بيع — 11 قطعة"},
        {2, 4, true, "بيع على الحساب (ليلى) — قطعتان"},
        {2, 9.996, true, "بيع — قطعتان"},  // covered within 0.005: no credit
    };
    for (const Case& c : cases) {
        PosSaleOptions o;
        if (c.onAccount) o.onAccount = PosDebtor{std::nullopt, QStringLiteral("ليلى"), std::nullopt};
        std::vector<PosSaleLine> lines{{product("v1", "x", 5), c.pieces}};
        // The third argument is the total. Paid 4 on 10 leaves credit, but 9.996 is within 0.005
        // of 10, so the sale counts as fully paid and gets the plain label.
        EXPECT_EQ(PosService::saleLabel(lines, c.paid, 10, o), text(c.label));
    }
}

}  // namespace
}  // namespace pos_test
