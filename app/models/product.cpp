/*
 * Builds products, their variants and categories from server JSON. Product::fromJson reads the
 * scalar fields, then the list keys through strictArray (extra categories, images, checkout
 * fields) and objectList (variants), picks the shown image, and keeps country prices only as an
 * object. discountPercent derives the sale figure from compareAtPrice and effectivePrice; both are
 * set by fromJson.
 */
#include "models/product.h"

#include <cmath>

#include "models/model_util.h"

using namespace model_util;

ProductVariantLite ProductVariantLite::fromJson(const Json& j) {
    ProductVariantLite v;
    v.id = text(j, "id");
    v.name = text(j, "name");
    v.price = optReal(j, "price");
    v.stockQuantity = integer(j, "stock_quantity");
    v.isActive = flagOn(j, "is_active");
    const Json& options = json::field(j, "options");
    if (options.is_object()) {
        // Each option value passes through formatters::asString, so a numeric value is kept as
        // text.
        v.options.reserve(options.size());
        for (auto it = options.begin(); it != options.end(); ++it)
            v.options.emplace_back(QString::fromStdString(it.key()),
                                   formatters::asString(it.value()));
    }
    return v;
}

ProductCategory ProductCategory::fromJson(const Json& j) {
    return {text(j, "id"), text(j, "name")};
}

Product Product::fromJson(const Json& j) {
    Product p;
    p.id = text(j, "id");
    p.name = text(j, "name");
    p.slug = optText(j, "slug");
    p.basePrice = real(j, "base_price");
    // Without "effective_price" the current price is the base price: base 50 gives 50.
    p.effectivePrice = present(j, "effective_price") ? real(j, "effective_price") : p.basePrice;
    p.status = text(j, "status");
    p.totalStock = integer(j, "total_stock");
    p.trackInventory = flagOn(j, "track_inventory");
    p.sku = optText(j, "sku");
    const Json& category = json::field(j, "category");
    // The main category is set only from an object carrying an "id".
    if (category.is_object() && present(category, "id")) p.categoryId = text(category, "id");

    for (const Json& c : strictArray(j, "extra_categories"))
        if (c.is_object() && present(c, "id")) p.extraCategoryIds.push_back(text(c, "id"));

    p.description = optText(j, "description");
    p.costPrice = optReal(j, "cost_price");
    p.compareAtPrice = optReal(j, "compare_at_price");
    p.isComingSoon = flag(j, "is_coming_soon");
    p.isBundle = flag(j, "is_bundle");
    p.isDigital = flag(j, "is_digital");

    // Only image objects count; an image without a url appears in neither list, so the url
    // and id lists stay the same length and pair up by position.
    const Json* firstImage = nullptr;
    for (const Json& img : strictArray(j, "images")) {
        if (!img.is_object()) continue;
        // firstImage is the first object image, with or without a url.
        if (!firstImage) firstImage = &img;
        if (!present(img, "url")) continue;
        p.imageUrls.push_back(text(img, "url"));
        p.imageIds.push_back(text(img, "id"));
    }
    const Json& primary = json::field(j, "primary_image");
    // "primary_image" wins; the fallback uses the first object image only when it has a url, so if
    // that first image lacks one, imageUrl stays unset even when a later image has a url.
    if (primary.is_object() && present(primary, "url"))
        p.imageUrl = text(primary, "url");
    else if (firstImage && present(*firstImage, "url"))
        p.imageUrl = text(*firstImage, "url");

    p.variants = objectList<ProductVariantLite>(j, "variants");
    for (const Json& f : strictArray(j, "checkout_fields"))
        if (f.is_object()) p.checkoutFields.push_back(f);
    const Json& countryPrices = json::field(j, "country_prices");
    // Anything but an object leaves countryPrices the empty object.
    if (countryPrices.is_object()) p.countryPrices = countryPrices;
    return p;
}

int Product::discountPercent() const {
    const double former = compareAtPrice.value_or(0);
    // No former price, or one not above the current price, gives 0.
    if (!(former > effectivePrice && former > 0)) return 0;
    // Former 80, current 60: 1 - 0.75 = 0.25, so 25.
    const double pct = std::round((1 - effectivePrice / former) * 100);
    // A negative current price could push the figure past the int range.
    if (!std::isfinite(pct) || pct > 1e9) return pct > 1e9 ? 1000000000 : 0;
    return static_cast<int>(pct);
}
