#pragma once

// The settings screen's shared state and the form parts of its tabs (the screen's own files
// only include this).

#include <QObject>
#include <QPointer>
#include <QString>
#include <map>
#include <optional>
#include <vector>

#include "models/settings_form.h"
#include "kit/form_part.h"

class QVBoxLayout;
class PickupSettingsCard;
class PurchasePricingCard;
class QLineEdit;
class QPlainTextEdit;

namespace settings_ui {

// What the screen knows while its form is shown: the values, and the courier account check's
// answer.
class SettingsState : public QObject {
    Q_OBJECT
public:
    settings_form::Values v;
    bool posOnly = false;
    QPointer<QWidget> screen;  // where snacks, dialogs and pages open
    std::map<QString, QString> featuredNames;  // product id -> name, for the featured chips
    // The cards that keep settings of their own; the save asks them first (each exists once
    // its tab was shown).
    QPointer<PickupSettingsCard> pickupCard;
    QPointer<PurchasePricingCard> pricingCard;
    // The courier account check's last answer (until the next check or load).
    std::optional<MirsalAccountCheck> mirsalCheck;

    // A value changed: every built part shows it, and the form checks for unsaved edits.
    void touch() { Q_EMIT changed(); }

Q_SIGNALS:
    void changed();
};

// The values of the whole form, read from the record, and what the unsaved-changes guard
// compares: the core of texts, currency and switches, and every other value edited here.
class RecordPart : public kit::FormPart {
    Q_OBJECT
public:
    explicit RecordPart(SettingsState* state, QWidget* parent = nullptr);
    void load(const Json& stored) override;
    // The contact phone's check.
    [[nodiscard]] std::optional<QString> validate() const override;
    [[nodiscard]] QString signature() const override;

private:
    SettingsState* s_;
};

// One group of a tab: it exists from the start (the form asks it), but builds its controls
// only when its tab is first shown, and keeps them afterwards.
class SettingsPart : public kit::FormPart {
    Q_OBJECT
public:
    SettingsPart(SettingsState* state, int tab, QWidget* parent = nullptr);
    int tab() const { return tab_; }
    void ensureBuilt();
    bool isBuilt() const { return built_; }
    void load(const Json& stored) override;
    // The record part carries the values; a group adds nothing of its own to compare.
    [[nodiscard]] QString signature() const override { return {}; }

protected:
    virtual void build(QVBoxLayout* column) = 0;
    // Shows the state's values (every edit anywhere redraws every built part).
    virtual void refresh() {}
    // A one-line field bound to a text of the state.
    QLineEdit* textField(const QString& name, QString settings_form::Values::*member);
    QPlainTextEdit* textArea(const QString& name, QString settings_form::Values::*member, int lines);

    SettingsState* s_;

private:
    void sync();

    int tab_;
    bool built_ = false;
    std::vector<std::pair<QLineEdit*, QString settings_form::Values::*>> lines_;
    std::vector<std::pair<QPlainTextEdit*, QString settings_form::Values::*>> areas_;
};

// The section heading of a group: bold title, its help tip, an optional lesson button.
QWidget* sectionHeader(const QString& title, const QString& help, const QString& lessonKey = {},
                       const QString& objectName = {});

// The groups of the store, contact and currency tabs, in the order they stand.
std::vector<SettingsPart*> storeTabParts(SettingsState* state);
std::vector<SettingsPart*> contactTabParts(SettingsState* state);
std::vector<SettingsPart*> pricingTabParts(SettingsState* state);
std::vector<SettingsPart*> shippingTabParts(SettingsState* state);
std::vector<SettingsPart*> ordersTabParts(SettingsState* state);
std::vector<SettingsPart*> assistantTabParts(SettingsState* state);

// Object names of the focus targets.
inline const char* kIdentitySection = "identitySection";
inline const char* kContactSection = "contactNumbersSection";
inline const char* kDeliverySection = "deliveryFeesSection";

}  // namespace settings_ui
