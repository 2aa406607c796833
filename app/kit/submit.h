#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <vector>

class AppSwitch;
class QAbstractButton;
class QWidget;

namespace kit {

struct SubmitOptions {
    // Shown for a failure that carries no text for the user (neither a server's answer nor a
    // UserFacingError); the general failure text when empty.
    QString failureText;
    // For a write whose answer was lost (OutcomeUnknownError: the store may have acted on it):
    // reads again what the page shows of the store (the balance, the stock, the list). It is
    // awaited while the action stays locked, so the action can be pressed again only over
    // what the store holds now.
    std::function<QCoro::Task<>()> refresh;
    // For a write whose answer was lost: the sheet that holds the pressed control, or else the
    // page, closes with this value (the one it closes with after a success), so its opener
    // reads its list again and the owner checks there what the store recorded.
    std::optional<QVariant> leaveWith;
};

using SubmitWork = std::function<QCoro::Task<>()>;

// Runs `work` for `button` now: the button is disabled (and busy, for a BusyButton) while it
// runs; a failure shows the server's message, or the failure text, in a red snack; the
// button comes back in every outcome. A press while it runs is ignored (returns false at
// once). True when the work ended without a failure.
QCoro::Task<bool> runSubmit(QPointer<QAbstractButton> button, SubmitWork work, SubmitOptions options = {});

// Every click of `button` goes through runSubmit().
void submit(QAbstractButton* button, SubmitWork work, SubmitOptions options = {});

// What a switch sends for the value the user wished.
using SwitchWork = std::function<QCoro::Task<>(bool wanted)>;

// A switch that sends each change (a coupon on or off) is one of the kit's locked actions:
// a press shows the wished value at once and locks the switch until the answer, so a second
// press sends nothing; after a failure the switch shows again what it showed before, which is
// what the store holds, and the failure is told as runSubmit() tells it. Every wish of
// `control` goes through here; the owner redraws it from the store after a success.
void submitSwitch(AppSwitch* control, SwitchWork work, SubmitOptions options = {});
// One wish of `control` now; ignored while its last one runs (false at once). True when the
// work ended without a failure.
QCoro::Task<bool> runSwitch(AppSwitch* control, bool wanted, SwitchWork work, SubmitOptions options = {});

// While one lives, running actions keep their buttons locked but show no busy pulse: a
// question the work asks before it starts (kit::confirm) is not the work yet. The pulse
// shows again for the actions still running when the last one goes.
class QuietBusy {
public:
    QuietBusy();
    ~QuietBusy();
    QuietBusy(const QuietBusy&) = delete;
    QuietBusy& operator=(const QuietBusy&) = delete;
};

// One lock over the controls of a page or a card whose actions must not overlap (a sheet's
// two buttons, every row action of a card): while one action runs, every member is disabled
// (the pressed button busy, for a BusyButton) and a press on any of them is ignored; every
// member comes back in every outcome (success, failure, exception, the page gone). A control
// added while an action runs (a card the page redrew) joins in the running state at once;
// members that were deleted are dropped. Failures are shown as runSubmit() shows them.
class SubmitGroup : public QObject {
    Q_OBJECT
public:
    explicit SubmitGroup(QObject* parent = nullptr);
    // Members that outlive the group are handed back usable.
    ~SubmitGroup() override;

    // Joins `control` (a button, a field, a whole card) to the lock; gives it back.
    template <typename W>
    W* add(W* control) {
        join(control);
        return control;
    }
    // Joins `button` and sends every click of it through run().
    void submit(QAbstractButton* button, SubmitWork work, SubmitOptions options = {});
    // Runs `work` for `button` (which joins, when it is not a member yet; none: no button
    // shows busy). Ignored while another action of the group runs (returns false at once).
    // True when the work ended without a failure.
    QCoro::Task<bool> run(QAbstractButton* button, SubmitWork work, SubmitOptions options = {});

    [[nodiscard]] bool isRunning() const { return running_; }

Q_SIGNALS:
    void runningChanged(bool running);

private:
    void join(QWidget* control);
    void lock(QWidget* control);
    void setRunning(bool running);

    std::vector<QPointer<QWidget>> members_;
    bool running_ = false;
    // The pressed button's name: a button of that name drawn again while it runs is busy too.
    QString pressedName_;
    QPointer<QAbstractButton> pressed_;
};

}  // namespace kit
