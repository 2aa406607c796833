/*
 * Calls the dashboard's product, category and pricing endpoints and turns their JSON answers into
 * records. Product bodies are built by createBody and updateBody, both starting from
 * productBodyStart. createProduct and updateProduct send those bodies, as multipart when images
 * come along. Calls that create, update, delete, duplicate or bulk-change products bump the
 * products change notice after the server answers, and most of them also bump the stock notice.
 * list decodes pages of more than kDecodeOnWorkerFrom rows on the thread pool and carries any
 * decoding exception back to the awaiting caller.
 */
#include "services/products_service.h"
#include "core/worker_result.h"
#include "services/change_notices.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>
#include <utility>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/formatters.h"

namespace {

// Pages longer than this are decoded off the window's thread.
constexpr size_t kDecodeOnWorkerFrom = 200;

// Every id placed in a path goes through pathSegment, both here and in the path helpers below.
QString productsSeg(const QString& id) { return ApiClient::pathSegment(id); }

QString productsProductPath(const QString& id) { return QStringLiteral("/dashboard/products/") + productsSeg(id); }
QString categoryPath(const QString& id) { return QStringLiteral("/dashboard/categories-manage/") + productsSeg(id); }

// published maps to "active" and anything else to "draft". toggleStatus uses the same mapping.
QString statusOf(bool published) { return published ? QStringLiteral("active") : QStringLiteral("draft"); }

// Reads a JSON value as id text; none when absent or null.
std::optional<QString> idText(const Json& value) {
    // Null gives none, but any other value goes through asString. An id that reads as empty text
    // therefore comes back as an empty string, and createProduct treats that the same as none.
    if (value.is_null()) return std::nullopt;
    return formatters::asString(value);
}

// The body starts from extras.extra when it is an object, so the caller's extra fields are sent.
// name and base_price are then written over it, replacing any keys of the same name in extra.
// cost_price is added only when it is given.
Json productBodyStart(const ProductBodyExtras& extras, const QString& name, double basePrice) {
    Json body = extras.extra.is_object() ? extras.extra : Json::object();
    body["name"] = name.toStdString();
    body["base_price"] = static_cast<double>(basePrice);
    if (extras.costPrice) body["cost_price"] = *extras.costPrice;
    return body;
}

// True only for an array or object with at least one element. Text, numbers and null all count as
// empty here.
bool nonEmpty(const Json& value) { return (value.is_array() || value.is_object()) && !value.empty(); }

}  // namespace


QCoro::Task<services::Page<Product>> ProductsService::list(std::optional<QString> search, std::optional<QString> status,
                                                           std::optional<QString> categoryId, int page) {
    TextFields query;
    services::addFilter(query, QStringLiteral("search"), search);
    services::addFilter(query, QStringLiteral("status"), status);
    // addFilter is used for each optional filter, so an absent filter is left to that helper. page
    // and per_page are always set.
    services::addFilter(query, QStringLiteral("category_id"), categoryId);
    query.set(QStringLiteral("page"), QString::number(page));
    query.set(QStringLiteral("per_page"), services::kPageSize20);
    const QString path = QStringLiteral("/dashboard/products");
    // answer is not const because it is moved into the worker lambda below.
    Json answer = co_await ApiClient::get(path, query);
    services::Page<Product> result;
    // lastPage is read before answer can be moved away.
    result.lastPage = services::lastPageByMeta(answer);
    const Json& data = json::field(answer, "data");
    // Only a data array of more than 200 rows goes to the pool. With 200 rows or fewer, or when
    // data is not an array, the page is decoded on the current thread.
    if (data.is_array() && data.size() > kDecodeOnWorkerFrom) {
        // A large page is turned into records on the thread pool, as its JSON was parsed.
        using Decoded = std::pair<std::vector<Product>, std::exception_ptr>;
        // The answer is moved into the lambda, so nothing reads it after this point.
        auto decoding = async::takeResult(QtConcurrent::run([page = std::move(answer)] {
            Decoded out;
            // An exception is caught inside the worker and returned as an exception_ptr. It is
            // rethrown below on the awaiting side, so the caller sees the same error the inline
            // path would raise.
            try {
                out.first = services::listOf<Product>(page);
            } catch (...) {
                out.second = std::current_exception();
            }
            return out;
        }));
        Decoded decoded = co_await std::move(decoding);
        if (decoded.second) std::rethrow_exception(decoded.second);
        result.items = std::move(decoded.first);
    } else {
        result.items = services::listOf<Product>(answer);
    }
    co_return result;
}

QCoro::Task<Product> ProductsService::detail(QString id) {
    const QString path = productsProductPath(id);
    const Json answer = co_await ApiClient::get(path);
    // An answer with an id at its top level is taken as the product itself. Otherwise the data
    // object is used, or the whole answer when data is not an object.
    if (!json::field(answer, "id").is_null()) co_return Product::fromJson(answer);
    const Json& data = json::field(answer, "data");
    co_return Product::fromJson(data.is_object() ? data : answer);
}

Json ProductsService::createBody(bool published, const QString& name, const QString& description, double basePrice,
                                 bool trackInventory, const Json& variants, const ProductBodyExtras& extras) {
    // For a new product, auto_price is always false. compare_at_price and category_id are sent
    // only when given, and the description only when it is non-empty after trimming.
    // checkout_fields and country_prices are sent only when nonEmpty holds. variants falls back to
    // an empty array.
    Json body = productBodyStart(extras, name, basePrice);
    body["auto_price"] = false;
    if (extras.compareAtPrice) body["compare_at_price"] = *extras.compareAtPrice;
    if (extras.categoryId) services::putIfNotEmpty(body, "category_id", *extras.categoryId);
    services::putTrimmedIfNotEmpty(body, "description", description);
    body["status"] = statusOf(published).toStdString();
    body["track_inventory"] = trackInventory;
    body["variants"] = variants.is_array() ? variants : Json::array();
    if (nonEmpty(extras.checkoutFields)) body["checkout_fields"] = extras.checkoutFields;
    if (nonEmpty(extras.countryPrices)) body["country_prices"] = extras.countryPrices;
    return body;
}

Json ProductsService::updateBody(bool published, const QString& name, const QString& description, double basePrice,
                                 bool trackInventory, const Json& variants, const ProductBodyExtras& extras,
                                 std::optional<bool> autoPrice) {
    // Unlike createBody, this body always carries compare_at_price, the trimmed description,
    // checkout_fields and country_prices. When a value is absent it goes out as null, empty text,
    // [] or {} instead of being left out.
    Json body = productBodyStart(extras, name, basePrice);
    // markup_percent is sent as null only together with a given autoPrice. Without autoPrice,
    // neither key is sent.
    if (autoPrice) {
        body["auto_price"] = *autoPrice;
        body["markup_percent"] = nullptr;
    }
    body["compare_at_price"] = extras.compareAtPrice ? Json(*extras.compareAtPrice) : Json(nullptr);
    // As in createBody, category_id is included only when it is given and putIfNotEmpty lets it
    // through.
    if (extras.categoryId) services::putIfNotEmpty(body, "category_id", *extras.categoryId);
    body["description"] = description.trimmed().toStdString();
    body["status"] = statusOf(published).toStdString();
    body["track_inventory"] = trackInventory;
    body["variants"] = variants.is_array() ? variants : Json::array();
    body["checkout_fields"] = extras.checkoutFields.is_array() ? extras.checkoutFields : Json::array();
    body["country_prices"] = extras.countryPrices.is_object() ? extras.countryPrices : Json::object();
    return body;
}

QCoro::Task<std::optional<QString>> ProductsService::createProduct(bool published, QString name, QString description,
                                                                   double basePrice, bool trackInventory, Json variants,
                                                                   QStringList imagePaths, ProductBodyExtras extras) {
    const Json body = createBody(published, name, description, basePrice, trackInventory, variants, extras);
    const QString path = QStringLiteral("/dashboard/products");
    Json answer;
    // With images, each top-level key of the JSON body is flattened into multipart text fields and
    // posted with the files. Without images, the body goes as plain JSON.
    if (!imagePaths.isEmpty()) {
        TextFields fields;
        for (auto it = body.begin(); it != body.end(); ++it) {
            services::flattenForMultipart(fields, QString::fromStdString(it.key()), it.value());
        }
        answer = co_await ApiClient::postMultipart(path, fields, imagePaths);
    } else {
        answer = co_await ApiClient::post(path, body);
    }
    // The new id is looked for at the top level first, then inside data. A missing or empty id
    // returns none. The notices are bumped either way, because the post itself already succeeded.
    std::optional<QString> id = idText(json::field(answer, "id"));
    if (!id) {
        const Json& data = json::field(answer, "data");
        if (data.is_object()) id = idText(json::field(data, "id"));
    }
    services::changes::products().bump();
    services::changes::stock().bump();
    if (!id || id->isEmpty()) co_return std::nullopt;
    co_return id;
}

namespace {

// The parts of a proposed product that its body is made of.
struct ProposedProduct {
    QString name, description;
    double price = 0;
    Json variants;
};

// price must be a JSON number, and stock must be absent, null or an integer; otherwise a
// UserFacingError is thrown. For example, stock 2.5 or "3" is refused, and null becomes
// initial_stock 0. A single active variant carries that stock.
ProposedProduct readProposedProduct(const Json& proposal) {
    const Json& price = json::field(proposal, "price");
    if (!price.is_number()) throw UserFacingError(QStringLiteral("السعر غير صالح"));
    const Json& stockValue = json::field(proposal, "stock");
    if (!stockValue.is_null() && !stockValue.is_number_integer()) throw UserFacingError(QStringLiteral("الكمية غير صالحة"));
    Json variant = Json::object();
    variant["name"] = "افتراضي";
    variant["initial_stock"] = stockValue.is_null() ? int64_t{0} : stockValue.get<int64_t>();
    variant["is_active"] = true;
    ProposedProduct p;
    p.name = formatters::asString(json::field(proposal, "name"));
    p.description = formatters::asString(json::field(proposal, "description"));
    p.price = price.get<double>();
    p.variants = Json::array();
    p.variants.push_back(std::move(variant));
    return p;
}

}  // namespace

// Builds the published body a proposal would create, without sending it. It shares
// readProposedProduct with createProposed, so both refuse the same proposals.
Json ProductsService::proposedBody(const Json& proposal, bool trackInventory) {
    const ProposedProduct p = readProposedProduct(proposal);
    return createBody(true, p.name, p.description, p.price, trackInventory, p.variants, {});
}

QCoro::Task<std::optional<QString>> ProductsService::createProposed(Json proposal, QString imagePath) {
    const ProposedProduct p = readProposedProduct(proposal);
    const QStringList images{imagePath};
    // Stock is tracked unless the store is digital or a service. The single image path is sent as
    // the multipart file list.
    const bool track = !ApiClient::isDigitalOrService();
    auto creating = createProduct(true, p.name, p.description, p.price, track, p.variants, images);
    std::optional<QString> id = co_await std::move(creating);
    co_return id;
}

QCoro::Task<> ProductsService::updateProduct(QString id, bool published, QString name, QString description,
                                             double basePrice, bool trackInventory, Json variants,
                                             QStringList newImagePaths, ProductBodyExtras extras,
                                             std::optional<bool> autoPrice) {
    const Json body = updateBody(published, name, description, basePrice, trackInventory, variants, extras, autoPrice);
    const QString path = productsProductPath(id);
    (void)co_await ApiClient::put(path, body);
    services::changes::products().bump();
    services::changes::stock().bump();
    // The body is saved first and new images go in a second call. If the upload throws, the body
    // update stays saved and both notices have already been bumped.
    if (newImagePaths.isEmpty()) co_return;
    const QString imagesPath = path + QStringLiteral("/images");
    const TextFields none;
    (void)co_await ApiClient::postMultipart(imagesPath, none, newImagePaths);
    services::changes::products().bump();
}

QCoro::Task<> ProductsService::del(QString id) {
    const QString path = productsProductPath(id);
    (void)co_await ApiClient::del(path);
    services::changes::products().bump();
    services::changes::stock().bump();
}

QCoro::Task<> ProductsService::deleteImage(QString productId, QString imageId) {
    // Removes one image by its id under the product's path. No change notice is bumped here.
    const QString path = productsProductPath(productId) + QStringLiteral("/images/") + productsSeg(imageId);
    (void)co_await ApiClient::del(path);
}

// Only the products notice is bumped, not the stock one.
QCoro::Task<> ProductsService::toggleStatus(QString id, bool active) {
    Json body = Json::object();
    body["status"] = statusOf(active).toStdString();
    const QString path = productsProductPath(id) + QStringLiteral("/status");
    (void)co_await ApiClient::patch(path, body);
    services::changes::products().bump();
}

QCoro::Task<QString> ProductsService::duplicate(QString id) {
    const QString path = productsProductPath(id) + QStringLiteral("/duplicate");
    const Json answer = co_await ApiClient::post(path, Json::object());
    services::changes::products().bump();
    services::changes::stock().bump();
    // The copy's id is read only from a data object. An answer without one returns an empty id,
    // after the notices have been bumped.
    const Json& data = json::field(answer, "data");
    if (!data.is_object()) co_return QString();
    co_return formatters::asString(json::field(data, "id"));
}

QCoro::Task<int> ProductsService::bulk(QString action, QStringList productIds, std::optional<QString> status,
                                       std::optional<QString> categoryId, std::optional<QString> value) {
    Json body = Json::object();
    body["action"] = action.toStdString();
    Json ids = Json::array();
    for (const QString& id : productIds) ids.push_back(id.toStdString());
    body["product_ids"] = ids;
    services::putIfPresent(body, "status", status);
    // category_id is sent only for move_category, and then always, as null when none is given.
    // status and value are sent only when they are present.
    if (action == QStringLiteral("move_category")) {
        body["category_id"] = categoryId ? Json(categoryId->toStdString()) : Json(nullptr);
    }
    services::putIfPresent(body, "value", value);
    const QString path = QStringLiteral("/dashboard/products/bulk");
    const Json answer = co_await ApiClient::post(path, body);
    services::changes::products().bump();
    services::changes::stock().bump();
    // The count is the first non-null of affected, count and changed. When none of them is a
    // number, the number of ids sent is returned; for example, 3 ids give 3.
    Json count = json::field(answer, "affected");
    if (count.is_null()) count = json::field(answer, "count");
    if (count.is_null()) count = json::field(answer, "changed");
    if (count.is_number()) {
        // Truncated toward zero; a figure beyond int is held at its bound, never wrapped.
        const double n = std::trunc(count.get<double>());
        // For example, 7.9 gives 7, -2.6 gives -2, and 3e10 is held at the int maximum.
        co_return static_cast<int>(std::clamp(n, double(std::numeric_limits<int>::min()),
                                              double(std::numeric_limits<int>::max())));
    }
    co_return static_cast<int>(productIds.size());
}

// Reads the same endpoint as manageCategories, but into ProductCategory records.
QCoro::Task<std::vector<ProductCategory>> ProductsService::categories() {
    const QString path = QStringLiteral("/dashboard/categories-manage");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<ProductCategory>(answer);
}

QCoro::Task<std::vector<ManageCategory>> ProductsService::manageCategories() {
    const QString path = QStringLiteral("/dashboard/categories-manage");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<ManageCategory>(answer);
}

QCoro::Task<ProductCategory> ProductsService::createCategory(QString name) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    const QString path = QStringLiteral("/dashboard/categories-manage");
    const Json answer = co_await ApiClient::post(path, body);
    // The new category is built from services::dataObject of the answer.
    co_return ProductCategory::fromJson(services::dataObject(answer));
}

QCoro::Task<QString> ProductsService::createCategoryFull(std::optional<QString> imagePath, QString name,
                                                         std::optional<QString> parentId) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    if (parentId) services::putIfNotEmpty(body, "parent_id", *parentId);
    const QString path = QStringLiteral("/dashboard/categories-manage");
    const Json answer = co_await ApiClient::post(path, body);
    QString id;
    const Json& data = json::field(answer, "data");
    // The id is taken only from a data object with a non-null id. When no id comes back the image
    // upload is skipped, so the category exists without its image.
    if (data.is_object() && !json::field(data, "id").is_null()) id = formatters::asString(data["id"]);
    if (imagePath && !id.isEmpty()) co_await uploadCategoryImage(id, *imagePath);
    co_return id;
}

QCoro::Task<> ProductsService::updateCategoryFull(QString id, std::optional<QString> imagePath, QString name,
                                                  std::optional<QString> parentId) {
    Json body = Json::object();
    body["name"] = name.toStdString();
    // parent_id is always sent, as null when it is absent, while createCategoryFull leaves it out
    // in that case.
    body["parent_id"] = parentId ? Json(parentId->toStdString()) : Json(nullptr);
    const QString path = categoryPath(id);
    (void)co_await ApiClient::put(path, body);
    // The image is uploaded only after the update succeeds. A failed upload throws after the name
    // and parent are already saved.
    if (imagePath) co_await uploadCategoryImage(id, *imagePath);
}

QCoro::Task<> ProductsService::uploadCategoryImage(QString id, QString path) {
    const QString target = categoryPath(id) + QStringLiteral("/image");
    const TextFields none;
    const QStringList files{path};
    // The file is sent under the multipart field named image.
    const QString field = QStringLiteral("image");
    (void)co_await ApiClient::postMultipart(target, none, files, field);
}

QCoro::Task<> ProductsService::deleteCategory(QString id) {
    const QString path = categoryPath(id);
    (void)co_await ApiClient::del(path);
}

QCoro::Task<> ProductsService::setCategoryFeatured(QString id, bool featured) {
    Json body = Json::object();
    body["is_featured"] = featured;
    const QString path = categoryPath(id) + QStringLiteral("/featured");
    (void)co_await ApiClient::post(path, body);
}

// ---------------------------------------------------------------- pricing

QCoro::Task<PricingSettings> ProductsService::pricingSettings() {
    const QString path = QStringLiteral("/dashboard/pricing/settings");
    const Json answer = co_await ApiClient::get(path);
    co_return PricingSettings::fromJson(services::dataObjectOrEmpty(answer));
}

QCoro::Task<PricingSettingsUpdate> ProductsService::updatePricingSettings(std::optional<double> markup, double rounding,
                                                                          std::optional<bool> enabled,
                                                                          bool repriceAuto) {
    Json body = Json::object();
    // markup is sent as null when it is absent, and enabled is left out when it is absent.
    // rounding and reprice_auto are always sent.
    body["markup"] = markup ? Json(*markup) : Json(nullptr);
    body["rounding"] = rounding;
    body["reprice_auto"] = repriceAuto;
    if (enabled) body["enabled"] = *enabled;
    const QString path = QStringLiteral("/dashboard/pricing/settings");
    const Json answer = co_await ApiClient::put(path, body);
    PricingSettingsUpdate result;
    result.message = formatters::asString(json::field(answer, "message"));
    // message and repriced come from the top level of the answer, and the settings from its data
    // object, or from an empty one.
    result.repriced = static_cast<int>(formatters::asInt(json::field(answer, "repriced")));
    result.settings = PricingSettings::fromJson(services::dataObjectOrEmpty(answer));
    co_return result;
}

QCoro::Task<SaleCurrencyUpdate> ProductsService::updateSaleCurrency(std::optional<double> rate,
                                                                    std::optional<QString> saleCurrency) {
    Json body = Json::object();
    // Both null: the store sells in its base currency again.
    body["sale_currency"] = saleCurrency ? Json(saleCurrency->toStdString()) : Json(nullptr);
    body["rate"] = rate ? Json(*rate) : Json(nullptr);
    const QString path = QStringLiteral("/dashboard/pricing/sale-currency");
    const Json answer = co_await ApiClient::put(path, body);
    SaleCurrencyUpdate result;
    result.message = services::messageOr(answer, QString());
    result.settings = PricingSettings::fromJson(services::dataObjectOrEmpty(answer));
    co_return result;
}

// Preview and apply share this body and differ only in preview. value is null when absent.
// category_id is sent only for the category scope, as empty text when no id is set. set_auto is
// sent only in markup mode.
Json ProductsService::bulkPriceBody(const BulkPriceValues& v, bool preview) {
    Json body = Json::object();
    body["mode"] = v.mode.toStdString();
    body["value"] = v.value ? Json(*v.value) : Json(nullptr);
    body["rounding"] = v.rounding;
    body["scope"] = v.scope.toStdString();
    if (v.scope == QStringLiteral("category")) body["category_id"] = v.categoryId.value_or(QString()).toStdString();
    body["compare_at"] = v.compareAt;
    body["cost"] = v.cost;
    if (v.mode == QStringLiteral("markup")) body["set_auto"] = v.setAuto;
    body["preview"] = preview;
    return body;
}

QCoro::Task<BulkPricePreview> ProductsService::previewBulkPrices(BulkPriceValues values) {
    const Json body = bulkPriceBody(values, true);
    const QString path = QStringLiteral("/dashboard/pricing/bulk");
    const Json answer = co_await ApiClient::post(path, body);
    co_return BulkPricePreview::fromJson(services::dataObjectOrEmpty(answer));
}

QCoro::Task<BulkPriceApplied> ProductsService::applyBulkPrices(BulkPriceValues values) {
    const Json body = bulkPriceBody(values, false);
    const QString path = QStringLiteral("/dashboard/pricing/bulk");
    const Json answer = co_await ApiClient::post(path, body);
    BulkPriceApplied result;
    // changed is read inside the data object, while message is read at the top level.
    result.changed = static_cast<int>(formatters::asInt(json::field(services::dataObjectOrEmpty(answer), "changed")));
    result.message = formatters::asString(json::field(answer, "message"));
    co_return result;
}

QCoro::Task<std::vector<PriceAdjustment>> ProductsService::priceHistory() {
    const QString path = QStringLiteral("/dashboard/pricing/history");
    const Json answer = co_await ApiClient::get(path);
    co_return services::listOf<PriceAdjustment>(answer);
}

QCoro::Task<QString> ProductsService::undoPriceAdjustment(QString id) {
    // The adjustment id goes through pathSegment before "/undo" is appended.
    const QString path = QStringLiteral("/dashboard/pricing/history/") + productsSeg(id) + QStringLiteral("/undo");
    const Json answer = co_await ApiClient::post(path, Json::object());
    co_return services::messageOr(answer, QString());
}

QCoro::Task<std::optional<Json>> ProductsService::fxGuard() {
    // A failed request, or a data value that is not an object, gives none.
    try {
        const QString path = QStringLiteral("/dashboard/pricing/fx-guard");
        const Json answer = co_await ApiClient::get(path);
        const Json& data = json::field(answer, "data");
        if (data.is_object()) co_return data;
    } catch (...) {
        // The pricing screen simply shows no exchange-rate banner.
    }
    co_return std::nullopt;
}

// Follows the same steps as updateProduct, but sends a body the caller has already built,
// unchanged.
QCoro::Task<> ProductsService::updateProductBody(QString id, Json body, QStringList newImagePaths) {
    const QString path = productsProductPath(id);
    (void)co_await ApiClient::put(path, body);
    services::changes::products().bump();
    services::changes::stock().bump();
    if (newImagePaths.isEmpty()) co_return;
    const QString imagesPath = path + QStringLiteral("/images");
    const TextFields none;
    (void)co_await ApiClient::postMultipart(imagesPath, none, newImagePaths);
    services::changes::products().bump();
}
