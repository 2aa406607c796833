#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

#include "core/json.h"

// A tag offered while typing, with how many products carry it.
struct TagSuggestion {
    QString name;
    int64_t count = 0;
};

// One product variant inside a bundle. The name, price and picture are display data only.
struct BundleLine {
    QString variantId;
    QString productName;
    double unitPrice = 0;
    std::optional<QString> imageUrl;
    int quantity = 1;

    static BundleLine fromJson(const Json& j);
};

// A product the bundle picker offers: its active variants with their prices.
struct BundlePick {
    struct Variant {
        QString id;
        QString name;
        double price = 0;
    };
    QString name;
    std::optional<QString> imageUrl;
    std::vector<Variant> variants;
};

// One variant of a stored product as the variant pictures card sees it.
struct VariantImageRef {
    QString id;
    QString name;
    std::vector<std::pair<QString, QString>> options;
    std::optional<QString> imageId;
    bool isActive = true;  // only an explicit false switches it off
};

// What the product editor keeps of a stored product beside the product record.
struct ProductExtras {
    Json raw = Json::object();
    QStringList tags;
    bool isBundle = false;
    std::vector<BundleLine> bundleLines;
    std::vector<VariantImageRef> variantRefs;
    Json priceTiers = Json::array();

    static ProductExtras fromProduct(const Json& product);
};

// The product editor's extras on the store API: tags, a stored product's extras, the
// extras of the save body, the bundle search, variant pictures and the store pop-up.
class CatalogExtras {
public:
    // Suggestions in the server's order; a server failure gives none.
    static QCoro::Task<std::vector<TagSuggestion>> tags();
    static QCoro::Task<ProductExtras> productExtras(QString productId);
    // {"tags", "is_bundle", "bundle_items"}: the lines only for a bundle, else an empty list.
    static Json payload(bool isBundle, const std::vector<BundleLine>& lines, const QStringList& tags);
    static QCoro::Task<std::vector<BundlePick>> searchForBundle(QString query, std::optional<QString> excludeId);
    // The image id the server answers with (none returns the variant to the product's picture).
    static QCoro::Task<std::optional<QString>> setVariantImage(QString productId, QString variantId,
                                                               std::optional<QString> imageId);
    static QCoro::Task<std::optional<QString>> uploadVariantImage(QString productId, QString variantId,
                                                                  QString filePath);
    // The pop-up record: the ten known keys with their defaults, overlaid by what is stored.
    static QCoro::Task<Json> popup();
    static QCoro::Task<Json> savePopup(Json record);
    // The stored image's address, "" when the answer names none.
    static QCoro::Task<QString> uploadPopupImage(QString filePath);

    static Json popupDefaults();
    static Json popupFrom(const Json& answer);
    static std::vector<BundlePick> bundlePicks(const Json& answer, const std::optional<QString>& excludeId);
};
