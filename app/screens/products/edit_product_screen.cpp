/*
 * Builds the product edit page. loadAll reads the product, categories, store settings, pricing
 * settings and product extras; apply fills the fields and FormSection parts from them; body
 * composes the update the save sends. The constructor runs build and then startLoad. The save bar
 * and store-preview action stay hidden until apply succeeds, and apply marks the form saved, so
 * the unsaved guard compares later signatures against the loaded state. Impl holds the
 * ProductFormState that every section shares, the parallel stored-picture lists, and the option
 * groups and combos the variants section edits in place. Saves and stored-picture deletes go
 * through one SubmitGroup, so they run one at a time.
 */
#include "screens/products/edit_product_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/picked_files.h"
#include "core/platform_env.h"
#include "models/category_pricing.h"
#include "models/product_draft.h"
#include "models/size_chart.h"
#include "screens/ai_tools/ai_tools_exports.h"
#include "screens/design/design_exports.h"
#include "screens/common/utf8.h"
#include "screens/products/discount_hint.h"
#include "widgets/form_group.h"
#include "screens/products/form_section.h"
#include "screens/products/photo_source.h"
#include "screens/products/product_form.h"
#include "screens/products/variants_model.h"
#include "screens/products/variants_section.h"
#include "services/catalog_extras_service.h"
#include "services/products_service.h"
#include "services/settings_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/form_part.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/brand_logo.h"
#include "widgets/card_frame.h"
#include "widgets/fade_image.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"
#include "widgets/unsaved_guard.h"

namespace {

// Cap on new pictures added in one editing session; pickImages keeps only as many of a pick as
// there is room for.
constexpr int kMaxNewImages = 6;
// Side in pixels of each stored-picture tile. It also fixes the stored row's height and places the
// overlay buttons on each tile.
constexpr int kEditProductThumb = 84;

// An already finished task, handed back by reloadStoredImages when the page is gone, so callers
// always get something to await.
QCoro::Task<> nothingToRead() { co_return; }

// The whole product form as the one part of the page's form: it holds the page's fields, and
// what the save checks and what leaving compares are the page's own.
class ProductPart : public kit::FormPart {
public:
    // Both callbacks are called on every validate and signature request; the screen passes
    // closures guarded by a QPointer, which give no error and an empty signature once the page is
    // gone.
    ProductPart(std::function<std::optional<QString>()> check, std::function<QString()> sign)
        : check_(std::move(check)), sign_(std::move(sign)) {
        setObjectName(QStringLiteral("productForm"));
    }
    [[nodiscard]] std::optional<QString> validate() const override { return check_(); }
    [[nodiscard]] QString signature() const override { return sign_(); }

private:
    std::function<std::optional<QString>()> check_;
    std::function<QString()> sign_;
};

// A function-local static: one replaceable sheet opener shared by every edit screen. It is empty
// until setPhotoStylesSheet sets it, and openPhotoStyles falls back to showPhotoStylesSheet while
// it is empty.
EditProductScreen::PhotoStyles& photoStylesSheet() {
    static EditProductScreen::PhotoStyles sheet;
    return sheet;
}

// Caption and help text for the checkout-fields label, chosen by store type: "game_topup",
// "digital", or anything else. Anything else includes the empty type seen at build time, before
// apply reads the settings.
std::pair<QString, QString> editProductCheckoutCopy(const QString& storeType) {
    if (storeType == QLatin1String("game_topup"))
        return {u("بيانات الحساب المطلوبة للشحن"),
                u("مهمّة لمتجرك: لا يمكنك الشحن دون هذه المعلومات، فاطلبها هنا واجعلها إلزامية — ID اللاعب، اسم الحساب، "
                  "السيرفر أو المنطقة. ستظهر للزبون عند الشراء وتصلك مع الطلب.")};
    if (storeType == QLatin1String("digital"))
        return {u("معلومات إضافية قبل التسليم (اختياري)"),
                u("منتجك ينزّله الزبون بعد الشراء، فلا تحتاج إلى عنوان. استخدمها إذا أردت منه شيئًا قبل التسليم — مثل "
                  "البريد الذي يريد الترخيص عليه، أو اسم الجهة للفاتورة.")};
    return {u("معلومات إضافية تطلبها من الزبون (اختياري)"),
            u("غالبًا لا تحتاج إليها — المقاس واللون تحدّدهما من المتغيّرات، والعنوان والجوال يأتيان مع الطلب. استخدمها إذا "
              "أردت شيئًا خاصًا بهذا المنتج، مثل: نصّ الحفر على هدية، أو تاريخ المناسبة، أو مقاس حسب الطلب.")};
}

// A stored checkout field as the save sends it: its key when set, label, type, required, and
// its placeholder when not blank.
Json checkoutEntry(const Json& stored) {
    Json e = Json::object();
    const QString key = formatters::asString(json::field(stored, "key"));
    // The key is left out when blank, so entries without one carry no key at all.
    if (!key.isEmpty()) e["key"] = key.toStdString();
    e["label"] = formatters::asString(json::field(stored, "label")).trimmed().toStdString();
    const QString type = formatters::asString(json::field(stored, "type"));
    // An empty stored type is sent as "text".
    e["type"] = (type.isEmpty() ? QStringLiteral("text") : type).toStdString();
    // Required only when the stored value equals JSON true. A stored entry with required 1 and
    // label " Gift " becomes label "Gift", type "text", required false.
    e["required"] = json::field(stored, "required") == Json(true);
    const QString placeholder = formatters::asString(json::field(stored, "placeholder")).trimmed();
    // A blank placeholder is left out rather than sent empty.
    if (!placeholder.isEmpty()) e["placeholder"] = placeholder.toStdString();
    return e;
}

}  // namespace

// What one save sends: the body, and the new pictures that follow it.
struct EditProductScreen::Edits {
    // Composed by body(), so it reflects the fields at the moment the form reads the edits.
    Json body;
    // Local paths of the picked copies in newImages; sendEdits checks them on disk and releases
    // them after a successful send.
    QStringList images;
};

// Everything apply needs from one load. pricing is absent when its read failed. extras is absent
// when the extras read failed with an ApiException.
struct EditProductScreen::Loaded {
    Product product;
    std::vector<ProductCategory> categories;
    Json settings = Json::object();
    std::optional<PricingSettings> pricing;
    std::optional<ProductExtras> extras;
};

struct EditProductScreen::Impl {
    QString productId;
    // Requests the styles sheet after the first load that finds stored pictures; stylesOpened
    // makes this happen at most once per screen.
    bool openStylesOnLoad = false;
    bool stylesOpened = false;
    ProductFormState form;
    std::vector<OptionGroup> groups;
    std::vector<VariantCombo> combos;
    // New pictures, capped at kMaxNewImages. The strip's remove button, pickImages and sendEdits
    // all change this list and then hand it back to the strip.
    QStringList newImages;
    // storedUrls and storedIds are parallel: the same index names the same picture, and every
    // refresh replaces both together.
    QStringList storedUrls;
    QStringList storedIds;
    // The product's main picture URL, passed to the styles sheet.
    std::optional<QString> mainUrl;
    // The prices as loaded, passed to the marketing post sheet. Typing in the price fields does
    // not change them.
    double loadedPrice = 0;
    std::optional<double> loadedCompareAt;
    QString loadedDescription;
    // The description as the form first showed it (token lines) and its tables: a save
    // sends the description only when one of them changed.
    QString loadedEditing;
    std::vector<DescTable> loadedTables;
    // Whether the pricing-settings read succeeded; body sends autoPrice false only in that case
    // and leaves it unset otherwise.
    bool pricingLoaded = false;
    bool trackInventory = true;
    bool active = true;
    bool isDigital = false;
    // Toggled by the advanced header; also handed to product_draft::check with the typed values.
    bool advancedOpen = false;
    bool loaded = false;  // a save is offered only over a loaded product

    kit::LoadView* view = nullptr;
    QWidget* bar = nullptr;
    QPushButton* previewAction = nullptr;
    kit::BusyButton* saveButton = nullptr;
    // The save and the stored pictures' deletes: one at a time.
    kit::SubmitGroup* actions = nullptr;
    kit::Form* pageForm = nullptr;
    ProductPart* part = nullptr;
    UnsavedGuard* guard = nullptr;
    QWidget* storedBlock = nullptr;
    QHBoxLayout* storedRow = nullptr;
    ImagesStrip* newStrip = nullptr;
    // Each Field pairs an edit with the box that holds it and its label; setError marks the box.
    product_form::Field name, price, compareAt, cost;
    QLineEdit* sku = nullptr;
    // The SKU block is moved into each rebuilt variants group and kept out of the groups that get
    // cleared.
    QWidget* skuBox = nullptr;
    QPlainTextEdit* description = nullptr;
    CategoryPicker* category = nullptr;
    AppSwitchListTile* activeTile = nullptr;
    QVBoxLayout* variantsBox = nullptr;
    VariantsSection* variants = nullptr;
    QWidget* advancedBody = nullptr;
    QWidget* checkoutCaption = nullptr;
    QVBoxLayout* advancedColumn = nullptr;
    QWidget* deliveryTop = nullptr;
    // Sections in body order. load, payload, validate, signature and formDataChanged all walk them
    // in this order, so a later section's payload key overrides an earlier one's.
    std::vector<FormSection*> sections;
    bool bundleShown = false;  // the variants group was last built for a bundle
};

// Reads everything apply needs. A failed product, category or settings read fails the whole load,
// while a failed pricing read only leaves pricing unset.
QCoro::Task<EditProductScreen::Loaded> EditProductScreen::loadAll(QString id) {
    // The four reads run together; each is awaited to its end before a failure counts.
    auto detailCall = ProductsService::detail(id);
    auto categoriesCall = ProductsService::categories();
    auto settingsCall = SettingsService::fetch();
    auto pricingCall = ProductsService::pricingSettings();
    // Wrapping each call in async::attempt captures its failure as a value, so awaiting an early
    // read cannot throw before the later reads are awaited.
    auto detail = async::attempt(std::move(detailCall));
    auto cats = async::attempt(std::move(categoriesCall));
    auto settings = async::attempt(std::move(settingsCall));
    auto pricing = async::attempt(std::move(pricingCall));
    auto product = co_await std::move(detail);
    auto categories = co_await std::move(cats);
    auto store = co_await std::move(settings);
    auto prices = co_await std::move(pricing);
    // Failures are rethrown in a fixed order, so a failed product read is the one reported even
    // when the others failed too.
    if (!product) std::rethrow_exception(product.failure().error);
    if (!categories) std::rethrow_exception(categories.failure().error);
    if (!store) std::rethrow_exception(store.failure().error);
    Loaded loaded;
    loaded.product = std::move(*product);
    loaded.categories = std::move(*categories);
    loaded.settings = std::move(*store);
    // A failed pricing read is dropped without a message.
    if (prices) loaded.pricing = *prices;
    // A second read of the product for its extras; a server failure leaves them out.
    auto extrasCall = CatalogExtras::productExtras(id);
    auto reading = async::attempt(std::move(extrasCall));
    auto extras = co_await std::move(reading);
    if (extras) {
        loaded.extras = std::move(*extras);
    } else if (!extras.failure().as<ApiException>()) {
        std::rethrow_exception(extras.failure().error);
    }
    co_return loaded;
}

// The opener is read each time openPhotoStyles runs, so the replacement also applies to screens
// that are already open.
void EditProductScreen::setPhotoStylesSheet(PhotoStyles sheet) { photoStylesSheet() = std::move(sheet); }

EditProductScreen::EditProductScreen(QString productId, bool openStylesOnLoad, QWidget* parent)
    : kit::Page(u("تعديل المنتج"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("editProductScreen"));
    setPageKey(QStringLiteral("products.edit"), Aid::Help);
    d->productId = productId;
    d->openStylesOnLoad = openStylesOnLoad;
    // Set before build, which hands &d->form to every section it creates.
    d->form.editing = true;
    d->form.productId = productId;
    // build must come first: startLoad uses the load view that guardContent creates inside build.
    build();
    startLoad();
}

EditProductScreen::~EditProductScreen() = default;

void EditProductScreen::build() {
    // The submit group is created first, because guardContent, buildSaveBar and the stored-picture
    // delete buttons all register with it.
    d->actions = new kit::SubmitGroup(this);
    buildTopActions();
    QPointer<EditProductScreen> self(this);
    // The part calls back into the page through a QPointer, so a part that outlives the page
    // reports no error and an empty signature.
    d->part = new ProductPart([self] { return self ? self->check() : std::nullopt; },
                              [self] { return self ? self->signature() : QString(); });
    QWidget* content = d->part;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::gutter);
    // Sets the form's callbacks before any section is made.
    shareFormState();
    // The groups in body order; the sections join d->sections in the same order.
    col->addWidget(buildBasics());
    // Kept in Impl so apply can show it only for digital products or stores that hide physical
    // fields.
    d->deliveryTop = addSection(form_sections::kDigital);
    col->addWidget(d->deliveryTop);
    col->addWidget(buildDescription());
    col->addWidget(product_form::videoGroup(addSection(form_sections::kVideo)));
    col->addWidget(buildVariantsHolder());
    col->addWidget(addSection(form_sections::kVariantImages));
    col->addWidget(buildClassification());
    col->addWidget(buildAdvanced());
    // Runs after all fields and sections exist, because it connects each of them to the part's
    // changed signal.
    guardContent(content);
    buildSaveBar();
}

// Sections join d->sections in call order, which is why build calls the group builders in body
// order.
FormSection* EditProductScreen::addSection(const char* key) {
    FormSection* s = form_sections::make(QString::fromLatin1(key), &d->form);
    d->sections.push_back(s);
    return s;
}

void EditProductScreen::buildTopActions() {
    QPointer<EditProductScreen> self(this);
    // Hidden until apply succeeds, so the store preview only opens for a loaded product.
    d->previewAction = new QPushButton;
    d->previewAction->setObjectName(QStringLiteral("storePreview"));
    d->previewAction->setToolTip(u("شوفه بالمتجر"));
    d->previewAction->setProperty("kind", QStringLiteral("text"));
    d->previewAction->setIcon(app_icon::icon(QStringLiteral("eye"), AppTheme::ink, AppTheme::size::icon));
    d->previewAction->hide();
    connect(d->previewAction, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->openStorePreview());
    });
    addAction(d->previewAction);
}

void EditProductScreen::shareFormState() {
    QPointer<EditProductScreen> self(this);
    // Gives sections a way to reread the stored pictures; once the page is gone it returns the
    // finished task instead of touching the freed Impl.
    d->form.reloadStoredImages = [self]() -> QCoro::Task<> {
        if (!self) return nothingToRead();
        return self->rereadStoredImages();
    };
    // The trimmed typed name, or empty once the page is gone.
    d->form.currentName = [self] { return self ? self->d->name.edit->text().trimmed() : QString(); };
}

QWidget* EditProductScreen::buildBasics() {
    QPointer<EditProductScreen> self(this);
    auto* basics = new FormGroup(u("الأساسيات"));
    basics->addWidget(buildStoredBlock());
    basics->addWidget(product_form::fieldLabel(u("إضافة صور")));
    d->newStrip = new ImagesStrip(
        kEditProductThumb, kMaxNewImages, false, [self] { if (self) async::spawn(self->pickImages()); },
        [self](int i) {
            // The index is bounds-checked before removal, then the strip is reset from the list so
            // the tiles and the list stay in step.
            if (!self || i < 0 || i >= self->d->newImages.size()) return;
            self->d->newImages.removeAt(i);
            self->d->newStrip->setFiles(self->d->newImages);
        });
    d->newStrip->setObjectName(QStringLiteral("newImagesStrip"));
    basics->addWidget(d->newStrip);
    d->name = product_form::field(QStringLiteral("productName"), u("اسم المنتج *"), {}, u("اسم المنتج"));
    basics->addWidget(d->name.box);
    // The currency symbol is read once, when the page is built, from ApiClient::currency.
    const QString symbol = Fmt::currencySymbol(ApiClient::currency);
    // The purchase-price section is created ahead of the sale-price field and handed to
    // salePriceField, which links the two.
    FormSection* purchase = addSection(form_sections::kPurchasePrice);
    basics->addWidget(purchase);
    d->price = product_form::salePriceField(u("سعر البيع (") + symbol + u(") *"), {},
                                            u("المبلغ الذي يدفعه الزبون. تعبّى من سعر الشراء وتقدر تعدّله."), purchase);
    basics->addWidget(d->price.box);
    d->compareAt = product_form::field(
        QStringLiteral("compareAtPrice"), u("السعر قبل الخصم (اختياري)"),
        u("إذا في خصم، اكتب السعر الأصلي هون ليظهر مشطوباً جنب السعر الجديد."), u("اتركه فارغاً إن لا يوجد خصم"), true);
    basics->addWidget(d->compareAt.box);
    // The discount badge follows the sale-price and compare-at edits directly, independent of the
    // page's form.
    basics->addWidget(common::discountHint(d->price.edit, d->compareAt.edit));
    basics->addWidget(addSection(form_sections::kSaleSchedule));
    return basics;
}

QWidget* EditProductScreen::buildStoredBlock() {
    // The stored pictures with their tools; hidden until a product with pictures is loaded.
    QPointer<EditProductScreen> self(this);
    d->storedBlock = new QWidget;
    auto* sb = new QVBoxLayout(d->storedBlock);
    sb->setContentsMargins(0, 0, 0, 0);
    sb->addWidget(product_form::fieldLabel(u("الصور الحالية"),
                                           u("اضغط «حسّن» على الصورة التي تريدها، أو ✕ لحذفها نهائيًا.")));
    auto* storedHolder = new QWidget;
    storedHolder->setFixedHeight(kEditProductThumb);
    d->storedRow = new QHBoxLayout(storedHolder);
    d->storedRow->setContentsMargins(0, 0, 0, 0);
    d->storedRow->setSpacing(AppTheme::space::sm);
    sb->addWidget(storedHolder);
    // The restyle and marketing-post buttons exist only when the "ai_studio" add-on is on at build
    // time; the check is not repeated later.
    if (ApiClient::addonOn(QStringLiteral("ai_studio"))) {
        auto* restyle = new QPushButton(u("حسّن الصورة — تصوير احترافي"));
        restyle->setObjectName(QStringLiteral("openRestyle"));
        restyle->setIcon(app_icon::icon(QStringLiteral("paint_brush"), AppTheme::primary, AppTheme::size::iconSm));
        connect(restyle, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->openPhotoStyles(std::nullopt));
        });
        sb->addWidget(restyle);
        auto* post = new QPushButton(u("أنشئ منشورًا — جاهزًا لواتساب وإنستغرام"));
        post->setObjectName(QStringLiteral("openMarketingPost"));
        post->setIcon(app_icon::icon(QStringLiteral("sparkle"), AppTheme::primary, AppTheme::size::iconSm));
        connect(post, &QPushButton::clicked, this, [self] {
            if (!self) return;
            // The sheet gets the loaded prices rather than the typed ones, and whether any stored
            // picture exists at the time of the tap.
            async::spawn(marketing_post_sheet::showMarketingPostSheet(self, self->d->loadedCompareAt,
                                                                      !self->d->storedUrls.isEmpty(), self->d->productId,
                                                                      self->d->loadedPrice));
        });
        sb->addWidget(post);
    }
    // A permanently disabled button; its own horizontal layout places the brand logo at the start.
    auto* instagram = new QPushButton(u("انشر على إنستغرام — قريباً"));
    instagram->setObjectName(QStringLiteral("instagramSoon"));
    instagram->setProperty("kind", QStringLiteral("outlined"));
    instagram->setEnabled(false);
    auto* logoRow = new QHBoxLayout(instagram);
    logoRow->setContentsMargins(AppTheme::space::md, 0, AppTheme::space::md, 0);
    logoRow->addWidget(new BrandLogo(Brand::instagram, AppTheme::size::iconSm));
    logoRow->addStretch(1);
    sb->addWidget(instagram);
    d->storedBlock->hide();
    return d->storedBlock;
}

QWidget* EditProductScreen::buildDescription() {
    auto* desc = new FormGroup(u("الوصف"));
    d->description = new QPlainTextEdit;
    d->description->setObjectName(QStringLiteral("description"));
    d->description->setPlaceholderText(u("وصف المنتج"));
    // The writer reads the typed name and price; a new picture goes along only while the
    // product has none stored (the server uses its stored photo otherwise).
    QPointer<QPlainTextEdit> description(d->description);
    // The writer's result replaces the whole description with the "description" field of its data.
    // The guarded pointer skips this if the edit is gone.
    auto* writer = new AiWriteButton(QString(), std::nullopt, std::nullopt, d->productId, [description](const Json& data) {
        if (description) description->setPlainText(formatters::asString(json::field(data, "description")));
    });
    auto sync = [this, writer] {
        writer->setName(d->name.edit->text());
        writer->setPrice(product_form::number(d->price.edit->text()));
        // With no stored pictures and two new ones, the first new picture's path is sent. With any
        // stored picture, no path is sent.
        const bool useNew = d->storedIds.isEmpty() && !d->newImages.isEmpty();
        writer->setImagePath(useNew ? std::optional<QString>(d->newImages.first()) : std::nullopt);
    };
    // The writer is the connection context, so these updates end with it. sync runs only on
    // changes, not once at build.
    connect(d->name.edit, &QLineEdit::textChanged, writer, sync);
    connect(d->price.edit, &QLineEdit::textChanged, writer, sync);
    connect(d->newStrip, &ImagesStrip::filesChanged, writer, sync);
    desc->addWidget(writer);
    const int line = d->description->fontMetrics().lineSpacing();
    // The box grows between 6 and 16 text lines, plus lg spacing, as measured from its own font.
    d->description->setMinimumHeight(line * 6 + AppTheme::space::lg);
    d->description->setMaximumHeight(line * 16 + AppTheme::space::lg);
    desc->addWidget(d->description);
    d->form.descriptionField = d->description;
    // Read at call time, so sections always see the current option groups' names and values when
    // they ask for size labels.
    d->form.sizeLabels = [this] {
        std::vector<std::pair<QString, QStringList>> options;
        for (const OptionGroup& g : d->groups) options.emplace_back(g.name, g.values);
        return size_chart::sizesFromOptions(options);
    };
    desc->addWidget(addSection(form_sections::kDescriptionTables));
    return desc;
}

QWidget* EditProductScreen::buildVariantsHolder() {
    // The holder of the variants group; the SKU field lives on across its rebuilds.
    auto* variantsHolder = new QWidget;
    d->variantsBox = new QVBoxLayout(variantsHolder);
    d->variantsBox->setContentsMargins(0, 0, 0, 0);
    // Created once here but not placed in this holder; rebuildVariantsGroup adds it to each
    // variants group it builds.
    d->sku = kit::ltrField(QStringLiteral("sku"), QString());
    d->skuBox = new QWidget;
    auto* skuCol = new QVBoxLayout(d->skuBox);
    skuCol->setContentsMargins(0, 0, 0, 0);
    skuCol->addWidget(product_form::fieldLabel(u("رمز المنتج SKU (اختياري)")));
    skuCol->addWidget(d->sku);
    return variantsHolder;
}

QWidget* EditProductScreen::buildClassification() {
    QPointer<EditProductScreen> self(this);
    auto* classify = new FormGroup(u("التصنيف والظهور"));
    classify->addWidget(product_form::fieldLabel(u("التصنيف")));
    d->category = new CategoryPicker;
    d->category->setUnknownShowsNone(true);
    connect(d->category, &CategoryPicker::addRequested, this, [self] {
        if (self) async::spawn(self->addCategory());
    });
    classify->addWidget(d->category);
    classify->addWidget(addSection(form_sections::kExtraCategories));
    classify->addWidget(addSection(form_sections::kTags));
    classify->addWidget(addSection(form_sections::kBrandSupplier));
    d->activeTile = new AppSwitchListTile(u("منتج نشط"), true);
    d->activeTile->setObjectName(QStringLiteral("activeSwitch"));
    // Stores the new state in d->active, which body sends, and sets the tile to match.
    d->activeTile->setOnChanged([self](bool on) {
        if (!self) return;
        self->d->active = on;
        self->d->activeTile->setValue(on);
    });
    classify->addWidget(d->activeTile);
    return classify;
}

QWidget* EditProductScreen::buildAdvanced() {
    // More options, folded at first.
    auto* advanced = new FormGroup(QString());
    auto* header = new QPushButton(u("خيارات إضافية"));
    header->setObjectName(QStringLiteral("advancedToggle"));
    header->setProperty("kind", QStringLiteral("text"));
    header->setIcon(app_icon::icon(QStringLiteral("options"), AppTheme::primary, AppTheme::size::iconSm));
    advanced->addWidget(header);
    d->advancedBody = new QWidget;
    d->advancedColumn = new QVBoxLayout(d->advancedBody);
    d->advancedColumn->setContentsMargins(0, 0, 0, 0);
    d->cost = product_form::field(QStringLiteral("costPrice"), u("التكلفة"),
                                  u("كم كلّفك المنتج، لحساب أرباحك. ما بتبيّن للزبون."), QStringLiteral("0"), true);
    d->advancedColumn->addWidget(d->cost.box);
    d->advancedColumn->addWidget(addSection(form_sections::kPriceTiers));
    d->advancedColumn->addWidget(addSection(form_sections::kBundles));
    // Chosen with the store type known at build time; apply replaces this label once the settings
    // are read.
    const auto [caption, help] = editProductCheckoutCopy(d->form.storeType);
    d->checkoutCaption = product_form::fieldLabel(caption, help);
    d->advancedColumn->addWidget(d->checkoutCaption);
    d->advancedColumn->addWidget(addSection(form_sections::kCheckoutFields));
    d->advancedColumn->addWidget(addSection(form_sections::kCountryPrices));
    d->advancedBody->hide();
    advanced->addWidget(d->advancedBody);
    // Only shows or hides the body. advancedOpen also feeds validateFields, so the cost check
    // depends on whether the section is open.
    connect(header, &QPushButton::clicked, this, [this] {
        d->advancedOpen = !d->advancedOpen;
        d->advancedBody->setVisible(d->advancedOpen);
    });
    return advanced;
}

void EditProductScreen::guardContent(QWidget* content) {
    // One form of one part (the whole page), its guard inside the load view: leaving with
    // unsaved edits asks, and the save runs in the page's lock.
    d->pageForm = new kit::Form(this);
    d->pageForm->setSubmitGroup(d->actions);
    auto* part = d->part;
    // Every typed change raises the part's changed signal; the guard then compares the page's
    // signature against the saved one.
    for (QLineEdit* e : {d->name.edit, d->price.edit, d->cost.edit, d->compareAt.edit, d->sku})
        connect(e, &QLineEdit::textChanged, part, &kit::FormPart::changed);
    connect(d->description, &QPlainTextEdit::textChanged, part, &kit::FormPart::changed);
    for (FormSection* s : d->sections) connect(s, &FormSection::changed, part, &kit::FormPart::changed);
    d->pageForm->add(part);
    d->guard = d->pageForm->guard(content);
    // A bundle's stock comes from its contents: the variants and stock group goes with it.
    for (FormSection* s : d->sections)
        connect(s, &FormSection::changed, this, [this] {
            if (d->form.isBundle != d->bundleShown) rebuildVariantsGroup();
        });

    // A six-row skeleton shows until the load finishes; the guarded content appears only after
    // apply returns true.
    d->view = new kit::LoadView(d->guard, new FormSkeleton(6));
    d->view->setObjectName(QStringLiteral("editLoad"));
    column()->addWidget(d->view);
}

void EditProductScreen::buildSaveBar() {
    QPointer<EditProductScreen> self(this);
    // Added to the shared submit group, so a save and a stored-picture delete never run at the
    // same time.
    d->saveButton = d->actions->add(new kit::BusyButton(u("حفظ التعديلات"), QStringLiteral("saveProduct")));
    connect(d->saveButton, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->save());
    });
    d->bar = new StickyActionBar(d->saveButton);
    setStickyBar(d->bar);
    // No save before a successful load: a save then would overwrite the product with blanks.
    d->bar->hide();
}

void EditProductScreen::startLoad() {
    const QString id = d->productId;
    QPointer<EditProductScreen> self(this);
    // The loader is rebuilt from the id on each call. apply returns false when the page is gone,
    // so a load that ends after the page is destroyed changes nothing.
    d->view->load([id] { return loadAll(id); },
        [self](const Loaded& loaded) { return self ? self->apply(loaded) : false; });
}

bool EditProductScreen::apply(const Loaded& loaded) {
    const Product& p = loaded.product;
    ProductFormState& f = d->form;
    // Decides whether body sends the extras-backed keys: tags, bundle lines and price tiers.
    f.extrasLoaded = loaded.extras.has_value();
    if (loaded.extras) {
        f.tags = loaded.extras->tags;
        f.isBundle = loaded.extras->isBundle;
        f.priceTiers = loaded.extras->priceTiers;
        f.bundleLines = loaded.extras->bundleLines;
    }
    f.storeType = product_form::storeTypeOf(loaded.settings);
    d->isDigital = p.isDigital;
    d->pricingLoaded = loaded.pricing.has_value();
    d->name.edit->setText(p.name);
    d->loadedPrice = p.basePrice;
    d->loadedCompareAt = p.compareAtPrice;
    // trimNum drops trailing zeros, so a stored 25.0 reads back as 25.
    d->price.edit->setText(Fmt::trimNum(p.basePrice));
    d->cost.edit->setText(p.costPrice ? Fmt::trimNum(*p.costPrice) : QString());
    d->compareAt.edit->setText(p.compareAtPrice ? Fmt::trimNum(*p.compareAtPrice) : QString());
    d->sku->setText(p.sku.value_or(QString()));
    d->loadedDescription = p.description.value_or(QString());
    // The description is split into editable token text and tables; both are kept as loaded so
    // body can tell whether the description changed.
    auto [editing, tables] = description_table::splitForEditing(p.description);
    d->loadedEditing = editing;
    d->loadedTables = tables;
    f.descTables = std::move(tables);
    d->description->setPlainText(d->loadedEditing);
    d->active = p.isActive();
    d->activeTile->setValue(d->active);
    // A non-object stored value starts the section as an empty object.
    f.countryPrices = p.countryPrices.is_object() ? p.countryPrices : Json::object();
    f.extraCategoryIds.clear();
    for (const QString& id : p.extraCategoryIds) f.extraCategoryIds << id;
    d->storedUrls.clear();
    d->storedIds.clear();
    for (const QString& url : p.imageUrls) d->storedUrls << url;
    for (const QString& id : p.imageIds) d->storedIds << id;
    d->mainUrl = p.imageUrl;
    variants::fromStored(p.variants, d->groups, d->combos);
    d->trackInventory = p.trackInventory;
    f.checkoutFields = Json::array();
    for (const Json& c : p.checkoutFields) f.checkoutFields.push_back(c);
    const Json* raw = loaded.extras ? &loaded.extras->raw : nullptr;
    // Without extras each section gets an empty object and a null pointer, so it can tell that the
    // extras were never read.
    for (FormSection* s : d->sections) s->load(raw ? *raw : Json::object(), raw);

    d->category->setCategories(loaded.categories);
    d->category->setSelected(p.categoryId);
    if (auto* layout = d->advancedColumn) {
        const auto [caption, help] = editProductCheckoutCopy(f.storeType);
        auto* replacement = product_form::fieldLabel(caption, help);
        // replaceWidget returns the old layout item, which is deleted here; the old label itself
        // is freed later with deleteLater.
        delete layout->replaceWidget(d->checkoutCaption, replacement);
        d->checkoutCaption->deleteLater();
        d->checkoutCaption = replacement;
    }
    // The delivery section shows for a digital product or a store that hides physical fields,
    // unless it is only a placeholder.
    d->deliveryTop->setVisible((f.hidePhysical() || d->isDigital) && !form_sections::isPlaceholder(static_cast<FormSection*>(d->deliveryTop)));
    // Stored tiles come before the variants rebuild; both end by calling formDataChanged on every
    // section.
    refreshStoredImages();
    rebuildVariantsGroup();
    d->previewAction->show();
    d->bar->show();
    d->loaded = true;
    // Marked saved only after every field is filled, so the setText calls above, which raise
    // changed, count as the saved state and not as unsaved edits.
    d->pageForm->markSaved();

    if (d->openStylesOnLoad && !d->stylesOpened && !d->storedIds.isEmpty()) {
        d->stylesOpened = true;
        QPointer<EditProductScreen> self(this);
        // Deferred to the event loop so the sheet opens after apply returns and the load view
        // shows the form.
        QTimer::singleShot(0, this, [self] {
            if (self) async::spawn(self->openPhotoStyles(std::nullopt));
        });
    }
    return true;
}

void EditProductScreen::rebuildVariantsGroup() {
    d->skuBox->hide();
    // The SKU block moves to the page before the old group is cleared, keeping it out of the
    // group's children.
    d->skuBox->setParent(this);
    // The old section goes away with its group, so the pointer is cleared until a new one is made
    // below.
    d->variants = nullptr;
    d->bundleShown = d->form.isBundle;
    kit::clearLayout(d->variantsBox);
    // The variant pictures card goes with this group (not for a bundle).
    for (FormSection* s : d->sections) s->formDataChanged();
    // A bundle gets no variants group at all, and its SKU block stays hidden.
    if (d->form.isBundle) return;
    // With physical fields hidden, the group is titled for categories and has no stock-tracking
    // switch and no SKU.
    const bool hide = d->form.hidePhysical();
    auto* group = new FormGroup(hide ? u("الفئات (60 / 325 / 660…)") : u("الأشكال والمخزون"), {},
                                u("مخزون الأشكال الموجودة بيندار من المستودع. تغيير اسم شكل موجود بيعمل شكل جديد — لهيك "
                                  "الاسم مقفول هون."));
    group->setObjectName(QStringLiteral("variantsGroup"));
    QPointer<EditProductScreen> self(this);
    if (!hide) {
        auto* track = new AppSwitchListTile(
            u("تتبّع المخزون لهذا المنتج"), d->trackInventory, {},
            d->trackInventory ? u("ننقص الكمية مع كل عملية بيع، ونعرض «نفد المخزون» عند الصفر.")
                              : u("بلا تتبّع كميات — المنتج يبقى متاحاً للبيع دائماً."));
        track->setObjectName(QStringLiteral("trackInventory"));
        track->setOnChanged([self](bool on) {
            if (!self) return;
            self->d->trackInventory = on;
            // Queued so the rebuild, which destroys this switch, runs after its own change
            // callback returns.
            QMetaObject::invokeMethod(self.data(), [self] { if (self) self->rebuildVariantsGroup(); }, Qt::QueuedConnection);
        });
        group->addWidget(track);
        group->addWidget(d->skuBox);
        d->skuBox->show();
    }
    group->addWidget(product_form::fieldLabel(hide ? u("الفئات") : u("الأشكال (ألوان / مقاسات…)")));
    // The section edits d->groups and d->combos in place through these pointers; body and check
    // read those same vectors.
    d->variants = new VariantsSection(&d->groups, &d->combos, [] {}, d->trackInventory, !hide, ApiClient::currency);
    group->addWidget(d->variants);
    d->variantsBox->addWidget(group);
    group->show();
}

void EditProductScreen::refreshStoredImages() {
    // Rebuilds every tile from the two parallel lists; each tile's closures capture its index at
    // build time.
    kit::clearLayout(d->storedRow);
    d->storedBlock->setVisible(!d->storedUrls.isEmpty());
    QPointer<EditProductScreen> self(this);
    for (int i = 0; i < d->storedUrls.size(); ++i) {
        auto* tile = new QWidget;
        tile->setObjectName(QStringLiteral("storedImage"));
        tile->setFixedSize(kEditProductThumb, kEditProductThumb);
        FadeImageOptions options;
        options.width = kEditProductThumb;
        options.height = kEditProductThumb;
        options.fit = ImageFit::Cover;
        options.radius = AppTheme::radiusCard;
        // A picture that fails to load keeps its tile, as in the product list: the tint with
        // the picture mark in its middle, under its ✕ and its enhance pill.
        options.errorBuilder = [] {
            auto* missing = new CardFrame;
            missing->setObjectName(QStringLiteral("storedImageMissing"));
            missing->setFill(AppTheme::tileBg(AppTheme::primary));
            missing->setRadius(AppTheme::radiusCard);
            auto* centre = new QVBoxLayout(missing);
            centre->setContentsMargins(0, 0, 0, 0);
            centre->addWidget(kit::icon(QStringLiteral("image"), AppTheme::size::icon, AppTheme::muted), 0, Qt::AlignCenter);
            return missing;
        };
        auto* image = FadeImage::network(d->storedUrls[i], options, tile);
        image->setGeometry(0, 0, kEditProductThumb, kEditProductThumb);
        QWidget* remove = product_form::roundMark(tile, QStringLiteral("deleteStoredImage"), QStringLiteral("dismiss"),
                                                  AppTheme::danger, AppTheme::onPrimary, 26, [self, i] {
                                                      if (self) async::spawn(self->deleteImageLocked(i));
                                                  });
        // Registered with the submit group, so the bin is locked while a save or another delete
        // runs.
        d->actions->add(remove);
        // Top end corner: x = 2 in right-to-left layouts, otherwise 84 − 28 = 56 for an 84-pixel
        // tile.
        remove->move(isRightToLeft() ? 2 : kEditProductThumb - 28, 2);
        QWidget* enhance = product_form::enhancePill(tile, [self, i] {
            if (self) async::spawn(self->openPhotoStyles(i));
        });
        // The bottom start corner.
        enhance->move(isRightToLeft() ? kEditProductThumb - enhance->width() - 4 : 4, kEditProductThumb - enhance->height() - 4);
        d->storedRow->addWidget(tile);
    }
    d->storedRow->addStretch(1);
    // Sections receive the new lists and are then told the form data changed.
    d->form.storedImageIds = d->storedIds;
    d->form.storedImageUrls = d->storedUrls;
    for (FormSection* s : d->sections) s->formDataChanged();
}

Json EditProductScreen::body() const {
    const ProductFormState& f = d->form;
    const bool physical = !f.hidePhysical();
    Json lead = Json::object();
    // SKU is sent only for stores with physical fields.
    if (physical) lead["sku"] = product_draft::skuValue(d->sku->text());
    // Without the extras read, the keys it would have filled stay out: sending the blanks
    // would wipe what the product has stored.
    if (f.extrasLoaded) {
        const Json listKeys = CatalogExtras::payload(f.isBundle, f.bundleLines, f.tags);
        for (auto it = listKeys.begin(); it != listKeys.end(); ++it) lead[it.key()] = it.value();
    }
    const std::optional<QString> categoryId = d->category->selected();
    // The extra category ids are combined with the selected main category before sending.
    lead["extra_category_ids"] = product_draft::extraCategoryIds(f.extraCategoryIds, categoryId);
    for (FormSection* s : d->sections) {
        // Sections backed by the extras read are skipped when that read failed; their keys are
        // copied in section order, so a later section's key wins.
        if (!f.extrasLoaded && s->fromExtras()) continue;
        const Json keys = s->payload();
        for (auto it = keys.begin(); it != keys.end(); ++it) lead[it.key()] = it.value();
    }
    // When no section filled price tiers, a bundle sends an empty list and other products send the
    // stored tiers.
    if (f.extrasLoaded && !lead.contains("price_tiers"))
        lead["price_tiers"] = f.isBundle ? Json::array() : product_form::tiersPayload(f.priceTiers);

    ProductBodyExtras extras;
    const QString costText = d->cost.edit->text().trimmed();
    extras.costPrice = product_form::number(costText);
    extras.compareAtPrice = product_form::number(d->compareAt.edit->text());
    extras.categoryId = categoryId;
    Json checkout = Json::array();
    for (const Json& c : f.checkoutFields)
        if (!formatters::asString(json::field(c, "label")).trimmed().isEmpty()) checkout.push_back(checkoutEntry(c));
    extras.checkoutFields = checkout;
    extras.countryPrices = f.countryPrices;
    extras.extra = lead;
    const Json variantList = variants::editEntries(d->combos, physical);
    // Unparsable text gives 0; the save runs validateFields first, so a bad price stops it before
    // this point.
    const double basePrice = product_form::number(d->price.edit->text()).value_or(0);
    // false only when the pricing settings were read; otherwise left unset.
    const std::optional<bool> autoPrice = d->pricingLoaded ? std::optional<bool>(false) : std::nullopt;
    const Json composed =
        ProductsService::updateBody(d->active, d->name.edit->text().trimmed(),
                                    description_table::joinFromEditing(d->description->toPlainText(), f.descTables), basePrice,
                                    physical ? d->trackInventory : false, variantList, extras, autoPrice);

    // The description counts as changed when either the typed text or the tables differ from what
    // was loaded.
    const bool descriptionChanged =
        d->description->toPlainText() != d->loadedEditing || f.descTables != d->loadedTables;
    // The change flag and whether cost was left empty are handed to updateKeys, which shapes the
    // final keys.
    return product_draft::updateKeys(composed, descriptionChanged, costText.isEmpty());
}

QString EditProductScreen::signature() const {
    // The signature combines the full body, the number of new pictures, the raw description and
    // every section's own signature, joined by 0x1. Two new pictures add "\x01" then "2".
    QString sig = QString::fromStdString(body().dump());
    sig += QChar(0x1) + QString::number(d->newImages.size()) + QChar(0x1) + d->description->toPlainText();
    for (FormSection* s : d->sections) sig += QChar(0x1) + s->signature();
    return sig;
}

bool EditProductScreen::validateFields() {
    const product_draft::Texts texts{u("أدخل اسم المنتج"), u("سعر غير صالح"), u("قيمة غير صالحة"),
                                     u("يجب أن يكون أعلى من سعر البيع"), u("غير صالح")};
    // The typed texts go to product_draft::check in a fixed order, together with whether the
    // advanced section is open; the messages follow the same order as the Texts fields.
    const product_draft::Errors e = product_draft::check(
        {d->name.edit->text(), d->price.edit->text(), d->compareAt.edit->text(), d->cost.edit->text(), d->advancedOpen},
        texts);
    product_form::setError(d->name, e.name);
    product_form::setError(d->price, e.price);
    product_form::setError(d->compareAt, e.compareAt);
    product_form::setError(d->cost, e.cost);
    // Each field shows or clears its own error first, so earlier errors disappear on the next try.
    return e.ok();
}

std::optional<QString> EditProductScreen::check() const {
    // The sections, then the variants, then the bundle; the fields say their own errors.
    for (FormSection* s : d->sections)
        if (std::optional<QString> message = s->validate()) return message;
    // Entries are built as for a physical store here, so an empty combination list fails whatever
    // the store type.
    if (variants::editEntries(d->combos, true).empty()) return u("أضف متغيّراً واحداً على الأقل");
    if (d->form.isBundle && d->form.bundleLines.empty()) return u("اختر المنتجات الداخلة في العرض");
    return std::nullopt;
}

EditProductScreen::Edits EditProductScreen::edits() const { return {body(), d->newImages}; }

QCoro::Task<> EditProductScreen::save() {
    // Nothing is sent before a successful load.
    if (!d->loaded) co_return;
    // The fields show their errors under themselves; nothing else is said for them.
    if (!validateFields()) co_return;
    QPointer<EditProductScreen> self(this);
    // The edits are read through the page pointer; an empty Edits is returned if the page is gone.
    auto read = [self] { return self ? self->edits() : Edits{}; };
    auto send = [self](Edits e) { return sendEdits(self, std::move(e)); };
    kit::SubmitOptions options;
    options.failureText = u("تعذّر حفظ التعديلات — حاول مرة أخرى");
    // Through the form: checked, sent once (a second press while it runs does nothing), and
    // only what was sent becomes saved, so the page leaves without asking.
    auto saving = d->pageForm->save(d->saveButton, std::move(read), std::move(send), options);
    const bool saved = co_await std::move(saving);
    if (!self || !saved) co_return;
    common::showAppSnack(this, u("تم حفظ التعديلات"));
    // Pops with true so the previous screen can tell that a save happened.
    if (Navigator* nav = Navigator::of(this)) nav->pop(QVariant(true));
}

// Static and given a guarded page pointer, because the page may be destroyed while the file check
// or the send is awaited.
QCoro::Task<> EditProductScreen::sendEdits(QPointer<EditProductScreen> self, Edits edits) {
    // Pictures that are gone from the disk: said, and nothing sent.
    auto checking = PickedFiles::missing(edits.images);
    const QStringList gone = co_await std::move(checking);
    if (!gone.isEmpty()) {
        if (self) {
            // Missing pictures are taken out of the list and the strip before the error is thrown,
            // so the next save attempt no longer carries them.
            for (const QString& g : gone) self->d->newImages.removeAll(g);
            self->d->newStrip->setFiles(self->d->newImages);
        }
        throw UserFacingError(u("هناك صورة لم تعد موجودة على جهازك — اخترها مرة أخرى"));
    }
    if (!self) co_return;
    QPointer<kit::BusyButton> button(self->d->saveButton);
    // The label is reset after the send whether or not it succeeds; the guarded button pointer
    // skips that if the button is gone.
    button->setLabel(u("جارٍ الحفظ…"));
    auto sending = ProductsService::updateProductBody(self->d->productId, edits.body, edits.images);
    auto attempting = async::attempt(std::move(sending));
    auto sent = co_await std::move(attempting);
    if (button) button->setLabel(u("حفظ التعديلات"));
    // Rethrown so the form's save sees the failure and does not mark the edits as saved.
    if (!sent) std::rethrow_exception(sent.failure().error);
    // The picked copies are released only after a successful send.
    auto releasing = PickedFiles::release(edits.images);
    co_await std::move(releasing);
}

QCoro::Task<> EditProductScreen::pickImages() {
    QPointer<EditProductScreen> self(this);
    auto picking = photo_source::pickAndKeepFor(this);
    const QStringList copies = co_await std::move(picking);
    if (!self || copies.isEmpty()) co_return;
    // With 4 pictures already added and 5 picked, room is 2 and only the first 2 are kept; at the
    // cap, room is 0 and nothing is added.
    const int room = std::max(0, kMaxNewImages - static_cast<int>(d->newImages.size()));
    d->newImages << copies.mid(0, room);
    d->newStrip->setFiles(d->newImages);
}

QCoro::Task<> EditProductScreen::addCategory() {
    QPointer<EditProductScreen> self(this);
    auto asking = product_form::askCategoryName(this);
    const std::optional<QString> name = co_await std::move(asking);
    if (!self || !name) co_return;
    auto creating = ProductsService::createCategory(*name);
    auto attempting = async::attempt(std::move(creating));
    auto created = co_await std::move(attempting);
    if (!self) co_return;
    if (!created) {
        // The failure's own message is shown, and the picker is left unchanged.
        common::showAppSnack(this, created.error(), true);
        co_return;
    }
    std::vector<ProductCategory> list = d->category->categories();
    list.push_back(*created);
    // The new category is appended to the picker's current list and selected at once.
    d->category->setCategories(list);
    d->category->setSelected(created->id);
    common::showAppSnack(this, u("تم إضافة التصنيف «") + created->name + u("»"));
}

QCoro::Task<> EditProductScreen::openPhotoStyles(std::optional<int> index) {
    QPointer<EditProductScreen> self(this);
    const PhotoStyles& replaced = photoStylesSheet();
    // The replaced opener is used when set; otherwise the default sheet is used. A nullopt index
    // opens it without a chosen picture.
    PhotoStyles sheet = replaced ? replaced : PhotoStyles(photo_styles_sheet::showPhotoStylesSheet);
    auto showing = sheet(this, d->storedIds, d->storedUrls, index, d->mainUrl, d->productId);
    auto shown = async::attempt(std::move(showing));
    (void)co_await std::move(shown);
    if (!self) co_return;
    const QString id = d->productId;
    auto reading = ProductsService::detail(id);
    auto attempting = async::attempt(std::move(reading));
    auto fresh = co_await std::move(attempting);
    // A failed reread keeps the current lists and tiles.
    if (!self || !fresh) co_return;
    d->storedUrls.clear();
    d->storedIds.clear();
    for (const QString& url : fresh->imageUrls) d->storedUrls << url;
    for (const QString& i : fresh->imageIds) d->storedIds << i;
    d->mainUrl = fresh->imageUrl;
    refreshStoredImages();
}

QCoro::Task<> EditProductScreen::deleteImageLocked(int index) {
    // In the page's lock: a second tap on a bin, or the save, waits for this one.
    QPointer<EditProductScreen> self(this);
    kit::SubmitWork work = [self, index]() -> QCoro::Task<> {
        if (!self) co_return;
        auto deleting = self->confirmDeleteImage(index);
        co_await std::move(deleting);
    };
    // Run in the shared submit group with no button, so it waits behind a running save or delete.
    auto running = d->actions->run(nullptr, std::move(work));
    (void)co_await std::move(running);
}

QCoro::Task<> EditProductScreen::confirmDeleteImage(int index) {
    // The index comes from the tile and is checked against the current list, which may have been
    // reread since the tile was built.
    if (index < 0 || index >= d->storedIds.size()) co_return;
    QPointer<EditProductScreen> self(this);
    // The id is taken before the dialog, so the delete names this picture even if the list changes
    // while the dialog is open.
    const QString imageId = d->storedIds[index];
    kit::ConfirmOptions options;
    options.objectName = QStringLiteral("deleteImageDialog");
    auto confirming = kit::confirm(
        this, u("حذف الصورة؟"),
        u("سيُحذف الملف نهائياً ولا يمكن استرجاعه. إن كانت الصورة الرئيسية، ستُرقّى صورة أخرى مكانها."), u("حذف"), true,
        options);
    const bool yes = co_await std::move(confirming);
    if (!self || !yes) co_return;
    const QString id = d->productId;
    auto deleting = ProductsService::deleteImage(id, imageId);
    auto attempting = async::attempt(std::move(deleting));
    auto deleted = co_await std::move(attempting);
    if (!self) co_return;
    if (!deleted) {
        // A failed delete leaves the lists and tiles unchanged.
        common::showAppSnack(this, u("تعذّر حذف الصورة"), true);
        co_return;
    }
    // The pictures may have been read again meanwhile; the id names the picture.
    const int at = static_cast<int>(d->storedIds.indexOf(imageId));
    if (at >= 0) {
        d->storedIds.removeAt(at);
        d->storedUrls.removeAt(at);
    }
    refreshStoredImages();
    common::showAppSnack(this, u("حُذفت الصورة"));
}

QCoro::Task<> EditProductScreen::openStorePreview() {
    // Spawned from the top action, which is shown only after a successful load.
    auto previewing = store_preview_screen::openProductPreview(this, d->productId);
    co_await std::move(previewing);
}

// Called through the form's reloadStoredImages callback. The lists are replaced together from a
// fresh product read, and a failed read keeps them as they are.
QCoro::Task<> EditProductScreen::rereadStoredImages() {
    QPointer<EditProductScreen> self(this);
    const QString id = d->productId;
    auto reading = ProductsService::detail(id);
    auto attempting = async::attempt(std::move(reading));
    auto fresh = co_await std::move(attempting);
    if (!self || !fresh) co_return;
    d->storedUrls.clear();
    d->storedIds.clear();
    for (const QString& url : fresh->imageUrls) d->storedUrls << url;
    for (const QString& i : fresh->imageIds) d->storedIds << i;
    d->mainUrl = fresh->imageUrl;
    refreshStoredImages();
}
