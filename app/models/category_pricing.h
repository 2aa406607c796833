#pragma once

#include <QDateTime>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

#include "models/model_fwd.h"

// A row of the categories screen.
struct ManageCategory {
    QString id;
    QString name;
    QString slug;
    int64_t productsCount = 0;
    bool isActive = true;
    bool isFeatured = false;
    std::optional<QString> parentId;
    std::optional<QString> imageUrl;

    static ManageCategory fromJson(const Json& j);
    // The same category with another featured flag (optimistic toggles and their rollback).
    [[nodiscard]] ManageCategory copyWith(bool featured) const;
};

// Purchase-price based pricing and the sale-currency setting of the store.
struct PricingSettings {
    std::optional<QString> baseCurrency;
    std::optional<QString> saleCurrency;
    std::optional<double> saleRate;
    std::optional<double> markup;
    double rounding = 0;  // 0: no rounding
    std::vector<double> roundingSteps;
    int64_t autoCount = 0;
    int64_t autoFollowing = 0;
    bool enabled = false;

    static PricingSettings fromJson(const Json& j);
    // The selling price suggested for a purchase price; absent without a cost or a markup.
    [[nodiscard]] std::optional<double> priceFrom(std::optional<double> cost) const;
    static QString roundingLabel(double step);
};

// One entry of the bulk price change history.
struct PriceAdjustment {
    QString id;
    QString mode;  // "multiply", "percent", anything else: from purchase prices
    std::optional<double> value;
    int64_t productsCount = 0;
    std::optional<QString> scope;
    bool undone = false;
    std::optional<QDateTime> createdAt;

    static PriceAdjustment fromJson(const Json& j);
    [[nodiscard]] QString label() const;
};

struct PriceSample {
    QString name;
    double before = 0;
    double after = 0;
};

// What a bulk price change would do.
struct BulkPricePreview {
    int64_t products = 0;
    int64_t changed = 0;
    int64_t skippedNoCost = 0;
    int64_t skippedAuto = 0;
    std::vector<PriceSample> samples;

    static BulkPricePreview fromJson(const Json& j);
};

struct CountryPricingRule {
    QString country;  // upper-cased
    double adjustPercent = 0;
    std::optional<QString> currency;  // upper-cased; absent when empty
    std::optional<double> rate;
    std::optional<double> roundTo;

    static CountryPricingRule fromJson(const Json& j);
    // All five keys, absent values as null.
    [[nodiscard]] Json toJson() const;
};

// The per-country rule set, edited on the client and sent back inside other bodies.
struct CountryPricing {
    bool enabled = false;
    std::vector<CountryPricingRule> rules;

    // Null (an absent object) gives a disabled, empty rule set.
    static CountryPricing fromJson(const Json& j);
    [[nodiscard]] Json toJson() const;
};
