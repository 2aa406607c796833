#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

#include "core/json.h"
#include "kit/form_part.h"
#include "kit/submit.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;
class UnsavedGuard;

namespace kit {

// The plain form part: fields bound to keys of the object the page loaded. load() fills
// them, payload() holds every bound key, isDirty() tells whether any differs from what was
// loaded (it feeds the unsaved-changes guard), changes() holds only the keys that differ, and
// save() sends them. The fields stand wherever the page puts them.
class FormBinder : public FormPart {
    Q_OBJECT
public:
    explicit FormBinder(QWidget* parent = nullptr);

    void bind(const QString& key, QLineEdit* field);
    void bind(const QString& key, QPlainTextEdit* field);
    void bind(const QString& key, QCheckBox* box);
    void bind(const QString& key, QSpinBox* box);
    void bind(const QString& key, QDoubleSpinBox* box);
    // The combo box's item data (a string) is the value.
    void bind(const QString& key, QComboBox* box);
    // Any other control: how to read and write its value, and the signal that tells a change.
    template <typename Sender, typename Signal>
    void bind(const QString& key, std::function<Json()> read, std::function<void(const Json&)> write,
              const Sender* sender, Signal changed) {
        add(key, std::move(read), std::move(write));
        connect(sender, changed, this, &FormBinder::edited);
    }

    // Fills every bound field from `object` and takes it as the saved state.
    void load(const Json& object) override;
    // Every bound key with its value now, in binding order.
    [[nodiscard]] Json payload() const override;
    bool isDirty() const;
    // The bound keys whose value differs from the saved state, in binding order.
    Json changes() const;
    // The current values become the saved state.
    void markSaved();

    // Wraps `content` in an unsaved-changes guard that asks this binder.
    UnsavedGuard* guard(QWidget* content);

    // Sends changes() through `send` with the submit helper on `button`; nothing is sent when
    // nothing changed. The saved state moves on only when the send succeeded.
    using Send = std::function<QCoro::Task<>(Json changes)>;
    QCoro::Task<bool> save(QAbstractButton* button, Send send, SubmitOptions options = {});

Q_SIGNALS:
    void dirtyChanged(bool dirty);

private:
    struct Field {
        QString key;
        std::function<Json()> read;
        std::function<void(const Json&)> write;
    };
    void add(const QString& key, std::function<Json()> read, std::function<void(const Json&)> write);
    void recheck();
    void edited();

    std::vector<Field> fields_;
    Json saved_ = Json::object();
    bool loading_ = false;
    bool lastDirty_ = false;
};

}  // namespace kit
