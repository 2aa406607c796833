/*
 * Binds page controls to keys of a JSON object and tracks whether their values differ from a saved
 * snapshot. Each bind pairs a read and a write function with the control's change signal. load()
 * writes the stored values into every field and snapshots them. An edit calls edited(), which
 * emits changed and rechecks dirtiness, emitting dirtyChanged only when it flips. save() sends
 * only the differing keys through the submit helper and, on success, copies just those keys into
 * the snapshot.
 */
#include "kit/form_binder.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSpinBox>

#include "core/formatters.h"
#include "widgets/unsaved_guard.h"

namespace kit {

namespace {
Json str(const QString& s) { return s.toStdString(); }
QString qstr(const Json& j) { return formatters::asString(j); }
}  // namespace

FormBinder::FormBinder(QWidget* parent) : FormPart(parent) {}

void FormBinder::add(const QString& key, std::function<Json()> read, std::function<void(const Json&)> write) {
    fields_.push_back(Field{key, std::move(read), std::move(write)});
}

void FormBinder::bind(const QString& key, QLineEdit* field) {
    bind(key, [field] { return str(field->text()); }, [field](const Json& v) { field->setText(qstr(v)); }, field,
         &QLineEdit::textChanged);
}

void FormBinder::bind(const QString& key, QPlainTextEdit* field) {
    bind(key, [field] { return str(field->toPlainText()); },
         [field](const Json& v) { field->setPlainText(qstr(v)); }, field, &QPlainTextEdit::textChanged);
}

void FormBinder::bind(const QString& key, QCheckBox* box) {
    // The box also accepts a number: any nonzero value checks it, so a stored 1 or 0 loads as
    // checked or unchecked.
    bind(key, [box] { return Json(box->isChecked()); },
         [box](const Json& v) { box->setChecked(v.is_boolean() ? v.get<bool>() : formatters::asInt(v) != 0); }, box,
         &QCheckBox::toggled);
}

void FormBinder::bind(const QString& key, QSpinBox* box) {
    bind(key, [box] { return Json(box->value()); }, [box](const Json& v) { box->setValue(formatters::asInt(v)); }, box,
         &QSpinBox::valueChanged);
}

void FormBinder::bind(const QString& key, QDoubleSpinBox* box) {
    bind(key, [box] { return Json(box->value()); },
         [box](const Json& v) { box->setValue(formatters::asDouble(v)); }, box, &QDoubleSpinBox::valueChanged);
}

void FormBinder::bind(const QString& key, QComboBox* box) {
    bind(key, [box] { return str(box->currentData().toString()); },
         [box](const Json& v) {
             // A value that matches no item's data leaves the current choice unchanged, rather
             // than clearing the box.
             const int at = box->findData(qstr(v));
             if (at >= 0) box->setCurrentIndex(at);
         },
         box, &QComboBox::currentIndexChanged);
}

void FormBinder::load(const Json& object) {
    // While loading_ is set, edited() ignores each field's change signal, so filling the fields
    // emits no changed; markSaved then snapshots and rechecks once.
    loading_ = true;
    for (const Field& f : fields_) {
        const std::string k = f.key.toStdString();
        // A key missing from `object`, or an `object` that is not an object, writes a null Json to
        // that field.
        f.write(object.is_object() && object.contains(k) ? object.at(k) : Json());
    }
    loading_ = false;
    markSaved();
}

Json FormBinder::changes() const {
    Json out = Json::object();
    for (const Field& f : fields_) {
        const std::string k = f.key.toStdString();
        Json now = f.read();
        // A key missing from the snapshot counts as changed, so a field bound after markSaved
        // shows in changes() until the next markSaved.
        if (!saved_.contains(k) || saved_.at(k) != now) out[k] = std::move(now);
    }
    return out;
}

Json FormBinder::payload() const {
    Json out = Json::object();
    for (const Field& f : fields_) out[f.key.toStdString()] = f.read();
    return out;
}

void FormBinder::edited() {
    if (loading_) return;
    Q_EMIT changed();
    recheck();
}

bool FormBinder::isDirty() const { return !changes().empty(); }

void FormBinder::markSaved() {
    saved_ = Json::object();
    for (const Field& f : fields_) saved_[f.key.toStdString()] = f.read();
    recheck();
}

void FormBinder::recheck() {
    if (loading_) return;
    const bool dirty = isDirty();
    // Emits only when dirtiness flips; lastDirty_ starts false, so a form that is clean after
    // loading emits nothing.
    if (dirty == lastDirty_) return;
    lastDirty_ = dirty;
    Q_EMIT dirtyChanged(dirty);
}

UnsavedGuard* FormBinder::guard(QWidget* content) {
    // The guard's check can outlive the binder; through the QPointer it reports no unsaved edits
    // once the binder is gone.
    QPointer<FormBinder> self(this);
    auto* g = new UnsavedGuard([self] { return self && self->isDirty(); }, content);
    g->listenTo(this, &FormBinder::dirtyChanged);
    return g;
}

QCoro::Task<bool> FormBinder::save(QAbstractButton* button, Send send, SubmitOptions options) {
    QPointer<FormBinder> self(this);
    const Json delta = changes();
    // With nothing changed it succeeds at once, without running the submit helper on the button.
    if (delta.empty()) co_return true;
    // Operands of co_await stay plain names: GCC may destroy temporaries there twice.
    SubmitWork work = [send, delta]() -> QCoro::Task<> {
        auto sending = send(delta);
        co_await std::move(sending);
    };
    QPointer<QAbstractButton> target(button);
    auto sending = runSubmit(target, std::move(work), std::move(options));
    const bool ok = co_await std::move(sending);
    // The binder may have been deleted while the send was awaited, so self is checked before the
    // snapshot is touched.
    if (ok && self) {
        // Only what was sent becomes saved: a field edited while the send ran stays dirty.
        for (auto it = delta.begin(); it != delta.end(); ++it) self->saved_[it.key()] = it.value();
        self->recheck();
    }
    co_return ok;
}

}  // namespace kit
