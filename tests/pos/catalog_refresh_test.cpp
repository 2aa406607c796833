// The catalogue's download and replace run beside the counter's other work: a sale made
// while a download is under way, two downloads that cross, and the program closing while a
// replace is being written.

#include <functional>
#include <future>
#include <mutex>

#include "pos_fixture.h"
#include "core/attempt.h"
#include "services/pos_service.h"

namespace pos_test {
namespace {

using fakestore::Request;
using fakestore::Response;

class CatalogRefreshTest : public PosTest {
protected:
    // Pumps the event loop until `done` holds (bounded in rounds, not in time).
    static bool pumpUntil(const std::function<bool()>& done) {
        for (int i = 0; i < 4000 && !done(); ++i) harness::drainEvents(5);
        return done();
    }
    size_t catalogRequests() const { return requestsTo("/dashboard/pos/products/catalog").size(); }

    // The catalogue page answers the n-th download (from 1) only once `gate` opens, when it
    // is one of `held`; each answer names its download in the row's product name.
    void serveCatalog(std::shared_future<void> gate, std::vector<int> held, Json stock = 10) {
        auto calls = std::make_shared<int>(0);
        auto lock = std::make_shared<std::mutex>();
        server.on("GET", api("/dashboard/pos/products/catalog"), [=](const Request&) {
            int n = 0;
            {
                std::lock_guard<std::mutex> guard(*lock);
                n = ++*calls;
            }
            if (std::find(held.begin(), held.end(), n) != held.end()) gate.wait();
            return Response::json(
                {{"data", Json::array({row("v1", "download " + std::to_string(n), "", "", stock)})}, {"last_page", 1}});
        });
    }

    static PendingOp saleOf(const std::string& variant, int quantity) {
        PendingOp op;
        op.type = QStringLiteral("sale");
        op.ref = offline_store::generateUuidV4();
        op.payload = Json{{"client_reference", op.ref.toStdString()}};
        op.createdAt = QStringLiteral("2026-12-14T10:00:00.000Z");
        op.meta = Json{{"items", Json::array({Json{{"variant_id", variant}, {"quantity", quantity}}})}};
        return op;
    }
};

TEST_F(CatalogRefreshTest, ASaleQueuedDuringADownloadIsKeptAndItsPiecesStayOffTheNewRows) {
    runTask(OfflineStore::saveCatalog({row("v1", "old", "", "", 10)}));
    std::promise<void> open;
    serveCatalog(open.get_future().share(), {1}, 10);

    auto refreshing = PosService::refreshCatalog();
    ASSERT_TRUE(pumpUntil([&] { return catalogRequests() == 1; }));
    // The store answered the download before it heard of this sale.
    const PendingOp sale = saleOf("v1", 3);
    ASSERT_TRUE(runTask(OfflineStore::enqueueWithStock(sale, {{QStringLiteral("v1"), -3}})));
    open.set_value();
    EXPECT_EQ(runTask(std::move(refreshing)), 1);

    const auto rows = runTask(OfflineStore::catalogRaw());
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]["product_name"], "download 1");
    EXPECT_EQ(rows[0]["stock_quantity"], 7);
    const auto queue = runTask(OfflineStore::queue());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].ref, sale.ref);

    // A sale queued before the download began is the store's figure to give (or not): the
    // next download is not lowered by it again.
    std::promise<void> none;
    none.set_value();
    serveCatalog(none.get_future().share(), {}, 10);
    EXPECT_EQ(runTask(PosService::refreshCatalog()), 1);
    EXPECT_EQ(runTask(OfflineStore::catalogRaw())[0]["stock_quantity"], 10);
    EXPECT_EQ(runTask(OfflineStore::pendingCount()), 1);
}

TEST_F(CatalogRefreshTest, AnOlderDownloadAnsweredLastNeverLandsOverANewerOne) {
    runTask(OfflineStore::saveCatalog({row("v1", "old")}));
    std::promise<void> open;
    serveCatalog(open.get_future().share(), {1});

    auto first = PosService::refreshCatalog();
    ASSERT_TRUE(pumpUntil([&] { return catalogRequests() == 1; }));
    EXPECT_EQ(runTask(PosService::refreshCatalog()), 1);
    EXPECT_EQ(runTask(OfflineStore::catalogRaw())[0]["product_name"], "download 2");
    open.set_value();
    (void)runTask(std::move(first));
    EXPECT_EQ(runTask(OfflineStore::catalogRaw())[0]["product_name"], "download 2");
}

TEST_F(CatalogRefreshTest, ClosingWhileAReplaceIsWrittenKeepsItWholeAndTheQueueIntact) {
    const PendingOp sale = saleOf("v1", 1);
    ASSERT_TRUE(runTask(OfflineStore::enqueue(sale)));
    constexpr int kRows = 3000;
    server.on("GET", api("/dashboard/pos/products/catalog"), [](const Request&) {
        Json data = Json::array();
        for (int i = 0; i < kRows; ++i) {
            const std::string number = std::to_string(i);
            data.push_back(row("v" + number, "صنف " + number));
        }
        return Response::json({{"data", data}, {"last_page", 1}});
    });
    auto refreshing = PosService::refreshCatalog();
    // The program ends as soon as the answer is in: the replace under way is finished
    // before the files are closed, never cut in the middle.
    ASSERT_TRUE(pumpUntil([&] { return catalogRequests() == 1; }));
    for (int round = 0; round < 20; ++round) {
        harness::drainEvents(1);
        OfflineStore::close();
    }
    EXPECT_EQ(runTask(std::move(refreshing)), kRows);
    OfflineStore::dropCachesForTest();
    EXPECT_EQ(runTask(OfflineStore::catalogRaw()).size(), static_cast<size_t>(kRows));
    const auto queue = runTask(OfflineStore::queue());
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0].ref, sale.ref);
}

// A server that never says the catalogue is over: the download stops at an empty page before
// the last, at a page that repeats the one before, or past the row cap, fails, and the stored
// catalogue stays as it was.
TEST_F(CatalogRefreshTest, ADownloadWithoutEndStopsAndKeepsTheStoredCatalogue) {
    struct Case {
        const char* name;
        std::function<Json(int page)> rows;  // the rows of a page
        int64_t lastPage;
        int pagesAsked;  // -1: it succeeds
    };
    const auto distinct = [](int page) {
        Json data = Json::array();
        for (int i = 0; i < 20; ++i) {
            const std::string number = std::to_string(page * 100 + i);
            data.push_back(row("v" + number, "صنف"));
        }
        return data;
    };
    // The same rows with an entry that is not a row among them, the entry the same on every
    // page or telling the pages apart.
    const auto withStray = [&](int page, Json stray) {
        Json data = distinct(1);
        data.insert(data.begin() + 7, std::move(stray));
        return data;
    };
    const Case cases[] = {
        {"an empty page before the last", [&](int page) { return page == 1 ? distinct(1) : Json::array(); }, 1000000000, 2},
        {"the same page again and again", [&](int) { return distinct(1); }, 1000000000, 2},
        {"the same page with a stray entry again and again", [&](int) { return withStray(1, "x"); }, 1000000000, 2},
        {"rows without end", distinct, 1000000000, 6},
        {"three honest pages", distinct, 3, -1},
        {"three pages told apart by a stray entry alone", [&](int page) { return withStray(page, page); }, 3, -1},
        {"three pages told apart by where a stray entry stands",
         [&](int page) {
             Json data = distinct(1);
             data.insert(data.begin() + page, nullptr);
             return data;
         },
         3, -1},
    };
    const size_t cap = PosService::catalogRowCap;
    PosService::catalogRowCap = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runTask(OfflineStore::saveCatalog({row("kept", "المحفوظ")}));
        const size_t before = catalogRequests();
        server.on("GET", api("/dashboard/pos/products/catalog"), [&c](const Request& r) {
            const int page = std::stoi(r.param("page"));
            return Response::json({{"data", c.rows(page)}, {"last_page", c.lastPage}});
        });
        auto attempt = async::attempt(PosService::refreshCatalog());
        const auto result = runTask(std::move(attempt));
        const auto rows = runTask(OfflineStore::catalogRaw());
        if (c.pagesAsked < 0) {
            ASSERT_TRUE(result.ok());
            EXPECT_EQ(rows.size(), 60u);
            continue;
        }
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(catalogRequests() - before, static_cast<size_t>(c.pagesAsked));
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]["variant_id"], "kept");
    }
    PosService::catalogRowCap = cap;
}

}  // namespace
}  // namespace pos_test
