// The sidebar shell: widths, shortcuts, the palette, tab navigators and the tab memory.

#include <QBuffer>
#include <QImage>
#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTextDocument>

#include "core/async.h"
#include "kit/page.h"
#include "core/prefs.h"
#include "screens/screen_registry.h"
#include "screens/shell/desktop_shell.h"
#include "screens/shell/shell_screen.h"
#include "widgets/elided_label.h"
#include "widgets/store_avatar.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

// Tests of the desktop shell; the helpers below open the shell and press shortcuts, and each test
// reads the outcome through the DesktopShell and ShellScreen accessors.
class DesktopShellTest : public ShellTest {
protected:
    // The shell screen of an owner with the seeded add-ons (five destinations).
    ShellScreen* openShell() {
        // The add-ons mode is set before the screen is built, because the shell reads it while
        // building; the palette test's empty query expects all five indices, 0 to 4.
        ApiClient::addonsMode = QStringLiteral("simple");
        auto* page = show(new ShellScreen);
        // Pending events are drained so the shell's asynchronous setup has settled before the
        // caller asserts.
        harness::drainEvents(20);
        return page;
    }
    // A shell with exactly three destinations: a staff member with orders and products.
    ShellScreen* openThreeTabShell() {
        // Limiting the permissions to orders and products is what leaves three destinations.
        // DigitShortcutsSelectOnlyExistingDestinations checks that the third one is More.
        ApiClient::permissions = QStringList{QStringLiteral("orders.view"), QStringLiteral("products.view")};
        // The permissions must be set before openShell builds the screen; openShell then sets the
        // add-ons mode as usual.
        return openShell();
    }
    // Events are drained after the key so a tab change started by the shortcut has happened before
    // the caller checks currentIndex.
    static void pressCtrl(QWidget* target, Qt::Key key) {
        QTest::keyClick(target, key, Qt::ControlModifier);
        harness::drainEvents(10);
    }
    // Returns the bottom page of the current tab's stack, or null when there is no current
    // navigator or its stack is empty.
    static QWidget* currentFirstPage(DesktopShell* shell) {
        Navigator* nav = shell->currentNavigator();
        return nav && !nav->pages().isEmpty() ? nav->pages().first() : nullptr;
    }
};

// The threshold is exact: 1179 pixels folds the sidebar, and 1180 unfolds it.
TEST_F(DesktopShellTest, SidebarFoldsToIconsBelow1180Pixels) {
    ShellScreen* screen = openShell();
    DesktopShell* shell = screen->desktopShell();

    resizeWindow(1179, 800);
    // Folded, the sidebar is 56 pixels wide. Each tile's tool tip carries its label and its
    // shortcut; tile(2) is the third destination, so it shows Ctrl+3.
    EXPECT_TRUE(shell->isCompact());
    EXPECT_EQ(shell->sidebar()->width(), 56);
    EXPECT_EQ(shell->tile(2)->toolTip(), QStringLiteral("الطلبات  (Ctrl+3)"));

    resizeWindow(1180, 800);
    // Wide, the sidebar is 240 pixels and the tool tip is empty because the label itself is
    // visible.
    EXPECT_FALSE(shell->isCompact());
    EXPECT_EQ(shell->sidebar()->width(), 240);
    EXPECT_TRUE(shell->tile(2)->toolTip().isEmpty());
    auto* name = findIn<ElidedLabel>(shell->sidebar(), QStringLiteral("sidebarStoreName"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("متجر التجربة"));
    // shownText equal to text means the short name fits without elision.
    EXPECT_EQ(name->shownText(), name->text());

    // A long store name ends with an ellipsis inside the sidebar.
    ApiClient::storeName = QStringLiteral("متجر الأدوات المنزلية والكهربائية ولوازم المطبخ الحديثة");
    // Folding and unfolding again makes the wide sidebar pick up the new store name.
    resizeWindow(1179, 800);
    resizeWindow(1180, 800);
    // The label is looked up again rather than reusing the earlier pointer, so a rebuilt sidebar
    // is still found.
    name = findIn<ElidedLabel>(shell->sidebar(), QStringLiteral("sidebarStoreName"));
    ASSERT_NE(name, nullptr);
    // Elision depends on the laid-out width, so the check waits until the label is visible and has
    // a nonzero width.
    waitUntil([&] { return name->isVisible() && name->width() > 0; });
    // QChar(0x2026) is the horizontal ellipsis character.
    EXPECT_TRUE(name->shownText().endsWith(QChar(0x2026))) << name->shownText().toStdString();
    // The long name must not widen the sidebar past its fixed 240 pixels.
    EXPECT_EQ(shell->sidebar()->width(), 240);
}

// A logo uploaded elsewhere shows in the sidebar at once, wide or folded, as on the More card.
TEST_F(DesktopShellTest, TheSidebarAvatarFollowsANewLogoAtOnce) {
    // An 8 by 8 PNG is encoded in memory so the fake server can serve a real image at /logo.png.
    QByteArray png;
    {
        QImage logo(8, 8, QImage::Format_ARGB32);
        logo.fill(Qt::darkCyan);
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        logo.save(&buffer, "PNG");
    }
    // The handler captures png by value, so it keeps its own bytes after this scope ends.
    server.on("GET", "/logo.png", [png](const fakestore::Request&) {
        return fakestore::Response::text(png.toStdString(), 200, "image/png");
    });
    ShellScreen* screen = openShell();
    DesktopShell* shell = screen->desktopShell();
    // The same steps run folded (1179) and wide (1366), because each state has its own avatar in
    // the sidebar.
    for (int width : {1179, 1366}) {
        SCOPED_TRACE(width);
        resizeWindow(width, 800);
        // The avatar is looked up afresh on each call instead of being held, so a widget rebuilt
        // by a logo change is still found.
        auto avatar = [&] { return findIn<StoreAvatar>(shell->sidebar(), QStringLiteral("storeAvatar")); };
        ASSERT_NE(avatar(), nullptr);
        // No logo is shown at the start of either round; in the second round this holds because
        // the first round removed it.
        EXPECT_FALSE(avatar()->showsLogo());
        harness::runTask(ApiClient::setStoreLogo(QString::fromStdString(server.origin() + "/logo.png")));
        harness::drainEvents(20);
        EXPECT_TRUE(avatar()->showsLogo()) << "the new logo, without a restart";
        // std::nullopt clears the logo, and the avatar goes back to the initial.
        harness::runTask(ApiClient::setStoreLogo(std::nullopt));
        harness::drainEvents(20);
        EXPECT_FALSE(avatar()->showsLogo()) << "removed: the initial again";
    }
}

// Tool tips are drawn as HTML when they look like it: the store's name, the server's text,
// is shown as the text it is in every tool tip of the sidebar, wide and folded.
TEST_F(DesktopShellTest, TheStoreNameInToolTipsIsPlainText) {
    // The name carries image and link markup; a tip that rendered it as HTML would show an image
    // and a link instead of this text.
    const QString hostile = QStringLiteral("<img src=\"file:///etc/kavrel.png\"><a href=\"https://x.test\">متجر</a>");
    ApiClient::storeName = hostile;
    ShellScreen* screen = openShell();
    DesktopShell* shell = screen->desktopShell();
    // Both the wide and the folded sidebar are checked, because their tool tips differ.
    for (const int width : {1180, 1179}) {
        SCOPED_TRACE(width);
        resizeWindow(width, 800);
        int showingName = 0;
        // Every descendant of the sidebar that has a tool tip is checked.
        for (QWidget* w : shell->sidebar()->findChildren<QWidget*>()) {
            const QString tip = w->toolTip();
            if (tip.isEmpty()) continue;
            // Raw img or anchor tags in a tip mean the name was inserted without escaping.
            EXPECT_FALSE(tip.contains(QStringLiteral("<img")) || tip.contains(QStringLiteral("<a ")))
                << w->objectName().toStdString() << ": " << tip.toStdString();
            // The tip is turned into displayed text by the same HTML-or-plain choice, so a tip
            // that escapes the markup counts as showing the name.
            QTextDocument shown;
            if (Qt::mightBeRichText(tip)) {
                shown.setHtml(tip);
            } else {
                shown.setPlainText(tip);
            }
            if (shown.toPlainText().contains(hostile)) ++showingName;
        }
        // At least one tip per width must show the whole name as text, so dropping the name from
        // every tip would not pass.
        EXPECT_GE(showingName, 1);
    }
}

TEST_F(DesktopShellTest, PaletteFindsByExactSubstringAndSaysWhenNothingMatches) {
    ShellScreen* screen = openShell();
    DesktopShell* shell = screen->desktopShell();
    // Matching alone, as a table.
    struct Case {
        QString query;
        std::vector<int> expected;
    };
    // Each case pairs a query with the indices it must match: the surrounding spaces are ignored,
    // a prefix matches, an empty query matches all five, and a near spelling or an English name
    // matches none.
    const std::vector<Case> cases = {
        {QStringLiteral(" الطلبات "), {2}},
        {QStringLiteral("الطل"), {2}},
        {QStringLiteral(""), {0, 1, 2, 3, 4}},
        {QStringLiteral("الطلبأت"), {}},  // another form of alef: exact matching finds nothing
        {QStringLiteral("orders"), {}},
    };
    // paletteMatches is static, so the matching rule is checked here without opening the overlay.
    for (const Case& c : cases)
        EXPECT_EQ(DesktopShell::paletteMatches(shell->items(), c.query), c.expected) << c.query.toStdString();

    // Through the keyboard: Ctrl+K, type, Enter.
    pressCtrl(shell, Qt::Key_K);
    // Ctrl+K opens the palette as the top overlay of the root.
    OverlayRoute* palette = topOverlay(root_);
    ASSERT_NE(palette, nullptr);
    auto* query = findIn<QLineEdit>(palette, QStringLiteral("paletteQuery"));
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->placeholderText(), QStringLiteral("روح لـ… (اكتب اسم الشاشة)"));
    // The list is as tall as its matches: all five, then one.
    auto* list = findIn<QWidget>(palette, QStringLiteral("paletteList"));
    ASSERT_NE(list, nullptr);
    // The height with all five rows is the reference for the shrink check below.
    const int allRows = list->height();
    query->setText(QStringLiteral("الطل"));
    harness::drainEvents(10);
    // One row must be less than a third of the five-row height, so the list shrinks with its
    // matches instead of keeping a fixed height.
    EXPECT_LT(list->height() * 3, allRows);
    // The panel follows its content on the next turn of the event loop, however busy the machine.
    waitUntil([&] { return palette->panelRect().height() <= query->height() + list->height() + 80; });

    // A query that matches nothing swaps the list for the no-match label.
    query->setText(QStringLiteral("شي غريب"));
    harness::drainEvents(10);
    auto* none = findIn<QLabel>(palette, QStringLiteral("paletteNoMatch"));
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->text(), QStringLiteral("ما في شاشة بهالاسم"));
    // Return with no match must not close the palette, so it stays the current page.
    QTest::keyClick(query, Qt::Key_Return);  // nothing to choose: the palette stays
    harness::drainEvents(10);
    EXPECT_EQ(root_->currentPage(), palette);

    query->setText(QStringLiteral(" الطلبات "));
    harness::drainEvents(10);
    // Up on the first match must not move the selection, so Return still picks index 2.
    QTest::keyClick(query, Qt::Key_Up);  // already on the first match
    QTest::keyClick(query, Qt::Key_Return);
    // Choosing closes the palette and switches the shell to the third destination.
    waitUntil([&] { return root_->currentPage() == screen; });
    waitUntil([&] { return screen->currentIndex() == 2; });
    QWidget* first = currentFirstPage(shell);
    ASSERT_NE(first, nullptr);
    // The chosen tab opens on its root page, the orders screen.
    EXPECT_EQ(first->objectName(), QStringLiteral("ordersScreen"));
}

TEST_F(DesktopShellTest, AfterSignInTheKeyboardGoesToTheShell) {
    // The sign-in page had the focus in its field when it replaced itself by the shell.
    auto* signIn = new QWidget;
    auto* field = new QLineEdit(signIn);
    show(signIn);
    field->setFocus();
    ASSERT_TRUE(field->hasFocus());
    ApiClient::addonsMode = QStringLiteral("simple");
    auto* screen = new ShellScreen;
    // pushAndRemoveAll removes the page with the focused field, so the focus must move somewhere
    // new.
    async::spawn(root_->pushAndRemoveAll(screen));
    waitUntil([&] { return root_->currentPage() == screen; });
    harness::drainEvents(20);
    DesktopShell* shell = screen->desktopShell();
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    // Focus must land on the shell or inside it, not stay null or go elsewhere, so shortcuts work
    // at once.
    EXPECT_TRUE(focus == shell || shell->isAncestorOf(focus)) << focus->metaObject()->className();
    // Ctrl+3 reaches the frame without a click.
    QTest::keyClick(focus, Qt::Key_3, Qt::ControlModifier);
    // Without a click, Ctrl+3 must still select the third destination.
    waitUntil([&] { return screen->currentIndex() == 2; });
}

TEST_F(DesktopShellTest, DigitShortcutsSelectOnlyExistingDestinations) {
    ShellScreen* screen = openThreeTabShell();
    DesktopShell* shell = screen->desktopShell();
    ASSERT_EQ(shell->items().size(), 3u);

    // With three destinations, Ctrl+4 has no target and the index stays at 0.
    pressCtrl(shell, Qt::Key_4);
    EXPECT_EQ(screen->currentIndex(), 0);
    pressCtrl(shell, Qt::Key_3);
    EXPECT_EQ(screen->currentIndex(), 2);
    // The third and last item is More.
    EXPECT_EQ(shell->items()[2].label, QStringLiteral("المزيد"));
}

TEST_F(DesktopShellTest, ShortcutsDoNotFireUnderADialog) {
    ShellScreen* screen = openThreeTabShell();
    DesktopShell* shell = screen->desktopShell();
    auto* dialog = new QWidget;
    dialog->setObjectName(QStringLiteral("someDialog"));
    // StrongFocus lets the overlay take the keyboard focus.
    dialog->setFocusPolicy(Qt::StrongFocus);
    async::spawn(root_->pushOverlay(dialog));
    waitUntil([&] { return root_->hasOverlay(); });
    // Even with the keyboard focus left inside the shell.
    shell->setFocus();
    pressCtrl(shell, Qt::Key_2);
    pressCtrl(shell, Qt::Key_K);
    // Neither Ctrl+2 nor Ctrl+K acts: the index stays 0 and no palette covers the dialog.
    EXPECT_EQ(screen->currentIndex(), 0);
    EXPECT_EQ(root_->currentPage(), dialog);
}

TEST_F(DesktopShellTest, SelectingTheCurrentDestinationReturnsToItsFirstPage) {
    ShellScreen* screen = openThreeTabShell();
    DesktopShell* shell = screen->desktopShell();
    // A destination that was never current has no pages yet.
    EXPECT_EQ(shell->navigatorFor(QStringLiteral("المنتجات")), nullptr);
    pressCtrl(shell, Qt::Key_2);
    Navigator* nav = shell->navigatorFor(QStringLiteral("المنتجات"));
    ASSERT_NE(nav, nullptr);
    // Three pushes on top of the root page give depth 4.
    for (int i = 0; i < 3; ++i) async::spawn(nav->push(new QWidget));
    waitUntil([&] { return nav->depth() == 4; });
    // Pressing the shortcut of the tab that is already current pops its stack back to the root.
    pressCtrl(shell, Qt::Key_2);
    waitUntil([&] { return nav->depth() == 1; });
    EXPECT_EQ(nav->pages().first()->objectName(), QStringLiteral("productsScreen"));
    // The first destination kept its own stack meanwhile.
    pressCtrl(shell, Qt::Key_1);
    EXPECT_EQ(screen->currentIndex(), 0);
    // The first destination's stack stayed at depth 1 while the other tab was popped.
    EXPECT_EQ(shell->navigatorFor(QStringLiteral("الطلبات"))->depth(), 1);
}

TEST_F(DesktopShellTest, FullWidthOnlyForTheCounterFirstPage) {
    ShellScreen* screen = openShell();
    DesktopShell* shell = screen->desktopShell();
    // In the five-destination shell, Ctrl+2 selects the counter.
    pressCtrl(shell, Qt::Key_2);
    Navigator* nav = shell->navigatorFor(QStringLiteral("البيع"));
    ASSERT_NE(nav, nullptr);
    QWidget* first = nav->pages().first();
    // The counter's root page carries the routeName "/full", which the shell uses to let it span
    // the full width.
    EXPECT_EQ(first->property("routeName").toString(), QStringLiteral("/full"));
    // Only that page may grow past 980 pixels.
    waitUntil([&] { return first->width() > 980; });
    auto* pushed = new QWidget;
    async::spawn(nav->push(pushed));
    waitUntil([&] { return nav->currentPage() == pushed; });
    // The long drain lets the push transition and any layout change finish before the width is
    // read.
    harness::drainEvents(400);
    // A page pushed over the counter's root is held to 980 pixels or less.
    EXPECT_LE(pushed->width(), 980);
}

TEST_F(DesktopShellTest, RemovedDestinationSendsTheUserToTheFirstAndKeepsOtherStacks) {
    ShellScreen* screen = openShell();
    DesktopShell* shell = screen->desktopShell();
    pressCtrl(shell, Qt::Key_3);  // orders
    Navigator* orders = shell->navigatorFor(QStringLiteral("الطلبات"));
    ASSERT_NE(orders, nullptr);
    async::spawn(orders->push(new QWidget));
    // The orders stack now has one pushed page over its root.
    waitUntil([&] { return orders->depth() == 2; });
    pressCtrl(shell, Qt::Key_2);  // the counter
    // currentIndex is an int; the cast indexes items() without a signed-to-unsigned conversion.
    // This confirms the counter is current before it is removed.
    ASSERT_EQ(shell->items()[static_cast<size_t>(screen->currentIndex())].label, QStringLiteral("البيع"));

    // Switching the pos add-on off and notifying removes the counter while it is the current tab.
    ApiClient::addonsOff = QStringList{QStringLiteral("pos")};
    ApiClient::notifyFeaturesChanged();
    harness::drainEvents(10);
    // The shell falls back to index 0 and has four items; the orders navigator is the same object
    // and keeps its pushed page.
    EXPECT_EQ(screen->currentIndex(), 0);
    EXPECT_EQ(shell->items().size(), 4u);
    EXPECT_EQ(shell->navigatorFor(QStringLiteral("الطلبات")), orders);
    EXPECT_EQ(orders->depth(), 2);
}

// Back on a tab, its page has the keyboard: Esc and Alt+Left go back without a click.
TEST_F(DesktopShellTest, ATabSwitchedToGivesItsPageTheKeyboard) {
    ShellScreen* screen = openThreeTabShell();
    DesktopShell* shell = screen->desktopShell();
    // One pass uses Esc and the other Alt+Left; each pass ends back at depth 1, so the next one
    // starts from the root page again.
    for (Qt::Key back : {Qt::Key_Escape, Qt::Key_Left}) {
        const Qt::KeyboardModifiers mods = back == Qt::Key_Left ? Qt::AltModifier : Qt::NoModifier;
        Navigator* first = shell->currentNavigator();
        ASSERT_NE(first, nullptr);
        auto* page = new kit::Page(QStringLiteral("زبون"));
        async::spawn(first->push(page));
        // The test waits until the push transition has ended, so the focus given next is not taken
        // over by the transition.
        waitUntil([&] { return first->currentPage() == page && !Navigator::isEntering(page); });
        harness::drainEvents(20);
        page->setFocus();
        // The shortcut goes to whichever widget holds the focus, as a real key press would.
        pressCtrl(QApplication::focusWidget(), Qt::Key_2);
        ASSERT_EQ(screen->currentIndex(), 1);
        // This falls back to the shell if the tab switch left no focus widget.
        pressCtrl(QApplication::focusWidget() ? QApplication::focusWidget() : shell, Qt::Key_1);
        ASSERT_EQ(screen->currentIndex(), 0);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        // Switching back must give the focus to the page pushed earlier, not to the tab's root
        // page.
        EXPECT_TRUE(focus == page || page->isAncestorOf(focus)) << focus->metaObject()->className();
        QTest::keyClick(focus, back, mods);
        // The back key, sent to the focused widget, pops the pushed page.
        waitUntil([&] { return first->depth() == 1; });
    }
}

TEST_F(DesktopShellTest, RemembersTheLastTabForSixHoursExactly) {
    // This is a fixed save time in milliseconds since the epoch; the clock below is pinned
    // relative to it.
    const qint64 saved = 1'800'000'000'000;
    struct Case {
        qint64 age;
        int expectedIndex;
    };
    // These cases test the boundary: an age of exactly kTabMemoryMs still restores orders at index
    // 2, and one millisecond more falls back to 0.
    for (const Case& c : {Case{ShellScreen::kTabMemoryMs, 2}, Case{ShellScreen::kTabMemoryMs + 1, 0}}) {
        auto& prefs = Prefs::instance();
        // The label and its save time are stored before the shell opens, because the shell reads
        // them at start.
        harness::runTask(prefs.setString(QStringLiteral("shell_last_tab"), QStringLiteral("الطلبات")));
        harness::runTask(prefs.setInt(QStringLiteral("shell_last_tab_at"), saved));
        // Pinning the clock to saved plus the age makes the tab's age exact.
        app_clock::setNowForTest([now = saved + c.age] { return QDateTime::fromMSecsSinceEpoch(now); });
        ShellScreen* screen = openShell();
        harness::drainEvents(30);
        EXPECT_EQ(screen->currentIndex(), c.expectedIndex) << c.age;
        // Popping the shell lets the next case open a fresh one.
        root_->pop();
        harness::drainEvents(10);
    }
}

TEST_F(DesktopShellTest, TabMemoryGivesWayAndIsSavedWithTheCurrentLabel) {
    const qint64 now = 1'800'000'000'000;
    app_clock::setNowForTest([now] { return QDateTime::fromMSecsSinceEpoch(now); });
    auto& prefs = Prefs::instance();
    // A label no longer offered changes nothing.
    harness::runTask(prefs.setString(QStringLiteral("shell_last_tab"), QStringLiteral("التقارير")));
    // Saved at the current instant, so the age is 0 and only the unknown label can explain index
    // 0.
    harness::runTask(prefs.setInt(QStringLiteral("shell_last_tab_at"), now));
    ShellScreen* screen = openShell();
    harness::drainEvents(30);
    EXPECT_EQ(screen->currentIndex(), 0);

    // Ctrl+4 selects products in the five-destination shell; saveTab stores its label with the
    // pinned time.
    QTest::keyClick(screen->desktopShell(), Qt::Key_4, Qt::ControlModifier);
    harness::runTask(screen->saveTab());
    EXPECT_EQ(prefs.getString(QStringLiteral("shell_last_tab")), QStringLiteral("المنتجات"));
    EXPECT_EQ(prefs.getInt(QStringLiteral("shell_last_tab_at")), now);

    // Closing the window saves it too, not only hiding or minimising it.
    QTest::keyClick(screen->desktopShell(), Qt::Key_2, Qt::ControlModifier);
    harness::drainEvents(10);
    ASSERT_EQ(screen->currentIndex(), 1);
    // A close event is sent straight to the window, as when the user closes it.
    QCloseEvent close;
    QApplication::sendEvent(screen->window(), &close);
    // Saving is asynchronous, so the test waits until the stored label changes.
    waitUntil([&] { return prefs.getString(QStringLiteral("shell_last_tab")) != QStringLiteral("المنتجات"); });
    // The stored label is item 1's, the current tab at close time.
    EXPECT_EQ(prefs.getString(QStringLiteral("shell_last_tab")), screen->desktopShell()->items().at(1).label);
}

TEST_F(DesktopShellTest, BackRequestGoesToTheFirstDestinationThenClosesTheApp) {
    ShellScreen* screen = openThreeTabShell();
    QTest::keyClick(screen->desktopShell(), Qt::Key_2, Qt::ControlModifier);
    harness::drainEvents(10);
    ASSERT_EQ(screen->currentIndex(), 1);
    // mayPop returns false on a tab other than the first: the shell stays and switches to the
    // first destination.
    EXPECT_FALSE(harness::runTask(screen->mayPop()));
    EXPECT_EQ(screen->currentIndex(), 0);
    // The first back press must not touch the window manager.
    EXPECT_TRUE(fakes().windowManager->calls.isEmpty());
    // A second back press on the first destination asks the window manager to close the app, still
    // without popping the shell.
    EXPECT_FALSE(harness::runTask(screen->mayPop()));
    EXPECT_TRUE(fakes().windowManager->calls.contains(QStringLiteral("close")));
    EXPECT_EQ(root_->currentPage(), screen);
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// The tour is asked for from the More hub; it walks the sidebar's destinations one by one,
// each stop named after its tile, and at its end the shell is back on the first one.
TEST_F(DesktopShellTest, TheTourFromMoreWalksEveryDestinationAndEndsOnTheFirst) {
    ShellScreen* screen = openShell();
    DesktopShell* shell = screen->desktopShell();
    const int destinations = static_cast<int>(shell->items().size());
    ASSERT_GE(destinations, 2);
    // Qt::Key_0 plus the destination count forms the shortcut of the last destination, the More
    // hub; with five destinations this is Ctrl+5.
    pressCtrl(screen, Qt::Key(Qt::Key_0 + destinations));
    waitUntil([&] { return findIn<QWidget>(screen, QStringLiteral("more_tour")) != nullptr; });
    click(screen, QStringLiteral("more_tour"));

    for (int stop = 0; stop < destinations; ++stop) {
        QLabel* title = nullptr;
        // Several coach titles can exist at once; the visible one is taken, and the wait lasts
        // until it names the tile of this stop.
        waitUntil([&] {
            for (auto* l : screen->findChildren<QLabel*>(QStringLiteral("coachTitle")))
                if (l->isVisible()) title = l;
            return title != nullptr && title->text() == shell->items()[static_cast<size_t>(stop)].label;
        });
        ASSERT_NE(title, nullptr) << stop;
        EXPECT_EQ(title->text(), shell->items()[static_cast<size_t>(stop)].label) << stop;
        QPushButton* next = nullptr;
        // Only the visible Next button belongs to the current stop.
        for (auto* b : screen->findChildren<QPushButton*>(QStringLiteral("coachNext")))
            if (b->isVisible()) next = b;
        ASSERT_NE(next, nullptr) << stop;
        QTest::mouseClick(next, Qt::LeftButton);
        harness::drainEvents(20);
    }
    // After the last Next, no coach overlay may remain visible.
    waitUntil([&] {
        for (auto* o : screen->findChildren<QWidget*>(QStringLiteral("coachOverlay")))
            if (o->isVisible()) return false;
        return true;
    });
    EXPECT_EQ(shell->currentIndex(), 0);
    // Completion is written to prefs asynchronously, so the test waits for the flag.
    waitUntil([&] { return Prefs::instance().getBool(QStringLiteral("tutorial_done_v1")).value_or(false); });
    EXPECT_TRUE(Prefs::instance().getBool(QStringLiteral("tutorial_done_v1")).value_or(false));
}

}  // namespace
}  // namespace shell_test
