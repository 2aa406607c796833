#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "kit/page.h"

// What the add form shows in the preview: its fields as they stand, nothing uploaded.
struct ProductPreviewData {
    QString name;
    QString description;  // with its tables joined in
    std::optional<double> price;
    std::optional<double> compareAtPrice;
    QStringList localImagePaths;
    QStringList optionLabels;
    std::optional<long long> stock;
    bool trackInventory = true;
    bool digital = false;
    std::optional<QString> categoryName;

    [[nodiscard]] bool hasAnyImage() const { return !localImagePaths.isEmpty(); }
};

namespace product_preview {

// Both prices set and the old one above the new one.
[[nodiscard]] bool hasDiscount(const ProductPreviewData& data);
// The saving in whole percent of the old price, halves away from zero; 0 without a discount.
[[nodiscard]] int discountPct(const ProductPreviewData& data);
// "نفد المخزون" when a tracked physical product has no stock (none counts as 0).
[[nodiscard]] bool soldOut(const ProductPreviewData& data);

}  // namespace product_preview

// A product still being written, laid out the way its storefront page will show it. It
// sends nothing; the merchant leaves it with the back control.
class ProductPreviewScreen : public kit::Page {
    Q_OBJECT
public:
    explicit ProductPreviewScreen(ProductPreviewData data, QWidget* parent = nullptr);

private:
    ProductPreviewData data_;
};
