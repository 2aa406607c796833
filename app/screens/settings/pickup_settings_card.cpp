/*
 * Shows the store's pickup option in a card: a switch for whether customers may collect orders,
 * plus an address and opening-hours field that appear only while the switch is on. The constructor
 * builds the widgets and starts an asynchronous load; until that load ends a busy pulse stands in
 * for the body. The loaded value is kept as the saved copy, isDirty compares the widgets against
 * it, and saveIfDirty sends the widgets' current values and adopts them as the new saved copy once
 * the send completes. No saved copy means nothing is dirty, so nothing is sent.
 */
#include "screens/settings/pickup_settings_card.h"

#include <QLineEdit>
#include <QPointer>
#include <QVBoxLayout>
#include <optional>

#include "core/async.h"
#include "core/attempt.h"
#include "screens/settings/settings_style.h"
#include "services/merchant_tools_service.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"
#include "widgets/busy_pulse.h"
#include "widgets/section_card.h"

// Private state of the card: the loading flag, the last loaded or saved value, and the widgets
// that hold the values being edited.
struct PickupSettingsCard::Impl {
    bool loading = true;
    // Empty until a load succeeds; isDirty reports false while it is empty.
    std::optional<PickupSettings> saved;
    AppSwitchListTile* toggle = nullptr;
    QLineEdit* address = nullptr;
    QLineEdit* hours = nullptr;
    QWidget* fields = nullptr;
    QWidget* body = nullptr;
    BusyPulse* pulse = nullptr;

    // The switch is the single source of the enabled flag used by show, isDirty and saveIfDirty.
    bool enabled() const { return toggle->appSwitch()->value(); }
    // The pulse and the body never show together; the address and hours follow the switch.
    void show() {
        pulse->setVisible(loading);
        body->setVisible(!loading);
        fields->setVisible(enabled());
    }
    static QCoro::Task<> load(QPointer<PickupSettingsCard> self);
};

PickupSettingsCard::PickupSettingsCard(QWidget* parent) : QWidget(parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("pickupSettingsCard"));
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(settings_style::fieldGap);
    d->pulse = new BusyPulse;
    d->pulse->setObjectName(QStringLiteral("pickupLoading"));
    d->pulse->setFixedSize(AppTheme::size::busy, AppTheme::size::busy);
    col->addWidget(d->pulse, 0, Qt::AlignCenter);
    d->body = new QWidget;
    auto* bc = new QVBoxLayout(d->body);
    bc->setContentsMargins(0, 0, 0, 0);
    bc->setSpacing(settings_style::fieldGap);
    d->toggle = new AppSwitchListTile(
        QStringLiteral("يستطيع الزبون الاستلام من المحل"), false,
        [this](bool on) {
            // The tile's handler sets the switch to the new value itself, then reruns show so the
            // fields appear or hide with it.
            d->toggle->setValue(on);
            d->show();
        },
        QStringLiteral("تظهر له في صفحة الدفع «توصيل / استلام من المحل» — الاستلام دون أجور شحن."));
    d->toggle->setObjectName(QStringLiteral("pickupEnabled"));
    d->toggle->setActiveColor(settings_style::accent);
    bc->addWidget(d->toggle);
    d->fields = new QWidget;
    auto* fc = new QVBoxLayout(d->fields);
    fc->setContentsMargins(0, 0, 0, 0);
    fc->setSpacing(AppTheme::space::xs);
    d->address = new QLineEdit;
    d->address->setObjectName(QStringLiteral("pickupAddress"));
    d->address->setPlaceholderText(QStringLiteral("فارغ = عنوان المتجر"));
    d->hours = new QLineEdit;
    d->hours->setObjectName(QStringLiteral("pickupHours"));
    d->hours->setPlaceholderText(QStringLiteral("مثلًا: كل يوم من ١٠ صباحًا حتى ٩ مساءً"));
    fc->addWidget(kit::label(QStringLiteral("عنوان الاستلام"), AppTheme::TextRole::Label));
    fc->addWidget(d->address);
    fc->addWidget(kit::label(QStringLiteral("أوقات الاستلام"), AppTheme::TextRole::Label));
    fc->addWidget(d->hours);
    bc->addWidget(d->fields);
    col->addWidget(d->body);

    auto* card = new SectionCard(QStringLiteral("الاستلام من المحل"), content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card);
    d->show();
    // Starts the load; the card itself keeps its defaults until the load finishes.
    async::spawn(Impl::load(QPointer<PickupSettingsCard>(this)));
}

PickupSettingsCard::~PickupSettingsCard() = default;

QCoro::Task<> PickupSettingsCard::Impl::load(QPointer<PickupSettingsCard> self) {
    // On a failure the card shows its defaults and never reports a change.
    auto loading = PickupService::load();
    auto trying = async::attempt(std::move(loading));
    const async::Attempt<PickupSettings> got = co_await std::move(trying);
    // The card may have been destroyed during the await.
    if (!self) co_return;
    Impl* d = self->d.get();
    if (got) {
        d->toggle->setValue(got->pickupEnabled);
        d->address->setText(got->pickupAddress);
        d->hours->setText(got->pickupHours);
        // A successful load becomes the saved copy, so the card starts clean.
        d->saved = *got;
    }
    // Loading ends on failure as well, so the body with its defaults replaces the pulse either
    // way.
    d->loading = false;
    d->show();
}

bool PickupSettingsCard::isDirty() const {
    if (!d->saved) return false;
    return d->enabled() != d->saved->pickupEnabled || d->address->text() != d->saved->pickupAddress ||
           d->hours->text() != d->saved->pickupHours;
}

QCoro::Task<> PickupSettingsCard::saveIfDirty() {
    // Nothing is sent when nothing differs, including when no load ever succeeded.
    if (!isDirty()) co_return;
    PickupSettings sent;
    sent.pickupEnabled = d->enabled();
    sent.pickupAddress = d->address->text();
    sent.pickupHours = d->hours->text();
    QPointer<PickupSettingsCard> self(this);
    auto saving = PickupService::save(sent);
    co_await std::move(saving);
    // The sent values become the saved copy only after the request completes and only if the card
    // still exists.
    if (self) self->d->saved = sent;
}
