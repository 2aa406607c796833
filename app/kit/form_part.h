#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/json.h"
#include "kit/submit.h"
#include "ui/navigator.h"

class QAbstractButton;
class UnsavedGuard;

namespace kit {

// One self-contained part of a form page. It fills itself from the stored record, checks what
// was typed, and gives its keys of the body to send; the page places it, merges its keys and
// watches its changes, and knows nothing else about it.
class FormPart : public QWidget {
    Q_OBJECT
public:
    explicit FormPart(QWidget* parent = nullptr);

    // Fills the part from the stored record the page loaded.
    virtual void load(const Json& stored) { (void)stored; }
    // The first message of what is wrong, none when the part may be saved.
    [[nodiscard]] virtual std::optional<QString> validate() const { return std::nullopt; }
    // The part's keys of the body; an empty object when it adds none.
    [[nodiscard]] virtual Json payload() const { return Json::object(); }
    // What the unsaved-changes guard compares.
    [[nodiscard]] virtual QString signature() const { return QString::fromStdString(payload().dump()); }

Q_SIGNALS:
    // Something the user can save changed.
    void changed();
};

// The parts of one form page and its one save. The page adds its parts in the order they
// stand; load() fills them and takes their signatures as the saved state (a form for a new
// record that loads nothing starts from what its parts showed when they were added); the
// form is dirty while the signatures differ from it.
//
// A form guards leaving its page with unsaved edits: made with the page (or a widget on it)
// as its parent, going back from a dirty form asks first. A page whose edits are not lost by
// leaving (each change saved at once) says so with setGuarded(false). A sheet is left as the
// sheet decides.
class Form : public QObject, public PopGuard {
    Q_OBJECT
public:
    explicit Form(QObject* parent = nullptr);

    void add(FormPart* part);

    // Every part from `stored`; what they show now is the saved state.
    void load(const Json& stored);
    // The first message of the first part that is wrong, in the order they were added.
    [[nodiscard]] std::optional<QString> validate() const;
    // The parts' keys merged in their order; a later part's key wins.
    [[nodiscard]] Json payload() const;
    [[nodiscard]] QString signature() const;
    [[nodiscard]] bool isDirty() const;
    // True when leaving now would lose edits: dirty, and not just what a save is sending.
    [[nodiscard]] bool wouldLoseEdits() const;
    // What the parts show now becomes the saved state.
    void markSaved();

    // Whether leaving the page with unsaved edits asks first (the default).
    void setGuarded(bool guarded) { guarded_ = guarded; }
    [[nodiscard]] bool isGuarded() const { return guarded_; }
    QCoro::Task<bool> mayPop() override;
    // Wraps `content` in an unsaved-changes guard that asks this form (a page whose guard
    // must stand at a place of its own).
    UnsavedGuard* guard(QWidget* content);

    // The saves run in `group`'s lock: a save and the page's other actions never overlap.
    void setSubmitGroup(SubmitGroup* group) { group_ = group; }

    // The one save of the page, through the submit helper on `button`: the parts are checked
    // (the first message in a red snack, nothing sent), then `read` makes the record from what
    // they show and `send` sends it, once. A press while a save runs is ignored. The saved
    // state moves on only when the send succeeded (an edit made while it ran stays dirty).
    // Leaving while it sends asks nothing (see wouldLoseEdits), and should that save fail once
    // the page has gone, a red snack names the page whose edits were lost.
    // Gives the send's answer (a send without one: whether it succeeded), for the page to
    // close with:
    //
    //     auto saving = form_->save(save_, [part] { return part->record(); }, &Api::update);
    //     std::optional<Expense> saved = co_await std::move(saving);
    //     if (self && saved) app_sheet::closeWith(self.data(), *saved);
    template <typename Read, typename SendRecord>
    auto save(QAbstractButton* button, Read read, SendRecord send, SubmitOptions options = {}) {
        using Record = std::decay_t<std::invoke_result_t<Read&>>;
        using Answer = typename std::invoke_result_t<SendRecord&, Record>::value_type;
        std::function<Record()> reading(std::move(read));
        std::function<QCoro::Task<Answer>(Record)> sending(std::move(send));
        return saveRecord<Record, Answer>(QPointer<Form>(this), button, std::move(reading), std::move(sending),
                                          std::move(options));
    }

    // The save of a page of bound fields (FormBinder parts): `send` gets the merged payload.
    using Send = std::function<QCoro::Task<>(Json payload)>;
    QCoro::Task<bool> save(QAbstractButton* button, Send send, SubmitOptions options = {});

Q_SIGNALS:
    void changed();
    void dirtyChanged(bool dirty);

private:
    // Checks the parts, runs `send` in the submit (the button's, or the group's) and moves
    // the saved state on when it succeeded.
    QCoro::Task<bool> runChecked(QAbstractButton* button, SubmitWork send, SubmitOptions options);

    template <typename Record, typename Answer>
    static auto saveRecord(QPointer<Form> self, QAbstractButton* button, std::function<Record()> read,
                           std::function<QCoro::Task<Answer>(Record)> send, SubmitOptions options)
        -> QCoro::Task<std::conditional_t<std::is_void_v<Answer>, bool, std::optional<Answer>>> {
        using Kept = std::conditional_t<std::is_void_v<Answer>, bool, std::optional<Answer>>;
        auto answer = std::make_shared<Kept>();
        SubmitWork work = [read, send, answer]() -> QCoro::Task<> {
            Record record = read();
            auto sent = send(std::move(record));
            if constexpr (std::is_void_v<Answer>) {
                co_await std::move(sent);
                *answer = true;
            } else {
                Answer value = co_await std::move(sent);
                answer->emplace(std::move(value));
            }
        };
        if (!self) co_return Kept{};
        auto running = self->runChecked(button, std::move(work), std::move(options));
        const bool ok = co_await std::move(running);
        if (!ok) co_return Kept{};
        co_return std::move(*answer);
    }

    void recheck();

    std::vector<QPointer<FormPart>> parts_;
    std::optional<QString> saved_;
    std::optional<QString> sending_;  // the signature of the save on its way
    bool loaded_ = false;
    bool lastDirty_ = false;
    bool guarded_ = true;
    QPointer<SubmitGroup> group_;
};

}  // namespace kit
