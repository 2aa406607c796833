// The guidance screens against the seeded store: the journey's banner, confirmation and
// button rules, the help centre's texts and routes, the lessons' tabs; and screenshots.

#include <QLineEdit>
#include <QPushButton>

#include "guidance/guidance_fixture.h"
#include "kit/controls.h"
#include "screens/addons/addons_screen.h"
#include "screens/guidance/help_center_screen.h"
#include "screens/guidance/journey_screen.h"
#include "screens/guidance/lessons_screen.h"
#include "screens/inventory/inventory_hub_screen.h"
#include "screens/screen_registry.h"
#include "screens/settings/settings_routes.h"
#include "screens/settings/settings_screen.h"
#include "screens/shell/coach_overlay.h"

namespace guidance_test {
namespace {

// Fixture for the journey screen: it shortens the banner tick and pins the app clock to the member
// now, so each test moves time by changing now instead of sleeping.
class JourneyTest : public GuidanceTest {
protected:
    void SetUp() override {
        GuidanceTest::SetUp();
        // A 20 ms tick lets the banner notice a change of now within a few event-loop turns.
        JourneyScreen::bannerTick = std::chrono::milliseconds(20);
        // The lambda captures this, so every clock read returns the current value of now, not the
        // value it had at setup.
        app_clock::setNowForTest([this] { return now; });
    }
    void TearDown() override {
        // The tick is static and would carry into later tests, so it is set back to 250 ms before
        // the base teardown runs.
        JourneyScreen::bannerTick = std::chrono::milliseconds(250);
        GuidanceTest::TearDown();
    }
    // Builds a journey reply with the given task as the only task, marked current on day 2. The
    // reply reports day 2, one day left and 1 of 4 done. Each entry of just goes into
    // just_completed, so {"x","y"} gives two entries for the banner to count.
    static Json withTask(Json task, QStringList just = {}) {
        Json done = Json::array();
        for (const QString& j : just) done.push_back(j.toStdString());
        task["status"] = "current";
        task["day"] = 2;
        return {{"data", {{"enrolled", true}, {"day", 2}, {"days_left", 1}, {"total", 4}, {"done", 1}, {"tasks", Json::array({task})}}},
                {"just_completed", done}};
    }
    QString bannerText() {
        // The label can exist while hidden; checking isVisibleTo makes an empty result mean no
        // banner is showing.
        auto* l = window->findChild<QLabel*>("journeyFreshText");
        return l && l->isVisibleTo(window.get()) ? l->text() : QString();
    }
    // Fixed starting instant; the tests move it forward with addMSecs.
    QDateTime now = QDateTime::fromString("2026-03-09T10:00:00", Qt::ISODate);
};

// Traced: two just-completed keys give a banner counting 2. At 5.9 s it still shows, and at 6.1 s
// it goes. A reload with the same keys shows nothing. Adding z leaves one key not yet announced,
// so the banner uses the singular form.
TEST_F(JourneyTest, NewCompletionsAnnouncedOnceAndForSixSeconds) {
    answer("GET", "/dashboard/journey", withTask({{"key", "a"}, {"title", "t"}}, {"x", "y"}));
    auto* screen = open<JourneyScreen>();
    ASSERT_TRUE(until([&] { return !bannerText().isEmpty(); }));
    EXPECT_EQ(bannerText(), u("أنجزت 2 مهام 🎉"));
    // 5900 ms after the first showing is still inside the six seconds.
    now = now.addMSecs(5900);
    // Lets several 20 ms ticks run against the moved clock before checking.
    harness::drainEvents(80);
    EXPECT_FALSE(bannerText().isEmpty());
    // Now 6100 ms have passed in total, which is past the limit.
    now = now.addMSecs(200);
    ASSERT_TRUE(until([&] { return bannerText().isEmpty(); }));
    // Same two keys as before: both were announced already, so nothing may show.
    screen->reload();
    harness::drainEvents(200);
    EXPECT_TRUE(bannerText().isEmpty());
    // x and y were announced before; only z is new.
    answer("GET", "/dashboard/journey", withTask({{"key", "a"}, {"title", "t"}}, {"x", "y", "z"}));
    screen->reload();
    ASSERT_TRUE(until([&] { return !bannerText().isEmpty(); }));
    EXPECT_EQ(bannerText(), u("أنجزت مهمّة 🎉"));
    ASSERT_FALSE(visible<QLabel>("journeyDaysCount").empty());
    // Built from done 1, total 4 and days_left 1 in withTask.
    EXPECT_EQ(visible<QLabel>("journeyDaysCount").front()->text(), u("خلّصت 1 من 4 · ضلّ يوم"));
}

// The counts the screen composes take the noun's form for their number.
TEST_F(JourneyTest, CountsReadInTheFormOfTheirNumber) {
    // Each row gives days_left and the whole expected line. done and total stay at 1 and 4 from
    // withTask, so only the day phrase changes. The values 2, 5 and 11 each take a different noun
    // form.
    const struct {
        int daysLeft;
        const char* line;
    } cases[] = {{2, "خلّصت 1 من 4 · ضلّ يومين"}, {5, "خلّصت 1 من 4 · ضلّ 5 أيام"}, {11, "خلّصت 1 من 4 · ضلّ 11 يومًا"}};
    for (const auto& c : cases) {
        Json state = withTask({{"key", "a"}, {"title", "t"}});
        state["data"]["days_left"] = c.daysLeft;
        answer("GET", "/dashboard/journey", state);
        auto* screen = open<JourneyScreen>();
        ASSERT_TRUE(until([&] { return !visible<QLabel>("journeyDaysCount").empty(); }));
        EXPECT_EQ(visible<QLabel>("journeyDaysCount").front()->text(), u(c.line));
        // Closing the page lets the next round open a fresh screen that loads the new answer.
        closePage(screen);
    }
}

// A store_logo task whose go button must lead to the settings route with focus on the logo.
TEST_F(JourneyTest, TheLogoTaskOpensTheStoreSettingsScrolledToTheLogo) {
    // The settings screen stands aside for this test: its placeholder shows what was asked.
    struct Aside {
        // Registering an empty factory under the settings name makes navigation land on a
        // placeholder page that keeps the requested route. The destructor registers the real
        // factory again, and it runs even when an ASSERT leaves the test early.
        Aside() { screens::detail::registerFactory(routes::Settings::kName, {}); }
        ~Aside() {
            screens::registerRoute<routes::Settings>([](const routes::Settings& r) { return new SettingsScreen(r.tab, r.focus); });
        }
    } aside;
    answer("GET", "/dashboard/journey", withTask({{"key", "store_logo"}, {"title", "شعار"}}));
    open<JourneyScreen>();
    ASSERT_TRUE(until([&] { return !visible("journeyGo").empty(); }));
    click(visible("journeyGo").front());
    // Filled inside the until predicate once the current page's placeholder route converts to
    // Settings.
    const routes::Settings* opened = nullptr;
    ASSERT_TRUE(until([&] {
        const routes::Route* r = screens::placeholderRoute(root->currentPage());
        return r && (opened = r->as<routes::Settings>()) != nullptr;
    }));
    // No tab is named, only the logo focus.
    EXPECT_TRUE(opened->tab.isEmpty());
    EXPECT_EQ(opened->focus, u("logo"));
}

// Each row gives a task and whether the go, confirm and share buttons show.
TEST_F(JourneyTest, ButtonRowRules) {
    const Json share = Json::array({{{"label", "شارك"}, {"message", "m"}}});
    struct Case {
        Json task;
        bool go, confirm, shares;
    };
    // An ack check with an action shows go and confirm. Adding a share list shows share in place
    // of go. An auto check drops confirm. A url: action shows go only when what follows is a link.
    // An unknown key with no action shows none of the three.
    const Case cases[] = {
        {{{"key", "k"}, {"check", "ack"}, {"action", "coupons"}}, true, true, false},
        {{{"key", "k"}, {"check", "ack"}, {"action", "coupons"}, {"share", share}}, false, true, true},
        {{{"key", "k"}, {"check", "auto"}, {"action", "coupons"}, {"share", share}}, false, false, true},
        {{{"key", "k"}, {"action", "url:not a link"}}, false, false, false},
        {{{"key", "k"}, {"action", "url:https://help.kavrel.test/x"}}, true, false, false},
        {{{"key", "unknown"}}, false, false, false},
    };
    for (const Case& c : cases) {
        answer("GET", "/dashboard/journey", withTask(c.task));
        auto* screen = open<JourneyScreen>();
        ASSERT_TRUE(until([&] { return !visible("journeyToday").empty(); }));
        // The task dump is streamed so that a failing row names itself.
        EXPECT_EQ(!visible("journeyGo").empty(), c.go) << c.task.dump();
        EXPECT_EQ(!visible("journeyConfirm").empty(), c.confirm) << c.task.dump();
        EXPECT_EQ(!visible("journeyShare").empty(), c.shares) << c.task.dump();
        closePage(screen);
    }
}

// No answer is set, so the journey comes from the fixture's seeded store. The body check shows
// that its confirm acknowledges share_link.
TEST_F(JourneyTest, ConfirmingTwiceQuicklySendsOneRequestAndTakesTheReply) {
    auto* screen = open<JourneyScreen>();
    ASSERT_TRUE(until([&] { return !visible("journeyConfirm").empty(); }));
    // Installed after the screen has loaded. The 150 ms delay keeps the first request in flight
    // while the second press happens.
    server.on("POST", api("/dashboard/journey/acknowledge"), [](const fakestore::Request&) {
        // This reply carries done 3 but no store link.
        auto r = fakestore::Response::json({{"data", {{"enrolled", true}, {"day", 3}, {"done", 3}, {"total", 5}}}});
        r.delayMs = 150;
        return r;
    });
    click(visible<QPushButton>("journeyConfirm").front());
    // The second press finds the button busy.
    ASSERT_TRUE(until([&] { return !visible<QPushButton>("journeyConfirm").empty(); }));
    QPushButton* again = visible<QPushButton>("journeyConfirm").front();
    EXPECT_FALSE(again->isEnabled());
    click(again);
    // done reaching 3 shows that the reply was applied to the screen's state.
    ASSERT_TRUE(until([&] { return screen->state() && screen->state()->done == 3; }));
    // Two presses, but only one request.
    EXPECT_EQ(count("POST", "/dashboard/journey/acknowledge"), 1u);
    EXPECT_EQ(requests("POST", "/dashboard/journey/acknowledge")[0].json(), Json({{"task", "share_link"}}));
    // The reply had no store link: the one shown stays.
    EXPECT_EQ(screen->state()->storeUrl, QString::fromStdString(server.origin()) + QStringLiteral("/storefront/demo"));
}

// The handler blocks until the test opens the gate, and then refuses with 422 and a message.
TEST_F(JourneyTest, AnAcknowledgementStaysLockedAcrossARedrawAndARefusalGivesEveryButtonBack) {
    answer("GET", "/dashboard/journey", withTask({{"key", "k"}, {"check", "ack"}, {"action", "coupons"}}));
    harness::Gate gate;
    server.on("POST", api("/dashboard/journey/acknowledge"), [gate](const fakestore::Request&) {
        gate.wait();
        return fakestore::Response::json({{"message", "لم نتحقق من المهمة بعد"}}, 422);
    });
    auto* screen = open<JourneyScreen>();
    ASSERT_TRUE(until([&] { return shown("journeyConfirm") != nullptr; }));
    QWidget* pressed = shown("journeyConfirm");
    click(pressed);
    // Waiting for the POST to reach the server makes the reload below happen while the request is
    // in flight.
    ASSERT_TRUE(until([&] { return count("POST", "/dashboard/journey/acknowledge") == 1u; }));
    // A reload draws the task again while the acknowledgement runs: the new buttons join the
    // lock, the new "done" still busy, and a press on it sends nothing.
    screen->reload();
    // The redrawn confirm must be a different widget from the one pressed.
    ASSERT_TRUE(until([&] { return shown("journeyConfirm") && shown("journeyConfirm") != pressed; }));
    auto* again = shown<kit::BusyButton>("journeyConfirm");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->isEnabled());
    EXPECT_TRUE(again->isBusy());
    EXPECT_FALSE(shown("journeyGo")->isEnabled());
    // The signal is emitted directly because Qt delivers no mouse clicks to a disabled widget;
    // this tests the screen's own guard instead.
    Q_EMIT again->clicked();
    harness::drainEvents(20);
    // Releasing the handler lets the 422 reply arrive.
    gate.open();
    // The server's message shows exactly once as a snack.
    ASSERT_TRUE(until([&] { return std::count(snacks.begin(), snacks.end(), QStringLiteral("لم نتحقق من المهمة بعد")) == 1; }));
    // Still one request: the emitted click sent nothing.
    EXPECT_EQ(count("POST", "/dashboard/journey/acknowledge"), 1u);
    // The refusal frees every button, including the ones added by the redraw.
    EXPECT_TRUE(shown("journeyConfirm")->isEnabled());
    EXPECT_FALSE(shown<kit::BusyButton>("journeyConfirm")->isBusy());
    EXPECT_TRUE(shown("journeyGo")->isEnabled());
}

TEST_F(JourneyTest, FailedLoadOffersRetryAndKeepsNoCards) {
    // day comes as text and enrolled is absent; the screen treats this reply as a failed load.
    answer("GET", "/dashboard/journey", {{"data", {{"day", "3"}}}});
    open<JourneyScreen>();
    ASSERT_TRUE(until([&] { return find("journeyErrorText") != nullptr; }));
    EXPECT_EQ(textOf("journeyErrorText"), u("تعذّر جلب مهامّك. اسحب للأسفل لتحاول مرة أخرى."));
    EXPECT_EQ(find("journeyDays"), nullptr);
    // The next answer is set before the retry, so the retry loads a not-enrolled journey.
    answer("GET", "/dashboard/journey", {{"data", {{"enrolled", false}}}});
    click(find("journeyRetry"));
    ASSERT_TRUE(until([&] { return find("journeyNotEnrolled") != nullptr; }));
    EXPECT_EQ(find("journeyDays"), nullptr);
}

TEST_F(GuidanceTest, HelpCentreTextsRoutesAndSupport) {
    // prepaidText rewrites one particular line only when the store type is digital. Any other
    // text, or any retail store, gets the input back unchanged.
    ApiClient::storeType = QStringLiteral("digital");
    auto* screen = open<HelpCenterScreen>();
    const QString prepaid = HelpCenterScreen::prepaidText(u("الدفع عند الاستلام مفعّل"));
    EXPECT_TRUE(prepaid.startsWith(u("متجرك مدفوع مسبقًا")));
    EXPECT_EQ(HelpCenterScreen::prepaidText(u("نص آخر")), u("نص آخر"));
    ApiClient::storeType = QStringLiteral("retail");
    EXPECT_EQ(HelpCenterScreen::prepaidText(u("الدفع عند الاستلام مفعّل")), u("الدفع عند الاستلام مفعّل"));

    struct Case {
        QString mode;
        QStringList off;
        bool hub;
    };
    // Step 5 traced: addons mode off leads to the inventory hub. Simple mode with inventory among
    // the off add-ons leads to the addons screen. Simple mode with only pos off leads to the hub
    // again.
    const Case cases[] = {{"off", {}, true}, {"simple", {"inventory", "pos"}, false}, {"simple", {"pos"}, true}};
    for (const Case& c : cases) {
        // These are statics read when the step opens, so each row sets them before calling
        // openStep.
        ApiClient::addonsMode = c.mode;
        ApiClient::addonsOff = c.off;
        screen->openStep(5);
        ASSERT_TRUE(until([&] { return root->currentPage() != screen; }));
        if (c.hub) {
            EXPECT_NE(qobject_cast<InventoryHubScreen*>(root->currentPage()), nullptr) << c.off.join(",").toStdString();
        } else {
            EXPECT_NE(qobject_cast<AddonsScreen*>(root->currentPage()), nullptr) << c.off.join(",").toStdString();
        }
        // Popping back to the help screen gives every row the same starting page.
        root->pop();
        ASSERT_TRUE(until([&] { return root->currentPage() == screen; }));
    }
    // Step 9 has no destination, so the page must not change.
    screen->openStep(9);  // nothing
    harness::drainEvents(20);
    EXPECT_EQ(root->currentPage(), screen);

    // With a store name and storefront, the support message names the store and adds a link line.
    // With both reset, a default name is used and the link line is dropped.
    ApiClient::storeName = u("متجر ليلى");
    ApiClient::storefrontUrl = QStringLiteral("https://layla.kavrel.test");
    EXPECT_EQ(HelpCenterScreen::supportMessage(),
              u("مرحباً فريق كافريل 👋\nأنا صاحب متجر «متجر ليلى».\nرابط كافريل: https://layla.kavrel.test\nأحتاج مساعدة في: "));
    ApiClient::storeName.reset();
    ApiClient::storefrontUrl.reset();
    EXPECT_EQ(HelpCenterScreen::supportMessage(), u("مرحباً فريق كافريل 👋\nأنا صاحب متجر «كافريل».\nأحتاج مساعدة في: "));
    // Without a storefront, the quick store button only shows a snack.
    click(find("helpQuickStore"));
    EXPECT_TRUE(sawSnack(u("الرابط غير متوفّر.")));
    click(find("helpSupport"));
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    // Support opens a messaging link whose text parameter carries the message.
    EXPECT_TRUE(fakes().urlLauncher->opened.back().toString().startsWith("https://wa.me/963930000000?text="));

    // A link that cannot be opened says so: the launcher answers false rather than throwing.
    struct Refusal {
        const char* name;
        QString storefront;
        bool launcherOpens;
    } refusals[] = {
        {"the system cannot open it", QStringLiteral("https://layla.kavrel.test"), false},
        {"not a secure link", QStringLiteral("http://layla.kavrel.test"), true},
    };
    for (const Refusal& c : refusals) {
        // Cleared each round so that sawSnack only sees this row's snack.
        snacks.clear();
        ApiClient::storefrontUrl = c.storefront;
        fakes().urlLauncher->answer = c.launcherOpens;
        click(find("helpQuickStore"));
        EXPECT_TRUE(sawSnack(u("تعذّر فتح الرابط."))) << c.name;
    }
    ApiClient::storefrontUrl.reset();
    snacks.clear();
    // With the launcher refusing, support shows its own message. The answer is set back to true
    // afterwards because the fake is shared with later tests.
    fakes().urlLauncher->answer = false;
    click(find("helpSupport"));
    EXPECT_TRUE(sawSnack(u("تعذّر فتح واتساب.")));
    fakes().urlLauncher->answer = true;
}

TEST_F(GuidanceTest, LessonsTabsSearchAndWatching) {
    // A requested tab of 5 shows as tab 1, and -1 falls back to tab 0.
    auto* screen = open<LessonsScreen>(5);
    EXPECT_EQ(screen->currentTab(), 1);
    closePage(screen);
    screen = open<LessonsScreen>(-1);
    EXPECT_EQ(screen->currentTab(), 0);
    ASSERT_TRUE(until([&] { return find("lessonsSearch") != nullptr; }));
    auto* field = find<QLineEdit>("lessonsSearch");
    // This query matches a single lesson, so exactly one number label stays visible.
    field->setText(u("كوبون"));
    harness::drainEvents(20);
    std::vector<QLabel*> numbers = visible<QLabel>("reelNumber");
    ASSERT_EQ(numbers.size(), 1u);
    EXPECT_EQ(numbers[0]->text(), u("درس ١"));
    field->setText(u("لا شيء كهذا"));
    harness::drainEvents(20);
    EXPECT_NE(find("lessonsNoMatch"), nullptr);
    // Clearing the query brings all the tiles back, so the first tile can be clicked.
    field->setText(QString());
    harness::drainEvents(20);
    auto tiles = visible<QWidget>("reelCard");
    ASSERT_FALSE(tiles.empty());
    click(tiles[0]);
    // The click marks the tile watched at once, before the launcher opens the lesson.
    EXPECT_TRUE(tiles[0]->property("watched").toBool());
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
}

TEST_F(GuidanceTest, Screenshots) {
    // A fixed size keeps the saved images comparable from run to run.
    window->resize(1000, 820);
    auto* lessons = open<LessonsScreen>(0);
    ASSERT_TRUE(until([&] { return find("lessonsSearch") != nullptr; }));
    harness::drainEvents(100);
    harness::saveScreenshot(window.get(), "guidance_lessons");
    closePage(lessons);
    auto* journey = open<JourneyScreen>();
    ASSERT_TRUE(until([&] { return !visible("journeyToday").empty(); }));
    harness::drainEvents(100);
    harness::saveScreenshot(window.get(), "guidance_journey");
    closePage(journey);
    auto* help = open<HelpCenterScreen>();
    harness::drainEvents(100);
    harness::saveScreenshot(window.get(), "guidance_help_center");
    QWidget* tile = find("helpStep4");
    ASSERT_NE(tile, nullptr);
    // Two tour steps, starting at step 0. The first highlights the step 4 tile, with its position
    // mapped into window coordinates because the overlay covers the whole window. The second is an
    // arbitrary small rect.
    auto* overlay = new CoachOverlay({{QRect(tile->mapTo(window.get(), QPoint()), tile->size()), u("معاينة المتجر"),
                                       u("افتح متجرك لتراه كما يراه الزبون، ثم انسخ رابطه.")},
                                      {QRect(10, 10, 40, 40), u("ب"), u("ت")}},
                                     0, {}, {}, window.get());
    overlay->setGeometry(window->rect());
    overlay->show();
    harness::drainEvents(50);
    harness::saveScreenshot(window.get(), "guidance_tour");
    // The overlay is deleted before its page closes so that it does not linger over the next test.
    delete overlay;
    closePage(help);
}

}  // namespace
}  // namespace guidance_test
