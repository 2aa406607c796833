/*
 * Drives the orders list screen against the seeded fake store: paging on scroll, status chips,
 * search, cached first pages, selection with bulk status changes, and export. The fixture class
 * opens the screen, finds cards by their orderId property and reads status chips by their shown
 * labels. Each test waits on what is visible and counts the GET requests to /dashboard/orders that
 * the fake server recorded, so it checks both what the screen shows and how many loads that cost.
 * A handler set with server.on mid-test changes every later answer on that path.
 */
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "kit/controls.h"
#include "orders/orders_fixture.h"
#include "screens/orders/orders_screen.h"
#include "services/orders_service.h"
#include "widgets/filter_chip.h"
#include "widgets/elided_label.h"
#include "widgets/status_chip.h"

namespace orders_test {
namespace {

class OrdersScreenTest : public OrdersTest {
protected:
    // The opened screen is kept in screen so tests can read its title and compare it with the
    // router's current page; an empty status opens the unfiltered list.
    OrdersScreen* openList(const QString& status = {}) {
        screen = open<OrdersScreen>(status);
        return screen;
    }
    std::vector<QWidget*> cards() const { return visible<QWidget>("orderCard"); }
    // As a set, order and repeats drop out, so a filter check holds however many cards share one
    // status.
    QSet<QString> statusSet() const {
        const QStringList all = statuses();
        return QSet<QString>(all.begin(), all.end());
    }
    // Reads the labels of the status chips, so tests compare the texts a person sees rather than
    // the status keys sent to the server.
    QStringList statuses() const {
        QStringList out;
        for (auto* chip : visible<StatusChip>("orderStatus")) out << chip->label();
        return out;
    }
    // Cards are drawn anew on every change and show on the next turn of the event loop.
    QWidget* waitCard(const std::string& id) {
        // The card is looked up again on each poll, because a redraw replaces the widget that an
        // earlier lookup returned.
        QWidget* card = nullptr;
        (void)until([&] { return (card = cardOf(id)) != nullptr; });
        return card;
    }
    QWidget* firstCard() {
        (void)until([&] { return !cards().empty(); });
        // cards() is asked again after the wait because the wait can end with no card at all;
        // nullptr then reaches the caller's ASSERT_NE or press.
        return cards().empty() ? nullptr : cards().front();
    }
    // Linear scan on the orderId property; nullptr when no visible card carries that id, which
    // tests use to show that an order has left the list.
    QWidget* cardOf(const std::string& id) const {
        for (QWidget* c : cards())
            if (c->property("orderId").toString() == QString::fromStdString(id)) return c;
        return nullptr;
    }
    // Moving the bar to its maximum is what makes the screen ask for the next page; find picks the
    // shown list when a popped page still holds one.
    void scrollToEnd() {
        auto* list = find<QScrollArea>("ordersList");
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
    }
    // The desktop's long press.
    static void press(QWidget* card) {
        ASSERT_NE(card, nullptr);
        // A null card ends this helper with a failure before QTest is given it; the click lands on
        // the card's centre.
        QTest::mouseClick(card, Qt::RightButton, {}, card->rect().center());
    }
    // Counts every list load, whatever its page, status or search, so tests measure reloads as the
    // difference from a count taken earlier.
    size_t listRequests() const { return requests("GET", "/dashboard/orders").size(); }

    OrdersScreen* screen = nullptr;
};

// The seed holds 45 orders in pages of 20, so the cards go 20, then 40, then 45, and a scroll
// after the last page must ask for nothing.
TEST_F(OrdersScreenTest, PagesThroughTheListUpToTheLastPageOfThefirstAnswer) {
    openList();
    ASSERT_TRUE(until([&] { return cards().size() == 20; }));
    auto first = requests("GET", "/dashboard/orders");
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].query, "page=1&per_page=20");  // neither status nor search
    // Every status is on the first page.
    for (const char* s : {"قيد الانتظار", "مؤكد", "قيد التجهيز", "تم الشحن", "تم التسليم", "ملغي", "مسترجع"})
        EXPECT_TRUE(statuses().contains(u(s))) << s;

    scrollToEnd();
    ASSERT_TRUE(until([&] { return cards().size() == 40; }));
    scrollToEnd();
    ASSERT_TRUE(until([&] { return cards().size() == 45; }));
    // Draining before and after the final scroll lets any wrongly asked fourth page reach the
    // request count.
    harness::drainEvents(50);
    scrollToEnd();
    harness::drainEvents(100);
    const auto all = requests("GET", "/dashboard/orders");
    ASSERT_EQ(all.size(), 3u);  // the third page was the last: nothing more is asked
    // Later pages go out with the page parameter counting up from 1.
    EXPECT_EQ(all[1].param("page"), "2");
    EXPECT_EQ(all[2].param("page"), "3");
}

// Every page answers three rows with last_page 2, so six cards fit the window without a scroll
// bar; the screen must ask for page 2 by itself and then stop.
TEST_F(OrdersScreenTest, AFirstPageThatFitsTheWindowBringsTheNextWithoutScrolling) {
    server.on("GET", api("/dashboard/orders"), [](const Request& r) {
        const std::string page = r.param("page");
        Json rows = Json::array();
        for (int i = 0; i < 3; ++i) {
            // Ids such as 1-0 and 2-2 are built from the page, so rows of the two pages never
            // collide.
            const std::string id = page + "-" + std::to_string(i);
            rows.push_back({{"id", id}, {"number", "ORD-" + id}, {"customer", "x"}, {"total", 100}, {"status", "pending"}});
        }
        return Response::json({{"data", rows}, {"meta", {{"last_page", 2}}}});
    });
    openList();
    ASSERT_TRUE(until([&] { return cards().size() == 6; }));
    // The drain gives an unwanted third request time to show before the count is checked.
    harness::drainEvents(100);
    const auto all = requests("GET", "/dashboard/orders");
    ASSERT_EQ(all.size(), 2u);  // the second page was the last
    EXPECT_EQ(all[1].param("page"), "2");
}

TEST_F(OrdersScreenTest, ChipsFilterAndTheSameChipReloads) {
    openList(QStringLiteral("pending"));
    ASSERT_TRUE(until([&] { return !cards().empty(); }));
    // Opening with pending selects that chip and sends the status as the query's status parameter.
    EXPECT_TRUE(find<FilterChip>("chip_pending")->isSelected());
    EXPECT_EQ(requests("GET", "/dashboard/orders").back().param("status"), "pending");
    EXPECT_EQ(statusSet(), QSet<QString>{u("قيد الانتظار")});

    click(find("chip_shipped"));
    ASSERT_TRUE(until([&] { return statusSet() == QSet<QString>{u("تم الشحن")}; }));
    EXPECT_TRUE(find<FilterChip>("chip_shipped")->isSelected());
    EXPECT_FALSE(find<FilterChip>("chip_pending")->isSelected());
    // Clicking the chip that is already selected still reloads: the count must rise by exactly
    // one.
    const size_t before = listRequests();
    click(find("chip_shipped"));
    ASSERT_TRUE(until([&] { return listRequests() == before + 1; }));

    // A status with no orders says so, without the share button of an empty store.
    server.on("GET", api("/dashboard/orders"), [](const Request&) {
        // From here on every list answer is empty with last_page 1, whatever the filter.
        return Response::json({{"data", Json::array()}, {"meta", {{"last_page", 1}}}});
    });
    click(find("chip_cancelled"));
    ASSERT_TRUE(until([&] { return shown("ordersEmptyFiltered"); }));
    EXPECT_FALSE(shown("shareStore"));
    // Back on the unfiltered list, the same empty answer shows ordersEmpty together with the share
    // button.
    click(find("chip_all"));
    ASSERT_TRUE(until([&] { return shown("ordersEmpty") && shown("shareStore"); }));
}

// Two chips are clicked back to back and the first answer arrives late; the screen must keep the
// shipped list rather than let the pending answer overwrite it.
TEST_F(OrdersScreenTest, AnOvertakenFirstPageIsDropped) {
    openList();
    ASSERT_TRUE(until([&] { return !cards().empty(); }));
    // The pending list answers late, after the shipped one chosen next.
    server.on("GET", api("/dashboard/orders"), [](const Request& r) {
        const bool pending = r.param("status") == "pending";
        const Json row = {{"id", pending ? "p1" : "s1"}, {"number", pending ? "ORD-P" : "ORD-S"}, {"customer", "x"},
                          {"total", 100}, {"status", pending ? "pending" : "shipped"}};
        Response resp = Response::json({{"data", Json::array({row})}, {"meta", {{"last_page", 1}}}});
        // 400 ms against 0 fixes the order in which the answers arrive.
        resp.delayMs = pending ? 400 : 0;
        return resp;
    });
    // With the cache cleared, both chip clicks go to the server and neither page can show from
    // memory.
    SwrCache::clear();
    click(find("chip_pending"));
    click(find("chip_shipped"));
    ASSERT_TRUE(until([&] { return statusSet() == QSet<QString>{u("تم الشحن")}; }));
    // The late answer has arrived (it is kept for next time) and changed nothing on screen.
    ASSERT_TRUE(until([&] { return SwrCache::peek<OrdersPage>(QStringLiteral("orders|pending|")).has_value(); }));
    // A short drain gives the late answer a chance to redraw before the screen is checked.
    harness::drainEvents(50);
    EXPECT_EQ(statusSet(), QSet<QString>{u("تم الشحن")});
    EXPECT_EQ(cardOf("p1"), nullptr);
}

TEST_F(OrdersScreenTest, SearchWaitsForTheLastKeystrokeAndSendsTheTextAsTyped) {
    openList();
    ASSERT_TRUE(until([&] { return cards().size() == 20; }));
    auto* field = find<QLineEdit>("orderSearch");
    // keyClicks types all five characters at once; right after, the count is still 1, and the
    // search goes out later as a single request.
    QTest::keyClicks(field, QStringLiteral("Omar "));
    EXPECT_EQ(listRequests(), 1u);  // nothing yet while typing
    ASSERT_TRUE(until([&] { return listRequests() == 2u; }));
    // The trailing space reaches the server unchanged, so the text is not trimmed.
    EXPECT_EQ(requests("GET", "/dashboard/orders").back().param("search"), "Omar ");
    // A list that is shorter than 20 but not empty shows that the matching orders replaced the
    // full first page.
    ASSERT_TRUE(until([&] {
        const auto c = cards();
        return !c.empty() && c.size() < 20;
    }));
    // Every customer still on screen is the one the search matched.
    for (auto* name : visible<ElidedLabel>("orderCustomer")) EXPECT_EQ(name->text(), QStringLiteral("Omar Haddad"));
    harness::drainEvents(50);
    EXPECT_EQ(listRequests(), 2u);  // one request for the whole word
}

TEST_F(OrdersScreenTest, CachedFirstPageStaysWhenTheServerFails) {
    openList();
    ASSERT_TRUE(until([&] { return cards().size() == 20; }));
    // The key holds the status and the search, both empty here; the pending key used earlier
    // follows the same pattern.
    EXPECT_TRUE(SwrCache::holds(QStringLiteral("orders||")));
    root->pop();
    // The drain lets the popped screen go before a new one opens.
    harness::drainEvents(20);

    // From here on every list request fails with status 500.
    failing("GET", "/dashboard/orders");
    openList();
    // The cached page is on screen, and stays when the refresh fails.
    ASSERT_TRUE(until([&] { return cards().size() == 20u; }));
    // Two requests in all: the cache did not stop the refresh, and the failed refresh left the
    // cached cards up.
    ASSERT_TRUE(until([&] { return listRequests() == 2u; }));
    harness::drainEvents(100);
    EXPECT_EQ(cards().size(), 20u);
    EXPECT_FALSE(shown("ordersError"));

    // Without a cached page the failure shows with a retry.
    click(find("chip_delivered"));
    ASSERT_TRUE(until([&] { return shown("ordersError"); }));
}

// Three processing orders are selected by one press and two taps. The second gets a delayed 422
// while the others succeed, and one snack must report both counts along with the failing order's
// number and the server's message.
TEST_F(OrdersScreenTest, BulkStatusChangeReportsEachOutcome) {
    openList(QStringLiteral("processing"));
    ASSERT_TRUE(until([&] { return cards().size() >= 3; }));
    std::vector<std::string> ids;
    // Ids are read before any press because cards are redrawn, which leaves the pointers in
    // cards() stale.
    for (int i = 0; i < 3; ++i) ids.push_back(cards()[i]->property("orderId").toString().toStdString());
    press(waitCard(ids[0]));
    ASSERT_TRUE(until([&] { return shown("bulkStatus"); }));
    EXPECT_EQ(screen->title(), u("1 محدّد"));
    // While selecting, a tap toggles instead of opening.
    click(waitCard(ids[1]));
    ASSERT_TRUE(until([&] { return screen->title() == u("2 محدّد"); }));
    click(waitCard(ids[2]));
    ASSERT_TRUE(until([&] { return screen->title() == u("3 محدّد"); }));
    // Depth stays 1: the taps toggled the selection and opened no order page.
    EXPECT_EQ(root->depth(), 1);

    // The second order fails on the server; the run goes on.
    server.on("PATCH", api("/dashboard/orders/" + ids[1] + "/status"), [](const Request&) {
        Response r = Response::json({{"message", "الطلب مقفل"}}, 422);
        // The delay keeps one change out while the others finish, so the bulk button's busy state
        // can be observed.
        r.delayMs = 300;
        return r;
    });
    // The order number is the label's text before the separator; the snack names the failed order
    // by it.
    const QString failedNumber = waitCard(ids[1])->findChild<QLabel*>(QStringLiteral("orderNumber"))->text().section(u(" · "), 0, 0);
    const size_t before = listRequests();
    // A second press while the question is open asks nothing more.
    click(find("bulkStatus"));
    click(find("bulkStatus"));
    ASSERT_NE(top("bulkStatusSheet"), nullptr);
    // top waits for the sheet to show; the drain then gives a second sheet time to appear if the
    // second click had opened one.
    harness::drainEvents(50);
    EXPECT_EQ(visible<QWidget>("bulkStatusSheet").size(), 1u);
    auto* bulk = find<kit::BusyButton>("bulkStatus");
    EXPECT_FALSE(bulk->isEnabled());
    EXPECT_FALSE(bulk->isBusy()) << "a question is not the work yet";
    EXPECT_FALSE(find("selectAll")->isEnabled()) << "the selection stays as it was asked about";
    clickShown("bulkTarget_shipped");
    EXPECT_TRUE(until([&] { return bulk->isBusy(); })) << "the changes are sent";
    // Two succeeded and one failed; the message ends with the failed order's number and the
    // server's text.
    ASSERT_TRUE(sawSnack(u("صار 2 «تم الشحن»، وما مشي 1: ") + failedNumber + u(": الطلب مقفل")));
    EXPECT_EQ(requests("PATCH", "/dashboard/orders/" + ids[0] + "/status").size(), 1u);
    EXPECT_EQ(requests("PATCH", "/dashboard/orders/" + ids[2] + "/status").size(), 1u);
    // Each change sends only the target status as its body.
    EXPECT_EQ(requests("PATCH", "/dashboard/orders/" + ids[0] + "/status")[0].body, R"({"status":"shipped"})");
    ASSERT_TRUE(until([&] { return !shown("bulkStatus"); }));  // the selection is emptied
    EXPECT_EQ(screen->title(), u("الطلبات"));
    EXPECT_EQ(requests("PATCH", "/dashboard/orders/" + ids[1] + "/status").size(), 1u);
    // The list loads once after the run; the notices its own changes moved ask nothing more.
    harness::drainEvents(200);
    // Exactly one list load after the run, counted from before the sheet opened.
    EXPECT_EQ(listRequests(), before + 1);
    EXPECT_TRUE(find("bulkStatus")->isEnabled());
    EXPECT_TRUE(find("selectAll")->isEnabled());
}

// Opening an order and popping back must not reload; changing its status there must reload once
// and drop it from the pending list.
TEST_F(OrdersScreenTest, AChangeOnAnOrdersPageShowsOnReturnAndAVisitAloneAsksNothing) {
    openList(QStringLiteral("pending"));
    QWidget* card = firstCard();
    ASSERT_NE(card, nullptr);
    const std::string id = card->property("orderId").toString().toStdString();
    const size_t loaded = listRequests();

    // Looking at an order and coming back: the list is as it was, nothing is asked again.
    click(card);
    ASSERT_TRUE(until([&] { return shown("orderHeader"); }));
    root->pop();
    ASSERT_TRUE(until([&] { return root->currentPage() == screen; }));
    // The drain gives any reload time to be sent before the count is checked.
    harness::drainEvents(200);
    EXPECT_EQ(listRequests(), loaded);

    // Its status changed on its own page: back on the list, the order has left the filter.
    click(waitCard(id));
    ASSERT_TRUE(until([&] { return shown("moveTo_confirmed"); }));
    click(find("moveTo_confirmed"));
    // The status change is confirmed in a dialog before it is sent.
    clickShown("statusDialogOk");
    ASSERT_TRUE(sawSnack(u("تم تغيير حالة الطلب إلى «مؤكد»")));
    root->pop();
    ASSERT_TRUE(until([&] { return root->currentPage() == screen; }));
    // Waiting for a non-empty list as well as the missing card ensures the reload has finished,
    // not just that the old cards were cleared.
    ASSERT_TRUE(until([&] { return cardOf(id) == nullptr && !cards().empty(); }));
    harness::drainEvents(200);
    EXPECT_EQ(listRequests(), loaded + 1);
}

TEST_F(OrdersScreenTest, CancellingSeveralAsksFirstAndBackClearsTheSelection) {
    openList(QStringLiteral("pending"));
    ASSERT_TRUE(until([&] { return cards().size() >= 2; }));
    const std::string a = cards()[0]->property("orderId").toString().toStdString();
    press(firstCard());
    ASSERT_TRUE(until([&] { return shown("bulkStatus"); }));
    // handle() returns true while it uses the back key to empty the selection, then false once
    // nothing is left to handle.
    EXPECT_TRUE(BackHandlers::handle());  // the back key empties the selection first
    ASSERT_TRUE(until([&] { return !shown("bulkStatus"); }));
    EXPECT_FALSE(BackHandlers::handle());

    // The card is pressed again because the back key emptied the selection.
    press(firstCard());
    click(find("bulkStatus"));
    // Choosing cancelled opens its own confirmation instead of sending at once.
    clickShown("bulkTarget_cancelled");
    ASSERT_NE(top("bulkCancelDialog"), nullptr);
    clickShown("bulkCancelDialogCancel");
    // Declining closes the dialog and the sheet together, and nothing was sent for the selected
    // order.
    ASSERT_TRUE(gone("bulkCancelDialog"));
    ASSERT_TRUE(gone("bulkStatusSheet"));
    EXPECT_TRUE(requests("PATCH", "/dashboard/orders/" + a + "/status").empty());

    // The selection survived the declined dialog, so the bulk button is still there.
    click(find("bulkStatus"));
    clickShown("bulkTarget_cancelled");
    clickShown("bulkCancelDialogOk");
    ASSERT_TRUE(sawSnack(u("صار 1 طلب «ملغي»")));
}

// The delivered filter goes with the export, the search goes empty, and the saved workbook, named
// after the from and to dates, reaches the share fake.
TEST_F(OrdersScreenTest, ExportHandsTheWorkbookToTheShareFacility) {
    openList(QStringLiteral("delivered"));
    ASSERT_TRUE(until([&] { return !cards().empty(); }));
    click(find("exportOrders"));
    clickShown("exportRange_30");
    // The wait is on the share fake receiving a file, which follows the finished download.
    ASSERT_TRUE(until([&] { return !fakes().share->files.isEmpty(); }));
    const auto asked = requests("GET", "/dashboard/orders/export");
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].param("format"), "xlsx");
    EXPECT_EQ(asked[0].param("status"), "delivered");
    EXPECT_TRUE(asked[0].param("search").empty());
    const QFileInfo file(fakes().share->files.first());
    EXPECT_TRUE(file.exists());
    EXPECT_EQ(file.fileName(), u("orders-") + QString::fromStdString(asked[0].param("from")) + u("-") +
                                   QString::fromStdString(asked[0].param("to")) + u(".xlsx"));

    // A 422 on export shows the server's message as a snack.
    failing("GET", "/dashboard/orders/export", 422, "المدة غير صحيحة.");
    click(find("exportOrders"));
    clickShown("exportRange_365");
    EXPECT_TRUE(sawSnack(u("المدة غير صحيحة.")));
}

TEST_F(OrdersScreenTest, Screenshot) {
    openList();
    ASSERT_TRUE(until([&] { return cards().size() == 20; }));
    // The drain lets pictures and layout settle before each shot: the first of the full first
    // page, the second with one card selected.
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("orders_list"));
    press(firstCard());
    harness::drainEvents(300);
    harness::saveScreenshot(window.get(), QStringLiteral("orders_list_selecting"));
}

}  // namespace
}  // namespace orders_test
