#pragma once

#include <QCoroTask>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>

#include "models/category_pricing.h"

// The sheet that edits the store markup and its rounding step; saving may reprice the
// automatically priced products at once.
class PricingSettingsSheet : public QWidget {
    Q_OBJECT
public:
    explicit PricingSettingsSheet(PricingSettings settings, QWidget* parent = nullptr);
    ~PricingSettingsSheet() override;

    // Shows the sheet over `context`'s navigator; the saved settings, or none when it was
    // dismissed.
    static QCoro::Task<std::optional<PricingSettings>> show(QWidget* context, PricingSettings settings);

private:
    static QCoro::Task<> save(QPointer<PricingSettingsSheet> self);
    struct Impl;
    std::unique_ptr<Impl> d;
};
