#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/category_pricing.h"

class QVBoxLayout;

// A product's own prices per country, one field per rule of the store's enabled country
// pricing, read once from the store settings. Shows nothing while loading, when the
// settings cannot be read, when the switch is off or when there are no rules.
class ProductCountryPrices : public QWidget {
    Q_OBJECT
public:
    using OnChanged = std::function<void(const Json&)>;

    ProductCountryPrices(const Json& prices, OnChanged onChanged, QWidget* parent = nullptr);
    // The form loaded a product: its map replaces the one shown.
    void setPrices(const Json& prices);
    // The rules in use: none until the settings were read.
    const std::optional<std::vector<CountryPricingRule>>& rules() const { return rules_; }

private:
    void load();
    void rebuild();

    Json prices_;
    OnChanged onChanged_;
    std::optional<std::vector<CountryPricingRule>> rules_;
    QVBoxLayout* lines_;
};
