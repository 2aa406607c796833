#include "kit/submit.h"

#include <QAbstractButton>
#include <QApplication>

#include "core/async.h"
#include "core/attempt.h"
#include "core/http_transport.h"
#include "kit/controls.h"
#include "kit/page.h"
#include "ui/snack.h"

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

void showBusy(QAbstractButton* button, bool busy) {
    auto* b = qobject_cast<BusyButton*>(button);
    if (!b) return;
    auto& now = busyNow();
    std::erase_if(now, [b](const QPointer<BusyButton>& p) { return p.isNull() || p == b; });
    if (busy) now.emplace_back(b);
    b->setBusy(busy && quietDepth == 0);
}

void setRunning(QAbstractButton* button, bool running) {
    button->setProperty(kRunning, running);
    showBusy(button, running);
    if (running) parkFocusOnParent(button);
    button->setEnabled(!running);
    if (!running) returnParkedFocus(button);
}

// The page a control stands on; none for one outside every page (a sheet over the window).
Page* pageOf(QWidget* control) {
    for (QWidget* w = control; w; w = w->parentWidget())
        if (auto* page = qobject_cast<Page*>(w)) return page;
    return nullptr;
}

// Runs the work and shows its failure: the server's message and the program's own texts for
// the user as they are, anything else as the screen's failure text or the general one. The
// reads it starts are its page's: abandoned when the page goes, and then told to no one.
QCoro::Task<bool> attemptShowing(SubmitWork work, SubmitOptions options, QPointer<QWidget> context) {
    auto task = http::startedBy(pageOf(context.data()), work);
    auto running = async::attempt(std::move(task));
    auto outcome = co_await std::move(running);
    if (outcome) co_return true;
    if (outcome.failure().as<http::Abandoned>()) co_return false;
    const bool general = !outcome.failure().fromServer && !outcome.failure().forUser;
    const QString text = general && !options.failureText.isEmpty() ? options.failureText : outcome.error();
    common::showAppSnack(context.data(), text, true);
    co_return false;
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
    const bool ok = co_await std::move(attempting);
    if (button) setRunning(button, false);
    co_return ok;
}

void submit(QAbstractButton* button, SubmitWork work, SubmitOptions options) {
    QPointer<QAbstractButton> guard(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [guard, work, options] {
        async::spawn(runSubmit(guard, work, options));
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
    const bool ok = co_await std::move(attempting);
    // A group that went meanwhile handed its members back as it went.
    if (self) self->setRunning(false);
    co_return ok;
}

}  // namespace kit
