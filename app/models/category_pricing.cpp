/*
 * Turns server objects into the category row, the store's pricing settings, the bulk price change
 * history and preview, and the per-country price rules, all through the model_util readers.
 * Besides reading, PricingSettings suggests a selling price from a cost and labels rounding steps,
 * PriceAdjustment builds its own history line, and the country rules go back to JSON for bodies
 * sent to the server.
 */
#include "models/category_pricing.h"

#include <cmath>

#include "models/checkout_figures.h"
#include "models/model_util.h"

using namespace model_util;

ManageCategory ManageCategory::fromJson(const Json& j) {
    ManageCategory c;
    c.id = text(j, "id");
    c.name = text(j, "name");
    c.slug = text(j, "slug");
    c.productsCount = integer(j, "products_count");
    c.isActive = flagOn(j, "is_active");
    c.isFeatured = flag(j, "is_featured");
    c.parentId = optText(j, "parent_id");
    c.imageUrl = optText(j, "image_url");
    return c;
}

ManageCategory ManageCategory::copyWith(bool featured) const {
    ManageCategory c = *this;
    c.isFeatured = featured;
    return c;
}

PricingSettings PricingSettings::fromJson(const Json& j) {
    PricingSettings s;
    s.baseCurrency = optText(j, "base_currency");
    s.saleCurrency = optText(j, "sale_currency");
    s.saleRate = optReal(j, "sale_rate");
    s.markup = optReal(j, "markup");
    s.rounding = real(j, "rounding");
    // The steps are numbers, not objects: every element is read as a real.
    for (const Json& step : strictArray(j, "rounding_steps"))
        s.roundingSteps.push_back(formatters::asDouble(step));
    s.autoCount = integer(j, "auto_count");
    s.autoFollowing = integer(j, "auto_following");
    s.enabled = flag(j, "enabled");
    return s;
}

// A missing or non-positive cost (the negated comparison also turns away NaN) or a missing or
// negative markup gives no suggestion. Example: cost 10, markup 25 gives 12.5; with rounding 5,
// round(2.5) is 3, so the price is 15, then round2 keeps 15.
std::optional<double> PricingSettings::priceFrom(std::optional<double> cost) const {
    if (!cost || !(*cost > 0) || !markup || *markup < 0) return std::nullopt;
    double p = *cost * (1 + *markup / 100);
    if (rounding > 0) {
        // std::round sends halves away from zero. With cost 1, markup 0 and rounding 5, round(0.2)
        // is 0, so the guard below raises the price to one step, 5.
        double r = std::round(p / rounding) * rounding;
        // A positive price never rounds down to nothing.
        if (!(r > 0) && p > 0) r = rounding;
        p = r;
    }
    return checkout::round2(p);
}

// A step of zero, a negative step or NaN all read as no rounding.
QString PricingSettings::roundingLabel(double step) {
    return step > 0 ? QStringLiteral("لأقرب ") + Fmt::trimNum(step) : QStringLiteral("بلا تقريب");
}

PriceAdjustment PriceAdjustment::fromJson(const Json& j) {
    PriceAdjustment a;
    a.id = text(j, "id");
    a.mode = text(j, "mode");
    a.value = optReal(j, "value");
    a.productsCount = integer(j, "products_count");
    const Json& options = json::field(j, "options");
    // The scope is taken only when options is an object carrying it; otherwise it stays absent and
    // the label gets no suffix.
    if (options.is_object() && present(options, "scope")) a.scope = text(options, "scope");
    a.undone = present(j, "undone_at");
    a.createdAt = time(j, "created_at");
    return a;
}

// Without a value, w is empty, so the multiply and purchase-price forms end in an empty number. An
// unknown scope also adds no suffix.
QString PriceAdjustment::label() const {
    const QString w = value ? Fmt::trimNum(*value) : QString();
    QString suffix;
    if (scope == QLatin1String("category"))
        suffix = QStringLiteral(" (فئة)");
    else if (scope == QLatin1String("selected"))
        suffix = QStringLiteral(" (منتجات محدّدة)");
    else if (scope == QLatin1String("auto"))
        suffix = QStringLiteral(" (المسعّرة آلياً)");

    if (mode == QLatin1String("multiply")) return QStringLiteral("ضرب الأسعار × ") + w + suffix;
    // The sign picks the word and the number is shown without it: -10 reads as a decrease of 10٪.
    // A missing value counts as 0 and reads as an increase of 0٪.
    if (mode == QLatin1String("percent")) {
        const double v = value.value_or(0);
        return (v >= 0 ? QStringLiteral("زيادة") : QStringLiteral("تخفيض")) + QLatin1Char(' ') +
               Fmt::trimNum(std::fabs(v)) + QStringLiteral("٪") + suffix;
    }
    // Every mode other than multiply and percent reads as purchase price plus profit.
    return QStringLiteral("من سعر الشراء + ") + w + QStringLiteral("٪ ربح") + suffix;
}

BulkPricePreview BulkPricePreview::fromJson(const Json& j) {
    BulkPricePreview b;
    b.products = integer(j, "products");
    b.changed = integer(j, "changed");
    b.skippedNoCost = integer(j, "skipped_no_cost");
    b.skippedAuto = integer(j, "skipped_auto");
    b.samples = objectList<PriceSample>(j, "samples", [](const Json& s) {
        return PriceSample{text(s, "name"), real(s, "before"), real(s, "after")};
    });
    return b;
}

// Country and currency are upper-cased so that comparisons and saving see one spelling. An empty
// currency stays absent, and toJson writes it as null.
CountryPricingRule CountryPricingRule::fromJson(const Json& j) {
    CountryPricingRule r;
    r.country = text(j, "country").toUpper();
    r.adjustPercent = real(j, "adjust_percent");
    const QString currency = text(j, "currency").toUpper();
    if (!currency.isEmpty()) r.currency = currency;
    r.rate = optReal(j, "rate");
    r.roundTo = optReal(j, "round_to");
    return r;
}

namespace {
Json orNull(const std::optional<double>& v) {
    return v ? Json(*v) : Json();
}
}  // namespace

// All five keys are always written, so a cleared currency, rate or rounding reaches the server as
// null rather than being dropped.
Json CountryPricingRule::toJson() const {
    Json j = Json::object();
    j["country"] = country.toStdString();
    j["adjust_percent"] = adjustPercent;
    j["currency"] = currency ? Json(currency->toStdString()) : Json();
    j["rate"] = orNull(rate);
    j["round_to"] = orNull(roundTo);
    return j;
}

CountryPricing CountryPricing::fromJson(const Json& j) {
    CountryPricing c;
    c.enabled = flag(j, "enabled");
    c.rules = objectList<CountryPricingRule>(j, "rules");
    return c;
}

// Rules are written in their list order, each through its own toJson.
Json CountryPricing::toJson() const {
    Json list = Json::array();
    for (const auto& r : rules) list.push_back(r.toJson());
    Json j = Json::object();
    j["enabled"] = enabled;
    j["rules"] = std::move(list);
    return j;
}
