#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "core/json.h"
#include "models/category_pricing.h"
#include "models/product.h"
#include "services/service_common.h"

// The optional values of a product body (create and update).
struct ProductBodyExtras {
    std::optional<double> costPrice;
    std::optional<double> compareAtPrice;
    std::optional<QString> categoryId;
    // Null reads as empty. (Null members also keep a defaulted argument free of heap data,
    // which GCC 12 may destroy twice when the call sits inside a co_await.)
    Json checkoutFields;  // list
    Json countryPrices;   // object
    // Further keys the editor sends; they come first in the body.
    Json extra;  // object
};

// The values of a bulk price change, for both the preview and the application.
struct BulkPriceValues {
    std::optional<QString> categoryId;
    bool compareAt = false;
    bool cost = false;
    QString mode;   // "multiply", "percent" or "markup"
    QString scope;  // "all" or "category"
    bool setAuto = false;
    double rounding = 0;
    std::optional<double> value;
};

struct PricingSettingsUpdate {
    QString message;
    int repriced = 0;
    PricingSettings settings;
};

struct SaleCurrencyUpdate {
    QString message;
    PricingSettings settings;
};

struct BulkPriceApplied {
    int changed = 0;
    QString message;
};

// Products, categories and pricing of the store API.
class ProductsService {
public:
    static QCoro::Task<services::Page<Product>> list(std::optional<QString> search = std::nullopt,
                                                     std::optional<QString> status = std::nullopt,
                                                     std::optional<QString> categoryId = std::nullopt,
                                                     int page = 1);
    static QCoro::Task<Product> detail(QString id);

    // The new product's id, or none when the answer names none.
    static QCoro::Task<std::optional<QString>> createProduct(bool published, QString name, QString description,
                                                             double basePrice, bool trackInventory, Json variants,
                                                             QStringList imagePaths, ProductBodyExtras extras = {});
    static QCoro::Task<> updateProduct(QString id, bool published, QString name, QString description,
                                       double basePrice, bool trackInventory, Json variants,
                                       QStringList newImagePaths, ProductBodyExtras extras = {},
                                       std::optional<bool> autoPrice = std::nullopt);
    // The bodies the two calls send (exposed for the editor's checks and tests).
    static Json createBody(bool published, const QString& name, const QString& description, double basePrice,
                           bool trackInventory, const Json& variants, const ProductBodyExtras& extras);
    static Json updateBody(bool published, const QString& name, const QString& description, double basePrice,
                           bool trackInventory, const Json& variants, const ProductBodyExtras& extras,
                           std::optional<bool> autoPrice);

    // A product proposed elsewhere (the assistant's "name", "description", "price", "stock")
    // published with one picture and one default variant that holds the stock (0 when none).
    // A price that is not a number or a stock that is not whole fails before anything is sent,
    // with a text for the merchant.
    static QCoro::Task<std::optional<QString>> createProposed(Json proposal, QString imagePath);
    // The body createProposed sends.
    static Json proposedBody(const Json& proposal, bool trackInventory);

    // `delete` is a reserved word in C++.
    static QCoro::Task<> del(QString id);
    static QCoro::Task<> deleteImage(QString productId, QString imageId);
    static QCoro::Task<> toggleStatus(QString id, bool active);
    // The copy's id, "" when the answer names none.
    static QCoro::Task<QString> duplicate(QString id);
    // The number of products affected.
    static QCoro::Task<int> bulk(QString action, QStringList productIds, std::optional<QString> status = std::nullopt,
                                 std::optional<QString> categoryId = std::nullopt,
                                 std::optional<QString> value = std::nullopt);

    static QCoro::Task<std::vector<ProductCategory>> categories();
    static QCoro::Task<std::vector<ManageCategory>> manageCategories();
    static QCoro::Task<ProductCategory> createCategory(QString name);
    // The new category's id ("" when the answer names none; no image is uploaded then).
    static QCoro::Task<QString> createCategoryFull(std::optional<QString> imagePath, QString name,
                                                   std::optional<QString> parentId);
    static QCoro::Task<> updateCategoryFull(QString id, std::optional<QString> imagePath, QString name,
                                            std::optional<QString> parentId);
    static QCoro::Task<> uploadCategoryImage(QString id, QString path);
    static QCoro::Task<> deleteCategory(QString id);
    static QCoro::Task<> setCategoryFeatured(QString id, bool featured);

    // ---- pricing
    static QCoro::Task<PricingSettings> pricingSettings();
    static QCoro::Task<PricingSettingsUpdate> updatePricingSettings(std::optional<double> markup, double rounding,
                                                                    std::optional<bool> enabled = std::nullopt,
                                                                    bool repriceAuto = false);
    static QCoro::Task<SaleCurrencyUpdate> updateSaleCurrency(std::optional<double> rate,
                                                              std::optional<QString> saleCurrency);
    static QCoro::Task<BulkPricePreview> previewBulkPrices(BulkPriceValues values);
    static QCoro::Task<BulkPriceApplied> applyBulkPrices(BulkPriceValues values);
    static Json bulkPriceBody(const BulkPriceValues& values, bool preview);
    static QCoro::Task<std::vector<PriceAdjustment>> priceHistory();
    static QCoro::Task<QString> undoPriceAdjustment(QString id);
    // Never fails: none for any failure or an answer without a "data" object.
    static QCoro::Task<std::optional<Json>> fxGuard();

    // ---- product editor
    // The update with a body the editor composed (updateBody, then the editor's own rules on
    // which keys go); the new pictures follow only once the PUT succeeded.
    static QCoro::Task<> updateProductBody(QString id, Json body, QStringList newImagePaths);
};
