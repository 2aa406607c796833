// Global search: the hint, the delay, dropped stale answers, eight hits per group.

#include "core/phone_text.h"
#include <QLabel>
#include <QLineEdit>

#include "screens/shell/global_search_screen.h"
#include "shell_fixture.h"
#include "support/platform_fakes.h"
#include "widgets/brand_logo.h"

namespace shell_test {
namespace {

// Builds n order rows whose ids are prefix plus index and whose numbers are prefix, a dash and the
// index. For example, n=1 with prefix "NEW" gives id "NEW0" and number "NEW-0". Every row has the
// same customer, a total of 1000 and status pending, so the stale-answer test can expect the order
// hit title "NEW-0 · سامي", which is the number followed by the customer.
Json orderRows(int n, const std::string& prefix) {
    Json rows = Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"id", prefix + std::to_string(i)}, {"number", prefix + "-" + std::to_string(i)},
                        {"customer", "سامي"}, {"total", 1000}, {"status", "pending"}});
    return rows;
}

// Builds n product rows with ids from 1, all with price 500 and total_stock 7. Row 0 is draft and
// row 1 has track_inventory false; every later row is active and tracked. The eight-hit test reads
// one case from each: a hidden mark, no stock text, and "المخزون 7".
Json productRows(int n, const std::string& prefix) {
    Json rows = Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back({{"id", i + 1}, {"name", prefix + " منتج " + std::to_string(i)}, {"price", 500},
                        {"status", i == 0 ? "draft" : "active"}, {"track_inventory", i != 1}, {"total_stock", 7}});
    return rows;
}

// Gives every search test a short typing delay and an empty default answer on all three lists, so
// a search always gets a response even when the test sets up nothing.
class GlobalSearchTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // debounce is a static member, so it is set here before any screen is shown. TearDown puts
        // it back to 400 ms so the short value does not reach later tests.
        GlobalSearchScreen::debounce = std::chrono::milliseconds(120);
        // Zero rows on every list, so any search ends in the empty state unless the test registers
        // its own answers.
        answerLists(0, 0, 0, "x");
    }
    void TearDown() override {
        GlobalSearchScreen::debounce = std::chrono::milliseconds(400);
        ShellTest::TearDown();
    }
    // Registers one handler each for orders, products and customers, all sharing the same delay.
    // The lambdas capture by value, so they keep their counts after this call returns. Tests call
    // this again, or call server.on for a single route afterwards, to replace what SetUp
    // registered.
    void answerLists(int orders, int products, int customers, const std::string& prefix, int delayMs = 0) {
        server.on("GET", api("/dashboard/orders"), [=](const Request&) {
            Response r = Response::json({{"data", orderRows(orders, prefix)}, {"meta", {{"last_page", 1}}}});
            r.delayMs = delayMs;
            return r;
        });
        server.on("GET", api("/dashboard/products"), [=](const Request&) {
            Response r = Response::json({{"data", productRows(products, prefix)}, {"meta", {{"last_page", 1}}}});
            r.delayMs = delayMs;
            return r;
        });
        server.on("GET", api("/dashboard/customers"), [=](const Request&) {
            Json rows = Json::array();
            // Customer rows carry an empty name, a null phone and orders_count 3. The eight-hit
            // test expects such a row to show the title "—" and the subtitle "3 طلب", and to be
            // untappable.
            for (int i = 0; i < customers; ++i) rows.push_back({{"id", i}, {"name", ""}, {"phone", nullptr}, {"orders_count", 3}});
            Response r = Response::json({{"data", rows}, {"meta", {{"last_page", 1}}}});
            r.delayMs = delayMs;
            return r;
        });
    }
    // Total requests across the three list routes. A short query must leave this at 0.
    size_t searches() const {
        return server.requestCount("GET", api("/dashboard/orders")) + server.requestCount("GET", api("/dashboard/products")) +
               server.requestCount("GET", api("/dashboard/customers"));
    }
    QLineEdit* field(GlobalSearchScreen* s) { return findIn<QLineEdit>(s, QStringLiteral("searchField")); }
    QStringList titles(GlobalSearchScreen* s, const QString& kind) {
        QStringList out;
        // Collects the "title" property of each child whose objectName equals kind (such as
        // "hit_order"), in findChildren order.
        for (QWidget* w : s->findChildren<QWidget*>(kind)) out << w->property("title").toString();
        return out;
    }
};

TEST_F(GlobalSearchTest, ShortQueryShowsTheHintWithoutRequests) {
    auto* screen = show(new GlobalSearchScreen);
    // Each text is at most one character once its spaces are trimmed, so the screen must judge
    // length on the trimmed text. The 250 ms drain outlasts the 120 ms delay, so a delayed search
    // would have had time to go out.
    for (const QString& text : {QStringLiteral("a"), QStringLiteral("   "), QStringLiteral(" ب ")}) {
        field(screen)->setText(text);
        QTest::keyClick(field(screen), Qt::Key_Return);
        harness::drainEvents(250);
        auto* hint = findIn<QLabel>(screen, QStringLiteral("searchHint"));
        ASSERT_NE(hint, nullptr) << text.toStdString();
        EXPECT_EQ(hint->text(), QStringLiteral("اكتب حرفين أو أكتر — منبحث بالطلبات والمنتجات والزبائن سوا."));
    }
    EXPECT_EQ(searches(), 0u);
}

TEST_F(GlobalSearchTest, TypingWithinTheDelaySendsOneSearchPerListForTheWholeText) {
    auto* screen = show(new GlobalSearchScreen);
    // The two keyClicks calls come back to back, well inside the 120 ms delay, so the screen
    // should send a single search per list for the whole text "abc".
    QTest::keyClicks(field(screen), QStringLiteral("ab"));
    QTest::keyClicks(field(screen), QStringLiteral("c"));
    waitUntil([&] { return findIn<QWidget>(screen, QStringLiteral("searchEmpty")) != nullptr; });
    // The extra 300 ms after the empty state appears gives a second delayed search time to show up
    // in the counts if one were sent.
    harness::drainEvents(300);
    EXPECT_EQ(server.requestCount("GET", api("/dashboard/orders")), 1u);
    EXPECT_EQ(server.requestCount("GET", api("/dashboard/products")), 1u);
    EXPECT_EQ(server.requestCount("GET", api("/dashboard/customers")), 1u);
    // Only orders and products are checked for the search parameter; the customers request is
    // counted above but its parameters are not inspected.
    for (const Request& r : server.requests()) {
        if (r.path == api("/dashboard/orders") || r.path == api("/dashboard/products")) {
            EXPECT_EQ(r.param("search"), "abc") << r.path;
        }
    }
    auto* empty = findIn<QWidget>(screen, QStringLiteral("searchEmpty"));
    bool found = false;
    for (QLabel* l : empty->findChildren<QLabel*>()) found |= l->text() == QStringLiteral("ما لقينا شي لـ«abc»");
    EXPECT_TRUE(found);
}

TEST_F(GlobalSearchTest, ShowsAtMostEightHitsPerGroupWithTheirTexts) {
    // Twenty orders and twenty products, but only eight of each should show. Both customers fit
    // under the limit and are shown.
    answerLists(20, 20, 2, "A");
    auto* screen = show(new GlobalSearchScreen);
    field(screen)->setText(QStringLiteral("abc"));
    QTest::keyClick(field(screen), Qt::Key_Return);
    waitUntil([&] { return findIn<QWidget>(screen, QStringLiteral("searchResults")) != nullptr; });
    EXPECT_EQ(titles(screen, QStringLiteral("hit_order")).size(), 8);
    const auto products = screen->findChildren<QWidget*>(QStringLiteral("hit_product"));
    ASSERT_EQ(products.size(), 8);
    // The hits are read by index, so this relies on findChildren returning them in list order:
    // index 0 is the draft row, index 1 is untracked, and index 2 is tracked with stock 7.
    EXPECT_TRUE(products[0]->property("subtitle").toString().endsWith(QStringLiteral("مخفي")));
    EXPECT_FALSE(products[1]->property("subtitle").toString().contains(QStringLiteral("المخزون")));
    EXPECT_TRUE(products[2]->property("subtitle").toString().contains(QStringLiteral("المخزون 7")));
    const auto customers = screen->findChildren<QWidget*>(QStringLiteral("hit_customer"));
    ASSERT_EQ(customers.size(), 2);
    EXPECT_EQ(customers[0]->property("title").toString(), QStringLiteral("—"));
    EXPECT_EQ(customers[0]->property("subtitle").toString(), QStringLiteral("3 طلب"));
    EXPECT_FALSE(customers[0]->property("tappable").toBool());
}

TEST_F(GlobalSearchTest, SlowerOlderAnswerNeverReplacesANewerOne) {
    auto* screen = show(new GlobalSearchScreen);
    // The first search is slow; the second, for a longer text, is fast.
    server.on("GET", api("/dashboard/orders"), [](const Request& r) {
        const bool older = r.param("search") == "ab";
        Response resp = Response::json({{"data", orderRows(older ? 3 : 1, older ? "OLD" : "NEW")}, {"meta", {{"last_page", 1}}}});
        resp.delayMs = older ? 600 : 0;
        return resp;
    });
    field(screen)->setText(QStringLiteral("ab"));
    QTest::keyClick(field(screen), Qt::Key_Return);
    // The 50 ms drain lets the slow "ab" request go out before the text changes, so both requests
    // are in flight together.
    harness::drainEvents(50);
    field(screen)->setText(QStringLiteral("abcd"));
    QTest::keyClick(field(screen), Qt::Key_Return);
    // Waits for the single NEW hit. The 900 ms that follows outlasts the 600 ms older answer,
    // which must then be dropped rather than shown.
    waitUntil([&] { return titles(screen, QStringLiteral("hit_order")).size() == 1; });
    // Long after the slow answer has arrived, the newer hits are still shown.
    harness::drainEvents(900);
    EXPECT_EQ(titles(screen, QStringLiteral("hit_order")), QStringList{QStringLiteral("NEW-0 · سامي")});
}

TEST_F(GlobalSearchTest, OneFailingListOnlyEmptiesItsGroup) {
    answerLists(2, 0, 0, "B");
    // The products list answers 500 after answerLists, replacing its handler. The orders group
    // must still fill with its two rows while the products group stays empty.
    server.on("GET", api("/dashboard/products"), [](const Request&) { return Response::json({{"message", "x"}}, 500); });
    auto* screen = show(new GlobalSearchScreen);
    field(screen)->setText(QStringLiteral("abc"));
    QTest::keyClick(field(screen), Qt::Key_Return);
    waitUntil([&] { return titles(screen, QStringLiteral("hit_order")).size() == 2; });
    EXPECT_TRUE(titles(screen, QStringLiteral("hit_product")).isEmpty());
}

TEST_F(GlobalSearchTest, CustomerPhoneUsesTheOrdersPhoneSheet) {
    server.on("GET", api("/dashboard/customers"), [](const Request&) {
        const Json row = {{"id", 7}, {"name", "ليلى"}, {"phone", "+963 933-100 000"}, {"orders_count", 2}};
        return Response::json({{"data", Json::array({row})}, {"meta", {{"last_page", 1}}}});
    });
    // Searches, taps the single customer hit and polls until the top overlay holds a phoneWhatsapp
    // button. Passing 0 ms to topOverlay makes each poll a single check, and the last overlay
    // found is returned as the sheet.
    const auto openSheet = [&](GlobalSearchScreen* screen) {
        field(screen)->setText(QStringLiteral("ليلى"));
        QTest::keyClick(field(screen), Qt::Key_Return);
        EXPECT_TRUE(waitFor([&] { return titles(screen, QStringLiteral("hit_customer")).size() == 1; }));
        click(screen, QStringLiteral("hit_customer"));
        EXPECT_TRUE(waitFor([&] {
            OverlayRoute* top = topOverlay(root_, 0);
            return top && findIn<QWidget>(top, QStringLiteral("phoneWhatsapp"));
        }));
        return static_cast<QWidget*>(topOverlay(root_));
    };
    auto* screen = show(new GlobalSearchScreen);
    QWidget* sheet = openSheet(screen);
    ASSERT_NE(sheet, nullptr);
    // The number as the customer gave it, and the WhatsApp mark beside its action.
    auto* number = findIn<QLabel>(sheet, QStringLiteral("phoneSheetNumber"));
    ASSERT_NE(number, nullptr);
    // The label shows the raw number passed through phone_text::shown, not the digits-only form
    // used for the link.
    EXPECT_EQ(number->text(), phone_text::shown(QStringLiteral("+963 933-100 000")));
    auto* mark = findIn<BrandLogo>(sheet, QStringLiteral("phoneWhatsappMark"));
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(mark->brand(), Brand::whatsapp);
    click(sheet, QStringLiteral("phoneWhatsapp"));
    waitUntil([&] { return !fakes().urlLauncher->opened.empty(); });
    // The WhatsApp link keeps only the digits: "+963 933-100 000" becomes "963933100000".
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), QStringLiteral("https://wa.me/963933100000"));

    // The search page goes while its sheet is up: the choice then starts nothing.
    harness::drainEvents(30);
    // Clears the launcher record so the second phase sees only what its own tap opens.
    fakes().urlLauncher->opened.clear();
    // Waits for the sheet to close after the first choice, so the search page is on top again
    // before the sheet is reopened.
    waitUntil([&] { return root_->currentPage() == screen; });
    sheet = openSheet(screen);
    ASSERT_NE(sheet, nullptr);
    // The QPointer turns null once the page is deleted. removeRoute does not delete it at once,
    // which is why the test waits before tapping the call button.
    QPointer<GlobalSearchScreen> page(screen);
    root_->removeRoute(screen);
    waitUntil([&] { return page.isNull(); });
    click(sheet, QStringLiteral("phoneCall"));
    harness::drainEvents(50);
    EXPECT_TRUE(fakes().urlLauncher->opened.empty());
}

TEST_F(GlobalSearchTest, CustomerPhonesThatAreLinksOpenNoChat) {
    // The sheet keeps only the digits of the number: a link in its place leaves no chat to
    // open, and the search has no failure text for it.
    const char* const phones[] = {"javascript:alert()", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                  "https:///x"};
    for (const char* phone : phones) {
        SCOPED_TRACE(phone);
        // The handler captures phone by value and replaces the previous iteration's customers
        // answer, so each pass searches with only its own phone.
        server.on("GET", api("/dashboard/customers"), [phone](const Request&) {
            const Json row = {{"id", 7}, {"name", "ليلى"}, {"phone", phone}, {"orders_count", 2}};
            return Response::json({{"data", Json::array({row})}, {"meta", {{"last_page", 1}}}});
        });
        fakes().urlLauncher->opened.clear();
        auto* screen = show(new GlobalSearchScreen);
        field(screen)->setText(QStringLiteral("ليلى"));
        QTest::keyClick(field(screen), Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return titles(screen, QStringLiteral("hit_customer")).size() == 1; }));
        click(screen, QStringLiteral("hit_customer"));
        QWidget* sheet = nullptr;
        ASSERT_TRUE(waitFor([&] {
            OverlayRoute* top = topOverlay(root_, 0);
            sheet = top && findIn<QWidget>(top, QStringLiteral("phoneWhatsapp")) ? top : nullptr;
            return sheet != nullptr;
        }));
        click(sheet, QStringLiteral("phoneWhatsapp"));
        harness::drainEvents(50);
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
        // Closes this pass's page after waiting for the sheet to go, so the next pass pushes a
        // fresh screen onto a clean navigator.
        waitUntil([&] { return root_->currentPage() == screen; });
        root_->removeRoute(screen);
        harness::drainEvents(20);
    }
}

}  // namespace
}  // namespace shell_test
