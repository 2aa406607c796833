// The screen kit: attempt, the load view's numbered loads, the submit helper, the form
// binder, the page scaffold's back handling, the label factory and the placeholder pages.

#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <functional>

#include "core/attempt.h"
#include "core/completer.h"
#include "screens/ai_tools/ai_connect_screen.h"
#include "screens/ai_tools/ai_import_screen.h"
#include "screens/screen_registry.h"
#include "shell/shell_fixture.h"
#include "kit/controls.h"
#include "kit/form_binder.h"
#include "kit/load_view.h"
#include "kit/page.h"
#include "kit/submit.h"
#include "widgets/unsaved_guard.h"
#include "screens/ai_tools/ai_tools_routes.h"

namespace kit_test {
namespace {

using shell_test::ShellTest;

// The co_return makes this a coroutine, so the rethrown exception is caught by the language and
// carried inside the returned task. It surfaces only when attempt awaits the task, not at the call
// site.
QCoro::Task<int> throwing(std::exception_ptr e) {
    std::rethrow_exception(e);
    co_return 0;
}

// attempt's result tests true and dereferences to the value on success. On failure, error() gives
// the text to show and failure() gives the details: an ApiException keeps its own text with
// fromServer true, while anything else becomes kGeneralFailure with fromServer false, even a
// thrown int.
TEST(Attempt, GivesTheValueOrTheTextToShow) {
    auto ok = harness::runTask(async::attempt([]() -> QCoro::Task<int> { co_return 7; }()));
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, 7);

    struct Case {
        std::exception_ptr error;
        QString shown;
        bool fromServer;
    };
    const Case cases[] = {
        {std::make_exception_ptr(ApiException(QStringLiteral("الكود مستخدم"), 422)), QStringLiteral("الكود مستخدم"), true},
        {std::make_exception_ptr(ApiException(ApiException::kNoConnection)), ApiException::kNoConnection, true},
        {std::make_exception_ptr(std::runtime_error("decode")), async::kGeneralFailure, false},
        {std::make_exception_ptr(42), async::kGeneralFailure, false},
    };
    // Each case's exception is raised inside a task, so it goes through attempt's await path the
    // way a real request failure would.
    for (const Case& c : cases) {
        auto failed = harness::runTask(async::attempt(throwing(c.error)));
        EXPECT_FALSE(failed);
        EXPECT_EQ(failed.error(), c.shown);
        EXPECT_EQ(failed.failure().fromServer, c.fromServer);
    }
    // The HTTP status of an ApiException is kept in failure().status alongside the text, so 404
    // here reads back as 404.
    auto status = harness::runTask(async::attempt(throwing(std::make_exception_ptr(ApiException(QStringLiteral("x"), 404)))));
    EXPECT_EQ(status.failure().status, 404);
}

class KitTest : public ShellTest {};

// A load whose answer the test gives when it likes.
struct Gate {
    // wait() stays suspended until the test calls answer.complete, which lets the test choose the
    // order in which overlapping loads finish.
    async::Completer<int> answer;
    // Thrown only after the answer arrives, so a failing load can be timed exactly like a
    // successful one.
    std::exception_ptr error;
    QCoro::Task<int> wait() {
        const int v = co_await answer.wait();
        if (error) std::rethrow_exception(error);
        co_return v;
    }
};

// What a load view is given, as plain function types: a test's lambdas, types of this file
// alone, would otherwise be fields of the kit's coroutine frames, types of the kit's header.
using Fetch = std::function<QCoro::Task<int>()>;
using Apply = std::function<bool(int)>;

// The second load is started before the first finishes, and its answer arrives first. When the
// first answer comes late, it must not be applied, so applied holds only 2 and both loads are
// counted as started.
TEST_F(KitTest, LoadViewAppliesOnlyTheNewestAnswer) {
    auto* content = new QWidget;
    auto* view = new kit::LoadView(content, new QWidget, window_.get());
    view->setEmptyMessage(QStringLiteral("لا شيء"));
    QList<int> applied;
    auto first = std::make_shared<Gate>();
    auto second = std::make_shared<Gate>();
    // Apply's bool decides what the view shows. In the next test a 0 (false here) ends in Empty
    // and a 5 (true) ends in Content.
    view->load(Fetch([first] { return first->wait(); }), Apply([&applied](int v) { applied << v; return v > 0; }));
    EXPECT_EQ(view->state(), kit::LoadView::State::Loading);
    view->load(Fetch([second] { return second->wait(); }), Apply([&applied](int v) { applied << v; return v > 0; }));
    second->answer.complete(2);
    waitUntil([&] { return view->state() == kit::LoadView::State::Content; });
    // The first, superseded load resumes only now. drainEvents gives it time to run, so a wrongly
    // applied late answer would show up in applied.
    first->answer.complete(1);
    harness::drainEvents(20);
    EXPECT_EQ(applied, QList<int>{2});
    EXPECT_EQ(view->currentWidget(), content);
    EXPECT_EQ(view->loadsStarted(), 2);
}

// The fetch gives three outcomes in turn. Call 1 throws a 503 and shows Error with the server's
// text. The retry button makes call 2, which returns 0 and shows Empty. reload makes call 3, which
// returns 5 and shows Content, so calls ends at 3.
TEST_F(KitTest, LoadViewShowsEmptyThenErrorWithARetryThatLoadsAgain) {
    auto* view = new kit::LoadView(new QWidget, new QWidget, window_.get());
    view->setEmptyMessage(QStringLiteral("لا شيء"));
    int calls = 0;
    // The throw sits in a coroutine body, so it fails the task rather than the call to fetch.
    auto fetch = [&calls]() -> QCoro::Task<int> {
        ++calls;
        if (calls == 1) throw ApiException(QStringLiteral("الخادم مشغول"), 503);
        co_return calls == 2 ? 0 : 5;
    };
    view->load(Fetch(fetch), Apply([](int v) { return v > 0; }));
    waitUntil([&] { return view->state() == kit::LoadView::State::Error; });
    EXPECT_EQ(view->errorText(), QStringLiteral("الخادم مشغول"));
    ASSERT_NE(view->retryButton(), nullptr);
    view->retryButton()->click();
    waitUntil([&] { return view->state() == kit::LoadView::State::Empty; });
    view->reload();
    waitUntil([&] { return view->state() == kit::LoadView::State::Content; });
    EXPECT_EQ(calls, 3);
}

// A page whose form is tall (the payment methods) and whose load failed or came empty shows
// the failure and its retry in the pane, not below the height of the hidden form.
TEST_F(KitTest, AFailedOrEmptyLoadInAScrollingPageStandsInThePanesView) {
    enum class Answer { Failure, Nothing, Content };
    struct Case {
        const char* what;
        Answer answer;
    };
    const Case cases[] = {{"failure", Answer::Failure}, {"empty", Answer::Nothing}, {"content", Answer::Content}};
    // A base page, so that each case's page can be popped and the stack returned to depth 1 before
    // the next case.
    show(new kit::Page(QStringLiteral("القنوات")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = show(new kit::Page(QStringLiteral("طرق الدفع")));
        page->column()->addWidget(kit::label(QStringLiteral("اختر طرق الدفع التي يقبلها متجرك")));
        auto* form = new QWidget;
        // Far taller than the pane, so a view that kept the form's height would push a failure or
        // empty message out of sight.
        form->setMinimumHeight(1500);
        // No parent is given here; the column's layout takes ownership when the view is added to
        // it.
        auto* view = new kit::LoadView(form, new QWidget);
        view->setEmptyMessage(QStringLiteral("لا توجد طرق دفع"));
        page->column()->addWidget(view);
        const Answer answer = c.answer;
        auto fetch = [answer]() -> QCoro::Task<int> {
            if (answer == Answer::Failure) throw ApiException(QStringLiteral("تعذّر التحميل"), 500);
            co_return answer == Answer::Content ? 1 : 0;
        };
        view->load(Fetch(fetch), Apply([](int v) { return v > 0; }));
        waitUntil([&] { return view->state() != kit::LoadView::State::Loading; });
        harness::drainEvents(50);
        QScrollArea* scroll = nullptr;
        // Walks up from the view to the nearest QScrollArea, which is the one the page wraps its
        // column in.
        for (QWidget* p = view->parentWidget(); p && !scroll; p = p->parentWidget()) scroll = qobject_cast<QScrollArea*>(p);
        ASSERT_NE(scroll, nullptr);
        QWidget* pane = scroll->viewport();
        if (c.answer == Answer::Content) {
            EXPECT_GE(view->height(), 1500) << "the content is shown whole";
        } else {
            // For failure or empty, the view must fit within the pane, which leaves the scroll bar
            // with no range at all.
            EXPECT_LE(view->height(), pane->height());
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0) << "nothing to scroll to";
            // For a failure, what the user is told about is the retry button; for an empty result
            // it is the child named loadEmpty.
            QWidget* told = c.answer == Answer::Failure ? static_cast<QWidget*>(view->retryButton())
                                                        : view->findChild<QWidget*>(QStringLiteral("loadEmpty"));
            ASSERT_NE(told, nullptr);
            ASSERT_TRUE(told->isVisible());
            // The widget's rectangle in the pane's coordinates, used to check that it is fully
            // visible without scrolling.
            const QRect inPane(told->mapTo(pane, QPoint(0, 0)), told->size());
            EXPECT_TRUE(pane->rect().contains(inPane)) << inPane.y() << " in a pane of " << pane->height();
            if (c.answer == Answer::Failure) {
                // A failure must sit in the upper half of the pane. For example, in a 600 px pane
                // its centre must be above y = 300.
                EXPECT_LT(inPane.center().y(), pane->height() / 2) << "near the top";
            }
        }
        // Pops this case's page so the next case starts again from the base page alone.
        root_->pop();
        waitUntil([&] { return root_->depth() == 1; });
    }
}

// In the first part, the view is deleted while its load waits, and the later answer must never
// reach apply. In the second part, a reload that fails after content is shown reports through a
// snack and leaves the state at Content.
TEST_F(KitTest, LoadViewThatIsGoneDropsItsAnswerAndAFailedReloadKeepsTheContent) {
    auto gate = std::make_shared<Gate>();
    bool applied = false;
    auto* view = new kit::LoadView(new QWidget, new QWidget, window_.get());
    view->load(Fetch([gate] { return gate->wait(); }), Apply([&applied](int) { return applied = true; }));
    // The Fetch lambda holds the gate through a shared_ptr, so the gate outlives the deleted view
    // and can still be completed.
    delete view;
    gate->answer.complete(1);
    harness::drainEvents(20);
    EXPECT_FALSE(applied);

    auto* kept = new kit::LoadView(new QWidget, new QWidget, window_.get());
    int calls = 0;
    auto fetch = [&calls]() -> QCoro::Task<int> {
        if (++calls == 2) throw ApiException(QStringLiteral("تعذّر التحديث"), 500);
        co_return 1;
    };
    kept->load(Fetch(fetch), Apply([](int) { return true; }));
    waitUntil([&] { return kept->state() == kit::LoadView::State::Content; });
    kept->reload();
    waitForSnack(QStringLiteral("تعذّر التحديث"));
    EXPECT_EQ(kept->state(), kit::LoadView::State::Content);
}

TEST_F(KitTest, SubmitIsBusyIgnoresASecondPressAndRestoresTheButtonInEveryOutcome) {
    auto* button = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("save"), window_.get());
    button->show();
    int runs = 0;
    // Captured by reference and replaced per case before each click, so each run waits on its own
    // case's gate.
    std::shared_ptr<Gate> gate;
    kit::submit(button, [&runs, &gate]() -> QCoro::Task<> {
        ++runs;
        (void)co_await gate->wait();
    });

    struct Case {
        std::exception_ptr error;
        QString snack;  // empty: none
    };
    const Case cases[] = {
        {nullptr, QString()},
        {std::make_exception_ptr(ApiException(QStringLiteral("الاسم مطلوب"), 422)), QStringLiteral("الاسم مطلوب")},
        {std::make_exception_ptr(std::logic_error("bug")), async::kGeneralFailure},
    };
    int expectedRuns = 0;
    for (const Case& c : cases) {
        gate = std::make_shared<Gate>();
        gate->error = c.error;
        // The first click starts a run. Until the gate answers, the button reports busy and is
        // disabled.
        button->click();
        EXPECT_TRUE(button->isBusy());
        EXPECT_FALSE(button->isEnabled());
        // Disabled buttons take no clicks; a press that gets through anyway is ignored too.
        button->setEnabled(true);
        // A forced second press during the run is ignored, so runs rises by exactly one per case.
        button->click();
        EXPECT_EQ(runs, ++expectedRuns);
        // Resumes the run. If the case set an error, wait() throws it now, which gives the failure
        // outcomes.
        gate->answer.complete(0);
        // In every outcome the button becomes idle again, is re-enabled and gets back its original
        // text.
        waitUntil([&] { return !button->isBusy(); });
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->text(), QStringLiteral("حفظ"));
        // A server failure shows the server's message, any other exception shows kGeneralFailure,
        // and success shows no snack.
        if (!c.snack.isEmpty()) waitForSnack(c.snack);
    }
}

// The first field of runSubmit's options is the screen's own failure text. A non-server exception
// such as this runtime_error shows that text instead of kGeneralFailure, the result is false, and
// the button is enabled again.
TEST_F(KitTest, SubmitUsesTheScreensOwnFailureTextForFailuresThatAreNotTheServers) {
    auto* button = new QPushButton(window_.get());
    const bool ok = harness::runTask(kit::runSubmit(
        button, []() -> QCoro::Task<> { throw std::runtime_error("disk"); co_return; },
        {QStringLiteral("لم يُنزَّل الملف."), {}, {}}));
    EXPECT_FALSE(ok);
    waitForSnack(QStringLiteral("لم يُنزَّل الملف."));
    EXPECT_TRUE(button->isEnabled());
}

TEST_F(KitTest, FormBinderTracksDirtyAndSavesOnlyTheChangedKeys) {
    auto* form = new QWidget(window_.get());
    auto* name = new QLineEdit(form);
    auto* phone = new QLineEdit(form);
    auto* open = new QCheckBox(form);
    auto* save = new QPushButton(form);
    kit::FormBinder binder;
    binder.bind(QStringLiteral("name"), name);
    binder.bind(QStringLiteral("phone"), phone);
    binder.bind(QStringLiteral("open"), open);
    QList<bool> dirtiness;
    QObject::connect(&binder, &kit::FormBinder::dirtyChanged, [&](bool d) { dirtiness << d; });
    // The guard's dirty state follows the binder's, so it stays dirty after a failed save and is
    // cleared by a good one.
    UnsavedGuard* guard = binder.guard(new QWidget);

    // load fills each bound widget from its key and skips "other", which has no widget. Loading is
    // not a change, so no dirtyChanged is emitted.
    binder.load(Json::parse(R"({"name":"متجر","phone":"0999","open":true,"other":1})"));
    EXPECT_EQ(name->text(), QStringLiteral("متجر"));
    EXPECT_TRUE(open->isChecked());
    EXPECT_FALSE(binder.isDirty());
    EXPECT_TRUE(dirtiness.isEmpty());

    phone->setText(QStringLiteral("0988"));
    open->setChecked(false);
    EXPECT_TRUE(guard->isDirty());
    // changes() holds only the keys whose widget values differ from the loaded ones; the checkbox
    // contributes a JSON bool.
    EXPECT_EQ(binder.changes(), Json::parse(R"({"phone":"0988","open":false})"));
    // Setting phone back to its loaded value removes it from changes(), so only open remains.
    phone->setText(QStringLiteral("0999"));
    EXPECT_EQ(binder.changes(), Json::parse(R"({"open":false})"));

    // A failed save keeps the form dirty; a good one sends just the change and cleans it.
    std::vector<Json> sent;
    bool fail = true;
    // Records each changes object it is given, and throws while fail is set, so both save outcomes
    // can be checked against what was sent.
    auto send = [&](Json changes) -> QCoro::Task<> {
        sent.push_back(changes);
        if (fail) throw ApiException(QStringLiteral("لم يُحفظ"), 500);
        co_return;
    };
    // The failed save still sent the changes once, returns false and leaves the form dirty.
    EXPECT_FALSE(harness::runTask(binder.save(save, send)));
    EXPECT_TRUE(binder.isDirty());
    fail = false;
    EXPECT_TRUE(harness::runTask(binder.save(save, send)));
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1], Json::parse(R"({"open":false})"));
    EXPECT_FALSE(guard->isDirty());
    // dirtyChanged fires only on transitions: once to dirty at the first edit and once to clean
    // after the good save.
    EXPECT_EQ(dirtiness, (QList<bool>{true, false}));
    // Nothing changed: nothing is sent.
    EXPECT_TRUE(harness::runTask(binder.save(save, send)));
    // Still two: a save with no changes returns true without calling send.
    EXPECT_EQ(sent.size(), 2u);
    delete guard;
}

TEST_F(KitTest, PagesAboveTheFirstHaveABackControlAndEscAltLeftAndTheMouseGoBack) {
    auto* first = show(new kit::Page(QStringLiteral("الأولى")));
    // On the only page without its own back handler, the control is hidden and goBack() reports
    // false.
    EXPECT_FALSE(findIn<QPushButton>(first, QStringLiteral("appBarBack"))->isVisible());
    EXPECT_FALSE(first->goBack());

    enum class Way { BackButton, Esc, AltLeft, MouseBack };
    for (Way way : {Way::BackButton, Way::Esc, Way::AltLeft, Way::MouseBack}) {
        auto* second = show(new kit::Page(QStringLiteral("الثانية")));
        auto* back = findIn<QPushButton>(second, QStringLiteral("appBarBack"));
        ASSERT_TRUE(back->isVisible());
        // Activation and focus make the synthetic key presses reach the page.
        second->activateWindow();
        second->setFocus();
        switch (way) {
            case Way::BackButton: back->click(); break;
            case Way::Esc: QTest::keyClick(second, Qt::Key_Escape); break;
            case Way::AltLeft: QTest::keyClick(second, Qt::Key_Left, Qt::AltModifier); break;
            case Way::MouseBack: {
                // A press of the mouse's back button at (5, 80) inside the page, with the matching
                // global position.
                QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 80), second->mapToGlobal(QPointF(5, 80)),
                                  Qt::BackButton, Qt::BackButton, Qt::NoModifier);
                QApplication::sendEvent(second, &press);
                break;
            }
        }
        // Each way must pop the second page back to depth 1 before the next way is tried.
        waitUntil([&] { return root_->depth() == 1; });
    }

    // A page with its own way back shows the control even as the only page.
    bool asked = false;
    // Once a back handler is set, even the only page shows the control, and Esc calls the handler.
    first->setOnBack([&] { asked = true; });
    EXPECT_TRUE(findIn<QPushButton>(first, QStringLiteral("appBarBack"))->isVisible());
    QTest::keyClick(first, Qt::Key_Escape);
    EXPECT_TRUE(asked);
}

// The cases show that a Latin email or digits in a right-to-left row still align right. Alignment
// is taken from the row's direction, never from the text itself.
TEST_F(KitTest, LabelsAlignByTheRowsDirectionNotByTheirText) {
    struct Case {
        QString text;
        Qt::LayoutDirection row;
        Qt::Alignment expected;
    };
    const Case cases[] = {
        {QStringLiteral("owner@example.com"), Qt::RightToLeft, Qt::AlignRight},
        {QStringLiteral("0999 123 456"), Qt::RightToLeft, Qt::AlignRight},
        {QStringLiteral("متجر"), Qt::RightToLeft, Qt::AlignRight},
        {QStringLiteral("متجر"), Qt::LeftToRight, Qt::AlignLeft},
    };
    for (const Case& c : cases) {
        QWidget row;
        row.setLayoutDirection(c.row);
        kit::Label* l = kit::label(c.text, kit::TextRole::Body);
        // The label takes its direction from the row it is placed in, so it is reparented before
        // its alignment is read.
        l->setParent(&row);
        // AlignAbsolute makes right mean the right edge whatever the direction, and the text
        // format is always plain.
        EXPECT_EQ(l->alignment() & Qt::AlignHorizontal_Mask, c.expected | Qt::AlignAbsolute) << c.text.toStdString();
        EXPECT_EQ(l->textFormat(), Qt::PlainText);
    }
}

TEST_F(KitTest, DisabledButtonsLookDisabledInEveryStyle) {
    // An empty kind sets no property and so checks the default button style.
    for (const char* kind : {"", "filled", "text", "danger", "info", "whatsapp"}) {
        QPushButton on(QStringLiteral("حفظ"), window_.get());
        QPushButton off(QStringLiteral("حفظ"), window_.get());
        for (QPushButton* b : {&on, &off}) {
            if (*kind) b->setProperty("kind", kind);
            b->setGeometry(0, 0, 120, 44);
            b->show();
        }
        off.setEnabled(false);
        // Lets the style update for the disabled state before the two buttons are rendered for
        // comparison.
        harness::drainEvents(5);
        EXPECT_NE(on.grab().toImage(), off.grab().toImage()) << "kind: " << kind;
    }
}

TEST_F(KitTest, PlaceholderPagesAreNeverATrap) {
    // Every route has its screen by now: take two away for the test, as if not built yet.
    screens::detail::registerFactory(routes::AiConnect::kName, nullptr);
    screens::detail::registerFactory(routes::AiImport::kName, nullptr);
    // The destructor registers the real screens again when the test ends, even if an ASSERT
    // returns early.
    struct Restore {
        ~Restore() {
            screens::registerRoute<routes::AiConnect>([](const routes::AiConnect&) { return new AiConnectScreen; });
            screens::registerRoute<routes::AiImport>([](const routes::AiImport& r) { return new AiImportScreen(r.openCamera); });
        }
    } restore;

    // The only page of the window (a screen not built yet): sign-out.
    QWidget* only = screens::open(routes::AiConnect{});
    // pushAndRemoveAll makes the placeholder the window's only page, which is the case where it
    // offers sign-out.
    async::spawn(root_->pushAndRemoveAll(only));
    waitUntil([&] { return root_->currentPage() == only; });
    // The placeholder's object name is "placeholder_" followed by the route's name.
    EXPECT_EQ(only->objectName(), QStringLiteral("placeholder_AiConnectScreen"));
    EXPECT_EQ(findIn<QLabel>(only, QStringLiteral("appBarTitle"))->text(), QStringLiteral("ربط الذكاء الاصطناعي"));
    EXPECT_TRUE(findIn<QPushButton>(only, QStringLiteral("placeholderSignOut"))->isVisible());

    // Pushed above it: the back control, no sign-out.
    QWidget* pushed = screens::open(routes::AiImport{});
    show(pushed);
    EXPECT_TRUE(findIn<QPushButton>(pushed, QStringLiteral("appBarBack"))->isVisible());
    EXPECT_FALSE(findIn<QPushButton>(pushed, QStringLiteral("placeholderSignOut"))->isVisible());
    // placeholderRoute gives back the route a placeholder stands in for, and nameOf turns it into
    // the route's name.
    ASSERT_NE(screens::placeholderRoute(pushed), nullptr);
    EXPECT_EQ(routes::nameOf(*screens::placeholderRoute(pushed)), QStringLiteral("AiImportScreen"));
}

}  // namespace
}  // namespace kit_test

namespace kit_test {
namespace {

TEST_F(KitTest, AColumnNarrowerThanTheWindowHasItsScrollBarAtItsEdgeAndScrollsFromBesideIt) {
    resizeWindow(1366, 760);
    auto* page = show(new kit::Page(QStringLiteral("عمود ضيّق")));
    // Forty rows, enough to overflow the 760 px window so that the scroll bar appears.
    for (int i = 0; i < 40; ++i) page->column()->addWidget(kit::label(QStringLiteral("سطر %1").arg(i)));
    auto* scroll = findIn<QScrollArea>(page, QStringLiteral("pageScroll"));
    QWidget* column = findIn<QWidget>(page, QStringLiteral("pageContent"));
    QScrollBar* bar = scroll->verticalScrollBar();
    // The bar shows once the layout has measured the forty rows; a busy machine takes longer.
    waitUntil([&] { return bar->isVisible(); });
    ASSERT_TRUE(bar->isVisible());
    harness::drainEvents(20);
    const QRect barBox(bar->mapTo(page, QPoint(0, 0)), bar->size());
    const QRect columnBox(column->mapTo(page, QPoint(0, 0)), column->size());
    // Right to left: the bar stands on the column's left, beside it (a window's
    // width away before).
    const int gap = barBox.left() < columnBox.left() ? columnBox.left() - barBox.right() - 1
                                                    : barBox.left() - columnBox.right() - 1;
    EXPECT_LE(std::abs(gap), 3) << "bar " << barBox.x() << "+" << barBox.width() << ", column " << columnBox.x()
                                << "+" << columnBox.width();
    harness::saveScreenshot(window_.get(), QStringLiteral("narrow_column_scroll_bar"));

    // The wheel turned in the empty space beside the column scrolls it.
    const QPoint beside(page->width() - 20, page->height() / 2);
    ASSERT_LT(columnBox.right(), beside.x());
    // childAt returns null over bare page, so the wheel event then goes to the page itself.
    QWidget* under = page->childAt(beside);
    QWidget* target = under ? under : page;
    const QPoint at = target->mapFrom(page, beside);
    // An angle delta of -120 is one notch downward, so the bar's value must rise above 0.
    QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &wheel);
    EXPECT_GT(bar->value(), 0);
}

}  // namespace
}  // namespace kit_test
