// Platform news: the shared load, the badge and its baseline, the news screen.

#include <QLabel>
#include <QPushButton>

#include "core/prefs.h"
#include "screens/home/platform_news_screen.h"
#include "services/platform_news.h"
#include "shell/shell_fixture.h"
#include "kit/load_view.h"

namespace shell_test {
namespace {

class PlatformNewsTest : public ShellTest {
protected:
    // PlatformNews keeps static state across tests, so it is reset both before and after each one.
    void SetUp() override {
        ShellTest::SetUp();
        PlatformNews::resetForTest();
    }
    void TearDown() override {
        PlatformNews::resetForTest();
        ShellTest::TearDown();
    }
    // Registering the route again replaces the earlier answer for later requests; body and status
    // are captured by value because the handler outlives this call.
    void feed(Json body, int status = 200) {
        server.on("GET", "/news/feed.json", [body, status](const Request&) { return Response::json(body, status); });
    }
    // Builds a complete feed item; keys in extra overwrite or add to the defaults, so passing a
    // url replaces the default link.
    static Json item(const std::string& date, Json extra = Json::object()) {
        Json j = {{"date", date}, {"kind_label", "ميزة جديدة"}, {"area_label", "الطلبات"}, {"title", "خبر"},
                  {"description", "وصف"}, {"url", "https://kavrel.test/news/1"}};
        for (auto& [k, v] : extra.items()) j[k] = v;
        return j;
    }
    // Only feed fetches are counted, so other requests from the shell do not change the tally.
    size_t feedRequests() const {
        size_t n = 0;
        for (const Request& r : server.requests()) n += r.path == "/news/feed.json";
        return n;
    }
};

TEST_F(PlatformNewsTest, FirstRunTakesTheBaselineThenANewerItemRaisesTheBadge) {
    feed({{"items", Json::array({item("2026-03-01")})}});
    harness::runTask(PlatformNews::check());
    // With no stored date, the first check only takes the newest date as its baseline and raises
    // no badge.
    EXPECT_FALSE(PlatformNews::unseen().value());
    EXPECT_EQ(Prefs::instance().getString(PlatformNews::seenKey), QStringLiteral("2026-03-01"));

    feed({{"items", Json::array({item("2026-03-10"), item("2026-03-01")})}});
    // fetch(true) loads again, so the check that follows sees the new feed and not the result
    // already held.
    harness::runTask(PlatformNews::fetch(true));
    harness::runTask(PlatformNews::check());
    // The stored baseline is older than the new top item, so the badge is raised.
    EXPECT_TRUE(PlatformNews::unseen().value());

    // Plain character order: an equal or smaller text clears nothing and raises nothing.
    harness::runTask(Prefs::instance().setString(PlatformNews::seenKey, QStringLiteral("2026-03-10")));
    // The baseline now equals the newest date, so the check leaves the badge off.
    harness::runTask(PlatformNews::check());
    EXPECT_FALSE(PlatformNews::unseen().value());
}

TEST_F(PlatformNewsTest, CheckAndScreenShareOneLoadAndTheScreenClearsTheBadge) {
    feed({{"items", Json::array({item("2026-04-02", {{"where", "الإعدادات ← الدفع"}, {"highlights", {"أسرع", "أسهل"}}}),
                                 item("not a date", {{"where", ""}})})}});
    // A baseline older than both items, so the check raises the badge before the screen opens.
    harness::runTask(Prefs::instance().setString(PlatformNews::seenKey, QStringLiteral("2026-01-01")));
    harness::runTask(PlatformNews::check());
    ASSERT_TRUE(PlatformNews::unseen().value());
    auto* screen = show(new PlatformNewsScreen);
    waitUntil([&] { return screen->findChildren<QWidget*>(QStringLiteral("newsCard")).size() == 2; });
    waitUntil([&] { return !PlatformNews::unseen().value(); });
    // The screen reuses the load that check started, so there is a single feed request.
    EXPECT_EQ(feedRequests(), 1u);
    // Opening the screen moves the baseline to the first item's date, which is what cleared the
    // badge.
    EXPECT_EQ(Prefs::instance().getString(PlatformNews::seenKey), QStringLiteral("2026-04-02"));
    const auto cards = screen->findChildren<QWidget*>(QStringLiteral("newsCard"));
    EXPECT_EQ(cards[0]->findChildren<QLabel*>(QStringLiteral("newsHighlight")).size(), 2);
    EXPECT_NE(cards[0]->findChild<QLabel*>(QStringLiteral("newsWhere")), nullptr);
    EXPECT_EQ(cards[1]->findChild<QLabel*>(QStringLiteral("newsWhere")), nullptr);  // empty "where"
    // A date that does not parse is still shown, as given, at the end of the meta line.
    EXPECT_TRUE(cards[1]->findChild<QLabel*>(QStringLiteral("newsMeta"))->text().endsWith(QStringLiteral("not a date")));
    harness::saveScreenshot(window_.get(), QStringLiteral("platform_news"));

    // Reading a card hands its url to the url launcher; the fake records each opened url.
    click(cards[0], QStringLiteral("newsRead"));
    waitUntil([&] { return !fakes().urlLauncher->opened.empty(); });
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), QStringLiteral("https://kavrel.test/news/1"));
}

TEST_F(PlatformNewsTest, UnsafeNewsLinksAreNotOpened) {
    // The news screen has no failure text for a link: refused quietly.
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        // The shared load is reset for each link, so the screen fetches this feed instead of
        // reusing the previous one.
        PlatformNews::resetForTest();
        feed({{"items", Json::array({item("2026-04-02", {{"url", link}})})}});
        auto* screen = show(new PlatformNewsScreen);
        waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("newsCard")) != nullptr; });
        click(screen->findChild<QWidget*>(QStringLiteral("newsCard")), QStringLiteral("newsRead"));
        // A refusal gives nothing to wait for, so a fixed number of events is drained before
        // checking the launcher.
        harness::drainEvents(50);
        // opened is never cleared inside the loop, so a link opened in one pass also fails every
        // later pass.
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
}

TEST_F(PlatformNewsTest, FailureIsForgottenAndTheRetryAsksAgain) {
    feed({{"message", "down"}}, 503);
    harness::runTask(PlatformNews::check());  // silent
    // A failed load leaves the badge off.
    EXPECT_FALSE(PlatformNews::unseen().value());
    auto* screen = show(new PlatformNewsScreen);
    auto* view = screen->findChild<kit::LoadView*>(QStringLiteral("newsLoad"));
    // The screen asks again after the failed check, and its load view shows the error state with a
    // retry button.
    waitUntil([&] { return view->state() == kit::LoadView::State::Error; });
    EXPECT_EQ(view->errorText(), QStringLiteral("تعذّر تحميل الأخبار."));
    EXPECT_EQ(view->retryButton()->text(), QStringLiteral("جرّب مرّة تانية"));
    EXPECT_EQ(feedRequests(), 2u);  // the failed load was not kept

    feed({{"items", Json::array()}});
    // With no stored baseline and an empty feed, this shows that an empty load stores no date.
    harness::runTask(Prefs::instance().remove(PlatformNews::seenKey));
    view->retryButton()->click();
    waitUntil([&] { return view->state() == kit::LoadView::State::Content; });
    // Retry issues one more feed request instead of reusing the failed one.
    EXPECT_EQ(feedRequests(), 3u);
    EXPECT_FALSE(Prefs::instance().getString(PlatformNews::seenKey).has_value());  // no item, no date
}

}  // namespace
}  // namespace shell_test
