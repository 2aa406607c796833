/*
 * Tests the start-up sequence through the fakes of the harness's AppTest fixture. The window is
 * configured through the fake window manager and shown only once its ready callback runs, and it
 * is maximised only on small work areas. A failing window manager must not stop start-up. The
 * start log line reports the session and any preference recovery. Titled completed tasks become
 * snacks, and uncaught async errors end up in the desktop log instead of ending the run.
 */
#include <QFile>
#include <gtest/gtest.h>

#include "core/api_client.h"
#include "core/desktop_log.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "core/safe_prefs_store.h"
#include "ui/snack.h"
#include "core/async.h"
#include "startup.h"
#include "support/harness.h"

namespace {

using StartupTest = harness::AppTest;

// The cases bracket the boundary. Width 1319 maximises while 1320 at height 860 does not, and
// height 728 maximises even at width 1366. A display that fails to report its area leaves the
// window unmaximised.
TEST_F(StartupTest, WindowIsMaximisedOnlyOnSmallWorkAreas) {
    struct Case {
        QRect area;
        bool failing;
        bool maximised;
    };
    const std::vector<Case> cases = {
        {QRect(0, 0, 1366, 728), false, true},
        {QRect(0, 0, 1920, 1040), false, false},
        {QRect(0, 0, 1319, 900), false, true},
        {QRect(0, 0, 1320, 860), false, false},
        {QRect(), true, false},
    };
    for (const auto& c : cases) {
        auto& wm = *fakes().windowManager;
        // The same fake window manager is reused across cases, so its recorded calls and maximised
        // flag are reset each round. Otherwise one case's maximize would leak into the next
        // comparison.
        wm.calls.clear();
        wm.maximizedState = false;
        fakes().display->area = c.area;
        fakes().display->failing = c.failing;
        // Only the window options and the ready callback are expected after this; showing waits
        // for the callback.
        harness::runTask(startup::setUpWindow());
        ASSERT_TRUE(wm.options.has_value());
        EXPECT_EQ(wm.options->size, QSize(1280, 820));
        EXPECT_EQ(wm.options->minimumSize, QSize(900, 560));
        EXPECT_TRUE(wm.options->center);
        EXPECT_TRUE(wm.options->hideTitleBar);
        EXPECT_EQ(wm.options->title, QString::fromUtf8("كافريل — نقطة البيع"));
        ASSERT_TRUE(wm.readyCallback);
        // Nothing is shown before the window is ready.
        EXPECT_FALSE(wm.calls.contains("show"));
        harness::runTask(wm.readyCallback());
        const QStringList expected = c.maximised ? QStringList{"maximize", "show", "focus"}
                                                 : QStringList{"show", "focus"};
        // The first two recorded calls are dropped so only the tail is compared with the expected
        // sequence, and the message names the work area of a failing case.
        EXPECT_EQ(wm.calls.mid(2), expected) << c.area.width() << "x" << c.area.height();
    }
}

TEST_F(StartupTest, WindowManagerFailureDoesNotStopStartUp) {
    // With the manager failing, setUpWindow must complete without an exception escaping runTask.
    fakes().windowManager->failing = true;
    EXPECT_NO_THROW(harness::runTask(startup::setUpWindow()));
}

TEST_F(StartupTest, StartLogLineTellsSessionAndRecovery) {
    // With no token and no subdomain, the baseline line says logged-in=false and carries no
    // recovery note.
    ApiClient::token.reset();
    ApiClient::subdomain.reset();
    EXPECT_EQ(startup::startLogLine(), QString::fromUtf8("start · logged-in=false"));

    // A damaged main file restored from its backup.
    {
        // The main file holds valid JSON that is not an object, so the store falls back to the
        // backup, which holds the subdomain and the install marker.
        QFile main(supportPath(SafePrefsStore::kFileName));
        ASSERT_TRUE(main.open(QIODevice::WriteOnly));
        main.write("[]");
        QFile bak(supportPath(SafePrefsStore::kFileName + ".bak"));
        ASSERT_TRUE(bak.open(QIODevice::WriteOnly));
        bak.write("{\"kavrel.store_subdomain\":\"demo\",\"kavrel.install_marker\":true}");
    }
    // A token in the keyring plus the subdomain recovered from the backup let restore sign in,
    // which gives logged-in=true in the line below.
    fakes().secureStore->entries["auth_token"] = "t0k";
    harness::runTask(ApiClient::restore());
    EXPECT_EQ(startup::startLogLine(),
              QString::fromUtf8("start · logged-in=true · prefs recovered: main: not a JSON "
                                "object → restored from .bak"));
    // The session is cleared so later tests do not start signed in.
    harness::runTask(ApiClient::clearSession());
}

TEST_F(StartupTest, CompletedTasksWithTitlesBecomeSnacks) {
    Navigator host;
    host.resize(800, 600);
    notifications::setAppMessenger(&host);
    // Counts are compared with their value on entry, so only snacks added here are measured.
    const int before = common::pendingSnackCount();
    // An empty title, a missing title and a null title each produce no snack.
    startup::onTasksCompleted({Json{{"title", ""}}, Json::object(), Json{{"title", nullptr}}});
    EXPECT_EQ(common::pendingSnackCount(), before);
    startup::onTasksCompleted({Json{{"title", "أول منتج"}}, Json{{"title", "أول طلب"}}});
    EXPECT_EQ(common::pendingSnackCount(), before + 2);
    // Two snacks are queued, and the first one is the one on screen.
    EXPECT_EQ(common::currentSnackText(), QString::fromUtf8("✓ اكتملت مهمّة: أول منتج"));
    notifications::setAppMessenger(nullptr);
}

TEST_F(StartupTest, UncaughtAsyncErrorsAreLoggedNotFatal) {
    harness::runTask(DesktopLog::init());
    // The log is initialised first; the test then reads the log file for the hook's line.
    startup::installErrorHooks();
    // The unreachable co_return is what makes the lambda a coroutine returning a Task; the throw
    // happens as soon as it runs.
    async::spawn([]() -> QCoro::Task<> {
        throw std::runtime_error("boom");
        co_return;
    }());
    // Draining events lets the spawned task run and its error reach the hook before the file is
    // read.
    harness::drainEvents();
    QFile f(DesktopLog::filePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("Unhandled: boom · "));
}

}  // namespace
