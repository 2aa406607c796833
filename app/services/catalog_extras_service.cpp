/*
 * Reads and writes the product editor's extras on the store API: tags, a product's bundle lines
 * and variant picture refs, bundle search, variant pictures and the store pop-up. Parsing is
 * forgiving: listAt turns a missing or non-list field into an empty list, textOrNone turns null
 * into none, and non-object rows are skipped. Pure functions (payload, bundlePicks, popupDefaults,
 * popupFrom) build or read JSON, and each coroutine wraps one ApiClient call around them. Pop-up
 * reads and saves both go through the settings endpoint and come back through popupFrom.
 */
#include "services/catalog_extras_service.h"

#include <algorithm>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/formatters.h"
#include "core/text_fields.h"

namespace {

// Each id goes through ApiClient::pathSegment before being joined into the path.
QString productPath(const QString& id) { return QStringLiteral("/dashboard/products/") + ApiClient::pathSegment(id); }

QString variantImagePath(const QString& productId, const QString& variantId) {
    return productPath(productId) + QStringLiteral("/variants/") + ApiClient::pathSegment(variantId) +
           QStringLiteral("/image");
}

const Json& listAt(const Json& obj, std::string_view key) {
    // A function-local static lets the function return a reference for a missing key without it
    // dangling.
    static const Json empty = Json::array();
    const Json& v = json::field(obj, key);
    return v.is_array() ? v : empty;
}

std::optional<QString> textOrNone(const Json& v) {
    // Only null maps to none; an empty string stays "".
    if (v.is_null()) return std::nullopt;
    return formatters::asString(v);
}

std::optional<QString> imageIdOf(const Json& answer) {
    const Json& data = json::field(answer, "data");
    if (!data.is_object()) return std::nullopt;
    return textOrNone(json::field(data, "image_id"));
}

VariantImageRef variantRef(const Json& v) {
    VariantImageRef r;
    r.id = formatters::asString(json::field(v, "id"));
    r.name = formatters::asString(json::field(v, "name"));
    const Json& options = json::field(v, "options");
    if (options.is_object()) {
        for (auto it = options.begin(); it != options.end(); ++it)
            r.options.emplace_back(QString::fromStdString(it.key()), formatters::asString(it.value()));
    }
    r.imageId = textOrNone(json::field(v, "image_id"));
    r.isActive = json::field(v, "is_active") != Json(false);
    return r;
}

}  // namespace

BundleLine BundleLine::fromJson(const Json& j) {
    BundleLine line;
    line.variantId = formatters::asString(json::field(j, "variant_id"));
    line.productName = formatters::asString(json::field(j, "product_name"));
    const QString variantName = formatters::asString(json::field(j, "variant_name"));
    // "Shirt" with variant "Red" becomes "Shirt — Red". An empty name or "Default" adds nothing.
    if (!variantName.isEmpty() && variantName != QLatin1String("Default"))
        line.productName += QString::fromUtf8(" — ") + variantName;
    line.unitPrice = formatters::asDouble(json::field(j, "unit_price"));
    line.imageUrl = textOrNone(json::field(j, "image_url"));
    const int64_t quantity = formatters::asInt(json::field(j, "quantity"));
    // The quantity is clamped to 1..1,000,000: 0, negatives or an absent value give 1, and
    // 2,000,000 gives 1,000,000. std::min runs on int64 before the cast, so the cast cannot
    // overflow.
    line.quantity = quantity >= 1 ? static_cast<int>(std::min<int64_t>(quantity, 1'000'000)) : 1;
    return line;
}

ProductExtras ProductExtras::fromProduct(const Json& product) {
    ProductExtras x;
    // A non-object product is kept as an empty object, so raw is always an object.
    x.raw = product.is_object() ? product : Json::object();
    for (const Json& t : listAt(product, "tags")) x.tags << formatters::asString(t);
    x.isBundle = json::field(product, "is_bundle") == Json(true);
    for (const Json& item : listAt(product, "bundle_items"))
        if (item.is_object()) x.bundleLines.push_back(BundleLine::fromJson(item));
    for (const Json& v : listAt(product, "variants"))
        if (v.is_object()) x.variantRefs.push_back(variantRef(v));
    // A missing or non-list "price_tiers" becomes an empty list.
    x.priceTiers = listAt(product, "price_tiers");
    return x;
}

QCoro::Task<std::vector<TagSuggestion>> CatalogExtras::tags() {
    const QString path = QStringLiteral("/dashboard/product-tags");
    Json answer;
    try {
        answer = co_await ApiClient::get(path);
    } catch (const ApiException&) {
        // Any ApiException gives no suggestions; other exceptions propagate.
        co_return std::vector<TagSuggestion>{};
    }
    std::vector<TagSuggestion> out;
    for (const Json& t : listAt(answer, "data")) {
        if (!t.is_object()) continue;
        out.push_back({formatters::asString(json::field(t, "name")), formatters::asInt(json::field(t, "count"))});
    }
    co_return out;
}

QCoro::Task<ProductExtras> CatalogExtras::productExtras(QString productId) {
    const QString path = productPath(productId);
    const Json answer = co_await ApiClient::get(path);
    const Json& data = json::field(answer, "data");
    // The product is taken from "data" only when the top level has no "id" and "data" is an
    // object. Otherwise the answer itself is read as the product.
    const bool wrapped = json::field(answer, "id").is_null() && data.is_object();
    co_return ProductExtras::fromProduct(wrapped ? data : answer);
}

Json CatalogExtras::payload(bool isBundle, const std::vector<BundleLine>& lines, const QStringList& tags) {
    Json tagList = Json::array();
    for (const QString& t : tags) tagList.push_back(t.toStdString());
    Json items = Json::array();
    // A non-bundle still sends "bundle_items", as an empty list.
    if (isBundle) {
        for (const BundleLine& line : lines)
            items.push_back({{"variant_id", line.variantId.toStdString()}, {"quantity", line.quantity}});
    }
    return {{"tags", tagList}, {"is_bundle", isBundle}, {"bundle_items", items}};
}

std::vector<BundlePick> CatalogExtras::bundlePicks(const Json& answer, const std::optional<QString>& excludeId) {
    std::vector<BundlePick> out;
    for (const Json& p : listAt(answer, "data")) {
        if (!p.is_object()) continue;
        // Bundles are never offered, and neither is the product named by excludeId.
        if (json::field(p, "is_bundle") == Json(true)) continue;
        if (excludeId && formatters::asString(json::field(p, "id")) == *excludeId) continue;
        const Json& base = json::field(p, "base_price");
        double basePrice = 0;
        // base_price may be a number or a string; anything else gives 0.
        if (base.is_number()) basePrice = base.get<double>();
        else if (base.is_string()) basePrice = formatters::asDouble(base);
        BundlePick pick;
        for (const Json& v : listAt(p, "variants")) {
            if (!v.is_object() || json::field(v, "is_active") == Json(false)) continue;
            const Json& price = json::field(v, "price");
            pick.variants.push_back({formatters::asString(json::field(v, "id")),
                                     formatters::asString(json::field(v, "name")),
                                     price.is_null() ? basePrice : formatters::asDouble(price)});
        }
        // A product with no active variants is dropped entirely.
        if (pick.variants.empty()) continue;
        const Json& images = listAt(p, "images");
        // Only the first image is used, and only when it is an object.
        if (!images.empty() && images[0].is_object()) pick.imageUrl = textOrNone(json::field(images[0], "url"));
        pick.name = formatters::asString(json::field(p, "name"));
        out.push_back(std::move(pick));
    }
    return out;
}

QCoro::Task<std::vector<BundlePick>> CatalogExtras::searchForBundle(QString query, std::optional<QString> excludeId) {
    TextFields params;
    const QString q = query.trimmed();
    if (!q.isEmpty()) params.set(QStringLiteral("search"), q);
    // Each search asks for at most 20 products.
    params.set(QStringLiteral("per_page"), QStringLiteral("20"));
    const QString path = QStringLiteral("/dashboard/products");
    const Json answer = co_await ApiClient::get(path, params);
    co_return bundlePicks(answer, excludeId);
}

QCoro::Task<std::optional<QString>> CatalogExtras::setVariantImage(QString productId, QString variantId,
                                                                   std::optional<QString> imageId) {
    const QString path = variantImagePath(productId, variantId);
    // none is sent as an explicit JSON null, not as a missing key.
    const Json body = {{"image_id", imageId ? Json(imageId->toStdString()) : Json(nullptr)}};
    const Json answer = co_await ApiClient::post(path, body);
    co_return imageIdOf(answer);
}

QCoro::Task<std::optional<QString>> CatalogExtras::uploadVariantImage(QString productId, QString variantId,
                                                                      QString filePath) {
    const QString path = variantImagePath(productId, variantId);
    const TextFields none;
    const QStringList files{filePath};
    // The file goes in the multipart field "image", with no text fields.
    const Json answer = co_await ApiClient::postMultipart(path, none, files, QStringLiteral("image"));
    co_return imageIdOf(answer);
}

Json CatalogExtras::popupDefaults() {
    return {{"enabled", false},   {"title", ""},          {"body", ""},          {"image_url", ""},
            {"button_text", ""},  {"button_link", ""},    {"coupon_code", ""},   {"delay_seconds", 3},
            {"frequency", "once"}, {"pages", "home"}};
}

Json CatalogExtras::popupFrom(const Json& answer) {
    Json record = popupDefaults();
    const Json& data = json::field(answer, "data");
    if (!data.is_object()) return record;
    const Json& stored = json::field(data, "popup");
    if (!stored.is_object()) return record;
    // Stored keys overwrite the defaults, and unknown keys are kept too. Stored
    // {"enabled":true,"x":1} gives the ten defaults with enabled true, plus "x".
    for (auto it = stored.begin(); it != stored.end(); ++it) record[it.key()] = it.value();
    return record;
}

QCoro::Task<Json> CatalogExtras::popup() {
    const QString path = QStringLiteral("/dashboard/settings");
    const Json answer = co_await ApiClient::get(path);
    co_return popupFrom(answer);
}

QCoro::Task<Json> CatalogExtras::savePopup(Json record) {
    const QString path = QStringLiteral("/dashboard/settings");
    const Json body = {{"popup", record}};
    // The save answer is read the same way, so the caller gets the server's view of the record.
    const Json answer = co_await ApiClient::put(path, body);
    co_return popupFrom(answer);
}

QCoro::Task<QString> CatalogExtras::uploadPopupImage(QString filePath) {
    const QString path = QStringLiteral("/dashboard/settings/section-image");
    const TextFields none;
    const QStringList files{filePath};
    const Json answer = co_await ApiClient::postMultipart(path, none, files, QStringLiteral("image"));
    const Json& data = json::field(answer, "data");
    co_return data.is_object() ? formatters::asString(json::field(data, "url")) : QString();
}
