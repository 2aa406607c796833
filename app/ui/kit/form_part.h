#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "ui/kit/submit.h"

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
// stand; load() fills them and takes their signatures as the saved state; the form is dirty
// while the signatures differ from it.
class Form : public QObject {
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
    // What the parts show now becomes the saved state.
    void markSaved();

    // Wraps `content` in an unsaved-changes guard that asks this form.
    UnsavedGuard* guard(QWidget* content);

    // The one save of the page, through the submit helper on `button`: the parts are checked
    // (the first message in a red snack, nothing sent), then `send` gets the payload. A press
    // while a save runs is ignored. The saved state moves on only when the send succeeded.
    using Send = std::function<QCoro::Task<>(Json payload)>;
    QCoro::Task<bool> save(QAbstractButton* button, Send send, SubmitOptions options = {});

Q_SIGNALS:
    void changed();
    void dirtyChanged(bool dirty);

private:
    void recheck();

    std::vector<QPointer<FormPart>> parts_;
    std::optional<QString> saved_;
    bool lastDirty_ = false;
};

}  // namespace kit
