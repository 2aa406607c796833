#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

// One variant inside a product.
struct ProductVariantLite {
    QString id;
    QString name;
    std::optional<double> price;
    int64_t stockQuantity = 0;
    // Only an explicit false switches a variant off: an editor must not save a variant whose
    // record lacks the key back as inactive.
    bool isActive = true;
    std::vector<std::pair<QString, QString>> options;  // option name -> value, in received order

    static ProductVariantLite fromJson(const Json& j);
};

// A category as offered in pickers.
struct ProductCategory {
    QString id;
    QString name;

    static ProductCategory fromJson(const Json& j);
};

// One product, for list rows and the detail alike.
struct Product {
    QString id;
    QString name;
    std::optional<QString> slug;
    double basePrice = 0;
    double effectivePrice = 0;
    QString status;
    int64_t totalStock = 0;
    bool trackInventory = true;
    std::optional<QString> sku;
    std::optional<QString> categoryId;
    std::vector<QString> extraCategoryIds;
    std::optional<QString> description;
    std::optional<double> costPrice;
    std::optional<double> compareAtPrice;
    bool isComingSoon = false;
    bool isBundle = false;
    bool isDigital = false;
    std::optional<QString> imageUrl;
    std::vector<ProductVariantLite> variants;
    std::vector<QString> imageUrls;
    std::vector<QString> imageIds;  // one per entry of imageUrls, "" when the image has no id
    std::vector<Json> checkoutFields;
    Json countryPrices = Json::object();

    // Throws DecodeError when a list key holds something other than a list or null.
    static Product fromJson(const Json& j);

    [[nodiscard]] bool isActive() const { return status == QLatin1String("active"); }
    // The whole-number discount shown when the former price is above the current one.
    [[nodiscard]] int discountPercent() const;
};
