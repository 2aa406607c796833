#pragma once

#include <QCoroTask>
#include <QWidget>
#include <memory>

// Pickup from the shop: the switch, the pickup address and hours. The card loads its own
// values; the settings form's save asks it to send them first, only when they changed.
class PickupSettingsCard : public QWidget {
    Q_OBJECT
public:
    explicit PickupSettingsCard(QWidget* parent = nullptr);
    ~PickupSettingsCard() override;

    // Sends the three values when they differ from what was loaded or last saved; a failure
    // reaches the caller unchanged and leaves the card changed, so the next save retries.
    [[nodiscard]] QCoro::Task<> saveIfDirty();
    [[nodiscard]] bool isDirty() const;

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// The settings form reaches the card's state under the Part's name.
using PickupSettingsCardState = PickupSettingsCard;
