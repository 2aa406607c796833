#pragma once

#include <QCoroTask>
#include <QString>
#include <functional>
#include <memory>

#include "core/json.h"
#include "kit/page.h"

namespace settings_form {
struct Values;
}

// The store settings: one form over the store's settings record, in up to six tabs, with one
// save. Opened on a tab ("store", "contact", "pricing", "shipping", "orders", "assistant")
// and/or scrolled to a section ("logo", "contact", "shipping") once the record is read.
class SettingsScreen : public kit::Page {
    Q_OBJECT
public:
    explicit SettingsScreen(const QString& tab = {}, const QString& focus = {}, QWidget* parent = nullptr);
    ~SettingsScreen() override;

    // The form's values as they stand (read with the loaded record, then edited).
    const settings_form::Values& values() const;
    int currentTab() const;
    bool isDirty() const;
    // The save of the whole form: gets the screen and the settings body; when none is set the
    // body is sent as it is.
    using SaveHook = std::function<QCoro::Task<>(SettingsScreen& screen, Json payload)>;
    static inline SaveHook saveHook;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};
