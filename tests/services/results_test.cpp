// How answers become results: the service records, paging rules, the courier refusal
// states, answers the services reject, and the one shared tutorial request.

#include "services/customers_service.h"
#include "services/dashboard_service.h"
#include "services/debt_service.h"
#include "services/domain_service.h"
#include "services/insights_service.h"
#include "services/inventory_service.h"
#include "services/onboarding_service.h"
#include "services/orders_service.h"
#include "services/products_service.h"
#include "services/shipping_service.h"
#include "shape_table.h"
#include "services/text_util.h"

using namespace services_test;
using namespace std::chrono_literals;

namespace {

// Each case runs one answer through both page decoders, and they differ on defaults. With no meta,
// the orders page reports last page 1 and the stock page 0. Meta given as a list counts as no meta
// for orders. When both values are present, orders take meta.last_page (4) and stock takes the
// top-level last_page, even as the string "3".
TEST(ServiceRecords, OrdersPageAndStockPageFollowTheirPagingRules) {
    struct Case {
        const char* name;
        Json answer;
        // ordersLast and stockLast are the lastPage values expected from OrdersPage and StockPage
        // for the same answer.
        int ordersLast, stockLast;
    };
    const std::vector<Case> cases = {
        {"no meta, no last_page", {{"data", Json::array()}}, 1, 0},
        {"meta without last_page", {{"data", Json::array()}, {"meta", Json::object()}}, 0, 0},
        {"meta as a list counts as none", {{"data", Json::array()}, {"meta", Json::array()}}, 1, 0},
        {"both given", {{"data", Json::array()}, {"meta", {{"last_page", 4}}}, {"last_page", "3"}}, 4, 3},
    };
    for (const Case& c : cases) {
        // Both decoders run in every iteration, so the trace names the case behind a failure.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(OrdersPage::fromJson(c.answer).lastPage, c.ordersLast);
        EXPECT_EQ(StockPage::fromJson(c.answer).lastPage, c.stockLast);
    }
    // The rows mix two objects with a string and a null, and only two items come back, so rows
    // that are not objects are skipped rather than failing the page. The numeric id 7 is read as
    // the text "7", and the string total "1500" is read as the number 1500.
    const Json rows = {{"data", Json::array({{{"id", 7}, {"number", "A-7"}, {"total", "1500"}}, "junk", nullptr,
                                             {{"id", 8}}})}};
    const OrdersPage page = OrdersPage::fromJson(rows);
    ASSERT_EQ(page.items.size(), 2u);
    EXPECT_EQ(page.items[0].id, s("7"));
    EXPECT_EQ(page.items[0].number, s("A-7"));
    EXPECT_DOUBLE_EQ(page.items[0].total, 1500);
    EXPECT_EQ(page.items[1].id, s("8"));
    // variant_id 3 becomes the text "3" and stock_quantity 4 lands in totalQuantity.
    const StockPage stock = StockPage::fromJson(
        {{"data", Json::array({{{"variant_id", 3}, {"stock_quantity", 4}}})}, {"last_page", 2}});
    ASSERT_EQ(stock.items.size(), 1u);
    EXPECT_EQ(stock.items[0].variantId, s("3"));
    EXPECT_EQ(stock.items[0].totalQuantity, 4);
    // A "data" that is an object instead of a list is a decode error, not an empty page.
    EXPECT_THROW(OrdersPage::fromJson({{"data", {{"id", 1}}}}), services::DecodeError);
}

TEST(ServiceRecords, DashboardDataTakesDefaultsForMissingParts) {
    // With only stats present, the chart and recent-order lists come back empty instead of
    // throwing.
    const DashboardData onlyStats = DashboardData::fromJson({{"stats", {{"total_orders", 5}}}});
    EXPECT_TRUE(onlyStats.chartPoints.empty());
    EXPECT_TRUE(onlyStats.recentOrders.empty());
    // Figures are read from the top level, not from "data".
    const DashboardData full = DashboardData::fromJson(
        {{"data", {{"stats", Json::object()}}},
         {"stats", Json::array()},
         {"chart_data", Json::array({{{"date", "2026-12-01"}, {"revenue", 10}}, 3})},
         {"recent_orders", Json::array({{{"id", 1}, {"status", "pending"}}})}});
    // chart_data holds one object and the number 3, and only the object is kept, giving size 1. A
    // stats value that is a list does not throw either.
    EXPECT_EQ(full.chartPoints.size(), 1u);
    ASSERT_EQ(full.recentOrders.size(), 1u);
    EXPECT_EQ(full.recentOrders[0].status, s("pending"));
    // A recent_orders value that is a string throws, unlike a missing recent_orders, which gives
    // an empty list.
    EXPECT_THROW(DashboardData::fromJson({{"recent_orders", "none"}}), services::DecodeError);
}

TEST(ServiceRecords, OnboardingStateCountsOnlyRealBooleans) {
    const OnboardingState state = OnboardingState::fromJson(
        {{"dismissed", "true"},
         {"steps", Json::array({{{"done", true}}, {{"done", 1}}, "x", {{"done", false}}, {{"key", "logo"}}})},
         {"total", "5"},
         {"all_done", 1}});
    // The string "true" and the integer 1 leave both flags false, so only a real JSON boolean sets
    // them.
    EXPECT_FALSE(state.dismissed);
    EXPECT_FALSE(state.allDone);
    // The string "x" is dropped, leaving four steps: done true, done 1, done false and one with no
    // done key. doneCount counts only the first.
    ASSERT_EQ(state.steps.size(), 4u);
    EXPECT_EQ(state.doneCount(), 1);
    // Unlike the flags, total accepts the string "5" as 5.
    EXPECT_EQ(state.total, 5);
    const OnboardingState empty = OnboardingState::fromJson(Json::object());
    EXPECT_TRUE(empty.steps.empty());
    EXPECT_EQ(empty.total, 0);
    EXPECT_TRUE(OnboardingState::fromJson({{"dismissed", true}}).dismissed);
}

TEST(ServiceRecords, ReviewsAndTheirSummary) {
    // With no summary block, every count is 0 and there is no average. A meta last_page of 0 is
    // reported as 1.
    const ReviewsPage missing = ReviewsService::pageFromJson(
        {{"data", Json::array({{{"id", 1}, {"rating", "4"}, {"is_approved", "yes"}, {"merchant_reply", ""}}})},
         {"meta", {{"last_page", 0}}}});
    EXPECT_EQ(missing.lastPage, 1);
    EXPECT_EQ(missing.summary.total, 0);
    EXPECT_EQ(missing.summary.hidden, 0);
    EXPECT_EQ(missing.summary.needsReply, 0);
    EXPECT_FALSE(missing.summary.averageRating.has_value());
    ASSERT_EQ(missing.items.size(), 1u);
    // The rating string "4" is read as 4. The string "yes" does not count as approval, and an
    // empty merchant_reply counts as no reply.
    EXPECT_EQ(missing.items[0].rating, 4);
    EXPECT_FALSE(missing.items[0].approved);
    EXPECT_FALSE(missing.items[0].hasReply());
    // Without a product object, the product name is a null QString.
    EXPECT_EQ(missing.items[0].productName, QString());

    // The name comes from the nested product.name, and needs_reply is accepted as the string "1".
    const ReviewsPage full = ReviewsService::pageFromJson(
        {{"data", Json::array({{{"product", {{"name", "Hat"}}}, {"is_approved", true}, {"merchant_reply", "ok"}}})},
         {"meta", {{"last_page", 3}}},
         {"summary", {{"total", 9}, {"avg_rating", 4.5}, {"hidden", 2}, {"needs_reply", "1"}}}});
    EXPECT_EQ(full.lastPage, 3);
    EXPECT_EQ(full.summary.total, 9);
    EXPECT_EQ(full.summary.averageRating, 4.5);
    EXPECT_EQ(full.summary.hidden, 2);
    EXPECT_EQ(full.summary.needsReply, 1);
    EXPECT_EQ(full.items[0].productName, s("Hat"));
    EXPECT_TRUE(full.items[0].approved);
    EXPECT_TRUE(full.items[0].hasReply());
}

TEST(ServiceRecords, NewsletterTotals) {
    // Here data is an object and not a list, yet the total is still taken from meta.total.
    EXPECT_EQ(NewsletterPage::fromJson({{"data", {{"email", "a@b.c"}}}, {"meta", {{"total", 4}}}}).total, 4);
    // The number 5 in the list is skipped. With no meta, the total falls back to the count of
    // decoded items, which is 1.
    const NewsletterPage listed =
        NewsletterPage::fromJson({{"data", Json::array({{{"email", "a@b.c"}, {"created_at", "x"}}, 5})}});
    ASSERT_EQ(listed.items.size(), 1u);
    EXPECT_EQ(listed.total, 1);
    EXPECT_EQ(listed.items[0].email, s("a@b.c"));
    EXPECT_EQ(NewsletterPage::fromJson({{"data", Json::object()}}).total, 0);
    // A meta.total given as the string "4" throws, so this count must be a JSON number.
    EXPECT_THROW(NewsletterPage::fromJson({{"data", Json::array()}, {"meta", {{"total", "4"}}}}), services::DecodeError);
}

// ---- against the programmable server

class ServiceResults : public ServiceShapes {
protected:
    void answerAll(Response r) {
        // Every method ("*") and every path (".*") gets the same response. It is captured by
        // value, so it outlives the argument.
        server.on("*", ".*", [r](const Request&) { return r; });
    }
};

TEST_F(ServiceResults, CourierAccountChecksTurnRefusalsIntoStates) {
    struct Case {
        const char* name;
        Response response;
        QString state;
        QString message;
    };
    // For a 429 the server's message is replaced by this fixed waiting text. The other refusals
    // pass the server's message through.
    const QString tooOften = s("حاولت كثيرًا في وقت قصير. انتظر دقيقة وحاول مرة أخرى.");
    const std::vector<Case> cases = {
        {"accepted without state", Response::json({{"message", "تم"}}), s("valid"), s("تم")},
        {"server's own state", Response::json({{"state", "pending"}}), s("pending"), QString()},
        {"422 is invalid", Response::json({{"message", "كلمة السر خاطئة"}}, 422), s("invalid"), s("كلمة السر خاطئة")},
        {"429 is unreachable with the waiting text", Response::json({{"message", "بطيء"}}, 429), s("unreachable"),
         tooOften},
        {"503 is unreachable", Response::json({{"message", "الخدمة متوقفة"}}, 503), s("unreachable"),
         s("الخدمة متوقفة")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerAll(c.response);
        const MirsalAccountCheck mirsal = harness::runTask(ShippingService::verifyAccount(s("a@b.c"), s("pw")));
        EXPECT_EQ(mirsal.state, c.state);
        EXPECT_EQ(mirsal.message, c.message);
        const BabelResult babel = harness::runTask(BabelService::verifyAccount(s("pw"), s("me")));
        EXPECT_EQ(babel.state, c.state);
        EXPECT_EQ(babel.message, c.message);
        // A Babel payload is present only in the cases answered with status 200.
        EXPECT_EQ(babel.babel.has_value(), c.response.status == 200);
    }

    // A dropped connection gives no server text, yet the check still reports "unreachable" with a
    // non-empty message.
    Response dropped;
    dropped.drop = true;
    answerAll(dropped);
    const MirsalAccountCheck offline = harness::runTask(ShippingService::verifyAccount(s("a@b.c"), s("pw")));
    EXPECT_EQ(offline.state, s("unreachable"));
    EXPECT_FALSE(offline.message.isEmpty());
}

TEST_F(ServiceResults, BabelActionsReportErrorsAsResults) {
    // A 422 on update becomes state "error" carrying the server's message, not a thrown error. A
    // success gives "ok" with the payload.
    answerAll(Response::json({{"message", "رفض الخادم"}}, 422));
    const BabelResult update = harness::runTask(BabelService::update(true));
    EXPECT_EQ(update.state, s("error"));
    EXPECT_EQ(update.message, s("رفض الخادم"));
    EXPECT_FALSE(update.babel.has_value());
    answerAll(Response::json({{"message", "تم"}, {"enabled", true}}));
    const BabelResult rewired = harness::runTask(BabelService::rewireWebhook());
    EXPECT_EQ(rewired.state, s("ok"));
    EXPECT_EQ(rewired.message, s("تم"));
    EXPECT_TRUE(rewired.babel.has_value());
}

TEST_F(ServiceResults, TwoTutorialCallsShareOneRequestAndAFailureStaysForTheRun) {
    // The tutorials slot is shared, so it is cleared here and again at the end to keep other tests
    // from seeing it.
    InsightsService::resetTutorialsForTest();
    Response slow = Response::json({{"data", {{"products", "https://help.example/p"}}}});
    // The 200 ms delay keeps the first request in flight while the second call starts.
    slow.delayMs = 200;
    answerAll(slow);
    struct Both {
        Json first, second;
    };
    const Both both = harness::runTask([]() -> QCoro::Task<Both> {
        // Both tasks are created before either is awaited. The request count of 1 below shows the
        // second call joins the first one's request.
        auto a = InsightsService::tutorials();
        auto b = InsightsService::tutorials();
        Json first = co_await std::move(a);
        Json second = co_await std::move(b);
        co_return Both{first, second};
    }());
    EXPECT_EQ(server.requestCount("GET", api_test::api("/dashboard/tutorials")), 1u);
    EXPECT_EQ(both.first, both.second);
    EXPECT_EQ(both.first["products"], "https://help.example/p");
    // Later calls answer from the slot.
    EXPECT_EQ(harness::runTask(InsightsService::tutorials()), both.first);
    EXPECT_EQ(server.requestCount("GET", api_test::api("/dashboard/tutorials")), 1u);

    // After a reset, a 503 yields an empty object. A later good answer is not fetched, because the
    // count stays at 1 after clearRequests, so the failure is kept for the run.
    InsightsService::resetTutorialsForTest();
    server.clearRequests();
    answerAll(Response::json({{"message", "x"}}, 503));
    EXPECT_EQ(harness::runTask(InsightsService::tutorials()), Json::object());
    answerAll(Response::json({{"data", {{"x", "y"}}}}));
    EXPECT_EQ(harness::runTask(InsightsService::tutorials()), Json::object());
    EXPECT_EQ(server.requestCount("GET", api_test::api("/dashboard/tutorials")), 1u);

    InsightsService::resetTutorialsForTest();
    // A data value that is a list also yields an empty object.
    answerAll(Response::json({{"data", Json::array({1})}}));
    EXPECT_EQ(harness::runTask(InsightsService::tutorials()), Json::object());
    InsightsService::resetTutorialsForTest();
}

TEST_F(ServiceResults, AnswersThatCarryNoValueGiveNoneInsteadOfAMadeUpOne) {
    answerAll(Response::json({{"message", "ok"}}));
    // Without data.current_stock the result is none. The string "12" reads as 12, and a stock of 0
    // stays 0 instead of becoming none.
    EXPECT_EQ(harness::runTask(InventoryService::adjust(s("set"), QString(), 3, s("1"))), std::nullopt);
    answerAll(Response::json({{"data", {{"current_stock", "12"}}}}));
    EXPECT_EQ(harness::runTask(InventoryService::adjust(s("set"), QString(), 3, s("1"))), 12);
    answerAll(Response::json({{"data", {{"current_stock", 0}}}}));
    EXPECT_EQ(harness::runTask(InventoryService::adjust(s("set"), QString(), 0, s("1"))), 0);

    answerAll(Response::json({{"data", Json::array()}}));
    // An empty data list and a 500 both give none instead of an error.
    EXPECT_EQ(harness::runTask(ProductsService::fxGuard()), std::nullopt);
    answerAll(Response::json({{"message", "x"}}, 500));
    EXPECT_EQ(harness::runTask(ProductsService::fxGuard()), std::nullopt);

    answerAll(Response::json({{"data", {{"name", "x"}}}}));
    // A data object without an id gives no product id, and duplicate gives an empty QString for
    // the same answer.
    EXPECT_EQ(harness::runTask(ProductsService::createProduct(true, s("a"), QString(), 1, true, Json::array(), {})),
              std::nullopt);
    EXPECT_EQ(harness::runTask(ProductsService::duplicate(s("3"))), QString());
}

TEST_F(ServiceResults, SmallResultRules) {
    struct BulkCase {
        Json answer;
        int affected;
    };
    // With two ids passed, an empty answer gives 2, as do the string "3" under affected and
    // changed 2.9. A count of 7 wins over changed 1.
    for (const BulkCase& c : std::vector<BulkCase>{{{{"affected", "3"}}, 2},
                                                   {{{"changed", 2.9}}, 2},
                                                   {{{"count", 7}, {"changed", 1}}, 7},
                                                   {Json::object(), 2}}) {
        SCOPED_TRACE(c.answer.dump());
        answerAll(Response::json(c.answer));
        EXPECT_EQ(harness::runTask(ProductsService::bulk(s("delete"), {s("1"), s("2")})), c.affected);
    }

    answerAll(Response::json({{"id", 5}, {"name", "top"}, {"data", {{"id", 6}, {"name", "inner"}}}}));
    // The top-level name wins when the answer carries id and name itself. When it does not, detail
    // falls back to the nested data.
    EXPECT_EQ(harness::runTask(ProductsService::detail(s("5"))).name, s("top"));
    answerAll(Response::json({{"data", {{"id", 6}, {"name", "inner"}}}}));
    EXPECT_EQ(harness::runTask(ProductsService::detail(s("6"))).name, s("inner"));

    answerAll(Response::json({{"message", ""}}));
    // An empty message returns an empty string, while a missing message returns a built-in
    // confirmation text. The domain save and remove calls also return their own texts for an empty
    // answer.
    EXPECT_EQ(harness::runTask(OrdersService::sendConfirmation(s("1"))), QString());
    answerAll(Response::json(Json::object()));
    EXPECT_EQ(harness::runTask(OrdersService::sendConfirmation(s("1"))), s("تم إرسال التأكيد للعميل"));
    EXPECT_EQ(harness::runTask(DomainService::save(s("a.example"))).message, s("تم الحفظ."));
    EXPECT_EQ(harness::runTask(DomainService::remove()).message, s("أُلغي الربط."));
    // For an empty object, the order detail and the dispatch both throw DecodeError.
    EXPECT_THROW(harness::runTask(OrdersService::detail(s("1"))), services::DecodeError);
    EXPECT_THROW(harness::runTask(ShippingService::dispatchOrder(s("1"))), services::DecodeError);

    answerAll(Response::json({{"urls", Json::array({""})}, {"url", "https://x.example/w.pdf"}}));
    // The urls list holding only an empty string gives way to url. An empty answer gives a list
    // with one empty string.
    EXPECT_EQ(harness::runTask(ShippingService::waybillUrls({s("1")})), QStringList{s("https://x.example/w.pdf")});
    answerAll(Response::json(Json::object()));
    EXPECT_EQ(harness::runTask(ShippingService::waybillUrls({s("1")})), QStringList{QString()});

    // ApiClient::currency is static state, and the debtor list reports it because the answer names
    // no currency.
    ApiClient::currency = s("TRY");
    answerAll(Response::json({{"data", Json::array({{{"customer", {{"id", 1}, {"name", "Sam"}}}, {"balance", 5}}})}}));
    const DebtorsList debtors = harness::runTask(DebtService::debtors(QString()));
    EXPECT_EQ(debtors.currency, s("TRY"));
    // With no totals in the answer, customers and total are 0 even though one debtor with balance
    // 5 is listed.
    EXPECT_EQ(debtors.customers, 0);
    EXPECT_EQ(debtors.total, 0);
    ASSERT_EQ(debtors.items.size(), 1u);
    EXPECT_EQ(debtors.items[0].name, s("Sam"));
    // Forgive returns 0 for this answer, while opening throws DecodeError.
    EXPECT_EQ(harness::runTask(DebtService::forgive(s("1"), QString(), 5)), 0);
    EXPECT_THROW(harness::runTask(DebtService::opening(s("1"), std::nullopt, QString(), std::nullopt, 5, s("r"))),
                 services::DecodeError);
}

}  // namespace
