#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <type_traits>
#include <vector>

#include "core/json.h"
#include "models/description_format.h"
#include "services/catalog_extras_service.h"
#include "kit/form_part.h"

class QPlainTextEdit;

// What both product forms own and their sections may read and change: the lists that the
// extras read fills and the save sends.
struct ProductFormState {
    bool editing = false;
    QString productId;          // empty in the add form
    QString storeType = QStringLiteral("retail");
    QStringList tags;
    bool isBundle = false;
    std::vector<BundleLine> bundleLines;
    Json priceTiers = Json::array();       // stored tiers, each {"min_qty", "price"}
    QStringList extraCategoryIds;
    Json countryPrices = Json::object();
    Json checkoutFields = Json::array();   // stored field objects
    // The edit form's extras read succeeded; without it, keys it would have filled stay out
    // of the save so nothing stored is wiped.
    bool extrasLoaded = true;
    // Edit form: the stored pictures, ids and URLs position by position, and the re-read of
    // them that a section runs after it stored a new picture on the server.
    QStringList storedImageIds;
    QStringList storedImageUrls;
    std::function<QCoro::Task<>()> reloadStoredImages;
    // The product name as typed now, trimmed.
    std::function<QString()> currentName;
    // Add form: the names of the variant combinations while the variants switch is on
    // (empty while it is off).
    std::function<QStringList()> comboNames;

    // The description's tables; the description field holds one token line per table.
    // The form sets the field and the size labels of its size option before the section
    // for the tables is made.
    std::vector<DescTable> descTables;
    QPlainTextEdit* descriptionField = nullptr;
    std::function<QStringList()> sizeLabels;

    [[nodiscard]] bool hidePhysical() const {
        return storeType == QLatin1String("digital") || storeType == QLatin1String("game_topup");
    }
};

// A form part of the product forms: besides the kit's part it reads the forms' shared state,
// takes a template, and may work on after the product was created.
class FormSection : public kit::FormPart {
    Q_OBJECT
public:
    explicit FormSection(ProductFormState* state, QWidget* parent = nullptr) : kit::FormPart(parent), state_(state) {}

    // The stored product of the extras read, which the edit form has whole.
    void load(const Json& stored) override { load(stored, &stored); }

    // Edit form only: the stored product object of the extras read as the server sent it;
    // `extras` is null (and `product` an empty object) when that read failed.
    virtual void load(const Json& product, const Json* extras) {
        (void)product;
        (void)extras;
    }
    // Add form only: a product template was applied. The form has already put the keys it
    // owns into the state; a section takes the template's keys it keeps itself.
    virtual void applyTemplate(const Json& data) { (void)data; }
    // validate(), payload() (an empty object while its add-on is off) and signature() are
    // the kit part's.
    // True when its keys come from the extras read: an edit save after a failed extras read
    // leaves them out.
    [[nodiscard]] virtual bool fromExtras() const { return false; }
    // The form's shared data changed (store type, stored pictures, variants): redraw from it.
    virtual void formDataChanged() {}
    // Add form only: checks that run last, once the picked pictures were found on disk.
    [[nodiscard]] virtual std::optional<QString> validateLast() const { return std::nullopt; }
    // Add form only: work that needs the created product. A text is a warning that takes the
    // place of the success message; the product stays either way.
    virtual QCoro::Task<std::optional<QString>> afterCreate(QString productId);

Q_SIGNALS:
    // What afterCreate is doing now, for the save button; empty when it is done.
    void stage(const QString& text);

protected:
    ProductFormState* state() const { return state_; }

private:
    ProductFormState* state_;
};

// The places in the forms where sections stand. A section registered for a key appears in
// both forms; an empty place shows nothing and sends nothing.
namespace form_sections {

inline constexpr const char* kSaleSchedule = "sale_schedule";        // under the prices
inline constexpr const char* kDigital = "digital";                    // the delivery group
inline constexpr const char* kDescriptionTables = "description_tables";
inline constexpr const char* kVideo = "video";
inline constexpr const char* kVariantImages = "variant_images";       // edit form, under the variants
inline constexpr const char* kExtraCategories = "extra_categories";
inline constexpr const char* kTags = "tags";
inline constexpr const char* kBrandSupplier = "brand_supplier";
inline constexpr const char* kPriceTiers = "price_tiers";
inline constexpr const char* kBundles = "bundles";
inline constexpr const char* kCountryPrices = "country_prices";
inline constexpr const char* kCheckoutFields = "checkout_fields";
inline constexpr const char* kPurchasePrice = "purchase_price";       // above the sale price

using Factory = std::function<FormSection*(ProductFormState* state)>;

void registerSection(const QString& key, Factory factory);
void registerMaker(const QString& key, FormSection* (*maker)(ProductFormState*));
template <typename F>
FormSection* makeWith(ProductFormState* state) {
    return F{}(state);
}
// The sections register while the program loads: one that captures nothing is kept as a
// plain address, so that registering calls none of its code (see screens::registerRoute).
template <typename F>
    requires(std::is_empty_v<F> && std::is_default_constructible_v<F>)
[[gnu::always_inline]] inline void registerSection(const QString& key, F) {
    registerMaker(key, &makeWith<F>);
}
// The registered section, or an empty placeholder that adds no keys.
FormSection* make(const QString& key, ProductFormState* state);
bool isPlaceholder(const FormSection* section);

}  // namespace form_sections
