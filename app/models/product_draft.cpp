/*
 * Rules of the product form: reading typed numbers, checking fields into per-field error texts the
 * caller supplies, checking stock counts, and shaping JSON values for the save. check fills every
 * failing field of Errors rather than stopping at the first.
 */
#include "models/product_draft.h"

#include "core/formatters.h"

namespace product_draft {

std::optional<double> number(const QString& text) { return formatters::parseTypedNumber(text.trimmed()); }

Errors check(const Fields& fields, const Texts& texts) {
    Errors e;
    if (fields.name.trimmed().isEmpty()) e.name = texts.nameMissing;
    const std::optional<double> price = number(fields.price);
    // Price must read and be above 0.
    if (!price || *price <= 0) e.price = texts.priceInvalid;
    if (!fields.compareAt.trimmed().isEmpty()) {
        const std::optional<double> c = number(fields.compareAt);
        // A compare-at price, when typed, must read, be at least 0 and lie above a readable price:
        // price 100 and compare-at 100 gives compareNotAbove.
        if (!c || *c < 0) e.compareAt = texts.compareInvalid;
        else if (price && *c <= *price) e.compareAt = texts.compareNotAbove;
    }
    // Cost is checked only while shown and not blank.
    if (fields.costShown && !fields.cost.trimmed().isEmpty()) {
        const std::optional<double> c = number(fields.cost);
        if (!c || *c < 0) e.cost = texts.costInvalid;
    }
    return e;
}

bool isStockCount(const QString& text) {
    bool whole = false;
    const long long n = formatters::toLatinDigits(text.trimmed()).toLongLong(&whole);
    // "3.0" fails toLongLong, so only whole counts of 0 or more pass.
    return whole && n >= 0;
}

Json skuValue(const QString& typed) {
    const QString sku = typed.trimmed();
    // A blank SKU is sent as JSON null.
    return sku.isEmpty() ? Json(nullptr) : Json(sku.toStdString());
}

Json extraCategoryIds(const QStringList& ids, const std::optional<QString>& mainCategory) {
    Json out = Json::array();
    for (const QString& id : ids)
        if (!mainCategory || id != *mainCategory) out.push_back(id.toStdString());
    return out;
}

Json updateKeys(const Json& composed, bool descriptionChanged, bool costCleared) {
    Json out = Json::object();
    for (auto it = composed.begin(); it != composed.end(); ++it) {
        // Description is sent only when changed.
        if (it.key() == "description" && !descriptionChanged) continue;
        out[it.key()] = it.value();
        // cost_price null is added only when the body has "base_price".
        if (it.key() == "base_price" && costCleared) out["cost_price"] = nullptr;
    }
    return out;
}

}  // namespace product_draft
