#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

#include "models/category_pricing.h"

class AppSwitchListTile;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The store's per-country rules: a switch, one card per rule and "أضف دولة". It renders the
// value it is given and reports every edit at once, keystroke by keystroke, as a new rule
// set; the owner keeps the value and saves it with its other settings. Rendering a new value
// keeps the fields being typed in (and their focus) when their number is unchanged.
class CountryPricingEditor : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const CountryPricing&)>;
    static constexpr double kSamplePrice = 10000;

    CountryPricingEditor(const CountryPricing& value, const QString& storeCurrency, OnChanged onChanged,
                         double samplePrice = kSamplePrice, QWidget* parent = nullptr);
    ~CountryPricingEditor() override;

    void setValue(const CountryPricing& value);
    const CountryPricing& value() const { return value_; }

    // The price a product of the sample price gets under the rule.
    static double preview(const CountryPricingRule& rule, double samplePrice = kSamplePrice);

private:
    void render();
    void report(const CountryPricing& next);
    void set(size_t index, const CountryPricingRule& rule);
    void removeAt(size_t index);

    CountryPricing value_;
    QString storeCurrency_;
    OnChanged onChanged_;
    double samplePrice_;
    AppSwitchListTile* switch_;
    QWidget* body_;
    QLabel* empty_;
    QVBoxLayout* cards_;
    QPushButton* add_;
    std::vector<QWidget*> shownCards_;
};
