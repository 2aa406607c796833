/*
 * Tests WindowTitleBar and its CaptionButton children against the fake window manager, finding
 * each button by object name. Clicks and double-clicks become window manager calls, while the
 * bar's maximised flag follows the manager's state instead of the click. Focus signals from the
 * manager fade or restore the foreground, and the close button keeps its own hover and press
 * colours. The store label reads ApiClient's store name and session. A last test paints the
 * minimize glyph into an image and checks its pixels.
 */
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include "core/api_client.h"
#include "core/prefs.h"
#include "ui/theme.h"
#include "support/harness.h"
#include "support/platform_fakes.h"
#include "widgets/window_title_bar.h"

namespace {

class WindowTitleBarTest : public harness::AppTest {
protected:
    CaptionButton* button(WindowTitleBar& bar, const char* name) {
        // findChild gives nullptr when no child has that object name.
        return bar.findChild<CaptionButton*>(name);
    }
};

TEST_F(WindowTitleBarTest, StartingMaximisedShowsRestore) {
    // The manager is already maximised before the bar exists, so the bar must pick the state up on
    // its own. Draining events lets any asynchronous query finish.
    fakes().windowManager->maximizedState = true;
    WindowTitleBar bar;
    harness::drainEvents();
    EXPECT_TRUE(bar.isMaximizedState());
    auto* middle = button(bar, "captionMaximize");
    EXPECT_EQ(middle->glyph(), CaptionButton::Glyph::Restore);
    EXPECT_EQ(middle->accessibleName(), QString::fromUtf8("استعادة"));
}

TEST_F(WindowTitleBarTest, ButtonsCallTheWindowManager) {
    WindowTitleBar bar;
    bar.resize(600, 32);
    bar.show();
    harness::drainEvents();
    auto& wm = *fakes().windowManager;
    wm.calls.clear();
    // The maximize click first asks isMaximized; because the answer is false, it then calls
    // maximize.
    QTest::mouseClick(button(bar, "captionMinimize"), Qt::LeftButton);
    QTest::mouseClick(button(bar, "captionMaximize"), Qt::LeftButton);
    harness::drainEvents();
    EXPECT_EQ(wm.calls, QStringList({"minimize", "isMaximized", "maximize"}));
    // The flag follows the window's event, not the click.
    EXPECT_TRUE(bar.isMaximizedState());
    EXPECT_EQ(button(bar, "captionMaximize")->accessibleName(), QString::fromUtf8("استعادة"));
    wm.calls.clear();
    QTest::mouseClick(button(bar, "captionClose"), Qt::LeftButton);
    harness::drainEvents();
    EXPECT_EQ(wm.calls, QStringList({"close"}));
}

TEST_F(WindowTitleBarTest, DoubleClickOnDragAreaTogglesMaximise) {
    WindowTitleBar bar;
    bar.resize(600, 32);
    bar.show();
    harness::drainEvents();
    auto& wm = *fakes().windowManager;
    // The drag area is at the start (right side in right-to-left); empty parts react too.
    const QPoint empty(bar.width() / 2, 16);
    // The first double-click in empty title space maximises and the second restores, checked both
    // on the fake and on the bar's own flag.
    QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, empty);
    harness::drainEvents();
    EXPECT_TRUE(wm.maximizedState);
    QTest::mouseDClick(&bar, Qt::LeftButton, Qt::NoModifier, empty);
    harness::drainEvents();
    EXPECT_FALSE(wm.maximizedState);
    EXPECT_FALSE(bar.isMaximizedState());
}

TEST_F(WindowTitleBarTest, LosingFocusFadesForegroundButCloseHoverStaysWhite) {
    WindowTitleBar bar;
    EXPECT_EQ(bar.foreground(), AppTheme::ink);
    // Losing focus switches the foreground from the theme's ink to a translucent black, and the
    // close glyph follows it.
    Q_EMIT fakes().windowManager->unfocused();
    EXPECT_EQ(bar.foreground(), QColor::fromRgba(0x73000000));
    auto* close = button(bar, "captionClose");
    EXPECT_EQ(close->glyphColor(), QColor::fromRgba(0x73000000));
    // Sending the enter event directly simulates hover without moving the real cursor. On hover
    // the close glyph turns white whatever the focus state.
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(close, &enter);
    EXPECT_EQ(close->glyphColor(), QColor(Qt::white));
    // Only the RGB is compared, so the hover background's alpha is not checked here.
    EXPECT_EQ(close->background().rgb(), QColor(0xC4, 0x2B, 0x1C).rgb());
    Q_EMIT fakes().windowManager->focused();
    EXPECT_EQ(bar.foreground(), AppTheme::ink);
}

TEST_F(WindowTitleBarTest, PressAndSlideOffClearsTheRedAtOnce) {
    WindowTitleBar bar;
    bar.resize(600, 32);
    bar.show();
    harness::drainEvents();
    auto* close = button(bar, "captionClose");
    // The press at (10, 10) is inside the button; it sets pressed and a background alpha of about
    // 0.9.
    QTest::mousePress(close, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    EXPECT_TRUE(close->pressed());
    EXPECT_NEAR(close->background().alphaF(), 0.9, 0.01);
    // The left button is still held while the cursor moves to x = -40, outside the button. Pressed
    // must clear and the background go transparent at once, not on release.
    QMouseEvent move(QEvent::MouseMove, QPointF(-40, 10), close->mapToGlobal(QPointF(-40, 10)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(close, &move);
    EXPECT_FALSE(close->pressed());
    EXPECT_EQ(close->background(), QColor(Qt::transparent));
    // Releasing outside the button must not close the window.
    QTest::mouseRelease(close, Qt::LeftButton, Qt::NoModifier, QPoint(-40, 10));
    harness::drainEvents();
    EXPECT_FALSE(fakes().windowManager->calls.contains("close"));
}

TEST_F(WindowTitleBarTest, StoreNameAndSeparatorOnlyWhenSet) {
    // A name made only of spaces counts as unset, so the label stays hidden.
    ApiClient::storeName = QString::fromUtf8("   ");
    WindowTitleBar bar;
    bar.resize(600, 32);
    bar.show();
    harness::drainEvents();
    auto* store = bar.findChild<QLabel*>("titleStore");
    EXPECT_FALSE(store->isVisible());
    // Spaces around the name are trimmed in the label, and refresh is called for the bar to read
    // the new name.
    ApiClient::storeName = QString::fromUtf8(" متجر التجربة ");
    bar.refresh();
    EXPECT_TRUE(store->isVisible());
    EXPECT_EQ(store->text(), QString::fromUtf8("متجر التجربة"));
    harness::saveScreenshot(&bar, "window_title_bar");

    // Signed out: the bar stops naming the store without waiting for a page to change.
    harness::runTask(ApiClient::clearSession());
    // No refresh is called here; the label hides through the events that clearSession sets off.
    harness::drainEvents(10);
    EXPECT_FALSE(store->isVisible());
    ApiClient::storeName.reset();
}

// A start whose session did not come back (no token in the keyring, or no store) names no
// store, though the preferences still hold the last store's name; a restored session does.
TEST_F(WindowTitleBarTest, AfterARestartTheBarNamesTheStoreOnlyWhenSignedIn) {
    struct Case {
        const char* name;
        bool token, subdomain;
        bool named;
    } cases[] = {
        {"signed in", true, true, true},
        {"token lost", false, true, false},
        {"no store", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // ApiClient is reset each round so one case's session cannot carry into the next.
        ApiClient::resetForTest();
        auto& prefs = Prefs::instance();
        harness::runTask(prefs.load());
        // Every case keeps the install marker and the last store name in the preferences; only the
        // subdomain and the keyring token vary.
        EXPECT_TRUE(harness::runTask(prefs.setBool(QStringLiteral("install_marker"), true)));
        EXPECT_TRUE(harness::runTask(prefs.setString(QStringLiteral("store_name"), QStringLiteral("متجر التجربة"))));
        if (c.subdomain) EXPECT_TRUE(harness::runTask(prefs.setString(QStringLiteral("store_subdomain"), QStringLiteral("demo"))));
        else EXPECT_TRUE(harness::runTask(prefs.remove(QStringLiteral("store_subdomain"))));
        // The keyring is emptied each round, so a token exists only where the case sets one.
        fakes().secureStore->entries.clear();
        if (c.token) fakes().secureStore->entries[QStringLiteral("auth_token")] = QStringLiteral("secret-1");
        harness::runTask(ApiClient::restore());

        WindowTitleBar bar;
        bar.resize(600, 32);
        bar.show();
        harness::drainEvents();
        auto* store = bar.findChild<QLabel*>("titleStore");
        EXPECT_EQ(store->isVisible(), c.named);
        // An unnamed bar must have both a hidden label and empty text, not just a hidden label
        // that still holds the old name.
        EXPECT_EQ(store->text(), c.named ? QString::fromUtf8("متجر التجربة") : QString());
    }
    ApiClient::resetForTest();
}

TEST(CaptionGlyphs, MinimizeIsACrispLineAcrossTheMiddle) {
    // The 10 by 10 image starts fully transparent, so any alpha comes from the glyph alone.
    QImage img(10, 10, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    CaptionButton::paintGlyph(p, CaptionButton::Glyph::Minimize, Qt::black, 10);
    p.end();
    // y = s/2 + 0.5 lands on the pixel row 5, fully opaque (no anti-aliasing).
    for (int x = 0; x < 10; ++x) EXPECT_EQ(qAlpha(img.pixel(x, 5)), 255) << x;
    // The rows just above and below at column 5 stay transparent, which shows the line is one
    // pixel thick.
    EXPECT_EQ(qAlpha(img.pixel(5, 4)), 0);
    EXPECT_EQ(qAlpha(img.pixel(5, 6)), 0);
}

}  // namespace
