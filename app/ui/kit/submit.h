#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <functional>

class QAbstractButton;

namespace kit {

struct SubmitOptions {
    // Shown for a failure that carries no text for the user (neither a server's answer nor a
    // UserFacingError); the general failure text when empty.
    QString failureText;
};

using SubmitWork = std::function<QCoro::Task<>()>;

// Runs `work` for `button` now: the button is disabled (and busy, for a BusyButton) while it
// runs; a failure shows the server's message, or the failure text, in a red snack; the
// button comes back in every outcome. A press while it runs is ignored (returns false at
// once). True when the work ended without a failure.
QCoro::Task<bool> runSubmit(QPointer<QAbstractButton> button, SubmitWork work, SubmitOptions options = {});

// Every click of `button` goes through runSubmit().
void submit(QAbstractButton* button, SubmitWork work, SubmitOptions options = {});

}  // namespace kit
