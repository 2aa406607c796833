/*
 * Tests the app's navigation and overlay layer in the window given by the UiTest fixture: the
 * Navigator page stack, sheets and dialogs shown through app_sheet as OverlayRoute pages, the
 * snack queue with its undo windows, confirmDelete, and UnsavedGuard. Each asynchronous answer is
 * held in a Pending, so the test can wait() for it or ask done(). harness::drainEvents runs the
 * event loop so layouts and animations settle between steps. makeShell builds the desktop shape of
 * a fixed sidebar next to a tab navigator, so tests can tell overlays bound to the nearest
 * navigator from those bound to the root.
 */
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScreen>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScopeGuard>
#include <QShortcut>
#include <QStyleHints>
#include <QVBoxLayout>
#include <QWindow>

#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"
#include "ui_fixture.h"
#include "widgets/unsaved_guard.h"

namespace {

// The desktop shell's shape: a sidebar and one tab navigator beside it, as the root's page.
struct Shell {
    // The root's page: one row holding the sidebar and the tab navigator.
    QWidget* page;
    // The navigator beside the sidebar. Sheets shown from its pages are expected to become its
    // pages, while dialogs go to the root.
    Navigator* tab;
    // The tab's first page, which the tests pass to showAppSheet as the anchor.
    QWidget* tabPage;
};

// Zero margins and spacing put the tab navigator exactly sidebarWidth from the edge, and stretch 1
// lets it fill the rest of the row. For example, a 900-wide window with a 200 sidebar gives a
// 700-wide tab. No transition means the tab's first page shows at once, and the futures of both
// pushes are dropped because nothing waits for these pages to leave.
Shell makeShell(Navigator* root, int sidebarWidth) {
    auto* page = new QWidget;
    auto* row = new QHBoxLayout(page);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* sidebar = new QWidget;
    sidebar->setFixedWidth(sidebarWidth);
    row->addWidget(sidebar);
    auto* tab = new Navigator;
    tab->setObjectName(QStringLiteral("tabNavigator"));
    tab->setTransition(Navigator::Transition::None);
    row->addWidget(tab, 1);
    (void)root->push(page);
    auto* tabPage = new QLabel(QStringLiteral("الصفحة"));
    (void)tab->push(tabPage);
    return Shell{page, tab, tabPage};
}

// Clicks at (3,3) in the route's own coordinates after asserting that the point is outside the
// panel, so the click lands on the scrim. A failed ASSERT returns from this helper early.
void clickScrim(OverlayRoute* route) {
    const QPoint corner(3, 3);
    ASSERT_FALSE(route->panelRect().contains(corner));
    QTest::mouseClick(route, Qt::LeftButton, {}, corner);
}

// A sheet's content with two choices.
QWidget* choiceMenu() {
    // Two choices with the ids edit and delete and a spacer between them. The tests find each row
    // by the object name sheetMenuRow_ followed by its id.
    auto* menu = new SheetMenu;
    menu->addAction(QStringLiteral("edit"), QStringLiteral("تعديل"), QStringLiteral("edit"));
    menu->addSpacer();
    menu->addAction(QStringLiteral("delete"), QStringLiteral("حذف"), QStringLiteral("delete"),
                    true);
    return menu;
}

}  // namespace

// ------------------------------------------------------------------ navigator

TEST_F(UiTest, NavigatorPushCompletesWithThePoppedValueAndKeepsTheStack) {
    // The first page stays under the second. Futures that nobody waits for are discarded with
    // (void).
    auto* first = new QLabel(QStringLiteral("١"));
    (void)root_->push(first);
    // push returns a future that completes when the page leaves, and Pending holds it so wait()
    // can run events until then.
    Pending<Navigator::Result> second(root_->push(new QLabel(QStringLiteral("٢"))));
    EXPECT_EQ(root_->depth(), 2);
    EXPECT_FALSE(first->isVisible()) << "a page hides the page under it";

    // The value given to pop becomes the pushed page's result, and the page under it is shown
    // again.
    root_->pop(QStringLiteral("done"));
    const auto result = second.wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toString(), QStringLiteral("done"));
    EXPECT_EQ(root_->currentPage(), first);
    EXPECT_TRUE(first->isVisible());

    // Removed some other way: none.
    Pending<Navigator::Result> replaced(root_->push(new QLabel));
    (void)root_->replace(new QLabel);
    // The replaced page's future completes empty because replace took it off with no pop value.
    // Depth stays at 2 because replace swaps the top page rather than adding one.
    EXPECT_FALSE(replaced.wait().has_value());
    EXPECT_EQ(root_->depth(), 2);
}

TEST_F(UiTest, NavigatorWithTransitionsKeepsThePageBelowVisibleUntilTheNewOneIsIn) {
    // PaneRise brings pages in under a graphics effect, and the test treats the effect's presence
    // as the sign that the entrance is still running.
    root_->setTransition(Navigator::Transition::PaneRise);
    auto* first = new QLabel(QStringLiteral("أول"));
    (void)root_->push(first);
    // Waiting for the first page's effect to go means its own entrance has ended before the second
    // push starts.
    waitUntil([&] { return first->graphicsEffect() == nullptr; });
    auto* second = new QLabel(QStringLiteral("ثاني"));
    (void)root_->push(second);
    // The page underneath is hidden only once the new page's entrance ends, so the navigator never
    // shows a bare background mid-animation.
    EXPECT_TRUE(first->isVisible()) << "still showing while the new page fades in";
    waitUntil([&] { return !first->isVisible(); });
    EXPECT_EQ(second->graphicsEffect(), nullptr) << "the effect goes once the page is in";

    // The QPointer becomes null once the popped page has been deleted.
    QPointer<QLabel> leaving(second);
    root_->pop();
    EXPECT_TRUE(first->isVisible());
    waitUntil([&] {
        // Deferred deletes posted from an outer level of the event loop are not run by a nested
        // wait, so they are flushed by hand until the popped page is gone.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return leaving.isNull();
    });
}

// ------------------------------------------------------------------ sheets

TEST_F(UiTest, SheetOpensOverItsOwnPaneOnlyAndReturnsTheChosenValue) {
    // 900 wide with a 200 sidebar leaves a 700-wide tab navigator, the narrowest pane in the
    // sheetSize table below.
    resizeWindow(900, 700);
    Shell shell = makeShell(root_, 200);
    // Lets the layouts give the tab navigator its real size before the sheet measures it.
    harness::drainEvents();

    Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(shell.tabPage, choiceMenu()));
    // The overlay is looked up on the tab navigator, not the root, because the sheet is expected
    // to become a page of the navigator nearest its anchor.
    OverlayRoute* route = topOverlay(shell.tab);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->parentWidget(), shell.tab) << "the sheet belongs to the tab's navigator";
    EXPECT_EQ(route->geometry(), shell.tab->rect()) << "its scrim dims only that pane";
    EXPECT_EQ(root_->currentPage(), shell.page);
    EXPECT_TRUE(shell.tabPage->isVisible()) << "the page stays visible under the scrim";
    // A 700-wide pane gives the 620-wide panel of the table's first row.
    EXPECT_EQ(route->panelRect().width(), 620);

    // Clicking a row closes the sheet with that row's value.
    clickCentre(route->findChild<QWidget*>(QStringLiteral("sheetMenuRow_delete")));
    const auto result = sheet.wait();
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toString(), QStringLiteral("delete"));
    // Closing the sheet pops its route, so the tab shows its own page again.
    EXPECT_EQ(shell.tab->currentPage(), shell.tabPage);
}

TEST_F(UiTest, SheetWidthFollowsTheWindowAndItsHeightIsCapped) {
    struct Case {
        QSize window, area;
        int content;
        QSize expected;
    };
    // area is the pane the sheet sits in and window is the whole window. Every row's height is the
    // smallest of the content, the area less 32 above and below, and 86 % of the window height.
    // For example, 1000×500 gives min(2000, 468 − 64 = 404, 430) = 404, and 1000×1000 gives
    // min(2000, 904, 860) = 860.
    const Case cases[] = {
        {{900, 700}, {700, 668}, 300, {620, 300}},  // the shell's narrowest pane
        {{1400, 900}, {1160, 868}, 300, {620, 300}},
        {{600, 700}, {600, 668}, 300, {520, 300}},     // a window only 600 wide
        {{1000, 500}, {800, 468}, 2000, {620, 404}},   // area minus 32 above and below
        {{1000, 1000}, {800, 968}, 2000, {620, 860}},  // 86 % of the window height
    };
    for (const Case& c : cases) {
        EXPECT_EQ(OverlayRoute::sheetSize(c.area, c.window, c.content), c.expected)
            << c.window.width() << "x" << c.window.height();
    }

    // The same rule end to end: a 600-wide window with no sidebar gives a 520-wide panel.
    resizeWindow(600, 700);
    Shell shell = makeShell(root_, 0);
    harness::drainEvents();
    Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(shell.tabPage, choiceMenu()));
    OverlayRoute* route = topOverlay(shell.tab);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->panelRect().width(), 520);
    // Popping the tab navigator takes off the sheet's route, and the sheet completes with no
    // value, just as if it had been dismissed.
    shell.tab->pop();
    EXPECT_FALSE(sheet.wait().has_value());
}

TEST_F(UiTest, SheetDismissalFollowsItsFlag) {
    Shell shell = makeShell(root_, 200);
    harness::drainEvents();

    // Dismissible: the scrim and Esc close it with none.
    Pending<app_sheet::Result> byScrim(app_sheet::showAppSheet(shell.tabPage, choiceMenu()));
    // A click outside the panel closes a dismissible sheet with no value.
    clickScrim(topOverlay(shell.tab));
    EXPECT_FALSE(byScrim.wait().has_value());

    Pending<app_sheet::Result> byEsc(app_sheet::showAppSheet(shell.tabPage, choiceMenu()));
    // Esc sent to the route has the same effect.
    QTest::keyClick(topOverlay(shell.tab), Qt::Key_Escape);
    EXPECT_FALSE(byEsc.wait().has_value());

    // Not dismissible: scrim, Esc and back are ignored; only the content closes it.
    auto* content = new QPushButton(QStringLiteral("تم"));
    // The content closes its own sheet with the value 7 through app_sheet::close, the only way out
    // once dismissal is off.
    QObject::connect(content, &QPushButton::clicked, content,
                     [content] { app_sheet::close(content, 7); });
    app_sheet::SheetOptions options;
    options.isDismissible = false;
    Pending<app_sheet::Result> fixed(app_sheet::showAppSheet(shell.tabPage, content, options));
    OverlayRoute* route = topOverlay(shell.tab);
    clickScrim(route);
    QTest::keyClick(route, Qt::Key_Escape);
    // maybePop answers false: a back request is refused while a non-dismissible sheet is on top.
    EXPECT_FALSE(harness::runTask(shell.tab->maybePop()));
    // Gives any queued close a chance to run, so done() being false is not just a matter of
    // timing.
    harness::drainEvents(20);
    EXPECT_FALSE(fixed.done());
    clickCentre(content);
    // value_or turns a missing result into an invalid QVariant whose toInt is 0, so a dismissal
    // fails the comparison instead of throwing.
    EXPECT_EQ(fixed.wait().value_or(QVariant()).toInt(), 7);
}

TEST_F(UiTest, DialogFromASheetCoversTheWholeWindowAndReturnsToTheSheet) {
    Shell shell = makeShell(root_, 200);
    harness::drainEvents();
    auto* content = new QLabel(QStringLiteral("محتوى"));
    Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(shell.tabPage, content));
    OverlayRoute* sheetRoute = topOverlay(shell.tab);
    ASSERT_NE(sheetRoute, nullptr);

    auto* dialog = new AlertDialog(QStringLiteral("تنبيه"), QStringLiteral("رسالة"));
    dialog->addAction(QStringLiteral("حسناً"), QStringLiteral("ok"),
                      AlertDialog::ActionKind::Filled);
    // The dialog is asked for from inside the sheet's content. Its route still goes on the root
    // navigator and spans the whole window, sidebar included.
    Pending<app_sheet::Result> asked(app_sheet::showAppDialog(content, dialog));
    OverlayRoute* dialogRoute = topOverlay(root_);
    ASSERT_NE(dialogRoute, nullptr);
    EXPECT_EQ(dialogRoute->parentWidget(), root_);
    EXPECT_EQ(dialogRoute->geometry(), root_->rect()) << "sidebar included";
    EXPECT_EQ(dialogRoute->kind(), OverlayRoute::Kind::Dialog);
    // A dialog panel is at least 280 wide.
    EXPECT_GE(dialogRoute->panelRect().width(), 280);

    // alertAction1 is the object name the test expects for the single action added above.
    clickCentre(dialog->findChild<QPushButton*>(QStringLiteral("alertAction1")));
    EXPECT_EQ(asked.wait().value_or(QVariant()).toString(), QStringLiteral("ok"));
    // The dialog's route came off the root. The tab navigator's top page is still the sheet's
    // route, and the sheet's own result is still pending.
    EXPECT_EQ(shell.tab->currentPage(), sheetRoute) << "back on the sheet";
    EXPECT_FALSE(sheet.done());
    EXPECT_EQ(app_sheet::sheetAware(content, dialog), dialog);
}

TEST_F(UiTest, ASheetOpensOnItsChosenFieldAndHandsTheKeyboardBackToTheWindow) {
    Shell shell = makeShell(root_, 200);
    // A window shortcut like the shell's, alive only while the keyboard is inside the shell.
    int fired = 0;
    // A WidgetWithChildrenShortcut fires only while focus is on shell.page or one of its
    // descendants. The Ctrl+4 at the end therefore proves where focus ended up.
    auto* shortcut = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_4), shell.page);
    shortcut->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(shortcut, &QShortcut::activated, shortcut, [&fired] { ++fired; });
    // The page's button that opens the sheet has the keyboard.
    auto* opener = new QPushButton(QStringLiteral("ادفع"), shell.tabPage);
    opener->setFocusPolicy(Qt::StrongFocus);
    opener->show();
    opener->setFocus();
    // Runs events so the focus request actually takes effect before hasFocus is asserted.
    harness::drainEvents();
    ASSERT_TRUE(opener->hasFocus());

    // The content chose its second field before it was shown.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLineEdit);
    auto* amount = new QLineEdit;
    column->addWidget(amount);
    // Focus is asked for on the second field before the content is shown. The sheet must keep that
    // choice rather than move focus to its first field.
    amount->setFocus();
    Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(shell.tabPage, content));
    harness::drainEvents();
    EXPECT_TRUE(amount->hasFocus());

    // The content closes the sheet with true, so the result holds a value.
    app_sheet::close(content, true);
    EXPECT_TRUE(sheet.wait().has_value());
    // The page redraws after the sheet and the button that had the keyboard goes.
    delete opener;
    harness::drainEvents(50);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(shell.page->isAncestorOf(focus)) << focus->metaObject()->className();
    // The shortcut counts only if the key reaches a widget inside shell.page.
    QTest::keyClick(focus, Qt::Key_4, Qt::ControlModifier);
    EXPECT_EQ(fired, 1);
}

// A form taller than any sheet: twenty fields of the field height, and a save bar.
struct TallForm {
    // The whole form, handed to the sheet as its content.
    QWidget* content;
    // The twenty fields in Tab order, used to walk focus through them and check each one's
    // geometry.
    std::vector<QLineEdit*> fields;
    // The save button inside the bar, whose rectangle is compared with the panel.
    QPushButton* save;
};
// Builds twenty fields of at least AppTheme::size::fieldHeight each, plus a save bar. When
// keepSaveInView is set, the bar is marked with app_sheet::keepInView, which is the only thing the
// two passes vary.
TallForm tallForm(bool keepSaveInView) {
    TallForm f;
    f.content = new QWidget;
    auto* column = new QVBoxLayout(f.content);
    for (int i = 0; i < 20; ++i) {
        auto* field = new QLineEdit;
        field->setMinimumHeight(AppTheme::size::fieldHeight);
        column->addWidget(field);
        f.fields.push_back(field);
    }
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    f.save = new QPushButton(QStringLiteral("حفظ"));
    row->addWidget(f.save);
    column->addWidget(bar);
    if (keepSaveInView) app_sheet::keepInView(bar);
    return f;
}

TEST_F(UiTest, ASheetTallerThanItsRoomScrollsAndSqueezesNoFieldAndKeepsItsMarkedSaveInView) {
    // At 800 high the panel may be at most int(800 × 0.86) = 688 tall.
    resizeWindow(1366, 800);
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "save kept in view" : "save in the content");
        TallForm form = tallForm(keep);
        Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(root_, form.content));
        OverlayRoute* route = topOverlay(root_);
        ASSERT_NE(route, nullptr);
        harness::drainEvents(20);
        EXPECT_LE(route->panelRect().height(), int(800 * 0.86));
        // No field is squeezed below its minimum height to fit. The overflow goes to the sheet's
        // overlayScroll instead, whose range must be above zero.
        for (QLineEdit* field : form.fields) EXPECT_GE(field->height(), AppTheme::size::fieldHeight);
        auto* scroll = route->findChild<QScrollArea*>(QStringLiteral("overlayScroll"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);
        // The save bar: under the scroll, wholly inside the panel, when the sheet keeps it.
        const QRect save(form.save->mapTo(route, QPoint(0, 0)), form.save->size());
        EXPECT_EQ(route->panelRect().contains(save), keep);
        // Every field that Tab reaches is wholly in view, not only its text cursor: down to the
        // last one, above the save bar when the sheet keeps it.
        form.fields.front()->setFocus();
        for (size_t i = 1; i < form.fields.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            harness::drainEvents();
            ASSERT_EQ(QApplication::focusWidget(), form.fields[i]);
            const QRect field(form.fields[i]->mapTo(scroll->viewport(), QPoint(0, 0)), form.fields[i]->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(field))
                << "field " << i << ": " << field.y() << "+" << field.height() << " in " << scroll->viewport()->height();
        }
        // Lets the last scroll settle before the final field is measured.
        harness::drainEvents(20);
        const QRect last(form.fields.back()->mapTo(scroll->viewport(), QPoint(0, 0)), form.fields.back()->size());
        EXPECT_TRUE(scroll->viewport()->rect().contains(last))
            << last.y() << "+" << last.height() << " in " << scroll->viewport()->height();
        // With the bar kept in view, the last field's bottom edge must lie at or above the bar's
        // top, so the bar covers no field.
        if (keep) { EXPECT_LE(form.fields.back()->mapTo(route, QPoint(0, form.fields.back()->height())).y(), save.top()); }
        if (keep) harness::saveScreenshot(window_.get(), QStringLiteral("sheet_scrolls_save_in_view"));
        // Popping the root takes the sheet off with no value before the next pass.
        root_->pop();
        EXPECT_FALSE(sheet.wait().has_value());
    }
}

TEST_F(UiTest, ASheetHonoursItsContentsLeastHeightAndGrowsDownwardsWhenALineAppears) {
    resizeWindow(1366, 800);
    // A picker that asks for 360 px although its rows are few.
    auto* picker = new QWidget;
    auto* column = new QVBoxLayout(picker);
    column->addWidget(new QLineEdit);
    auto* note = new QLabel(QStringLiteral("لم نعثر على زبون."));
    note->hide();
    column->addWidget(note);
    column->addStretch(1);
    picker->setMinimumHeight(360);
    Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(root_, picker));
    OverlayRoute* route = topOverlay(root_);
    ASSERT_NE(route, nullptr);
    harness::drainEvents(20);
    EXPECT_GE(route->panelRect().height(), 360);

    // Once settled, a line that appears leaves the top where it was.
    harness::drainEvents(400);
    const int top = route->panelRect().top();
    const int height = route->panelRect().height();
    // A higher minimum and the note appearing both make the content taller. The panel must grow
    // downwards while its top stays where it was.
    picker->setMinimumHeight(420);
    note->show();
    waitUntil([&] { return route->panelRect().height() > height; });
    EXPECT_EQ(route->panelRect().top(), top);
    root_->pop();
    EXPECT_FALSE(sheet.wait().has_value());
}

// Once shown, a sheet or a dialog keeps its top edge whatever its content does: a line that
// appears or goes grows or shrinks it downwards, at once, so nothing moves under the pointer.
// A content that no longer fits below that top does not lift it either: the panel reaches
// down to the foot of the room and its content scrolls.
TEST_F(UiTest, AnOverlayKeepsItsTopWhileItsContentGrowsAndShrinks) {
    resizeWindow(1366, 800);
    for (bool dialog : {false, true}) {
        SCOPED_TRACE(dialog ? "dialog" : "sheet");
        // The content is one field, a hidden 120-high line and a hidden 560-high part. The steps
        // below show and hide these two.
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(new QLineEdit);
        auto* line = new QLabel(QStringLiteral("يُقيَّد على حساب الزبون"));
        line->setFixedHeight(120);
        line->hide();
        column->addWidget(line);
        auto* tall = new QWidget;
        tall->setFixedHeight(560);
        tall->hide();
        column->addWidget(tall);
        Pending<app_sheet::Result> shown(dialog ? app_sheet::showAppDialog(root_, content)
                                                : app_sheet::showAppSheet(root_, content));
        OverlayRoute* route = topOverlay(root_);
        ASSERT_NE(route, nullptr);
        // The panel's top when first shown, which every step must keep.
        const int first = route->panelRect().top();
        // Where the room ends: the root's height less 24 for a dialog or 32 for a sheet. With a
        // root 800 high, a sheet's panel may reach down to 768.
        const int room = root_->height() - (dialog ? 24 : 32);
        struct Step {
            const char* what;
            QWidget* widget;
            bool show;
            bool fills;  // reaches down to the foot of the room, and scrolls
        };
        const Step steps[] = {
            {"a line appears", line, true, false},
            {"the line goes", line, false, false},
            {"a part taller than the room below its top", tall, true, true},
            {"the tall part goes", tall, false, false},
        };
        int top = first;
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            const int height = route->panelRect().height();
            step.widget->setVisible(step.show);
            // Every step is expected to change the height, and the test waits for that change
            // before measuring.
            waitUntil([&] { return route->panelRect().height() != height; });
            const QRect panel = route->panelRect();
            EXPECT_EQ(panel.top(), top);
            // QRect::bottom is the last row inside the rectangle, top + height − 1, so bottom + 1
            // is the panel's lower edge.
            if (step.fills) { EXPECT_EQ(panel.bottom() + 1, room); }
            EXPECT_LE(panel.bottom() + 1, room);
        }
        EXPECT_EQ(top, first);
        root_->pop();
        EXPECT_FALSE(shown.wait().has_value());
    }
}

// The second click of a double click on what closes a dialog or a sheet falls on nothing, not
// on the page that lay under it once it has gone; a click elsewhere, or one after a dialog
// closed by its key, reaches the page. The clicks come through the window, as a mouse's do.
TEST_F(UiTest, TheSecondClickOfADoubleClickThatClosedAnOverlayReachesNothingBeneath) {
    // The clicks are sent to the QWindow, which needs the window to be active.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get(), 2000));
    // A double-click time that no busy machine outlasts: the second click always counts.
    QStyleHints* hints = QGuiApplication::styleHints();
    const int interval = hints->mouseDoubleClickInterval();
    hints->setMouseDoubleClickInterval(60000);
    // The scope guard puts the double-click interval back when the test returns, including an
    // early return from an ASSERT.
    const auto restore = qScopeGuard([&] { hints->setMouseDoubleClickInterval(interval); });
    // The page under the overlays is one button: whatever falls through presses it.
    auto* page = new QPushButton(QStringLiteral("صفحة الطلب"));
    int pressed = 0;
    QObject::connect(page, &QPushButton::clicked, page, [&pressed] { ++pressed; });
    (void)root_->push(page);
    waitUntil([&] { return root_->currentPage() == page && page->isVisible(); });
    QWindow* window = window_->windowHandle();
    ASSERT_NE(window, nullptr);
    // Maps a widget's centre into window coordinates, which is what the QWindow mouse events take.
    const auto at = [&](QWidget* w) { return w->mapTo(window_.get(), w->rect().center()); };
    // A press and a release sent to the QWindow go through the window's normal event delivery,
    // which picks whatever widget lies under the point. Two such clicks inside the interval make a
    // double click.
    const auto click = [&](QPoint p) {
        QTest::mousePress(window, Qt::LeftButton, {}, p);
        QTest::mouseRelease(window, Qt::LeftButton, {}, p);
    };

    enum class Closer { DialogButton, SheetRow, Scrim, DialogKey };
    struct Case {
        const char* what;
        Closer closer;
        QPoint second;  // from where the first click fell
        bool reaches;
    };
    // second is the offset from the first click: (0,0) repeats the same spot, (2,1) is just beside
    // it, and (0,150) is well away from whatever closed the overlay.
    const Case cases[] = {
        {"a dialog's button", Closer::DialogButton, {0, 0}, false},
        {"a sheet's menu row", Closer::SheetRow, {0, 0}, false},
        {"a sheet's scrim", Closer::Scrim, {2, 1}, false},
        {"a dialog's button, then elsewhere", Closer::DialogButton, {0, 150}, true},
        {"a dialog closed by its key", Closer::DialogKey, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        pressed = 0;
        QPoint first;
        // The Pending is created in either branch and then owned by the unique_ptr below, so each
        // case frees it.
        Pending<app_sheet::Result>* shown = nullptr;
        if (c.closer == Closer::SheetRow || c.closer == Closer::Scrim) {
            auto* menu = choiceMenu();
            shown = new Pending<app_sheet::Result>(app_sheet::showAppSheet(page, menu));
            OverlayRoute* route = topOverlay(root_);
            ASSERT_NE(route, nullptr);
            harness::drainEvents(20);
            // For the scrim case the first click is at (20,20) inside the route, mapped to window
            // coordinates. Otherwise it is the centre of the edit row.
            first = c.closer == Closer::Scrim ? route->mapTo(window_.get(), QPoint(20, 20))
                                              : at(menu->findChild<QWidget*>(QStringLiteral("sheetMenuRow_edit")));
        } else {
            auto* dialog = new AlertDialog(QStringLiteral("إزالة الطلب من التحديد؟"), QStringLiteral("يبقى الطلب كما هو."));
            QPushButton* ok = dialog->addAction(QStringLiteral("أزِل"), true, AlertDialog::ActionKind::Filled);
            shown = new Pending<app_sheet::Result>(app_sheet::showAppDialog(page, dialog));
            ASSERT_NE(topOverlay(root_), nullptr);
            harness::drainEvents(20);
            first = at(ok);
        }
        const std::unique_ptr<Pending<app_sheet::Result>> owner(shown);
        // The current page is the overlay's route. The QPointer notices if the route is deleted.
        QPointer<QWidget> route = root_->currentPage();
        if (c.closer == Closer::DialogKey) {
            // Esc goes to the focused widget if there is one, otherwise to the route.
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : route.data(), Qt::Key_Escape);
        } else {
            click(first);
        }
        (void)shown->wait();
        // The overlay fades out; the second click comes once it has gone.
        waitUntil([&] { return !route || !route->isVisible(); });
        // The closing click itself must not have reached the page.
        ASSERT_EQ(pressed, 0);
        click(first + c.second);
        harness::drainEvents(5);
        // Only the second click placed well away, and the click after a keyboard close, are
        // expected to press the page.
        EXPECT_EQ(pressed, c.reaches ? 1 : 0);
    }
    // Nothing is held after them: the next click reaches the page.
    pressed = 0;
    click(at(page));
    EXPECT_EQ(pressed, 1);
}

// Content scrolled under a sheet's rounded corners stays inside the panel: after the scroll,
// what the window holds at the corners is what a fresh paint draws there (the scrim and the
// panel's edge), never the content's square edge carried in by the scroll. The content is
// scrolled by the sheet, by a scroll area of its own (whose column fills itself), or is a list.
TEST_F(UiTest, ContentScrolledUnderASheetsCornersStaysInsideTheRoundedPanel) {
    resizeWindow(1366, 800);
    // Two strong colours alternate from band to band or row to row, so any content carried into a
    // corner shows as one of them.
    const QColor bandColours[] = {QColor(0x1565c0), QColor(0xe65100)};
    enum class Holder { Sheet, OwnScroll, List };
    for (Holder holder : {Holder::Sheet, Holder::OwnScroll, Holder::List}) {
        SCOPED_TRACE(holder == Holder::Sheet ? "scrolled by the sheet" : holder == Holder::OwnScroll ? "its own scroll" : "a list");
        QWidget* content = nullptr;
        QScrollBar* bar = nullptr;
        if (holder == Holder::List) {
            // Eighty rows of 40 px are far taller than any sheet. With the content's 600 minimum,
            // the list scrolls itself instead of the sheet.
            auto* list = new QListWidget;
            list->setFrameShape(QFrame::NoFrame);
            for (int i = 0; i < 80; ++i) {
                auto* item = new QListWidgetItem(QStringLiteral("سطر %1").arg(i), list);
                item->setBackground(bandColours[i % 2]);
                item->setSizeHint(QSize(100, 40));
            }
            content = new QWidget;
            auto* column = new QVBoxLayout(content);
            column->setContentsMargins(0, 0, 0, 0);
            column->addWidget(list);
            content->setMinimumHeight(600);
            bar = list->verticalScrollBar();
        } else {
            // Bands of strong colours, so content carried into a corner shows.
            auto* bands = new QWidget;
            auto* column = new QVBoxLayout(bands);
            column->setContentsMargins(0, 0, 0, 0);
            column->setSpacing(0);
            for (int i = 0; i < 40; ++i) {
                auto* band = new QWidget;
                band->setFixedHeight(40);
                band->setAutoFillBackground(true);
                QPalette pal = band->palette();
                pal.setColor(QPalette::Window, bandColours[i % 2]);
                band->setPalette(pal);
                column->addWidget(band);
            }
            content = bands;
            if (holder == Holder::OwnScroll) {
                content = new QWidget;
                auto* outer = new QVBoxLayout(content);
                outer->setContentsMargins(0, 0, 0, 0);
                auto* inner = new QScrollArea;
                inner->setFrameShape(QFrame::NoFrame);
                inner->setWidgetResizable(true);
                inner->setWidget(bands);
                outer->addWidget(inner);
                // The 600 minimum, with the inner area set to resize its widget, leaves the
                // scrolling to the inner area rather than the sheet.
                content->setMinimumHeight(600);
                bar = inner->verticalScrollBar();
            }
        }
        Pending<app_sheet::Result> sheet(app_sheet::showAppSheet(root_, content));
        OverlayRoute* route = topOverlay(root_);
        ASSERT_NE(route, nullptr);
        harness::drainEvents(50);
        // When the bands are given directly, the sheet's own overlayScroll is the one that
        // scrolls.
        if (!bar) bar = route->findChild<QScrollArea*>(QStringLiteral("overlayScroll"))->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        // Six steps of 37 px, 222 px in all, with events run between them so each scroll is
        // painted on its own.
        for (int step = 0; step < 6; ++step) {
            bar->setValue(bar->value() + 37);
            harness::drainEvents(5);
        }
        harness::drainEvents(20);
        // What the window holds now, and what it would show painted afresh.
        const QImage held = window_->screen()->grabWindow(window_->winId()).toImage();
        const QImage fresh = window_->grab().toImage();
        ASSERT_FALSE(held.isNull());
        const QRect panel(route->mapTo(window_.get(), route->panelRect().topLeft()), route->panelRect().size());
        // Points one pixel in from each panel corner, plus two points three pixels in at the
        // bottom corners.
        const QPoint corners[] = {panel.topLeft() + QPoint(1, 1), panel.topRight() + QPoint(-1, 1),
                                  panel.bottomLeft() + QPoint(1, -1), panel.bottomRight() + QPoint(-1, -1),
                                  panel.bottomLeft() + QPoint(3, -3), panel.bottomRight() + QPoint(-3, -3)};
        for (const QPoint& at : corners) {
            const QColor h = held.pixelColor(at);
            const QColor f = fresh.pixelColor(at);
            // A summed channel difference of up to 12 allows for small rendering differences
            // between the two captures.
            EXPECT_LE(std::abs(h.red() - f.red()) + std::abs(h.green() - f.green()) + std::abs(h.blue() - f.blue()), 12)
                << "at " << at.x() << "," << at.y() << " held " << h.name().toStdString() << " fresh " << f.name().toStdString();
            // No corner pixel may show a band colour exactly.
            for (const QColor& band : bandColours) EXPECT_NE(h.rgb(), band.rgb()) << "content in the corner at " << at.x() << "," << at.y();
        }
        root_->pop();
        EXPECT_FALSE(sheet.wait().has_value());
    }
}

// The keys of a dialog with a text field, whatever has the keyboard.
TEST_F(UiTest, DialogKeysEscAndEnterWorkFromItsFieldWhichHasTheKeyboardAtOnce) {
    enum class Key { Esc, Enter };
    struct Case {
        Key key;
        bool typed;  // whether the required field holds text
        std::optional<QString> result;
        bool staysOpen;
    };
    const Case cases[] = {
        {Key::Esc, true, std::nullopt, false},
        {Key::Enter, true, QStringLiteral("add"), false},
        {Key::Enter, false, std::nullopt, true},  // nothing typed: it stays and says what is missing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key == Key::Esc ? "Esc" : "Enter") + (c.typed ? ", typed" : ", empty"));
        auto* dialog = new AlertDialog(QStringLiteral("Webhook جديد"));
        auto* url = new QLineEdit;
        url->setObjectName(QStringLiteral("hookUrl"));
        dialog->setContent(url);
        dialog->addAction(QStringLiteral("إلغاء"), QStringLiteral("cancel"));
        QPushButton* add = dialog->addAction(QStringLiteral("أضف"), QStringLiteral("add"), AlertDialog::ActionKind::Filled);
        // requireFor attaches a check to the add action. An empty string lets the action go ahead,
        // and any other text is shown as the message while the dialog stays open.
        dialog->requireFor(add, [url] { return url->text().trimmed().isEmpty() ? QStringLiteral("اكتب الرابط") : QString(); });
        Pending<app_sheet::Result> asked(app_sheet::showAppDialog(root_, dialog));
        OverlayRoute* route = topOverlay(root_);
        ASSERT_NE(route, nullptr);
        harness::drainEvents(20);
        // Nothing asked for the keyboard: the first field has it, so what is typed lands.
        ASSERT_EQ(url->window()->focusWidget(), url);
        if (c.typed) QTest::keyClicks(url, QStringLiteral("https://hooks.example"));
        // Both keys go to the field itself. Esc must cancel, and Return must act like the filled
        // add action.
        QTest::keyClick(url, c.key == Key::Esc ? Qt::Key_Escape : Qt::Key_Return);
        if (c.staysOpen) {
            harness::drainEvents(50);
            EXPECT_FALSE(asked.done());
            // The missing-input message appears in the label named alertMissing.
            auto* missing = dialog->findChild<QLabel*>(QStringLiteral("alertMissing"));
            ASSERT_NE(missing, nullptr);
            EXPECT_TRUE(missing->isVisible());
            EXPECT_EQ(missing->text(), QStringLiteral("اكتب الرابط"));
            // What is typed then goes through.
            QTest::keyClicks(url, QStringLiteral("https://hooks.example"));
            clickCentre(add);
            EXPECT_EQ(asked.wait().value_or(QVariant()).toString(), QStringLiteral("add"));
            // This case has already been checked in full, so the shared result checks below are
            // skipped.
            continue;
        }
        const auto result = asked.wait();
        if (c.result) EXPECT_EQ(result.value_or(QVariant()).toString(), *c.result);
        else EXPECT_FALSE(result.has_value());
    }
}

// ------------------------------------------------------------------ snacks

namespace {

// The order in which snacks came and went.
struct SnackLog : QObject {
    // Entries of the form shown:text and closed:text, in the order the signals arrived.
    QStringList events;
    // Connected with this as the context, so the connections end when the log is destroyed.
    SnackLog() {
        connect(&SnackMessenger::instance(), &SnackMessenger::snackShown, this,
                [this](const QString& t) { events << QStringLiteral("shown:") + t; });
        connect(&SnackMessenger::instance(), &SnackMessenger::snackClosed, this,
                [this](const QString& t) { events << QStringLiteral("closed:") + t; });
    }
};

// Polls for up to 2 s for a visible button named appSnackAction under the navigator, taking the
// last visible one found. It returns nullptr if none appears in time.
QPushButton* undoButton(Navigator* host) {
    QPushButton* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            for (auto* b : host->findChildren<QPushButton*>(QStringLiteral("appSnackAction"))) {
                if (b->isVisible()) found = b;
            }
            return found != nullptr;
        },
        2000);
    return found;
}

}  // namespace

TEST_F(UiTest, SnacksComeOneAtATimeInTheOrderAsked) {
    SnackLog log;
    common::showAppSnack(window_.get(), QStringLiteral("خطأ أول"), true);
    common::showAppSnack(window_.get(), QStringLiteral("خطأ ثاني"), true);
    // The first snack shows at once. The count is 2 while it shows, so it includes the one on
    // screen.
    EXPECT_EQ(common::currentSnackText(), QStringLiteral("خطأ أول"));
    EXPECT_EQ(common::pendingSnackCount(), 2);
    // Both snacks are shown and closed in turn, and the second appears only after the first has
    // closed.
    waitUntil([&] { return common::pendingSnackCount() == 0; });
    EXPECT_EQ(log.events,
              (QStringList{QStringLiteral("shown:خطأ أول"), QStringLiteral("closed:خطأ أول"),
                           QStringLiteral("shown:خطأ ثاني"), QStringLiteral("closed:خطأ ثاني")}));
}

TEST_F(UiTest, UndoWindowPreemptsTheShowingSnackAndSaysGoAheadWhenTimeIsUp) {
    SnackLog log;
    // A plain snack with a very large third option, which the test expects to stay up until
    // something replaces it.
    common::showAppSnack(QStringLiteral("عادي"),
                         common::SnackOptions{std::nullopt, false, 10'000'000});
    // The undo window closes that snack at once and shows its own. Left alone until its time runs
    // out, it answers true.
    Pending<bool> undo(common::undoWindow(window_.get(), QStringLiteral("عم ينحذف «قلم»…")));
    EXPECT_TRUE(undo.wait()) << "the time ran out: the deletion goes ahead";
    EXPECT_EQ(log.events.mid(0, 3),
              (QStringList{QStringLiteral("shown:عادي"), QStringLiteral("closed:عادي"),
                           QStringLiteral("shown:عم ينحذف «قلم»…")}));
}

TEST_F(UiTest, UndoPressedSaysNoAndASecondUndoWindowLetsTheFirstGoAhead) {
    Pending<bool> pressed(common::undoWindow(window_.get(), QStringLiteral("انحذف «أ»")));
    QPushButton* action = undoButton(root_);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->text(), QStringLiteral("تراجع"));
    // Pressing the action answers false.
    clickCentre(action);
    EXPECT_FALSE(pressed.wait()) << "the user undid";

    SnackMessenger::instance().setTimeScale(1.0);  // the first stays up until the second comes
    Pending<bool> first(common::undoWindow(window_.get(), QStringLiteral("انحذف «ب»")));
    // Waits for the first window's button to be on screen, so the second window arrives while the
    // first is showing.
    undoButton(root_);
    Pending<bool> second(common::undoWindow(window_.get(), QStringLiteral("انحذف «ج»")));
    // The second window replaces the first, and the first answers true. The second stays open
    // until its own undo is pressed.
    EXPECT_TRUE(first.wait()) << "dismissed by the second: its deletion goes ahead";
    EXPECT_FALSE(second.done());
    waitUntil([] { return common::currentSnackText() == QStringLiteral("انحذف «ج»"); });
    clickCentre(undoButton(root_));
    EXPECT_FALSE(second.wait());
}

// The last moments of the window: a press while the snack fades out at the end of its time,
// and a press held down across the end, both undo; released off the button, the time is up.
TEST_F(UiTest, AnUndoPressedAtTheLastMomentOfTheWindowStillUndoes) {
    const double scale = SnackMessenger::instance().timeScale();
    SnackMessenger::instance().setTimeScale(0.1);  // half a second
    {
        Pending<bool> fading(common::undoWindow(window_.get(), QStringLiteral("انحذف «أ»")));
        QPushButton* action = undoButton(root_);
        ASSERT_NE(action, nullptr);
        // Held in a QPointer because the snack may delete its button once it leaves.
        QPointer<QPushButton> guard(action);
        // The time is up and the snack is leaving, its action still on screen.
        ASSERT_TRUE(QTest::qWaitFor([] { return common::currentSnackText().isEmpty(); }, 3000));
        ASSERT_TRUE(guard && guard->isVisible());
        clickCentre(guard);
        EXPECT_FALSE(fading.wait()) << "pressed while still shown: undone";
    }
    harness::drainEvents(100);
    {
        Pending<bool> held(common::undoWindow(window_.get(), QStringLiteral("انحذف «ب»")));
        QPushButton* action = undoButton(root_);
        ASSERT_NE(action, nullptr);
        // The press is held down past the end of the window and released later.
        QTest::mousePress(action, Qt::LeftButton, {}, action->rect().center());
        QTest::qWait(800);  // past the end of the window
        EXPECT_FALSE(held.done()) << "a held press keeps the snack";
        QTest::mouseRelease(action, Qt::LeftButton, {}, action->rect().center());
        EXPECT_FALSE(held.wait());
    }
    harness::drainEvents(100);
    {
        Pending<bool> away(common::undoWindow(window_.get(), QStringLiteral("انحذف «ج»")));
        QPushButton* action = undoButton(root_);
        ASSERT_NE(action, nullptr);
        QTest::mousePress(action, Qt::LeftButton, {}, action->rect().center());
        QTest::qWait(800);
        // Released at (-50,-50), outside the button, so no click happens.
        QTest::mouseRelease(action, Qt::LeftButton, {}, QPoint(-50, -50));
        EXPECT_TRUE(away.wait()) << "released off the button: the deletion goes ahead";
    }
    // Restores the time scale read at the start, so later tests are not sped up.
    SnackMessenger::instance().setTimeScale(scale);
}

TEST_F(UiTest, ConfirmDeleteAnswersYesNoOrNothing) {
    struct Case {
        const char* press;  // object name of the button, or "" for the scrim
        std::optional<bool> expected;
    };
    const Case cases[] = {
        {"confirmDeleteConfirm", true}, {"confirmDeleteCancel", false}, {"", std::nullopt}};
    for (const Case& c : cases) {
        Pending<std::optional<bool>> asked(
            common::confirmDelete(window_.get(), QStringLiteral("نحذف المنتج؟")));
        OverlayRoute* route = topOverlay(root_);
        ASSERT_NE(route, nullptr);
        auto* confirm = route->findChild<QPushButton*>(QStringLiteral("confirmDeleteConfirm"));
        ASSERT_NE(confirm, nullptr);
        // Each case checks the confirm button's default text and the dialog's title.
        EXPECT_EQ(confirm->text(), QStringLiteral("حذف"));
        EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(),
                  QStringLiteral("تأكيد"));
        // An empty press name selects the scrim click.
        if (*c.press)
            clickCentre(route->findChild<QPushButton*>(QString::fromLatin1(c.press)));
        else
            clickScrim(route);
        EXPECT_EQ(asked.wait(), c.expected) << c.press;
        // Gives the closing dialog time to go before the next case looks up the top overlay.
        harness::drainEvents(200);
    }

    // A third argument replaces the text of the confirm button.
    Pending<std::optional<bool>> custom(common::confirmDelete(
        window_.get(), QStringLiteral("نلغي؟"), QStringLiteral("إلغاء الطلب")));
    OverlayRoute* route = topOverlay(root_);
    EXPECT_EQ(route->findChild<QPushButton*>(QStringLiteral("confirmDeleteConfirm"))->text(),
              QStringLiteral("إلغاء الطلب"));
    // Popping the root while the dialog is on top answers with nothing.
    root_->pop();
    EXPECT_EQ(custom.wait(), std::nullopt);
}

// ------------------------------------------------------------------ unsaved-changes guard

TEST_F(UiTest, UnsavedGuardAsksOnlyWhenDirtyAndLeavesOnlyWhenTheUserSaysSo) {
    (void)root_->push(new QLabel(QStringLiteral("القائمة")));
    auto* field = new QLineEdit;
    // The guard is dirty while its field holds any text.
    auto* guard = new UnsavedGuard([field] { return !field->text().isEmpty(); }, field);
    int changes = 0;
    QObject::connect(guard, &UnsavedGuard::dirtyChanged, guard, [&] { ++changes; });
    // listenTo re-checks dirtiness on each textChanged, and each change of state emits
    // dirtyChanged, which the test counts.
    guard->listenTo(field, &QLineEdit::textChanged);
    auto* page = new QWidget;
    (new QHBoxLayout(page))->addWidget(guard);
    (void)root_->push(page);

    // Clean: leaves at once, without a dialog.
    EXPECT_TRUE(harness::runTask(root_->maybePop()));
    EXPECT_FALSE(root_->hasOverlay());

    auto* field2 = new QLineEdit;
    auto* guard2 = new UnsavedGuard([field2] { return !field2->text().isEmpty(); }, field2);
    guard2->listenTo(field2, &QLineEdit::textChanged);
    QObject::connect(guard2, &UnsavedGuard::dirtyChanged, guard2, [&] { ++changes; });
    auto* page2 = new QWidget;
    (new QHBoxLayout(page2))->addWidget(guard2);
    (void)root_->push(page2);
    field2->setText(QStringLiteral("سعر جديد"));
    // Only guard2 has become dirty, and only once.
    EXPECT_EQ(changes, 1);

    // Dirty: asks; "كمّل التعديل" keeps the page and its edits.
    Pending<bool> back(root_->maybePop());
    OverlayRoute* route = topOverlay(root_);
    ASSERT_NE(route, nullptr);
    EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("alertTitle"))->text(),
              QStringLiteral("تطلع بلا حفظ؟"));
    // keepEditing answers false and leaves both the page and its typed text in place.
    clickCentre(route->findChild<QPushButton*>(QStringLiteral("keepEditing")));
    EXPECT_FALSE(back.wait());
    EXPECT_EQ(root_->currentPage(), page2);
    EXPECT_EQ(field2->text(), QStringLiteral("سعر جديد"));

    // Closing the question without a choice also keeps the page.
    Pending<bool> dismissed(root_->maybePop());
    // Esc closes the question without a choice, and the back request stays refused.
    QTest::keyClick(topOverlay(root_), Qt::Key_Escape);
    EXPECT_FALSE(dismissed.wait());
    EXPECT_EQ(root_->currentPage(), page2);

    // "اطلع بلا حفظ" leaves.
    Pending<bool> leave(root_->maybePop());
    // leaveWithoutSaving pops page2, which leaves only the first label page on the stack.
    clickCentre(topOverlay(root_)->findChild<QPushButton*>(QStringLiteral("leaveWithoutSaving")));
    EXPECT_TRUE(leave.wait());
    EXPECT_EQ(root_->depth(), 1);
}
