// The signed-in frame against the seeded store, saved as pictures to look at.

#include <QLabel>
#include <QPushButton>

#include "fakestore/seeded_store.h"
#include "screens/shell/desktop_shell.h"
#include "screens/shell/shell_screen.h"
#include "services/auth_service.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

class ShellScreenshotTest : public ShellTest {};

TEST_F(ShellScreenshotTest, OwnerShellMoreHubAndSettingsHub) {
    fakestore::SeededStore store(server);
    ApiClient::resetForTest();
    harness::runTask(AuthService::login(QString::fromUtf8(fakestore::SeededStore::kOwnerEmail),
                                        QString::fromUtf8(fakestore::SeededStore::kPassword)));
    ASSERT_TRUE(ApiClient::isSignedIn());
    // The home page asks for a testimonial at start-up; answered beforehand, it stays out of
    // these pictures.
    harness::runTask(ApiClient::post(QStringLiteral("/dashboard/feedback/testimonial/later"), Json::object()));
    resizeWindow(1280, 800);
    auto* screen = show(new ShellScreen);

    // The seeded announcement comes first; it is marked read once closed.
    QPointer<OverlayRoute> note = topOverlay(root_, kPatienceMs);
    ASSERT_NE(note, nullptr);
    // Pictures are taken once a sheet has faded in, and once it has gone.
    waitUntil([&] { return !note || !Navigator::isEntering(note); });
    harness::saveScreenshot(window_.get(), QStringLiteral("shell_announcement"));
    click(note, QStringLiteral("announcementClose"));
    waitUntil([&] { return server.requestCount("POST", api("/dashboard/announcements/101/read")) == 1; });
    // The setup assistant's offer may follow for a store that is not set up yet: the start-up
    // checks end with it answered, or without it.
    const auto offer = [&]() -> OverlayRoute* {
        auto* top = qobject_cast<OverlayRoute*>(root_->currentPage());
        return top != note ? top : nullptr;
    };
    waitUntil([&] { return screen->startupChecksDone() || offer(); });
    if (QPointer<OverlayRoute> shown = offer()) {
        waitUntil([&] { return !shown || !Navigator::isEntering(shown); });
        harness::saveScreenshot(window_.get(), QStringLiteral("shell_setup_offer"));
        shown->close();
        waitUntil([&] { return screen->startupChecksDone() && !shown; });
    }
    // The shell's keys wait while a sheet or dialog still stands over it.
    waitUntil([&] { return !root_->hasOverlay() && !note; });

    DesktopShell* shell = screen->desktopShell();
    QStringList labels;
    for (const auto& item : shell->items()) labels << item.label;
    EXPECT_EQ(labels, (QStringList{QStringLiteral("الرئيسية"), QStringLiteral("البيع"), QStringLiteral("الطلبات"),
                                   QStringLiteral("المنتجات"), QStringLiteral("المزيد")}));
    harness::drainEvents(400);
    harness::saveScreenshot(window_.get(), QStringLiteral("shell_home"));

    QTest::keyClick(shell, Qt::Key_5, Qt::ControlModifier);
    waitUntil([&] { return screen->currentIndex() == 4; });
    Navigator* more = shell->currentNavigator();
    ASSERT_NE(more, nullptr);
    waitUntil([&] { return findIn<QWidget>(more, QStringLiteral("more_settings")) != nullptr; });
    harness::drainEvents(600);
    harness::saveScreenshot(window_.get(), QStringLiteral("shell_more"));

    click(more, QStringLiteral("more_settings"));
    waitUntil([&] { return more->depth() == 2; });
    harness::drainEvents(600);
    EXPECT_EQ(more->currentPage()->objectName(), QStringLiteral("settingsHubScreen"));
    harness::saveScreenshot(window_.get(), QStringLiteral("shell_settings_hub"));

    // The export row downloads the store's workbook and shares it.
    click(more->currentPage(), QStringLiteral("hub_export"));
    waitUntil([&] { return fakes().share->files.size() == 1; });
    EXPECT_TRUE(fakes().share->files[0].endsWith(QStringLiteral("demo-data.xlsx")));

    // Narrow window: icons only.
    resizeWindow(1100, 760);
    EXPECT_TRUE(waitFor([&] { return shell->isCompact(); }));
    harness::drainEvents(300);
    harness::saveScreenshot(window_.get(), QStringLiteral("shell_compact"));
}

}  // namespace
}  // namespace shell_test
