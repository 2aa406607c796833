// The point-of-sale service's other calls: shifts online and offline, catalogue download,
// currency, quick products, invoices and deleting a queued operation.

#include "pos_fixture.h"
#include "core/clock.h"
#include "models/decode_error.h"
#include "services/pos_service.h"

namespace pos_test {
namespace {

using fakestore::Request;
using fakestore::Response;

class PosServiceTest : public PosTest {
protected:
    static Response dropped() {
        Response r;
        r.drop = true;
        return r;
    }
};

// Each case starts from a one-row snapshot, then serves pages where page N gives one valid row
// named pN plus the bare number 5, and failOnPage swaps in c.failure for that page. For "three
// pages" that is 3 requests and 3 rows saved, so the non-object entry is skipped; in the failing
// cases the old row must survive.
TEST_F(PosServiceTest, RefreshCatalogReadsEveryPageOrNothing) {
    // Six hundred nested arrays inside "data"; the case expects this to surface as an ApiException
    // carrying the page's status 200, not as a DecodeError.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    struct Case {
        const char* name;
        // Sent as last_page when not null; a null omits the field, and the "no last page" case
        // then stops after page 1.
        Json lastPage;
        int failOnPage;  // 0: none
        Response failure;
        std::optional<int> status;  // of the ApiException; none: a failure that is not one
        // Number of catalogue requests expected, which also shows that no page after a failing one
        // is asked for.
        size_t requests;
        int saved;       // rows in the snapshot afterwards
    };
    const Case cases[] = {
        {"three pages", 3, 0, {}, {}, 3, 3},
        {"no last page", nullptr, 0, {}, {}, 1, 1},
        // A failed page leaves the earlier snapshot (one row) as it was.
        {"second page fails", 3, 2, Response::json({{"message", "خطأ"}}, 500), 500, 2, 1},
        {"a login page answers 200", 3, 2, Response::text("<html>سجّل دخولك إلى الشبكة</html>", 200, "text/html"), 200, 2, 1},
        {"too deep to read", 3, 1, Response::text("{\"data\":" + deep + "}", 200), 200, 1, 1},
        {"no data list", 3, 3, Response::json({{"last_page", 3}}), std::nullopt, 3, 1},
        {"data an object", 1, 1, Response::json({{"data", {{"rows", Json::array()}}}, {"last_page", 1}}), std::nullopt, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset per case so every case checks against the same single old row.
        runTask(OfflineStore::saveCatalog({row("old", "قديم")}));
        // Clears the log so the request count and page order below belong to this case alone.
        server.clearRequests();
        // The handler captures the case by value, so it stays valid for the whole refresh.
        server.on("GET", api("/dashboard/pos/products/catalog"), [c](const Request& req) {
            const int page = std::stoi(req.param("page"));
            if (page == c.failOnPage) return c.failure;
            Json answer{{"data", Json::array({row("p" + std::to_string(page), "x"), 5})}};
            // Without last_page the refresh reads only the first page, as the "no last page" case
            // (1 request, 1 row) shows.
            if (!c.lastPage.is_null()) answer["last_page"] = c.lastPage;
            return Response::json(answer);
        });
        // A status means the refresh must fail with an ApiException of that code; apiFailure
        // returns that exception.
        if (c.status) {
            EXPECT_EQ(api_test::apiFailure(PosService::refreshCatalog()).statusCode, *c.status);
        } else if (c.failOnPage) {
            EXPECT_THROW(runTask(PosService::refreshCatalog()), DecodeError);
        } else {
            // On success the call returns how many rows it saved, and the kCatalogAt stamp is then
            // present in the store.
            EXPECT_EQ(runTask(PosService::refreshCatalog()), c.saved);
            EXPECT_TRUE(OfflineStore::storedForTest().contains(OfflineStore::kCatalogAt));
        }
        const auto sent = requestsTo("/dashboard/pos/products/catalog");
        ASSERT_EQ(sent.size(), c.requests);
        // Pages are asked for one at a time in order, 1, 2, 3, and never skipped.
        for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(sent[i].param("page"), std::to_string(i + 1));
        const auto kept = runTask(OfflineStore::catalogRaw());
        ASSERT_EQ(kept.size(), static_cast<size_t>(c.saved));
        // Any failure leaves the earlier snapshot in place: its first row is still the one saved
        // at the start of the case.
        if (c.failOnPage) {
            EXPECT_EQ(kept[0]["variant_id"], "old");
        }
    }
}

// The sale's time is the clock's instant in UTC to the millisecond, however the clock's value
// was given (local or UTC), across the turns of a day, a year and a leap day, and before 1970.
TEST_F(PosServiceTest, TheSaleTimeIsTheInstantInUtcToTheMillisecond) {
    // Milliseconds are always three digits and the zone is a literal Z, so the expected text is
    // UTC only after toUTC().
    const QString iso = QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'");
    // Covers a local time, the last millisecond of a year, the first instant of the next, a leap
    // day, the first of March in 2100 (not a leap year), an instant before 1970 and a +03:00
    // offset.
    const std::vector<QDateTime> instants{
        QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7, 42), Qt::LocalTime),
        QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59, 999), Qt::UTC),
        QDateTime(QDate(2027, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(2028, 2, 29), QTime(12, 30, 0, 5), Qt::UTC),
        QDateTime(QDate(2100, 3, 1), QTime(0, 0, 0, 1), Qt::UTC),
        QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 1), Qt::UTC),
        QDateTime(QDate(2026, 3, 29), QTime(2, 30), Qt::OffsetFromUTC, 3 * 3600),
    };
    for (const QDateTime& at : instants) {
        app_clock::setNowForTest([at] { return at; });
        // The expected value comes from Qt's own conversion of the same instant.
        EXPECT_EQ(PosService::soldAtNow(), at.toUTC().toString(iso)) << at.toString(Qt::ISODateWithMs).toStdString();
    }
    // Fixed strings, so the check does not rest on Qt formatting alone.
    app_clock::setNowForTest([] { return QDateTime(QDate(1969, 12, 31), QTime(23, 59, 59, 1), Qt::UTC); });
    EXPECT_EQ(PosService::soldAtNow(), QStringLiteral("1969-12-31T23:59:59.001Z"));
    // Midnight plus 5 ms at +03:00 on 29 February 2028 is 21:00:00.005 UTC on the 28th, so the
    // conversion crosses back over the day.
    app_clock::setNowForTest([] { return QDateTime(QDate(2028, 2, 29), QTime(0, 0, 0, 5), Qt::OffsetFromUTC, 3 * 3600); });
    EXPECT_EQ(PosService::soldAtNow(), QStringLiteral("2028-02-28T21:00:00.005Z"));
}

TEST_F(PosServiceTest, ShiftsWithoutNetworkAreKeptLocally) {
    // Both the open and current-shift calls are dropped, so each call must take its offline path.
    answer("/dashboard/pos/sessions", dropped());
    answer("/dashboard/pos/sessions/current", dropped());
    // Opening balance 250, warehouse w1, alternate opening 0.0.
    const PosSessionResult opened = runTask(PosService::openSessionSmart(250, QStringLiteral("w1"), 0.0));
    EXPECT_TRUE(opened.offline);
    EXPECT_EQ(opened.session->id, QStringLiteral("@offline"));
    EXPECT_EQ(opened.session->sessionNumber, QStringLiteral("شفت محلّي"));
    // The warehouse given at opening is kept locally and served back by shelf().
    EXPECT_EQ(runTask(PosService::shelf()), QStringLiteral("w1"));
    // Offline, the current shift is the cached one.
    const PosSessionResult current = runTask(PosService::currentSessionSmart());
    EXPECT_TRUE(current.offline);
    EXPECT_EQ(current.session->id, QStringLiteral("@offline"));

    // Cleared here so the empty log below proves the close of the local shift sent nothing.
    server.clearRequests();
    // The local shift is closed without asking the server.
    EXPECT_TRUE(runTask(PosService::closeSessionSmart(QStringLiteral("@offline"), 300, std::nullopt, QString())).offline);
    EXPECT_TRUE(server.requests().empty());
    // Closing also removes the cached shift.
    EXPECT_FALSE(runTask(OfflineStore::cachedSessionRaw()).has_value());

    const auto ops = runTask(OfflineStore::queue());
    // Opening and closing are queued in that order, one op each.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].type, QStringLiteral("open_session"));
    // An alternate opening of 0 is not queued.
    EXPECT_EQ(ops[0].payload, Json::parse(R"({"opening_balance":250.0,"warehouse_id":"w1"})"));
    EXPECT_EQ(ops[0].meta, Json::parse(R"({"label":"فتح شفت"})"));
    EXPECT_EQ(ops[1].type, QStringLiteral("close_session"));
    // The std::nullopt and empty string passed to closeSessionSmart add no fields to the queued
    // close.
    EXPECT_EQ(ops[1].payload, Json::parse(R"({"pos_session_id":"@offline","actual_closing":300.0})"));
    EXPECT_EQ(ops[1].meta, Json::parse(R"({"label":"إغلاق شفت"})"));
}

TEST_F(PosServiceTest, RefusalsReachTheCallerAndChangeNothing) {
    // The server refuses the close with 422 and a message.
    answer("/dashboard/pos/sessions/s1/close", Response::json({{"message", "لا يمكن إغلاق الشفت."}}, 422));
    runTask(OfflineStore::cacheSession(Json{{"id", "s1"}}));
    // The refusal's message reaches the caller unchanged.
    EXPECT_EQ(api_test::apiFailure(PosService::closeSessionSmart(QStringLiteral("s1"), 1, std::nullopt, QString()))
                  .message,
              QStringLiteral("لا يمكن إغلاق الشفت."));
    // A refusal is not treated as being offline: the cached shift stays and nothing is queued for
    // later.
    EXPECT_TRUE(runTask(OfflineStore::cachedSessionRaw()).has_value());
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());

    // The currency answer: cached when it comes, the cache without a network, nothing on a refusal.
    answer("/dashboard/pos/currency", Response::json({{"data", {{"enabled", true}, {"rate", 13000}}}}));
    EXPECT_EQ(runTask(PosService::currencySmart())->rate, 13000);
    answer("/dashboard/pos/currency", dropped());
    // A dropped request falls back to the rate cached by the previous answer.
    EXPECT_EQ(runTask(PosService::currencySmart())->rate, 13000);
    answer("/dashboard/pos/currency", Response::json({{"message", "ممنوع"}}, 403));
    // A 403 yields no currency at all, even though a cached rate exists.
    EXPECT_FALSE(runTask(PosService::currencySmart()).has_value());
}

TEST_F(PosServiceTest, InvoicesQuickProductsAndDeletedSales) {
    // The data list holds one object and the number 3; only the object becomes an invoice, and
    // with no paging fields there is no next page.
    answer("/dashboard/pos/transactions", Response::json({{"data", Json::array({Json{{"id", "t1"}}, 3})}}));
    const PosInvoicePage page = runTask(PosService::invoices(2, true));
    EXPECT_FALSE(page.hasMore);
    EXPECT_EQ(page.items.size(), 1u);
    // invoices(2, true) is sent as page=2 and today=1.
    EXPECT_EQ(requestsTo("/dashboard/pos/transactions").back().query, "page=2&today=1");

    answer("/dashboard/pos/products/quick", Response::json({{"data", row("q1", "جديد", "555")}}, 201));
    // The local catalogue holds only v1 before the quick product is made.
    runTask(OfflineStore::saveCatalog({row("v1", "شاي")}));
    // Name, price 10, a blank third text, 0.0 and quantity 4; the request body below shows the
    // blank text and the 0.0 are left out.
    const PosProduct quick = runTask(PosService::quickProduct(QStringLiteral("جديد"), 10, QStringLiteral("  "), 0.0, 4));
    EXPECT_EQ(quick.variantId, QStringLiteral("q1"));
    EXPECT_EQ(requestsTo("/dashboard/pos/products/quick").back().json(),
              Json::parse(R"({"name":"جديد","price":10.0,"quantity":4})"));
    // The created product joins the local catalogue, so a local search for "555" finds it without
    // the server.
    EXPECT_EQ(runTask(PosService::searchLocal(QStringLiteral("555")))[0].variantId, QStringLiteral("q1"));

    // Deleting a queued sale gives its pieces back; deleting an open only removes it.
    PendingOp sale;
    sale.type = QStringLiteral("sale");
    sale.ref = QStringLiteral("s");
    // The second quantity is text, and must still be counted.
    sale.meta = Json{{"items", Json::parse(R"([{"variant_id":"v1","quantity":3},{"variant_id":"q1","quantity":"2"}])")}};
    PendingOp open;
    open.type = QStringLiteral("open_session");
    open.ref = QStringLiteral("o");
    open.meta = Json{{"label", "فتح شفت"}};
    // The open is queued before the sale, so the deletes below run against a queue holding both.
    ASSERT_TRUE(runTask(OfflineStore::enqueue(open)));
    ASSERT_TRUE(runTask(OfflineStore::enqueue(sale)));
    runTask(PosService::deletePendingOp(QStringLiteral("s")));
    runTask(PosService::deletePendingOp(QStringLiteral("o")));
    // Deleting a ref that is not queued changes nothing and does not fail.
    runTask(PosService::deletePendingOp(QStringLiteral("missing")));
    EXPECT_TRUE(runTask(OfflineStore::queue()).empty());
    const auto cat = runTask(OfflineStore::catalog());
    // v1 gets 3 back and q1 gets 2 back from the text quantity; 13 and 12 depend on the stock the
    // fixture's row gives each product.
    EXPECT_EQ(cat[0].stockQuantity, 13);
    EXPECT_EQ(cat[1].stockQuantity, 12);
}

}  // namespace
}  // namespace pos_test
