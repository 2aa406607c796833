// The shared guidance pieces against the seeded store: the one lesson request, the lesson
// button, the page-help menu and its hint, the tour overlay, the coach's visits and nudges,
// and the dashboard's journey card.

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QMouseEvent>
#include <QPushButton>

#include "core/api_exception.h"
#include "core/async.h"
#include "guidance/guidance_fixture.h"
#include "screens/assistant/assistant_screen.h"
#include "screens/home/journey_home_card.h"
#include "screens/guidance/page_help.h"
#include "screens/guidance/lesson_button.h"
#include "screens/screen_registry.h"
#include "screens/shell/coach_overlay.h"
#include "kit/page.h"
#include "widgets/fade_image.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"

namespace guidance_test {
namespace {

// Both fetches start before either is awaited, so they must attach to the same in-flight request.
// The 100 ms delay keeps that request open long enough for the second call to find it.
TEST_F(GuidanceTest, SimultaneousLessonFetchesShareOneRequestAndAFailureIsRetried) {
    server.on("GET", api("/dashboard/lessons"), [](const fakestore::Request&) {
        auto r = fakestore::Response::json({{"message", "boom"}}, 500);
        r.delayMs = 100;
        return r;
    });
    // Neither task runs until runTask drives it, so both are created while no answer has arrived.
    auto a = LessonsService::fetch();
    auto b = LessonsService::fetch();
    // Both waiters get the same ApiException from the one shared 500 reply.
    EXPECT_THROW(runTask(std::move(a)), ApiException);
    EXPECT_THROW(runTask(std::move(b)), ApiException);
    // A count of one is the proof that the second fetch joined the first rather than sending its
    // own request.
    EXPECT_EQ(count("GET", "/dashboard/lessons"), 1u);
    // Failures are not kept: the next ask goes out again, and this time it works.
    answer("GET", "/dashboard/lessons", {{"data", Json::array({{{"id", 1}, {"title", "t"}}})}});
    // After the failure, the next pair shares one fresh request again, which takes the server
    // count from 1 to 2.
    auto c = LessonsService::fetch();
    auto d = LessonsService::fetch();
    EXPECT_EQ(runTask(std::move(c)).size(), 1u);
    EXPECT_EQ(runTask(std::move(d)).size(), 1u);
    EXPECT_EQ(count("GET", "/dashboard/lessons"), 2u);
    // Another kind of account asks anew.
    ApiClient::accountKind = QStringLiteral("pos");
    (void)runTask(LessonsService::fetch());
    // The count going from 2 to 3 shows the list cached for the "store" kind is not handed to the
    // "pos" kind.
    EXPECT_EQ(count("GET", "/dashboard/lessons"), 3u);
    // Restoring the kind lets the following steps use the same account as the rest of the fixture.
    ApiClient::accountKind = QStringLiteral("store");

    // A request refused before it is sent (a store name that cannot be a host) fails the ask
    // like any other failure, and is not kept either.
    const std::optional<QString> subdomain = ApiClient::subdomain;
    // A subdomain with an underscore is refused by the client before anything reaches the fake
    // server.
    ApiClient::subdomain = QStringLiteral("no_such_host");
    // fetch(true) fails with the same ApiException type that a server error produces.
    EXPECT_THROW(runTask(LessonsService::fetch(true)), ApiException);
    // all() still completes while the subdomain is broken, and it yields an empty list instead of
    // throwing.
    EXPECT_TRUE(runTask(LessonsService::all()).empty());
    ApiClient::subdomain = subdomain;
    // The refused ask never reached the server, so the count was still 3. This fetch goes out and
    // brings it to 4, showing the refused attempt left nothing cached in its place.
    EXPECT_EQ(runTask(LessonsService::fetch()).size(), 1u);
    EXPECT_EQ(count("GET", "/dashboard/lessons"), 4u);
}

// The three buttons cover a page with no lesson, a key that differs only in case (matching is
// exact), and the key that does have a lesson.
TEST_F(GuidanceTest, LessonButtonOnlyWithALessonAndItPlaysAndMarksWatched) {
    auto* none = new LessonButton(QStringLiteral("no-such-page"));
    auto* academy = new LessonButton(QStringLiteral("Coupons"));  // case differs
    auto* coupons = new LessonButton(QStringLiteral("coupons"));
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->addWidget(none);
    row->addWidget(academy);
    row->addWidget(coupons);
    pageWith(bar);
    // Only the exact "coupons" key should become visible once the lesson list arrives.
    ASSERT_TRUE(until([&] { return coupons->isVisible(); }));
    // The extra drain gives the other two buttons time to wrongly appear before they are checked.
    harness::drainEvents(50);
    EXPECT_FALSE(none->isVisible());
    EXPECT_FALSE(academy->isVisible());
    // All three buttons resolve through one shared lessons request rather than one request each.
    EXPECT_EQ(count("GET", "/dashboard/lessons"), 1u);
    // Playing opens the lesson's link through the URL launcher fake and then records the lesson as
    // watched.
    click(coupons);
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), QStringLiteral("https://videos.kavrel.test/1"));
    // The seeded store's lesson for "coupons" has id "1", so that id is the one marked watched.
    ASSERT_TRUE(until([&] { return runTask(LessonsService::watched()).contains("1"); }));
    // Playing a lesson queues at least one item with VozurozOrozuv, which SetUp resets before each
    // test.
    EXPECT_GE(VozurozOrozuv::queuedCount(), 1);
}

// "reviews" has no playable tutorial, so the menu offers only the assistant entry.
TEST_F(GuidanceTest, PageHelpMenuWithOnlyTheAssistantOpensItWithThePageKey) {
    auto* help = new PageHelpButton(QStringLiteral("reviews"));  // its tutorial entry is not an object
    pageWith(help);
    click(help);
    QWidget* menu = top("pageHelpMenu");
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->findChild<QWidget*>("pageHelpPlay"), nullptr);
    QWidget* ask = menu->findChild<QWidget*>("pageHelpAsk");
    ASSERT_NE(ask, nullptr);
    click(ask);
    // The assistant opens as a pushed page on the root stack.
    ASSERT_TRUE(until([&] { return qobject_cast<AssistantScreen*>(root->currentPage()) != nullptr; }));
    // The conversation opens for the page, not in set-up mode: its first suggestions are the page's own.
    const QStringList wanted = page_help::suggestionsFor(QStringLiteral("reviews"));
    ASSERT_FALSE(wanted.isEmpty());
    // The lambda collects the text of every visible button and label on the current page, because
    // the suggestions can appear as either kind of widget.
    const auto shown = [&] {
        QStringList out;
        for (const QWidget* w : root->currentPage()->findChildren<QWidget*>()) {
            if (!w->isVisible()) continue;
            if (auto* b = qobject_cast<const QAbstractButton*>(w)) out << b->text();
            if (auto* l = qobject_cast<const QLabel*>(w)) out << l->text();
        }
        return out;
    };
    // On failure, the visible texts are printed joined by " | " so the mismatch can be seen.
    EXPECT_TRUE(until([&] { return shown().contains(wanted.first()); })) << shown().join(QStringLiteral(" | ")).toStdString();
    // The label that set-up mode shows must be absent, which proves the page key was passed
    // through.
    EXPECT_FALSE(shown().contains(QStringLiteral("لنبدأ")));
}

// For "orders" the tutorial map does hold an entry, so the menu also carries a play item that
// opens its URL.
TEST_F(GuidanceTest, PageHelpMenuPlaysTheTutorialOfTheMap) {
    auto* help = new PageHelpButton(QStringLiteral("orders"));
    pageWith(help);
    click(help);
    QWidget* menu = top("pageHelpMenu");
    ASSERT_NE(menu, nullptr);
    QWidget* play = menu->findChild<QWidget*>("pageHelpPlay");
    ASSERT_NE(play, nullptr);
    click(play);
    ASSERT_TRUE(until([&] { return !fakes().urlLauncher->opened.empty(); }));
    EXPECT_EQ(fakes().urlLauncher->opened.back().toString(), QStringLiteral("https://videos.kavrel.test/orders"));
}

// SetUp marks the hint as seen, so this test removes the key to get back to a first-run state.
TEST_F(GuidanceTest, HintBubbleShowsOncePerInstallation) {
    runTask(Prefs::instance().remove(page_help::kHintSeenKey));
    auto* first = new PageHelpButton(QStringLiteral("settings"));
    pageWith(first);
    // With hintDelay at 10 ms, the bubble appears shortly after the page is pushed.
    ASSERT_TRUE(until([&] { return first->bubble() && first->bubble()->isVisible(); }));
    // The seen flag is written when the bubble shows, not when the user dismisses it.
    EXPECT_TRUE(Prefs::instance().getBool(page_help::kHintSeenKey).value_or(false));
    // Opening the menu hides it first.
    click(first);
    EXPECT_EQ(first->bubble(), nullptr);
    ASSERT_NE(top("pageHelpMenu"), nullptr);
    // The menu is closed so the next push does not stack onto an open sheet.
    app_sheet::close(top("pageHelpMenu"));
    auto* second = new PageHelpButton(QStringLiteral("design"));
    pageWith(second);
    // 200 ms is far past the 10 ms delay, so a missing bubble means the stored flag stopped it,
    // not that the timer had not fired yet.
    harness::drainEvents(200);
    EXPECT_EQ(second->bubble(), nullptr);
}

// One prompt at a time: the hint waits behind an announcement's dialog and shows after it,
// never drawn over its scrim.
TEST_F(GuidanceTest, HintBubbleWaitsForAnOpenDialogAndShowsAfterIt) {
    // The flag is removed so this test starts from a first-run state.
    runTask(Prefs::instance().remove(page_help::kHintSeenKey));
    // The longer 200 ms delay makes sure the dialog is already up before the hint's timer fires.
    page_help::hintDelay = std::chrono::milliseconds(200);
    auto* help = new PageHelpButton(QStringLiteral("settings"));
    pageWith(help);
    auto* dialog = new AlertDialog(QStringLiteral("جديد عندنا"), QStringLiteral("إعلان"));
    dialog->addAction(QStringLiteral("حسنًا"), true)->setObjectName(QStringLiteral("announcementOk"));
    // The dialog is shown from a detached coroutine so the test can keep driving events while the
    // dialog waits for its answer.
    async::spawn([](QWidget* place, QWidget* shown) -> QCoro::Task<> {
        (void)co_await app_sheet::showAppDialog(place, shown);
    }(root, dialog));
    ASSERT_NE(top("announcementOk"), nullptr);
    // 700 ms is well past the 200 ms delay. Even so, no bubble appears and the flag stays unset,
    // because the hint only counts as seen once it is actually drawn.
    harness::drainEvents(700);
    EXPECT_EQ(help->bubble(), nullptr);
    EXPECT_FALSE(Prefs::instance().getBool(page_help::kHintSeenKey).value_or(false));

    // Answering the dialog frees the screen, and the held-back hint then shows and sets the flag.
    click(top("announcementOk"));
    ASSERT_TRUE(until([&] { return help->bubble() && help->bubble()->isVisible(); }));
    EXPECT_TRUE(Prefs::instance().getBool(page_help::kHintSeenKey).value_or(false));
}

// The three cases put the target near the bottom (card goes above), in the middle (card goes
// below), and near the top (card goes below).
TEST_F(GuidanceTest, TourCardAboveOrBelowItsTargetAndTapsRouted) {
    const int h = window->height();
    struct Case {
        QRect rect;
        bool above;
    };
    // The overlay starts below the window's top, as under a title bar.
    const Case cases[] = {{QRect(20, h - 120, 80, 40), true}, {QRect(20, h / 2 - 20, 80, 40), false},
                          {QRect(20, 60, 80, 40), false}};
    for (const Case& c : cases) {
        int next = 0, skip = 0;
        auto* host = new QWidget(window.get());
        // The host is offset 30 px from the window's top, so the overlay's own coordinates differ
        // from the window's by 30.
        host->setGeometry(0, 30, window->width(), h - 30);
        // Two steps are given and the overlay starts at step 0, so the primary button carries the
        // non-final label. The two lambdas count next and skip presses.
        auto* overlay = new CoachOverlay({{c.rect, "t", "x"}, {c.rect, "t2", "y"}}, 0, [&] { ++next; }, [&] { ++skip; }, host);
        host->show();
        overlay->show();
        harness::drainEvents(10);
        EXPECT_EQ(overlay->card()->property("above").toBool(), c.above);
        // The card's geometry is shifted by the host's 30 px offset so it can be compared with the
        // target rect in window coordinates.
        const QRect card = overlay->card()->geometry().translated(0, 30);
        // The card keeps an 18 px gap from the target. For a target whose top is h-120, the card's
        // bottom edge plus one comes out at h-138.
        if (c.above) EXPECT_EQ(card.bottom() + 1, c.rect.top() - 18);
        else EXPECT_EQ(card.top(), c.rect.bottom() + 1 + 18);
        // The hole lines up with the target as the user sees it.
        EXPECT_EQ(overlay->hole().toRect(), c.rect.translated(0, -30).adjusted(-6, -6, 6, 6));
        // Of this click on the dimmed corner and the click on the card below, exactly one
        // registers as next, which is what the count of 1 checks.
        QTest::mouseClick(overlay, Qt::LeftButton, {}, QPoint(2, 2));
        QTest::mouseClick(overlay->card(), Qt::LeftButton, {}, QPoint(4, 4));
        EXPECT_EQ(next, 1);
        click(overlay->findChild<QPushButton*>("coachSkip"));
        EXPECT_EQ(skip, 1);
        // A step that is not the last one shows the label that leads onward.
        EXPECT_EQ(overlay->findChild<QPushButton*>("coachNext")->text(), u("التالي"));
        // Deleting the host also deletes the overlay, which is its child, so each case starts
        // clean.
        delete host;
    }
    // With only one step, that step is also the last, so the button shows the finishing label
    // instead.
    auto* single = new CoachOverlay({{QRect(1, 1, 5, 5), "t", "x"}}, 0, {}, {}, window.get());
    EXPECT_EQ(single->findChild<QPushButton*>("coachNext")->text(), u("تم"));
    delete single;
}

// The tutorial card shows the tutorial's picture under a dark veil with the play mark; a
// tutorial without one keeps the veil and the mark alone.
TEST_F(GuidanceTest, TheTutorialCardShowsItsPictureUnderAVeil) {
    // A solid red 32x32 PNG is built in memory and served by the fake server, so the loaded
    // thumbnail's colour is known exactly.
    QImage red(32, 32, QImage::Format_RGB32);
    red.fill(QColor(255, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    const std::string bytes = png.toStdString();
    server.on("GET", "/thumbs/orders.png", [bytes](const fakestore::Request&) {
        return fakestore::Response::text(bytes, 200, "image/png");
    });
    const std::string thumb = server.origin() + "/thumbs/orders.png";
    // Only the "orders" entry has a thumb_url; "coupons" tests the card that has no picture.
    answer("GET", "/dashboard/tutorials",
           {{"data", {{"orders", {{"title", "كيف تتابع طلباتك"}, {"url", "https://videos.kavrel.test/orders"}, {"thumb_url", thumb}}},
                      {"coupons", {{"title", "الكوبونات"}, {"url", "https://videos.kavrel.test/coupons"}}}}}});
    auto* page = new kit::Page(QStringLiteral("صفحة"));
    auto* withPicture = new TutorialCard(QStringLiteral("orders"));
    auto* without = new TutorialCard(QStringLiteral("coupons"));
    page->column()->addWidget(withPicture);
    page->column()->addWidget(without);
    (void)root->push(page);
    ASSERT_TRUE(until([&] { return withPicture->isVisible() && without->isVisible(); }));
    auto* picture = withPicture->findChild<FadeImage*>("tutorialPicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->url(), QString::fromStdString(thumb));
    // The check waits for both the download and the fade-in to finish, so the pixel sampled later
    // is the final one.
    ASSERT_TRUE(until([&] { return picture->isLoaded() && picture->revealProgress() >= 1.0; }));
    EXPECT_EQ(without->findChild<FadeImage*>("tutorialPicture"), nullptr);
    // Both cards have the veil whether or not a picture loaded.
    for (TutorialCard* card : {withPicture, without}) EXPECT_NE(card->findChild<QWidget*>("tutorialVeil"), nullptr);
    // The picture shows through the veil, darkened: red, but far from full red.
    harness::drainEvents(50);
    QWidget* box = withPicture->findChild<QWidget*>("tutorialThumb");
    // The sample is taken at the box's horizontal middle, 4 px from the top, where the play mark
    // does not cover the picture.
    const QColor seen = box->grab().toImage().pixelColor(box->width() / 2, 4);
    // Red leading green by more than 40 shows the picture shows through; red staying under 200
    // shows the veil darkens it.
    EXPECT_GT(seen.red(), seen.green() + 40);
    EXPECT_LT(seen.red(), 200);
    // The screenshot is kept for visual checking of both cards.
    harness::saveScreenshot(window.get(), QStringLiteral("guidance_tutorial_cards"));
}

// The hole's corners (16) and the card's (18) are rounder than a card of the page (8): a
// point 3 px in from the hole's corner, and 4 px in from the card's, is still dimmed.
TEST_F(GuidanceTest, TheSpotlightHoleAndCardHaveTheirOwnRoundCorners) {
    // A single step is used, with no callbacks, because only the painting is checked.
    auto* overlay = new CoachOverlay({{QRect(200, 100, 160, 80), "t", "x"}}, 0, {}, {}, window.get());
    overlay->setGeometry(window->rect());
    overlay->show();
    harness::drainEvents(20);
    const QImage shot = window->grab().toImage();
    const auto lightness = [&](QPointF at) { return shot.pixelColor(at.toPoint()).lightness(); };
    const QRectF hole = overlay->hole();
    // The hole's centre is undimmed and serves as the baseline brightness.
    const int open = lightness(hole.center());
    // A rounded corner of radius r leaves about 0.29·r uncovered along each axis at the diagonal.
    // That is about 4.6 px for 16 but about 2.3 px for 8, so the point 3 px in is dimmed only with
    // the larger radius.
    EXPECT_LT(lightness(hole.topLeft() + QPointF(3, 3)), open / 2) << "hole corner";
    EXPECT_LT(lightness(hole.bottomRight() - QPointF(4, 4)), open / 2) << "hole corner";
    const QRect card = overlay->card()->geometry();
    // The card's centre is opaque and bright, so it reads above half the baseline.
    EXPECT_GT(lightness(card.center()), open / 2);
    // For the card's radius of 18 the uncovered diagonal margin is about 5.3 px, so a point 4 px
    // in still shows the dimmed backdrop.
    EXPECT_LT(lightness(card.topLeft() + QPointF(4, 4)), open / 2) << "card corner";
    EXPECT_LT(lightness(QPointF(card.right() - 4, card.top() + 4)), open / 2) << "card corner";
    delete overlay;
}

// The coach tests run with a clock they control and two endpoints: one that always refuses a save
// with 422, and one that always accepts it.
class CoachTest : public GuidanceTest {
protected:
    void SetUp() override {
        GuidanceTest::SetUp();
        answer("POST", "/dashboard/fails", {{"message", "الحقل مطلوب"}}, 422);
        answer("POST", "/dashboard/works", {{"ok", true}});
        // The coach reads time through app_clock, which now returns the member `now`, so a test
        // moves time by changing that field.
        app_clock::setNowForTest([this] { return now; });
    }
    // A refused save throws ApiException; it is swallowed here because only the coach's reaction
    // to the response matters. The drain lets that reaction run.
    void post(const char* path) {
        try {
            (void)runTask(ApiClient::post(QString::fromLatin1(path), Json::object()));
        } catch (...) {
        }
        harness::drainEvents(20);
    }
    // Reads the abandoned-visit entries stored in prefs, or an empty list if none are stored.
    QStringList abandoned() { return Prefs::instance().getStringList(Coach::kAbandonedKey).value_or(QStringList()); }
    QDateTime now = QDateTime::fromString("2026-03-09T10:00:00", Qt::ISODate);
};

TEST_F(CoachTest, SecondRefusedSaveNudgesOnceAndDismissalsCount) {
    auto* page = pageWith(new QWidget);
    Coach::enter(QStringLiteral("coupons"), page);
    post("/dashboard/fails");
    // One refused save is not enough to nudge.
    EXPECT_EQ(window->findChild<QWidget*>("coachNudge"), nullptr);
    (void)runTask(ApiClient::get(QStringLiteral("/dashboard/lessons")));  // a GET changes nothing
    // The GET did not change the count, so only refused writes add to the failures.
    EXPECT_EQ(Coach::failuresOfCurrent(), 1);
    post("/dashboard/fails");
    // The second refused save in the same visit opens the nudge sheet.
    QWidget* sheet = top("coachNudge");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("coachNudgeHeading")->text(), u("يبدو أن الحفظ لم ينجح"));
    // The body names the page's lesson and ends with the length note that Coach::lengthNote builds
    // from the lesson's duration.
    EXPECT_EQ(sheet->findChild<QLabel*>("coachNudgeBody")->text(),
              u("شاهد شرح «أوّل كوبون خصم» (نحو دقيقة)، ثم أكمل من حيث توقفت."));
    click(sheet->findChild<QPushButton*>("coachNudgeNo"));
    // A dismissal is stored as "page|lesson id"; parseEntries later splits that entry at the last
    // bar.
    ASSERT_TRUE(until([&] {
        return Prefs::instance().getStringList(Coach::kDismissedKey).value_or(QStringList()).contains("coupons|1");
    }));
    // The same day, a new visit is not nudged again.
    Coach::leave(QStringLiteral("coupons"));
    Coach::enter(QStringLiteral("coupons"), page);
    post("/dashboard/fails");
    post("/dashboard/fails");
    // The extra drain leaves time for a nudge that must not appear.
    harness::drainEvents(200);
    EXPECT_EQ(window->findChild<QWidget*>("coachNudge"), nullptr);
}

// The four page keys are ones the coach ignores, so entering them opens no visit.
TEST_F(CoachTest, IgnoredPagesCashiersAndIgnoredPathsMakeNoVisit) {
    auto* page = pageWith(new QWidget);
    for (const char* key : {"home", "orders", "products", "pos"}) Coach::enter(QString::fromLatin1(key), page);
    EXPECT_EQ(Coach::openVisits(), 0);
    // With the cashier role, even a coached page such as "coupons" opens no visit.
    ApiClient::role = QStringLiteral("cashier");
    Coach::enter(QStringLiteral("coupons"), page);
    EXPECT_EQ(Coach::openVisits(), 0);
    // With the role back to owner, a visit opens. The responses below come from paths and methods
    // the coach ignores, so they count neither as failures nor as a finished task.
    ApiClient::role = QStringLiteral("owner");
    Coach::enter(QStringLiteral("coupons"), page);
    Coach::onResponse("POST", "/api/v1/dashboard/events", 422);
    Coach::onResponse("POST", "/api/v1/dashboard/addons/x/enable", 200);
    Coach::onResponse("HEAD", "/api/v1/dashboard/x", 200);
    EXPECT_EQ(Coach::failuresOfCurrent(), 0);
    EXPECT_FALSE(Coach::currentDone());
}

TEST_F(CoachTest, LeavingUnfinishedAfterFortySecondsAndComingBackWithinDays) {
    auto* page = pageWith(new QWidget);
    Coach::enter(QStringLiteral("traffic"), page);
    // 39 s is one second short of the leftUnfinished threshold.
    now = now.addSecs(39);
    Coach::leave(QStringLiteral("traffic"));
    harness::drainEvents(50);
    EXPECT_TRUE(abandoned().isEmpty());
    Coach::enter(QStringLiteral("traffic"), page);
    // Exactly 40 s meets the threshold, so leaving unfinished stores a "traffic|…" entry.
    now = now.addSecs(40);
    Coach::leave(QStringLiteral("traffic"));
    ASSERT_TRUE(until([&] { return abandoned().size() == 1; }));
    EXPECT_TRUE(abandoned().first().startsWith("traffic|"));
    // Four days later: no offer; three days and 23 hours: the "returned" offer.
    now = now.addDays(4);
    Coach::enter(QStringLiteral("traffic"), page);
    harness::drainEvents(200);
    EXPECT_EQ(window->findChild<QWidget*>("coachNudge"), nullptr);
    Coach::leave(QStringLiteral("traffic"));
    // Going back four days and forward three days and 23 hours lands just inside the window, so
    // the return nudge opens.
    now = now.addDays(-4).addSecs((3 * 24 + 23) * 3600);
    Coach::enter(QStringLiteral("traffic"), page);
    QWidget* sheet = top("coachNudge");
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->findChild<QLabel*>("coachNudgeHeading")->text(), u("لم تُكمل هنا في المرة الماضية"));
    // Choosing to watch records the traffic page's lesson, with id "7", as watched.
    click(sheet->findChild<QPushButton*>("coachNudgeWatch"));
    ASSERT_TRUE(until([&] { return runTask(LessonsService::watched()).contains("7"); }));
    // A visit with a successful save clears the mark.
    post("/dashboard/works");
    Coach::leave(QStringLiteral("traffic"));
    ASSERT_TRUE(until([&] { return abandoned().isEmpty(); }));
}

TEST_F(GuidanceTest, HomeCardForEnrolledOwnersOnly) {
    auto* card = new JourneyHomeCard;
    pageWith(card);
    // The card fills in only after the journey reply arrives, so the test waits for its meta
    // label.
    ASSERT_TRUE(until([&] { return card->findChild<QLabel*>("journeyHomeMeta") != nullptr; }));
    EXPECT_EQ(card->findChild<QLabel*>("journeyHomeMeta")->text(), u("رحلتك · اليوم 3 من 15 · أنجزت 2 من 5"));
    EXPECT_EQ(card->findChild<QLabel*>("journeyHomeTask")->text(), u("مهمّة اليوم: شارك رابط متجرك"));
    // Steps win over the note.
    EXPECT_EQ(card->findChild<QLabel*>("journeyHomeLine")->text(), u("✓ انسخ الرابط   ○ أنشئ كوبون للمشاركين"));

    // Once the journey reply says the owner is not enrolled, a new card reads it and hides itself.
    answer("GET", "/dashboard/journey", {{"data", {{"enrolled", false}}}});
    auto* other = new JourneyHomeCard;
    pageWith(other);
    ASSERT_TRUE(until([&] { return other->state() != nullptr; }));
    EXPECT_TRUE(other->showsNothing());
    EXPECT_FALSE(other->isVisible());

    // The request count is taken before the cashier card, to show that card never asks for the
    // journey.
    const size_t before = count("GET", "/dashboard/journey");
    ApiClient::role = QStringLiteral("cashier");
    auto* cashier = new JourneyHomeCard;
    pageWith(cashier);
    harness::drainEvents(200);
    EXPECT_EQ(count("GET", "/dashboard/journey"), before);
    EXPECT_FALSE(cashier->isVisible());
    // The role is restored so later tests run as owner.
    ApiClient::role = QStringLiteral("owner");
}

}  // namespace
}  // namespace guidance_test
