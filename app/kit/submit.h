#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <vector>

class QAbstractButton;
class QWidget;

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
