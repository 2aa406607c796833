// The kit's shared parts: one lock over a group of actions, the layout emptied for a redraw,
// the captioned field, the typed questions (a day, a confirmation), and the form's typed
// save and its guard against leaving with unsaved edits.

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "core/attempt.h"
#include "core/completer.h"
#include "shell/shell_fixture.h"
#include "ui/alert_dialog.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "kit/page.h"
#include "kit/submit.h"
#include "ui/app_sheet.h"
#include "ui/snack.h"
#include "widgets/help_tip.h"
#include "widgets/sticky_action_bar.h"

namespace kit_test {
namespace {

using shell_test::ShellTest;

// Fixture for the kit's shared parts: helpers that find, click and dismiss controls inside the
// dialog or sheet currently on top of `root_`, so each test can answer a question the kit opens.
class KitPartsTest : public ShellTest {
public:
    // The named control inside the dialog or sheet on top of the root navigator.
    QWidget* inTop(const QString& name) {
        // With no overlay open this gives null instead of searching, so callers can poll `inTop`
        // in `waitUntil` until a question appears.
        OverlayRoute* top = topOverlay(root_);
        return top ? top->findChild<QWidget*>(name) : nullptr;
    }
    // Sends Escape to the overlay itself; only called once a question is known to be open.
    void pressEsc() { QTest::keyClick(topOverlay(root_), Qt::Key_Escape); }
    void clickInTop(const QString& name) {
        QWidget* w = nullptr;
        // The assignment inside the predicate keeps the last widget found; the wait also requires
        // it to be shown, so the click lands on a control the owner could actually see.
        waitUntil([&] { return (w = inTop(name)) != nullptr && w->isVisible(); });
        // An `ASSERT` inside a void helper ends only this helper on failure; the calling test goes
        // on running.
        ASSERT_NE(w, nullptr) << name.toStdString();
        // Clicks at the centre of the control's own rect, in its local coordinates.
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
};

// ------------------------------------------------------------------ SubmitGroup

// Work that waits until the test answers it, counting its runs.
struct Held {
    // Counts how many times the work started; tests compare it with the presses to prove that
    // extra presses started nothing.
    int runs = 0;
    // Replaced on every run, so `held.answer` always finishes the latest run; it stays null until
    // the first run starts.
    std::shared_ptr<async::Completer<bool>> answer;
    // The work captures `this`, so each `Held` is kept in scope until its group has stopped
    // running.
    kit::SubmitWork work() {
        return [this]() -> QCoro::Task<> {
            ++runs;
            // A fresh completer per run, so a second run waits on its own answer instead of one
            // the test already completed.
            answer = std::make_shared<async::Completer<bool>>();
            // A local copy held in the coroutine frame keeps this run's completer alive even after
            // a later run replaces `answer`.
            auto keep = answer;
            auto waiting = keep->wait();
            // A false answer throws an `ApiException`; the group is expected to show its message
            // as a snack, e.g. "رفض الخادم" in the refused case.
            if (!co_await std::move(waiting)) throw ApiException(QStringLiteral("رفض الخادم"), 422);
        };
    }
};

// Runs once for a success and once for a refusal; both must unlock the same members and leave the
// group ready for the next press.
TEST_F(KitPartsTest, AGroupRunsOneActionAtATimeAndHandsEveryMemberBack) {
    struct Case {
        const char* what;
        // Finishes the held run, either accepting or refusing it.
        std::function<void(Held&)> end;
        QString snack;  // empty: none
    };
    const Case cases[] = {
        {"success", [](Held& h) { h.answer->complete(true); }, QString()},
        {"the server refused", [](Held& h) { h.answer->complete(false); }, QStringLiteral("رفض الخادم")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh card per case, deleted at the end, so the second case starts with new buttons.
        auto* card = new QWidget(window_.get());
        auto* row = new QHBoxLayout(card);
        // Declared after `card` so it outlives the card's deletion at the end of the loop body.
        auto group = std::make_unique<kit::SubmitGroup>();
        auto* save = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("save"));
        auto* remove = new kit::BusyButton(QStringLiteral("حذف"), QStringLiteral("remove"));
        // `add` hands back the widget with its own type, so `note` is usable as a `QLineEdit`.
        auto* note = group->add(new QLineEdit);
        auto* off = group->add(new QPushButton(QStringLiteral("معطّل")));
        off->setEnabled(false);  // disabled for its own reasons: stays so afterwards
        for (QWidget* w : {static_cast<QWidget*>(save), static_cast<QWidget*>(remove), static_cast<QWidget*>(note),
                           static_cast<QWidget*>(off)})
            row->addWidget(w);
        card->show();
        Held held;
        // Both buttons share one `Held`, so `runs` counts starts across the whole group.
        group->submit(save, held.work());
        group->submit(remove, held.work());

        // The first press starts the run: `runs` becomes 1 and every member locks.
        save->click();
        EXPECT_TRUE(group->isRunning());
        // `off` is left out here: it was disabled before the run and proves nothing about the
        // lock.
        for (QWidget* w : {static_cast<QWidget*>(save), static_cast<QWidget*>(remove), static_cast<QWidget*>(note)})
            EXPECT_FALSE(w->isEnabled()) << w->metaObject()->className();
        // Only the pressed button shows the pulse; the other members are merely disabled.
        EXPECT_TRUE(save->isBusy());
        EXPECT_FALSE(remove->isBusy());
        // Presses that get through anyway, on either button, start nothing.
        remove->setEnabled(true);
        // Enabling by hand stands for a press that slips past the lock; the group must still
        // refuse it.
        remove->click();
        save->setEnabled(true);
        save->click();
        // Calling `run` directly while another run is going returns false at once without starting
        // the work.
        EXPECT_FALSE(harness::runTask(group->run(remove, held.work())));
        // Still 1 after two clicks and a direct `run`: nothing else started.
        EXPECT_EQ(held.runs, 1);

        c.end(held);
        // The group ends its run after the work resumes, so the test polls instead of checking at
        // once.
        waitUntil([&] { return !group->isRunning(); });
        EXPECT_TRUE(save->isEnabled());
        EXPECT_TRUE(remove->isEnabled());
        EXPECT_TRUE(note->isEnabled());
        // The group gives each member back the state it had, so a control disabled for its own
        // reasons stays disabled.
        EXPECT_FALSE(off->isEnabled());
        EXPECT_FALSE(save->isBusy());
        // Only the refused case expects a snack; the success case has an empty `snack`.
        if (!c.snack.isEmpty()) waitForSnack(c.snack);
        // And the group takes the next press.
        remove->click();
        // The second run starts from `remove`, which now shows the pulse.
        EXPECT_EQ(held.runs, 2);
        EXPECT_TRUE(remove->isBusy());
        // Finishes the second run so the group is idle before the card and its buttons are
        // deleted.
        held.answer->complete(true);
        waitUntil([&] { return !group->isRunning(); });
        delete card;
    }
}

// Disabling the focused button while it works must neither scroll the page nor leave the focus on
// a control far below; both a group member and a lone `submit` are checked.
TEST_F(KitPartsTest, AButtonPressedBelowTheFoldKeepsThePageStillAndTakesTheFocusBack) {
    struct Case {
        const char* what;
        std::function<void(kit::BusyButton*, Held&)> wire;
    };
    // Declared before `cases` because the first case's lambda captures it by reference; it serves
    // both cases.
    kit::SubmitGroup group;
    const Case cases[] = {
        {"a group's member", [&group](kit::BusyButton* b, Held& h) { group.submit(b, h.work()); }},
        {"a button of its own", [](kit::BusyButton* b, Held& h) { kit::submit(b, h.work()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A window of its own: the button half-way down a long page and a field far below it
        // are its only controls, so a focus passed on from the button lands on the field, out
        // of sight.
        auto top = std::make_unique<QWidget>();
        // A 200-pixel-high window with two 900-pixel spacings puts the button well below the fold
        // and the field further still.
        top->resize(320, 200);
        auto* outer = new QVBoxLayout(top.get());
        auto* scroll = new QScrollArea;
        scroll->setWidgetResizable(true);
        auto* inner = new QWidget;
        auto* col = new QVBoxLayout(inner);
        col->addSpacing(900);
        auto* save = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("save"));
        col->addWidget(save);
        col->addSpacing(900);
        auto* field = new QLineEdit;
        col->addWidget(field);
        scroll->setWidget(inner);
        outer->addWidget(scroll);
        top->show();
        top->activateWindow();
        // Focus is only reported in an active window, so the focus checks below need it active
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowActive(top.get()));
        Held held;
        c.wire(save, held);
        scroll->ensureWidgetVisible(save);
        save->setFocus();
        ASSERT_TRUE(save->hasFocus());
        const int at = scroll->verticalScrollBar()->value();
        // A zero scroll would mean the button was already in view and the test would prove
        // nothing.
        ASSERT_GT(at, 0);

        // In Qt, disabling the widget with focus passes focus to the next one, here the far field;
        // the test expects that not to happen and the page not to move.
        save->click();
        ASSERT_EQ(held.runs, 1);
        EXPECT_FALSE(save->isEnabled());
        EXPECT_FALSE(field->hasFocus());
        EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
        held.answer->complete(true);
        // Once the run ends and the button is enabled again, the focus is expected back on it with
        // the page still where it stood.
        waitUntil([&] { return save->isEnabled(); });
        EXPECT_TRUE(save->hasFocus());
        EXPECT_EQ(scroll->verticalScrollBar()->value(), at);
    }
}

// A throw that is not an `ApiException` is expected to show the general failure snack and still
// restore every member.
TEST_F(KitPartsTest, AGroupThrowingWorkShowsTheGeneralFailureAndRestores) {
    auto* button = new kit::BusyButton(QStringLiteral("إرسال"), QStringLiteral("send"), window_.get());
    auto* other = new QPushButton(window_.get());
    kit::SubmitGroup group;
    group.add(other);
    kit::SubmitWork work = []() -> QCoro::Task<> {
        // The `co_return` after the throw is what makes this lambda a coroutine; the throw happens
        // inside the task.
        throw std::logic_error("bug");
        co_return;
    };
    // The run reports failure with false, not by letting the exception out.
    EXPECT_FALSE(harness::runTask(group.run(button, work)));
    waitForSnack(async::kGeneralFailure);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(other->isEnabled());
    EXPECT_FALSE(button->isBusy());
}

// A card redrawn during a run replaces its controls; the new ones must join the lock, and the new
// copy of the pressed action must show the pulse.
TEST_F(KitPartsTest, ControlsDrawnAgainWhileAGroupRunsJoinLockedAndComeBack) {
    auto* card = new QWidget(window_.get());
    auto* row = new QHBoxLayout(card);
    kit::SubmitGroup group;
    Held held;
    // The card is drawn from scratch, as a page redraws it after a change elsewhere.
    auto draw = [&] {
        // Takes out the previous controls so each draw leaves only the new pair in the row.
        kit::clearLayout(row);
        auto* apply = new kit::BusyButton(QStringLiteral("تطبيق"), QStringLiteral("apply"));
        auto* undo = new QPushButton(QStringLiteral("تراجع"));
        row->addWidget(apply);
        row->addWidget(undo);
        // Wiring the new controls while a run is going is what makes them join it locked.
        group.submit(apply, held.work());
        group.add(undo);
        return std::pair{apply, undo};
    };
    // A `QPointer` so the old button's deletion by the redraw can be observed.
    QPointer<kit::BusyButton> apply = draw().first;
    card->show();
    apply->click();
    ASSERT_TRUE(group.isRunning());

    const auto [apply2, undo2] = draw();
    // The old controls are deleted later, so events are drained before checking.
    harness::drainEvents();
    EXPECT_TRUE(apply.isNull());
    EXPECT_FALSE(apply2->isEnabled());
    EXPECT_FALSE(undo2->isEnabled());
    EXPECT_TRUE(apply2->isBusy()) << "the pressed action drawn again still shows it runs";
    // A forced press on the redrawn action must not start a second run: `runs` stays 1.
    apply2->setEnabled(true);
    apply2->click();
    EXPECT_EQ(held.runs, 1);

    // Finishing the one run unlocks the redrawn controls and clears the pulse.
    held.answer->complete(true);
    waitUntil([&] { return !group.isRunning(); });
    EXPECT_TRUE(apply2->isEnabled());
    EXPECT_TRUE(undo2->isEnabled());
    EXPECT_FALSE(apply2->isBusy());
}

// Deleting the page mid-run also deletes its group; the window's other controls must come back and
// the pending work end without errors.
TEST_F(KitPartsTest, AGroupWhoseOwnerGoesMidRunEndsQuietlyAndFreesWhatOutlivesIt) {
    auto* page = new QWidget(window_.get());
    // Parented to `page`, so deleting the page deletes the group with it.
    auto* group = new kit::SubmitGroup(page);
    auto* onPage = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("save"), page);
    // A control elsewhere in the window that the page's actions also lock.
    auto* outside = new QPushButton(window_.get());
    // `outside` is a child of the window, not of the page, so it outlives the group.
    group->add(outside);
    Held held;
    bool finished = false;
    // Wraps the run so the test can tell when the coroutine has returned, after its group is gone,
    // through `done`.
    auto running = [](kit::SubmitGroup* g, QAbstractButton* b, kit::SubmitWork w, bool* done) -> QCoro::Task<> {
        auto run = g->run(b, std::move(w));
        (void)co_await std::move(run);
        *done = true;
    };
    // The work starts synchronously on spawn, so `runs` is already 1 on the next line.
    async::spawn(running(group, onPage, held.work(), &finished));
    ASSERT_EQ(held.runs, 1);
    EXPECT_FALSE(outside->isEnabled());
    // The page's listeners go with it (its own state freed before its children): the group
    // going tells them nothing.
    int ended = 0;
    // The expected count stays 0: the group's deletion must not emit `runningChanged(false)` to a
    // listener still alive.
    QObject::connect(group, &kit::SubmitGroup::runningChanged, outside, [&ended](bool on) { ended += on ? 0 : 1; });
    // `outside` is expected enabled at once, though the work is still waiting for its answer.
    delete page;
    EXPECT_EQ(ended, 0);
    EXPECT_TRUE(outside->isEnabled());
    // A refusal after the group is gone still resumes the run; its task must finish and `outside`
    // stay enabled.
    held.answer->complete(false);
    waitUntil([&] { return finished; });
    EXPECT_TRUE(outside->isEnabled());
}

// ------------------------------------------------------------------ clearLayout

TEST_F(KitPartsTest, ClearLayoutEmptiesNestedLayoutsEvenFromAClickOnOneOfItsRows) {
    // `clearLayout` is called from the click handler of a button inside the layout it empties.
    auto* host = new QWidget(window_.get());
    auto* column = new QVBoxLayout(host);
    // A nested layout holding a label: clearing must reach into nested layouts as well.
    auto* nested = new QHBoxLayout;
    QPointer<QLabel> inner = new QLabel(QStringLiteral("داخلي"));
    nested->addWidget(inner);
    column->addLayout(nested);
    // The spacing is an item too; after the redraw only the new label is left, so `count()` is 1.
    column->addSpacing(8);
    auto* again = new QPushButton(QStringLiteral("أعد الرسم"));
    again->setObjectName(QStringLiteral("redraw"));
    // Watches the pressed button, which is still inside its own click when the layout is cleared.
    QPointer<QPushButton> pressed(again);
    column->addWidget(again);
    int redraws = 0;
    // The row's own button asks for the redraw: it is still inside its click when it goes.
    QObject::connect(again, &QPushButton::clicked, host, [&] {
        // Deleting the clicked button at once would pull it out from under its own click, so its
        // deletion is expected later while it leaves the layout now.
        kit::clearLayout(column);
        column->addWidget(new QLabel(QStringLiteral("جديد")));
        ++redraws;
    });
    host->show();
    QTest::mouseClick(again, Qt::LeftButton);
    EXPECT_EQ(redraws, 1);
    // One item left: the new label; the nested layout, spacing and button are gone from the
    // column.
    EXPECT_EQ(column->count(), 1);
    // Out of the window at once: only the new row is found.
    EXPECT_EQ(host->findChild<QPushButton*>(QStringLiteral("redraw")), nullptr);
    // Only one label among `host`'s children: the old widgets leave `host` at once, before they
    // are deleted.
    EXPECT_EQ(host->findChildren<QLabel*>().size(), 1);
    // The deferred deletions happen once the event loop runs, so both pointers are polled until
    // null.
    waitUntil([&] { return pressed.isNull() && inner.isNull(); });
}

// A list that keeps a trailing row (a stretch, "المزيد") redraws the rows before it only; a
// redraw from a timer or a model deletes the old rows before the new ones are made.
TEST_F(KitPartsTest, ClearLayoutKeepsTheTrailingItemsAskedAndCanDeleteAtOnce) {
    // `left` is the item count expected afterwards; `goneAtOnce` tells whether the old rows are
    // deleted before `clearLayout` returns.
    struct Case {
        const char* name;
        kit::ClearLayoutOptions options;
        int left;
        bool goneAtOnce;
    } cases[] = {{"keepMore", {1, false}, 1, false}, {"keepNoneNow", {0, true}, 0, true}, {"keepMoreNow", {1, true}, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* host = new QWidget(window_.get());
        auto* column = new QVBoxLayout(host);
        QPointer<QLabel> row = new QLabel(QStringLiteral("صف"));
        auto* nested = new QHBoxLayout;
        QPointer<QLabel> inner = new QLabel(QStringLiteral("داخلي"));
        nested->addWidget(inner);
        // The column holds three items in order: a row, a nested layout and the trailing button.
        column->addWidget(row);
        column->addLayout(nested);
        QPointer<QPushButton> more = new QPushButton(QStringLiteral("المزيد"));
        column->addWidget(more);
        kit::clearLayout(column, c.options);
        EXPECT_EQ(column->count(), c.left);
        if (c.left) {
            // The item kept is the last one, the trailing button.
            EXPECT_EQ(column->itemAt(0)->widget(), more.data());
            EXPECT_FALSE(more.isNull());
        }
        // With a deferred delete the old rows still exist right after the call; deleted at once,
        // their pointers are already null.
        EXPECT_EQ(row.isNull(), c.goneAtOnce);
        EXPECT_EQ(inner.isNull(), c.goneAtOnce);
        // Either way both old rows are gone once the event loop has run.
        waitUntil([&] { return row.isNull() && inner.isNull(); });
        // Deleting `host` also frees the trailing button when it was kept.
        delete host;
    }
}

// ------------------------------------------------------------------ captioned

TEST_F(KitPartsTest, ACaptionStandsOverItsFieldWithAHelpTipOnlyWhenThereIsHelp) {
    // A help text, and whether a help tip is expected for it: only when the text is not empty.
    struct Case {
        QString help;
        bool tip;
    };
    for (const Case& c : {Case{QString(), false}, Case{QStringLiteral("يظهر على الفاتورة"), true}}) {
        auto* field = new QLineEdit;
        // `captioned` builds the row holding the caption and the field.
        QWidget* row = kit::captioned(QStringLiteral("اسم المتجر"), field, c.help);
        row->setParent(window_.get());
        // A width of 300 and the row's own preferred height, so the caption and field get real
        // places to compare.
        row->resize(300, row->sizeHint().height());
        row->show();
        harness::drainEvents();
        // The tip is expected only when help was given, and then it carries that text.
        auto* tip = row->findChild<HelpTip*>();
        EXPECT_EQ(tip != nullptr, c.tip);
        if (tip) {
            EXPECT_EQ(tip->explanation(), c.help);
        }
        // The caption is the row layout's first item and must end above where the field begins.
        QWidget* caption = row->layout()->itemAt(0)->widget();
        EXPECT_LE(caption->geometry().bottom(), field->geometry().top());
        // The caption may be a `TipLabel` or a plain `QLabel`; the text checked comes from
        // whichever it is.
        auto* tipped = qobject_cast<TipLabel*>(caption);
        auto* plain = qobject_cast<QLabel*>(caption);
        EXPECT_EQ(tipped ? tipped->shownText() : plain ? plain->text() : QString(), QStringLiteral("اسم المتجر"));
        delete row;
    }
}

// ------------------------------------------------------------------ pickDate / confirm

TEST_F(KitPartsTest, PickDateGivesTheDayTappedWithinItsBoundsOrNone) {
    // Bounds of one month with a starting day inside them.
    const QDate first(2026, 3, 1), last(2026, 3, 31), initial(2026, 3, 10);
    {
        // The last argument names the calendar, so it can be found in the overlay as "expenseDay".
        Pending<std::optional<QDate>> picking(
            kit::pickDate(root_, QStringLiteral("تاريخ المصروف"), initial, first, last, QStringLiteral("expenseDay")));
        QWidget* found = nullptr;
        waitUntil([&] { return (found = inTop(QStringLiteral("expenseDay"))) != nullptr; });
        auto* grid = qobject_cast<QCalendarWidget*>(found);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->selectedDate(), initial);
        EXPECT_EQ(grid->minimumDate(), first);
        EXPECT_EQ(grid->maximumDate(), last);
        // A day of another month inside the grid's bounds is clamped by the grid itself; the
        // day tapped is the answer.
        Q_EMIT grid->clicked(QDate(2026, 3, 17));
        EXPECT_EQ(picking.wait(), QDate(2026, 3, 17));
    }
    {
        // Without a name the calendar is expected to be found as "datePicker".
        Pending<std::optional<QDate>> picking(kit::pickDate(root_, QString(), initial, first, last));
        waitUntil([&] { return inTop(QStringLiteral("datePicker")) != nullptr; });
        // Escape closes the picker without a day: the answer is `std::nullopt`.
        QTest::keyClick(topOverlay(root_), Qt::Key_Escape);
        EXPECT_EQ(picking.wait(), std::nullopt);
    }
}

// Only the OK button confirms; the cancel button and Escape both give false.
TEST_F(KitPartsTest, ConfirmIsTrueOnlyForItsOkButton) {
    struct Case {
        const char* what;
        std::function<void(KitPartsTest&)> answer;
        bool confirmed;
    };
    const Case cases[] = {
        {"ok", [](KitPartsTest& t) { t.clickInTop(QStringLiteral("deleteRateOk")); }, true},
        {"cancel", [](KitPartsTest& t) { t.clickInTop(QStringLiteral("deleteRateCancel")); }, false},
        {"esc", [](KitPartsTest& t) { t.pressEsc(); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        kit::ConfirmOptions named;
        // The dialog takes this name, and its buttons the same name with "Ok" and "Cancel"
        // appended, as the cases look them up.
        named.objectName = QStringLiteral("deleteRate");
        Pending<bool> asking(kit::confirm(root_, QStringLiteral("حذف الضريبة؟"), QStringLiteral("لن تُطبّق بعد الآن."),
                                          QStringLiteral("حذف"), true, named));
        waitUntil([&] { return inTop(QStringLiteral("deleteRate")) != nullptr; });
        auto* dialog = qobject_cast<AlertDialog*>(inTop(QStringLiteral("deleteRate")));
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->messageLabel()->text(), QStringLiteral("لن تُطبّق بعد الآن."));
        // The cancel button's label is the kit's own "إلغاء"; only the OK label was passed in.
        EXPECT_EQ(qobject_cast<QPushButton*>(inTop(QStringLiteral("deleteRateCancel")))->text(), QStringLiteral("إلغاء"));
        c.answer(*this);
        EXPECT_EQ(asking.wait(), c.confirmed);
        // Waits for the dialog to go so the next case does not find this one by its name.
        waitUntil([&] { return !root_->hasOverlay(); });
    }
}

// The work first asks a question; while it is open the button is locked but shows no pulse, and
// the pulse appears only once the delete is sent.
TEST_F(KitPartsTest, AButtonThatAsksFirstShowsBusyOnlyOnceTheWorkIsConfirmed) {
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "confirmed" : "cancelled");
        auto* remove = new kit::BusyButton(QStringLiteral("حذف"), QStringLiteral("removeSupplier"), window_.get());
        kit::SubmitGroup group;
        async::Completer<bool> deleting;
        bool sent = false;
        // A `QPointer` to the button is captured so the question is opened from it.
        QPointer<kit::BusyButton> button(remove);
        group.submit(remove, [button, deleting, &sent]() -> QCoro::Task<> {
            auto asking = kit::confirm(button, QStringLiteral("حذف المورّد؟"), QString(), QStringLiteral("حذف"), true);
            // Cancelled: the work returns without sending, and the group's run ends there.
            if (!co_await std::move(asking)) co_return;
            sent = true;
            auto waiting = deleting.wait();
            (void)co_await std::move(waiting);
        });
        remove->click();
        // Without a name the question is expected as "confirmDialog", with "confirmDialogOk" and
        // "confirmDialogCancel" buttons.
        waitUntil([&] { return inTop(QStringLiteral("confirmDialog")) != nullptr; });
        EXPECT_FALSE(remove->isEnabled());
        // The message names what went wrong if the pulse shows while the question is still open.
        EXPECT_FALSE(remove->isBusy()) << "busy while the question is open";
        clickInTop(yes ? QStringLiteral("confirmDialogOk") : QStringLiteral("confirmDialogCancel"));
        if (yes) {
            // `sent` becomes true only after OK, when the work is past the question and waiting
            // for `deleting`.
            waitUntil([&] { return sent; });
            EXPECT_TRUE(remove->isBusy());
            EXPECT_FALSE(remove->isEnabled());
            deleting.complete(true);
        }
        // In both cases the run ends, the pulse goes and the button is usable again.
        waitUntil([&] { return !group.isRunning(); });
        EXPECT_FALSE(remove->isBusy());
        EXPECT_TRUE(remove->isEnabled());
        EXPECT_EQ(sent, yes);
        delete remove;
        // Waits for every overlay to go so the next case starts with none.
        waitUntil([&] { return !root_->hasOverlay(); });
    }
}

// ------------------------------------------------------------------ snacks and save bars

TEST_F(KitPartsTest, ARedSnackStandsAboveThePagesAndTheSheetsSaveBar) {
    // Snacks that stay long enough to be measured.
    SnackMessenger::instance().setTimeScale(1.0);
    // Returns the first shown widget named "appSnack"; hidden ones may still be around.
    auto visibleSnack = [this]() -> QWidget* {
        for (QWidget* w : window_->findChildren<QWidget*>(QStringLiteral("appSnack")))
            if (w->isVisible()) return w;
        return nullptr;
    };
    // When no snack appears in time this returns null, and the `ASSERT` after it stops the test.
    auto shownSnack = [&]() -> QWidget* {
        (void)waitFor([&] { return visibleSnack() != nullptr; });
        return visibleSnack();
    };
    // The widget's rect in window coordinates, so snack and bars from different parents are
    // compared in one frame.
    auto inWindow = [this](QWidget* w) { return QRect(w->mapTo(window_.get(), QPoint(0, 0)), w->size()); };

    auto* page = show(new kit::Page(QStringLiteral("مورّد جديد")));
    auto* bar = new StickyActionBar(new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("saveSupplier")));
    // The page's sticky save bar; the snack must end above its top edge.
    page->setStickyBar(bar);
    harness::drainEvents(20);
    common::showAppSnack(page, QStringLiteral("أدخل اسم المورّد"), true);
    QWidget* snack = shownSnack();
    ASSERT_NE(snack, nullptr);
    // The snack's bottom stands above the bar's top.
    EXPECT_LT(inWindow(snack).bottom(), inWindow(bar).top());
    // Hides the first snack and waits for it to go, so the next check cannot measure it.
    common::hideCurrentSnack();
    waitUntil([&] { return visibleSnack() == nullptr; });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->addWidget(new QLineEdit);
    auto* footer = new QWidget;
    auto* row = new QHBoxLayout(footer);
    row->addWidget(new kit::BusyButton(QStringLiteral("تسجيل المصروف"), QStringLiteral("expenseSave")));
    column->addWidget(footer);
    // Marks the sheet's footer as the part kept in view; the second snack is expected above it.
    app_sheet::keepInView(footer);
    // The sheet is shown without awaiting it; the test waits for the footer instead.
    async::spawn(app_sheet::showAppSheet(page, content));
    waitUntil([&] { return footer->isVisible(); });
    // Gives the sheet time to settle in its place before the footer is measured.
    harness::drainEvents(50);
    common::showAppSnack(page, QStringLiteral("أدخل المبلغ"), true);
    snack = shownSnack();
    ASSERT_NE(snack, nullptr);
    EXPECT_LT(inWindow(snack).bottom(), inWindow(footer).top());
    common::hideCurrentSnack();
    // Closes the sheet so it does not remain over the page after the test.
    app_sheet::close(content);
}

// ------------------------------------------------------------------ Form: typed save, guard

// A part with one text field, wrong while empty.
class NamePart : public kit::FormPart {
public:
    // The field is a child of the part, and each edit emits `changed` so the form hears of it.
    NamePart() {
        field = new QLineEdit(this);
        connect(field, &QLineEdit::textChanged, this, &FormPart::changed);
    }
    std::optional<QString> validate() const override {
        // Trimmed first, so a field of only spaces is still wrong.
        if (field->text().trimmed().isEmpty()) return QStringLiteral("أدخل اسم المورّد");
        return std::nullopt;
    }
    // The raw text, untrimmed; the form's unsaved-edits check compares these signatures.
    QString signature() const override { return field->text(); }
    QLineEdit* field;
};

}  // namespace

// The typed save's record and answer are named outside this file: the kit's coroutine frames
// hold them, and a frame, a type of the kit's header, may not hold a type of this file alone.
namespace typed_save {
// The record `read` builds from the form and `send` takes.
struct Supplier {
    QString name;
};
// The typed answer `send` gives back, with the id the store assigned.
struct SavedSupplier {
    QString id;
    QString name;
};
}  // namespace typed_save

namespace {

using typed_save::SavedSupplier;
using typed_save::Supplier;

// Invalid: nothing read or sent. Refused: no answer and still dirty. Accepted: one send for two
// presses and the answer returned. A void send gives a bool.
TEST_F(KitPartsTest, ATypedSaveReadsTheRecordOnlyWhenValidSendsItOnceAndGivesTheAnswer) {
    auto* page = new QWidget(window_.get());
    auto* part = new NamePart;
    part->setParent(page);
    auto* save = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("save"), page);
    kit::Form form(page);
    form.add(part);
    int reads = 0;
    std::vector<QString> sent;
    // Counts its calls, to prove the record is read only once the form is valid.
    auto read = [&] {
        ++reads;
        // Trimmed, so " مورّد الشام " is sent as "مورّد الشام".
        return Supplier{part->field->text().trimmed()};
    };
    std::shared_ptr<async::Completer<bool>> answer;
    // Records each name sent, then waits on a fresh completer; a false answer throws the store's
    // refusal.
    auto send = [&](Supplier s) -> QCoro::Task<SavedSupplier> {
        sent.push_back(s.name);
        answer = std::make_shared<async::Completer<bool>>();
        auto keep = answer;
        auto waiting = keep->wait();
        if (!co_await std::move(waiting)) throw ApiException(QStringLiteral("الاسم مستخدم"), 422);
        co_return SavedSupplier{QStringLiteral("s-9"), s.name};
    };

    // Not valid: the message, nothing read, nothing sent.
    EXPECT_EQ(harness::runTask(form.save(save, read, send)), std::nullopt);
    waitForSnack(QStringLiteral("أدخل اسم المورّد"));
    EXPECT_EQ(reads, 0);
    EXPECT_TRUE(sent.empty());

    // Refused: no answer, still dirty, the button usable again.
    part->field->setText(QStringLiteral(" مورّد الشام "));
    // Dirty: the field's signature changed from the empty one loaded.
    EXPECT_TRUE(form.isDirty());
    // The send runs synchronously up to its wait, so `answer` is already set on the next line.
    Pending<std::optional<SavedSupplier>> refused(form.save(save, read, send));
    answer->complete(false);
    EXPECT_EQ(refused.wait(), std::nullopt);
    waitForSnack(QStringLiteral("الاسم مستخدم"));
    EXPECT_TRUE(form.isDirty());
    EXPECT_TRUE(save->isEnabled());

    // Accepted: one send for two presses, the typed answer, and the form is saved.
    Pending<std::optional<SavedSupplier>> accepted(form.save(save, read, send));
    // A second press during the first save returns `std::nullopt` at once and sends nothing.
    EXPECT_EQ(harness::runTask(form.save(save, read, send)), std::nullopt);
    answer->complete(true);
    const std::optional<SavedSupplier> saved = accepted.wait();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->id, QStringLiteral("s-9"));
    EXPECT_EQ(saved->name, QStringLiteral("مورّد الشام"));
    // Two sends in all: the refused one and the accepted one; the extra press added none.
    EXPECT_EQ(sent, (std::vector<QString>{QStringLiteral("مورّد الشام"), QStringLiteral("مورّد الشام")}));
    // After a success the form counts as saved again.
    EXPECT_FALSE(form.isDirty());

    // A send with no answer gives whether it went.
    auto plain = [](Supplier) -> QCoro::Task<> { co_return; };
    // With a send that returns nothing, the save gives true when it went.
    EXPECT_TRUE(harness::runTask(form.save(save, read, plain)));
}

// A form given a group runs its save through it, so the page's other actions lock while it saves.
TEST_F(KitPartsTest, ATypedSaveInAGroupLocksThePagesOtherActions) {
    auto* page = new QWidget(window_.get());
    auto* part = new NamePart;
    part->setParent(page);
    part->field->setText(QStringLiteral("مورّد"));
    auto* save = new kit::BusyButton(QStringLiteral("حفظ"), QStringLiteral("save"), page);
    auto* remove = new QPushButton(page);
    auto* group = new kit::SubmitGroup(page);
    group->add(remove);
    auto* form = new kit::Form(page);
    form->add(part);
    // Without this the save would lock only its own button.
    form->setSubmitGroup(group);
    async::Completer<bool> answer;
    auto read = [part] { return Supplier{part->field->text()}; };
    auto send = [answer](Supplier) -> QCoro::Task<> {
        auto waiting = answer.wait();
        (void)co_await std::move(waiting);
    };
    Pending<bool> saving(form->save(save, read, send));
    // `remove` is locked by the group while the save runs, and the save button shows the pulse.
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_TRUE(save->isBusy());
    answer.complete(true);
    EXPECT_TRUE(saving.wait());
    // The group hands `remove` back once the save ends.
    EXPECT_TRUE(remove->isEnabled());
}

// A page holding a form, as every form page does.
class SupplierPage : public kit::Page {
public:
    // The page owns the form: it is parented to the page, with the one part in the page's column.
    SupplierPage() : kit::Page(QStringLiteral("مورّد جديد")) {
        part = new NamePart;
        column()->addWidget(part);
        form = new kit::Form(this);
        form->add(part);
    }
    NamePart* part;
    kit::Form* form;
};

// Going back asks only when there are unsaved edits and the form is guarded; the answer decides
// whether the page is left.
TEST_F(KitPartsTest, GoingBackFromAFormWithUnsavedEditsAsksFirstUnlessThePageOptedOut) {
    struct Case {
        const char* what;
        bool edit;
        bool guarded;
        const char* answer;  // the button of the question pressed; none: no question expected
        bool left;
    };
    const Case cases[] = {
        {"clean", false, true, nullptr, true},
        {"edited, keep editing", true, true, "keepEditing", false},
        {"edited, leave", true, true, "leaveWithoutSaving", true},
        {"edited, opted out", true, false, nullptr, true},
    };
    // A base page, so going back has a page to go to; after each case the stack is back to depth
    // 1.
    show(new kit::Page(QStringLiteral("الموردون")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto* page = show(new SupplierPage);
        // `setGuarded(false)` is the opt-out: the page is left without a question even with edits.
        page->form->setGuarded(c.guarded);
        if (c.edit) page->part->field->setText(QStringLiteral("مورّد"));
        // `maybePop` resolves to whether the page was actually left.
        Pending<bool> back(root_->maybePop());
        // Presses the named button of the question; with no answer expected, no question should
        // open.
        if (c.answer) clickInTop(QString::fromLatin1(c.answer));
        EXPECT_EQ(back.wait(), c.left);
        // When the owner chose to keep editing, the page is still current; it is popped so the
        // next case starts from the base page.
        if (!c.left) {
            EXPECT_EQ(root_->currentPage(), page);
            root_->pop();
        }
        waitUntil([&] { return root_->depth() == 1; });
    }
}

}  // namespace
}  // namespace kit_test
