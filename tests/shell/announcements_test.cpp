// Start-up announcements, the update prompt and the version comparison.

#include <QLabel>
#include <QPushButton>

#include "screens/shell/announcements.h"
#include "services/announcement_service.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// Covers start-up announcements: the version comparison, parsing of the announcements payload,
// and, against the fake server, the sequence of dialogs that showPendingAnnouncements opens. The
// flow fetches the active list once and shows each announcement in turn, waiting for each one's
// read call before opening the next. It then offers the update prompt, or the community invitation
// when nothing else was shown. The fixture serves the active endpoint and lazily creates one
// context page per test, which is reused across repeated runs.
TEST(AnnouncementVersions, OlderWhenTheFirstDifferingSegmentIsSmaller) {
    struct Case {
        const char* running;
        const char* latest;
        bool outdated;
    };
    // Segments compare as numbers, so 1.4.10 is newer than 1.4.2. 1.4 and 1.4.0 count as equal, an
    // empty running version is outdated even against 0.0.1, and 1.x.1 is outdated against 1.0.2.
    const Case cases[] = {
        {"1.4.2+7", "1.4.10", true},  {"1.4", "1.4.0", false},      {"2.0", "1.9.9", false},
        {"1.5.0-beta2", "1.5.3", true}, {"1.5.0-beta2", "1.5.2", false}, {"1.4.10", "1.4.2", false},
        {"4.3.23+177", "4.3.24", true}, {"1.x.1", "1.0.2", true},     {"", "0.0.1", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(announcements::isOutdated(QString::fromUtf8(c.running), QString::fromUtf8(c.latest)), c.outdated)
            << c.running << " vs " << c.latest;
}

TEST(AnnouncementRecords, BlankOptionalsAreAbsentAndNonTextFailsTheAnswer) {
    // An item that is not an object, the 3, is skipped. A numeric id becomes the text "7", and a
    // missing kind defaults to popup.
    const auto payload = AnnouncementsPayload::fromJson(j(R"({"data": [{"id": 7, "title": "t", "image_url": "  ",
        "action_url": "https://x.test"}, 3], "app": {"latest_version": " 1.2 ", "update_url": "", "community_due": true}})"));
    ASSERT_EQ(payload.items.size(), 1u);
    EXPECT_EQ(payload.items[0].id, QStringLiteral("7"));
    EXPECT_EQ(payload.items[0].kind, QStringLiteral("popup"));
    // Blank optional strings count as absent: the spaces-only image_url, the empty update_url.
    // latest_version is trimmed.
    EXPECT_FALSE(payload.items[0].imageUrl);
    EXPECT_EQ(payload.items[0].actionUrl, QStringLiteral("https://x.test"));
    EXPECT_EQ(payload.latestVersion, QStringLiteral("1.2"));
    EXPECT_FALSE(payload.updateUrl);
    EXPECT_TRUE(payload.communityDue);
    // A non-text image_url makes the whole parse throw instead of just dropping the field.
    EXPECT_THROW(AnnouncementsPayload::fromJson(j(R"({"data": [{"image_url": 5}]})")), std::exception);
}

class AnnouncementsTest : public ShellTest {
protected:
    // Serves the same body with the default status on every GET of the active list.
    void answerActive(const Json& body) {
        server.on("GET", api("/dashboard/announcements/active"), [body](const Request&) { return Response::json(body); });
    }
    QWidget* context() {
        if (!page_) page_ = show(new QWidget);
        return page_;
    }
    QWidget* page_ = nullptr;
};

// The read call for a1 takes 400 ms. After closing the first dialog, the check 150 ms later finds
// no overlay, which shows the second dialog waits for that call to finish.
TEST_F(AnnouncementsTest, ShowsOneAfterAnotherEachAfterTheFormersReadCall) {
    answerActive(j(R"({"data": [{"id": "a1", "title": "الأول", "body": "نص"},
                                 {"id": "a2", "title": "الثاني", "body": "نص", "action_url": "https://kavrel.test/x"}],
                       "app": {"community_due": true, "community_url": "https://chat.test/c"}})"));
    // The first read call is slow: the second dialog must wait for it.
    server.on("POST", api("/dashboard/announcements/a1/read"), [](const Request&) {
        Response r = Response::json(Json::object());
        r.delayMs = 400;
        return r;
    });
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await announcements::showPendingAnnouncements(ctx);
        co_return true;
    }(context()));

    OverlayRoute* first = topOverlay(root_);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(findIn<QLabel>(first, QStringLiteral("announcementTitle"))->text(), QStringLiteral("الأول"));
    auto* close = findIn<QPushButton>(first, QStringLiteral("announcementClose"));
    EXPECT_EQ(close->text(), QStringLiteral("حسناً"));
    // a1 has no action_url, so it shows no action button and its close button uses different text
    // from a2's.
    EXPECT_EQ(findIn<QPushButton>(first, QStringLiteral("announcementAction")), nullptr);
    close->click();
    waitUntil([&] { return server.requestCount("POST", api("/dashboard/announcements/a1/read")) == 1; });
    harness::drainEvents(150);
    EXPECT_FALSE(root_->hasOverlay()) << "the second dialog opened before the read call finished";

    OverlayRoute* second = nullptr;
    waitUntil([&] {
        second = qobject_cast<OverlayRoute*>(root_->currentPage());
        return second && second != first;
    });
    EXPECT_EQ(findIn<QLabel>(second, QStringLiteral("announcementTitle"))->text(), QStringLiteral("الثاني"));
    EXPECT_EQ(findIn<QPushButton>(second, QStringLiteral("announcementAction"))->text(), QStringLiteral("فتح"));
    EXPECT_EQ(findIn<QPushButton>(second, QStringLiteral("announcementClose"))->text(), QStringLiteral("لاحقاً"));
    // The action opens a2's link, posts a2's read call and ends the flow. Because an announcement
    // was shown, the due community invitation is skipped.
    findIn<QPushButton>(second, QStringLiteral("announcementAction"))->click();
    run.wait();
    ASSERT_EQ(fakes().urlLauncher->opened.size(), 1u);
    EXPECT_EQ(fakes().urlLauncher->opened[0].toString(), QStringLiteral("https://kavrel.test/x"));
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/announcements/a2/read")), 1u);
    // Something was shown, so no community invitation.
    EXPECT_FALSE(root_->hasOverlay());
    const auto reads = requestsTo("/dashboard/announcements/a1/read");
    EXPECT_EQ(reads[0].json(), j(R"({"source": "popup"})"));
    const auto fetches = requestsTo("/dashboard/announcements/active");
    ASSERT_EQ(fetches.size(), 1u);
    // The query carries platform, the running version with + encoded as %2B, and
    // community_sheet=1.
    EXPECT_EQ(fetches[0].query, "platform=windows&app_version=4.3.23%2B177&community_sheet=1");
}

TEST_F(AnnouncementsTest, RunningVersionIsReadEveryTime) {
    // Read once per process and kept: the answer stays the same for every caller.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(harness::runTask(AnnouncementService::runningVersion()), QStringLiteral("4.3.23+177")) << i;
}

// On the first start the prompt can be dismissed with Escape, which records update_prompt_shown_
// plus the version in prefs. On the next start it ignores Escape, and its download button opens
// the link while the sheet stays current and the flow keeps running.
TEST_F(AnnouncementsTest, UpdatePromptIsDismissibleTheFirstTimeOnly) {
    answerActive(j(R"({"data": [], "app": {"latest_version": "4.3.24", "update_url": "https://kavrel.test/setup.exe",
                                            "community_due": true, "community_url": "https://chat.test/c"}})"));
    // First start: dismissible, and no community sheet after it.
    {
        Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
            co_await announcements::showPendingAnnouncements(ctx);
            co_return true;
        }(context()));
        // The prompt is looked up on the root navigator first and then on the page's own
        // navigator.
        OverlayRoute* sheet = topOverlay(root_) ? topOverlay(root_) : topOverlay(Navigator::of(page_));
        if (!sheet) sheet = topOverlay(Navigator::of(page_));
        ASSERT_NE(sheet, nullptr);
        EXPECT_TRUE(sheet->isDismissible());
        QTest::keyClick(sheet, Qt::Key_Escape);
        run.wait();
        EXPECT_EQ(Prefs::instance().getBool(QStringLiteral("update_prompt_shown_4.3.24")), true);
    }
    // Second start: it stays, and its button opens the link without closing it.
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await announcements::showPendingAnnouncements(ctx);
        co_return true;
    }(context()));
    OverlayRoute* sheet = topOverlay(Navigator::of(page_));
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isDismissible());
    QTest::keyClick(sheet, Qt::Key_Escape);
    findIn<QPushButton>(sheet, QStringLiteral("updateDownload"))->click();
    waitUntil([&] { return fakes().urlLauncher->opened.size() == 1; });
    harness::drainEvents(100);
    EXPECT_EQ(Navigator::of(page_)->currentPage(), sheet);
    EXPECT_FALSE(run.done());
}

// Each case runs the flow to completion and expects no overlay on either navigator. The non-text
// image makes parsing fail, so the read call for z is never sent.
TEST_F(AnnouncementsTest, NothingIsShownForNoUpdateNoLinkOrAFailedAnswer) {
    struct Case {
        const char* name;
        int status;
        const char* body;
    };
    const Case cases[] = {
        {"same version", 200, R"({"data": [], "app": {"latest_version": "4.3.23", "update_url": "https://k.test/u"}})"},
        {"no update link", 200, R"({"data": [], "app": {"latest_version": "9.0", "update_url": " "}})"},
        {"community due without a link", 200, R"({"data": [], "app": {"community_due": true}})"},
        {"server error", 500, R"({"message": "x"})"},
        {"non-text image", 200, R"({"data": [{"id": "z", "image_url": 4}]})"},
    };
    for (const Case& c : cases) {
        server.on("GET", api("/dashboard/announcements/active"),
                  [&c](const Request&) { return Response::json(Json::parse(c.body), c.status); });
        // Runs synchronously: nothing should appear that needs a click.
        harness::runTask(announcements::showPendingAnnouncements(context()));
        EXPECT_FALSE(root_->hasOverlay()) << c.name;
        EXPECT_FALSE(Navigator::of(page_)->hasOverlay()) << c.name;
    }
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/announcements/z/read")), 0u);
}

// With no announcements and no update, a due community invitation with a link is shown, and its
// join button opens that link.
TEST_F(AnnouncementsTest, CommunityInvitationWhenNothingElseWasShown) {
    answerActive(j(R"({"data": [], "app": {"community_due": true, "community_url": "https://chat.test/c"}})"));
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await announcements::showPendingAnnouncements(ctx);
        co_return true;
    }(context()));
    OverlayRoute* sheet = topOverlay(Navigator::of(page_));
    ASSERT_NE(sheet, nullptr);
    ASSERT_NE(findIn<QWidget>(sheet, QStringLiteral("communitySheet")), nullptr);
    findIn<QPushButton>(sheet, QStringLiteral("communityJoin"))->click();
    run.wait();
    ASSERT_EQ(fakes().urlLauncher->opened.size(), 1u);
    EXPECT_EQ(fakes().urlLauncher->opened[0].host(), QStringLiteral("chat.test"));
}

TEST_F(AnnouncementsTest, LinksThatAreNotWebLinksAreNeverOpened) {
    // Announcements have no failure text for a link: refused quietly.
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x", "http://kavrel.test/x"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        // The launcher log is cleared for each link, so the final check covers only this link's
        // two runs.
        fakes().urlLauncher->opened.clear();
        // The announcement's own action.
        answerActive({{"data", Json::array({{{"id", "h1"}, {"title", "t"}, {"body", "b"}, {"action_url", link}}})}});
        {
            Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
                co_await announcements::showPendingAnnouncements(ctx);
                co_return true;
            }(context()));
            OverlayRoute* dialog = topOverlay(root_);
            ASSERT_NE(dialog, nullptr);
            findIn<QPushButton>(dialog, QStringLiteral("announcementAction"))->click();
            run.wait();
        }
        // The community invitation's join button.
        answerActive({{"data", Json::array()}, {"app", {{"community_due", true}, {"community_url", link}}}});
        {
            Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
                co_await announcements::showPendingAnnouncements(ctx);
                co_return true;
            }(context()));
            OverlayRoute* sheet = topOverlay(Navigator::of(page_));
            ASSERT_NE(sheet, nullptr);
            findIn<QPushButton>(sheet, QStringLiteral("communityJoin"))->click();
            run.wait();
        }
        // Even the http link with a host is refused, while the https action link in the first flow
        // test was opened.
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
}

}  // namespace
}  // namespace shell_test
