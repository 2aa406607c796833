// Actions whose answer was lost, and switches that send each change: the submit helper keeps
// the action locked while the page reads the store again, leaves a sheet or a form page over
// a list, and lets a switch send one change at a time.

#include <QPushButton>
#include <QVBoxLayout>

#include "core/api_exception.h"
#include "core/completer.h"
#include "kit/controls.h"
#include "kit/page.h"
#include "kit/submit.h"
#include "shell/shell_fixture.h"
#include "ui/app_sheet.h"
#include "widgets/app_switch.h"

namespace kit_test {
namespace {

class LostAnswerTest : public shell_test::ShellTest {};

// A step the test ends when it likes, with a failure or without.
struct Step {
    // Completed by the test to let run() finish; until then the action or refresh it stands for
    // stays pending.
    async::Completer<int> done;
    // When set, run() throws it once done completes, so the awaited task fails with that exception
    // instead of finishing.
    std::exception_ptr error;
    // Counts calls to run(), so a test can tell whether the action or the refresh was started, and
    // how many times.
    int runs = 0;
    QCoro::Task<> run() {
        ++runs;
        // The wait is taken from the completer before the coroutine suspends; run() stays
        // suspended until the test completes done, and the completed value is ignored.
        auto waiting = done.wait();
        (void)co_await std::move(waiting);
        if (error) std::rethrow_exception(error);
    }
};

TEST_F(LostAnswerTest, ALostAnswerIsToldAndThePageReadAgainBeforeTheActionComesBack) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool refreshes;  // the page read again
    };
    // Only the two OutcomeUnknownError cases expect the store to be read again; a refusal, a
    // failure before sending and a success leave reading untouched.
    const Case cases[] = {
        {"answer lost", std::make_exception_ptr(OutcomeUnknownError()), true},
        {"answer lost behind a gateway", std::make_exception_ptr(OutcomeUnknownError(504)), true},
        {"refused", std::make_exception_ptr(ApiException(QStringLiteral("الرصيد لا يكفي"), 422)), false},
        {"no connection before sending", std::make_exception_ptr(ApiException(ApiException::kNoConnection)), false},
        {"done", nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh button for each case, parented to the fixture's window and deleted at the end,
        // so no case sees another case's submit wiring.
        auto* button = new kit::BusyButton(QStringLiteral("سامحه"), QStringLiteral("forgive"), window_.get());
        button->show();
        // Held by shared_ptr because the lambdas passed to submit keep copies that the helper may
        // run after this iteration's locals are gone.
        auto work = std::make_shared<Step>();
        work->error = c.error;
        auto reading = std::make_shared<Step>();
        kit::SubmitOptions options;
        // The refresh hands back reading's task, which the test keeps open until it completes
        // reading->done, so the button can be checked while the refresh is still pending.
        options.refresh = [reading] { return reading->run(); };
        kit::submit(button, [work] { return work->run(); }, options);
        button->click();
        // Lets the action end, throwing c.error when one is set or finishing without a failure
        // when it is null.
        work->done.complete(0);
        if (c.refreshes) {
            waitUntil([&] { return reading->runs == 1; });
            waitForSnack(OutcomeUnknownError::kOutcomeUnknown);
            // Still locked while the store is read: a press now would send it again.
            EXPECT_FALSE(button->isEnabled());
            // Turning the button back on by hand and pressing it shows that the helper still
            // refuses the press while the refresh is pending: work must not run a second time.
            button->setEnabled(true);
            button->click();
            EXPECT_EQ(work->runs, 1);
            // Releasing the refresh is what lets the helper finish and give the button back.
            reading->done.complete(0);
        }
        // Every case must end with the button neither busy nor disabled, whether it failed, was
        // refused or succeeded.
        waitUntil([&] { return !button->isBusy() && button->isEnabled(); });
        EXPECT_EQ(reading->runs, c.refreshes ? 1 : 0);
        EXPECT_EQ(work->runs, 1);
        delete button;
    }
}

// The page a sheet or a form page is opened from.
class Host : public kit::Page {
public:
    explicit Host(const QString& title) : kit::Page(title) {}
};

// Opens form as a sheet over `over`, or pushes it onto over's navigator, and stores what it closed
// with in *left; the outer optional stays empty until the form closes, and the inner one holds the
// value it left with, if any.
QCoro::Task<> openForm(QPointer<QWidget> over, QWidget* form, bool inSheet,
                       std::shared_ptr<std::optional<std::optional<QVariant>>> left) {
    if (inSheet) {
        auto showing = app_sheet::showAppSheet(over, form);
        *left = co_await std::move(showing);
    } else {
        auto pushing = Navigator::of(over)->push(form);
        *left = co_await std::move(pushing);
    }
}

TEST_F(LostAnswerTest, ALostAnswerLeavesTheSheetOrTheFormPageWithTheValueItsOpenerReloadsOn) {
    // Kept as one value so the refused cases can wait for exactly this text in the snack.
    const QString refusal = QStringLiteral("التاريخ مقفل");
    struct Case {
        const char* name;
        bool inSheet;
        std::exception_ptr error;
        bool leaves;
    };
    const Case cases[] = {
        {"sheet, answer lost", true, std::make_exception_ptr(OutcomeUnknownError()), true},
        {"sheet, refused", true, std::make_exception_ptr(ApiException(refusal, 422)), false},
        {"form page, answer lost", false, std::make_exception_ptr(OutcomeUnknownError(502)), true},
        {"form page, refused", false, std::make_exception_ptr(ApiException(refusal, 422)), false},
    };
    // Shown once; every case opens its form over this page and must come back to it.
    auto* host = show(new Host(QStringLiteral("المصاريف")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget* form = nullptr;
        // Created without a parent; it gets one when it is put into the sheet's layout or the form
        // page's column.
        auto* button = new kit::BusyButton(QStringLiteral("تسجيل"), QStringLiteral("save"));
        if (c.inSheet) {
            form = new QWidget;
            (new QVBoxLayout(form))->addWidget(button);
        } else {
            auto* page = new Host(QStringLiteral("مصروف جديد"));
            page->column()->addWidget(button);
            form = page;
        }
        kit::SubmitOptions options;
        // The value a form is expected to close with after a lost answer, which its opener reloads
        // on; a refusal must not close it.
        options.leaveWith = QVariant(true);
        const std::exception_ptr error = c.error;
        // The co_return makes this lambda a coroutine, so the throw belongs to the returned task
        // and surfaces when the helper awaits it, not at the call.
        kit::submit(button, [error]() -> QCoro::Task<> {
            std::rethrow_exception(error);
            co_return;
        }, options);
        auto left = std::make_shared<std::optional<std::optional<QVariant>>>();
        // Spawned rather than awaited, so the test can press the button while the form is open.
        async::spawn(openForm(host, form, c.inSheet, left));
        waitUntil([&] { return button->isVisible(); });
        // A QPointer becomes null if the form is deleted, which lets the refused cases check that
        // the form is still there.
        QPointer<QWidget> open(form);
        button->click();
        // A lost answer must show the outcome-unknown snack; a refusal shows the server's own
        // text.
        waitForSnack(c.leaves ? OutcomeUnknownError::kOutcomeUnknown : refusal);
        if (c.leaves) {
            waitUntil([&] { return left->has_value(); });
            ASSERT_TRUE(left->value().has_value());
            EXPECT_TRUE(left->value()->toBool());
            // After the form leaves, the host is the current page again.
            EXPECT_EQ(root_->currentPage(), host);
        } else {
            waitUntil([&] { return button->isEnabled(); });
            EXPECT_FALSE(left->has_value());
            EXPECT_TRUE(open && open->isVisible());
            // A refused form stays open, so the test closes it itself, and the wait on left makes
            // sure openForm has returned before the next case begins.
            root_->pop();
            waitUntil([&] { return left->has_value(); });
        }
        // Clears the recorded snacks so the next case's waitForSnack matches only what that case
        // raised.
        shownSnacks_.clear();
    }
}

TEST_F(LostAnswerTest, ASwitchSendsOneChangeAtATimeAndShowsWhatTheStoreHolds) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool refreshes;
        bool endsOn;  // what the switch shows at the end (it starts off)
    };
    // A lost answer ends on whatever the refresh draws: on when the store shows the change, and
    // back to off when there is no refresh to draw anything.
    const Case cases[] = {
        {"done", nullptr, false, true},
        {"refused", std::make_exception_ptr(ApiException(QStringLiteral("لا يمكن"), 422)), false, false},
        {"answer lost, the store read again (it acted)", std::make_exception_ptr(OutcomeUnknownError()), true, true},
        {"answer lost, nothing to read again", std::make_exception_ptr(OutcomeUnknownError()), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts off, so the first toggle asks for true.
        auto* control = new AppSwitch(false, {}, window_.get());
        control->show();
        auto work = std::make_shared<Step>();
        work->error = c.error;
        // Records each value the action is asked to send; more than one entry would mean a second
        // change went out.
        QList<bool> wishes;
        kit::SubmitOptions options;
        // The refresh reaches the switch through a QPointer, so it draws nothing if the switch has
        // been deleted.
        QPointer<AppSwitch> shown(control);
        if (c.refreshes) {
            options.refresh = [shown]() -> QCoro::Task<> {
                if (shown) shown->setValue(true);  // the store's answer drawn again
                co_return;
            };
        }
        kit::submitSwitch(control, [work, &wishes](bool wanted) {
            wishes << wanted;
            return work->run();
        }, options);
        control->toggle();
        // The wish shows at once, and the switch takes no second press until the answer.
        EXPECT_TRUE(control->value());
        EXPECT_FALSE(control->isEnabled());
        // Both a toggle and a real click while the answer is pending must be ignored: the action
        // still runs only once.
        control->toggle();
        QTest::mouseClick(control, Qt::LeftButton);
        EXPECT_EQ(work->runs, 1);
        work->done.complete(0);
        waitUntil([&] { return control->isEnabled(); });
        EXPECT_EQ(wishes, QList<bool>{true});
        // The value shown at the end comes from the answer, or from the refresh when there is one,
        // not from the second press.
        EXPECT_EQ(control->value(), c.endsOn);
        delete control;
    }
}

}  // namespace
}  // namespace kit_test
