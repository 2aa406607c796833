// The desktop window on a screen lower than the window it asks for: its title bar and
// buttons stay on the screen, and maximising covers the work area even where no window
// manager does it.

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <gtest/gtest.h>

#include "platform/desktop_platform.h"
#include "platform/platform.h"
#include "support/harness.h"

namespace {

using DesktopWindowTest = harness::AppTest;

TEST_F(DesktopWindowTest, ATallerWindowThanTheScreenKeepsItsTopOnTheScreenAndMaximisesToTheWorkArea) {
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_LT(area.height(), 820) << "the test screen is expected to be lower than the window";
    auto window = std::make_unique<QWidget>();
    platform::registerDesktop(window.get())();
    auto& wm = platform::windowManager();

    platform::WindowOptions options;
    options.size = QSize(1280, 820);
    options.minimumSize = QSize(400, 300);
    options.center = true;
    options.hideTitleBar = true;
    bool ready = false;
    harness::runTask(wm.waitUntilReadyToShow(options, [&ready]() -> QCoro::Task<> {
        ready = true;
        co_return;
    }));
    harness::drainEvents();
    EXPECT_TRUE(ready);
    EXPECT_TRUE(area.contains(window->geometry())) << window->geometry().y() << " in " << area.height();

    harness::runTask(wm.maximize());
    harness::runTask(wm.show());
    harness::drainEvents();
    EXPECT_EQ(window->geometry(), area);
    harness::installFakes();
}

}  // namespace
