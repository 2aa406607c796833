#include "kit/submit.h"

#include <QAbstractButton>
#include <QApplication>

#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/http_transport.h"
#include "kit/controls.h"
#include "kit/page.h"
#include "ui/app_sheet.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"

namespace kit {

namespace {
const char* kRunning = "kitSubmitRunning";
// What a member of a group wanted before the group locked it.
const char* kWasEnabled = "kitGroupWasEnabled";
// A locked control that held the keyboard focus when it was locked.
const char* kHeldFocus = "kitHeldFocus";

// A control about to be locked while it holds the keyboard focus hands it to its parent:
// disabled, it would pass the focus on to the next control, and a scroll area around them
// would scroll to that one, so the page would jump away from the button just pressed.
void parkFocusOnParent(QWidget* control) {
    QWidget* focused = QApplication::focusWidget();
    QWidget* holder = control->parentWidget();
    if (!focused || !holder || (focused != control && !control->isAncestorOf(focused))) return;
    control->setProperty(kHeldFocus, true);
    holder->setFocus(Qt::OtherFocusReason);
}

// Unlocked, the control takes the focus back if it still rests where it was parked.
void returnParkedFocus(QWidget* control) {
    if (!control->property(kHeldFocus).toBool()) return;
    control->setProperty(kHeldFocus, QVariant());
    if (QApplication::focusWidget() != control->parentWidget()) return;  // the user moved on
    if (control->isEnabled() && control->isVisible() && control->focusPolicy() != Qt::NoFocus)
        control->setFocus(Qt::OtherFocusReason);
}

// The buttons whose action runs, and how many questions are open over them.
std::vector<QPointer<BusyButton>>& busyNow() {
    static std::vector<QPointer<BusyButton>> buttons;
    return buttons;
}
int quietDepth = 0;

void showBusy(QWidget* control, bool busy) {
    auto* b = qobject_cast<BusyButton*>(control);
    if (!b) return;
    auto& now = busyNow();
    std::erase_if(now, [b](const QPointer<BusyButton>& p) { return p.isNull() || p == b; });
    if (busy) now.emplace_back(b);
    b->setBusy(busy && quietDepth == 0);
}

void setRunning(QWidget* control, bool running) {
    control->setProperty(kRunning, running);
    showBusy(control, running);
    if (running) parkFocusOnParent(control);
    control->setEnabled(!running);
    if (!running) returnParkedFocus(control);
}

// The page a control stands on; none for one outside every page (a sheet over the window).
Page* pageOf(QWidget* control) {
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w)) return page;
    return nullptr;
}

enum class Outcome {
    Done,
    Failed,
    Lost,  // the write reached the store and its answer never came
};

// The store may have acted on a write whose answer was lost: what the page shows of the store
// is read again before the action comes back, and a sheet or a form page over a list leaves
// with the value it leaves with after a success, so that its opener's list shows it.
QCoro::Task<> settleLostAnswer(SubmitOptions options, QPointer<QWidget> context) {
    if (options.refresh) {
        // A read that fails shows its failure where the page shows its reads.
        auto reading = http::startedBy(pageOf(context.data()), options.refresh);
        auto tried = async::attempt(std::move(reading));
        (void)co_await std::move(tried);
    }
    if (!options.leaveWith || !context) co_return;
    if (app_sheet::close(context.data(), *options.leaveWith)) co_return;
    // A page leaves only for the one under it, never emptying its navigator.
    QWidget* route = Navigator::routeOf(context.data());
    Navigator* nav = route ? Navigator::of(route) : nullptr;
    if (nav && nav->pages().indexOf(route) > 0) nav->removeRoute(route, *options.leaveWith);
}

// Runs the work and shows its failure: the server's message and the program's own texts for
// the user as they are, anything else as the screen's failure text or the general one. The
// reads it starts are its page's: abandoned when the page goes, and then told to no one.
QCoro::Task<Outcome> attemptShowing(SubmitWork work, SubmitOptions options, QPointer<QWidget> context) {
    auto task = http::startedBy(pageOf(context.data()), work);
    auto running = async::attempt(std::move(task));
    auto outcome = co_await std::move(running);
    if (outcome) co_return Outcome::Done;
    const async::Failure& failure = outcome.failure();
    if (failure.as<http::Abandoned>()) co_return Outcome::Failed;
    const bool general = !failure.fromServer && !failure.forUser;
    const QString text = general && !options.failureText.isEmpty() ? options.failureText : outcome.error();
    common::showAppSnack(context.data(), text, true);
    if (!failure.as<OutcomeUnknownError>()) co_return Outcome::Failed;
    auto settling = settleLostAnswer(std::move(options), context);
    co_await std::move(settling);
    co_return Outcome::Lost;
}
}  // namespace

QuietBusy::QuietBusy() {
    if (quietDepth++ > 0) return;
    for (const QPointer<BusyButton>& b : busyNow())
        if (b) b->setBusy(false);
}

QuietBusy::~QuietBusy() {
    if (--quietDepth > 0) return;
    for (const QPointer<BusyButton>& b : busyNow())
        if (b) b->setBusy(true);
}

QCoro::Task<bool> runSubmit(QPointer<QAbstractButton> button, SubmitWork work, SubmitOptions options) {
    if (!button || button->property(kRunning).toBool()) co_return false;
    setRunning(button, true);
    QPointer<QWidget> context(button.data());
    auto attempting = attemptShowing(std::move(work), std::move(options), context);
    const Outcome outcome = co_await std::move(attempting);
    if (button) setRunning(button, false);
    co_return outcome == Outcome::Done;
}

void submit(QAbstractButton* button, SubmitWork work, SubmitOptions options) {
    QPointer<QAbstractButton> guard(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [guard, work, options] {
        async::spawn(runSubmit(guard, work, options));
    });
}

QCoro::Task<bool> runSwitch(AppSwitch* control, bool wanted, SwitchWork work, SubmitOptions options) {
    QPointer<AppSwitch> shown(control);
    if (!shown || shown->property(kRunning).toBool()) co_return false;
    const bool held = shown->value();
    shown->setValue(wanted);
    setRunning(shown, true);
    SubmitWork send = [work, wanted] { return work(wanted); };
    const bool refreshes = static_cast<bool>(options.refresh);
    QPointer<QWidget> context(shown.data());
    auto attempting = attemptShowing(std::move(send), std::move(options), context);
    const Outcome outcome = co_await std::move(attempting);
    if (!shown) co_return outcome == Outcome::Done;
    setRunning(shown, false);
    // Refused, the store holds what the switch showed before; a lost answer whose page was
    // read again already shows what the store holds now.
    if (outcome == Outcome::Failed || (outcome == Outcome::Lost && !refreshes)) shown->setValue(held);
    co_return outcome == Outcome::Done;
}

void submitSwitch(AppSwitch* control, SwitchWork work, SubmitOptions options) {
    QPointer<AppSwitch> guard(control);
    control->setOnChanged([guard, work, options](bool wanted) {
        if (guard) async::spawn(runSwitch(guard.data(), wanted, work, options));
    });
}

SubmitGroup::SubmitGroup(QObject* parent) : QObject(parent) {}

SubmitGroup::~SubmitGroup() {
    // The members come back, but nothing is told: those listening are most often the page
    // that is going with the group, its own state already freed.
    const QSignalBlocker quiet(this);
    if (running_) setRunning(false);
}

void SubmitGroup::join(QWidget* control) {
    if (!control) return;
    std::erase_if(members_, [](const QPointer<QWidget>& m) { return m.isNull(); });
    for (const QPointer<QWidget>& m : members_)
        if (m == control) return;
    members_.emplace_back(control);
    if (running_) lock(control);
}

void SubmitGroup::lock(QWidget* control) {
    control->setProperty(kWasEnabled, control->isEnabled());
    parkFocusOnParent(control);
    control->setEnabled(false);
    auto* busy = qobject_cast<BusyButton*>(control);
    // The pressed button drawn again (same name) still shows that its action runs.
    if (busy && (busy == pressed_ || (!pressedName_.isEmpty() && busy->objectName() == pressedName_)))
        showBusy(busy, true);
}

void SubmitGroup::setRunning(bool running) {
    running_ = running;
    for (const QPointer<QWidget>& m : members_) {
        if (!m) continue;
        if (running) {
            lock(m);
            continue;
        }
        showBusy(qobject_cast<QAbstractButton*>(m.data()), false);
        const QVariant was = m->property(kWasEnabled);
        m->setEnabled(!was.isValid() || was.toBool());
        m->setProperty(kWasEnabled, QVariant());
        returnParkedFocus(m);
    }
    if (!running) {
        pressed_.clear();
        pressedName_.clear();
    }
    Q_EMIT runningChanged(running);
}

void SubmitGroup::submit(QAbstractButton* button, SubmitWork work, SubmitOptions options) {
    join(button);
    QPointer<SubmitGroup> self(this);
    QPointer<QAbstractButton> guard(button);
    connect(button, &QAbstractButton::clicked, button, [self, guard, work, options] {
        if (self && guard) async::spawn(self->run(guard.data(), work, options));
    });
}

QCoro::Task<bool> SubmitGroup::run(QAbstractButton* button, SubmitWork work, SubmitOptions options) {
    if (running_) co_return false;
    QPointer<SubmitGroup> self(this);
    QPointer<QAbstractButton> pressed(button);
    join(button);
    pressed_ = pressed;
    pressedName_ = button ? button->objectName() : QString();
    setRunning(true);
    QPointer<QWidget> context(button);
    auto attempting = attemptShowing(std::move(work), std::move(options), context);
    const Outcome outcome = co_await std::move(attempting);
    // A group that went meanwhile handed its members back as it went.
    if (self) self->setRunning(false);
    co_return outcome == Outcome::Done;
}

}  // namespace kit
