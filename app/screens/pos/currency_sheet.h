#pragma once

#include <QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/currency_config.h"

// Selling in two currencies: the setting, the switch between the currencies and its strip.
namespace currency_sheet {
// Completes with the configuration as the server saved it, none when dismissed.
QCoro::Task<std::optional<PosCurrencyConfig>> show(QWidget* context, PosCurrencyConfig config);
}

// Two segments, the base and the second currency's symbols, with the rate as tooltip; with a
// rate action also the button that opens the currency setting.
class PosCurrencyToggle : public QWidget {
    Q_OBJECT
public:
    PosCurrencyToggle(const PosCurrencyConfig& config, bool altShown, std::function<void(bool altShown)> onChanged,
                      std::function<void()> onRate = {}, QWidget* parent = nullptr);
    QString rateLabel() const { return rateLabel_; }

private:
    QString rateLabel_;
};

// A bar for narrow windows: the rate and the toggle under the app bar.
class PosCurrencyStrip : public QWidget {
    Q_OBJECT
public:
    PosCurrencyStrip(const PosCurrencyConfig& config, PosCurrencyToggle* toggle, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};
