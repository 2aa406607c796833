/*
 * Runs a button's asynchronous work no more than once at a time. A dynamic property on the button
 * marks a run in progress; while it is set, the button is disabled and, if it is a BusyButton,
 * shown as busy. runSubmit() awaits the work through async::attempt and shows any failure in a
 * snack, and submit() connects clicks to spawned runs.
 */
#include "ui/kit/submit.h"

#include <QAbstractButton>

#include "core/async.h"
#include "core/attempt.h"
#include "ui/kit/controls.h"
#include "ui/snack.h"

namespace kit {

namespace {
const char* kRunning = "kitSubmitRunning";

void setRunning(QAbstractButton* button, bool running) {
    button->setProperty(kRunning, running);
    if (auto* busy = qobject_cast<BusyButton*>(button)) busy->setBusy(running);
    button->setEnabled(!running);
}
}  // namespace

QCoro::Task<bool> runSubmit(QPointer<QAbstractButton> button, SubmitWork work, SubmitOptions options) {
    // The check happens before any await, so a second click during a run finds the property
    // already set.
    if (!button || button->property(kRunning).toBool()) co_return false;
    setRunning(button, true);
    auto task = work();
    auto running = async::attempt(std::move(task));
    auto outcome = co_await std::move(running);
    // The button may be deleted while the work runs; the QPointer then becomes null and the reset
    // is skipped.
    if (button) setRunning(button, false);
    if (outcome) co_return true;
    // The server's message and the program's own texts for the user are shown as they are.
    const bool general = !outcome.failure().fromServer && !outcome.failure().forUser;
    // The fallback text replaces only general failures; if no fallback is given, the failure's own
    // error text is shown.
    const QString text = general && !options.failureText.isEmpty() ? options.failureText : outcome.error();
    common::showAppSnack(button.data(), text, true);
    co_return false;
}

void submit(QAbstractButton* button, SubmitWork work, SubmitOptions options) {
    QPointer<QAbstractButton> guard(button);
    QObject::connect(button, &QAbstractButton::clicked, button, [guard, work, options] {
        // Each click starts a run that nobody awaits; the guard pointer stays valid for every
        // later click.
        async::spawn(runSubmit(guard, work, options));
    });
}

}  // namespace kit
