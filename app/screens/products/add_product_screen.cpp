/*
 * The page for creating a product: a scrolling form of field groups and pluggable form sections, a
 * variants-and-stock area that is rebuilt as switches change, and a sticky bar with two save
 * buttons. Impl holds the typed state and a ProductFormState that every section shares, and the
 * sections are kept in body order. A save runs inside a SubmitGroup: save() hands sendNew() to the
 * group, which validates, builds the variants and the body, checks the picked files, creates the
 * product, lets sections finish setting it up, and then leaves through leaveCreated(). An
 * UnsavedGuard watches the fields, and previews open from a button, a key or a pull gesture.
 */
#include "screens/products/add_product_screen.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/api_exception.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/picked_files.h"
#include "models/product_draft.h"
#include "models/size_chart.h"
#include "screens/common/utf8.h"
#include "screens/ai_tools/ai_tools_exports.h"
#include "screens/products/discount_hint.h"
#include "widgets/form_group.h"
#include "screens/products/form_section.h"
#include "screens/products/photo_source.h"
#include "screens/products/product_form.h"
#include "screens/products/product_preview_screen.h"
#include "screens/products/product_templates.h"
#include "screens/products/pull_to_preview.h"
#include "screens/products/variants_model.h"
#include "screens/products/variants_section.h"
#include "screens/screen_registry.h"
#include "services/catalog_extras_service.h"
#include "services/products_service.h"
#include "services/settings_service.h"
#include "services/usage_events.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/app_switch.h"
#include "widgets/sticky_action_bar.h"
#include "widgets/unsaved_guard.h"
#include "screens/pos/pos_routes.h"
#include "screens/products/products_routes.h"

namespace {

// The cap on pictures, enforced by the strip and by pickImages(); kTile is passed to the strip
// next to it.
constexpr int kMaxImages = 6;
constexpr int kTile = 92;

// Grows between six and sixteen text lines plus lg spacing; with a line spacing of 20 that is 120
// to 320 pixels before the spacing.
QPlainTextEdit* descriptionField(const QString& hint) {
    auto* d = new QPlainTextEdit;
    d->setObjectName(QStringLiteral("description"));
    d->setPlaceholderText(hint);
    const int line = d->fontMetrics().lineSpacing();
    d->setMinimumHeight(line * 6 + AppTheme::space::lg);
    d->setMaximumHeight(line * 16 + AppTheme::space::lg);
    return d;
}

// The checkout fields' caption and help by store type.
std::pair<QString, QString> checkoutCopy(const QString& storeType) {
    // Three cases chosen by exact match on the store type; any other value, including an empty
    // one, gets the general copy.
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

// The sizes of the product's size option, for the table editor.
QStringList sizeLabelsOf(const std::vector<OptionGroup>& groups) {
    // Flattens the option groups into name/values pairs; size_chart decides which of them holds
    // the sizes.
    std::vector<std::pair<QString, QStringList>> options;
    for (const OptionGroup& g : groups) options.emplace_back(g.name, g.values);
    return size_chart::sizesFromOptions(options);
}

}  // namespace

struct AddProductScreen::Impl {
    std::optional<QString> initialCategory;
    ProductFormState form;
    // Local paths of the picked copies, in strip order; the first is the main picture, and the
    // description writer sees only that one.
    QStringList images;
    // Owned here and edited in place by VariantsSection through pointers; they survive rebuilds of
    // the variants area and are replaced wholesale by a template.
    std::vector<OptionGroup> groups;
    std::vector<VariantCombo> combos;
    // trackInventory and variantsOn decide which fields rebuildVariantsArea shows and what
    // variantEntries sends.
    bool trackInventory = true;
    bool variantsOn = false;
    bool active = true;
    bool advancedOpen = false;
    bool saving = false;     // a save reached its sending stage
    bool saved = false;      // the product was created: the page is on its way out
    bool submitted = false;  // a save reached its request stage at least once
    bool addAnother = false;
    QString costText;
    QString stage;  // what the save is doing after the product was created

    // Widgets.
    UnsavedGuard* guard = nullptr;
    QVBoxLayout* column = nullptr;
    ImagesStrip* strip = nullptr;
    product_form::Field name, price, compareAt, cost, stock, sku, barcode;
    QLineEdit* variantSku = nullptr;
    QPlainTextEdit* description = nullptr;
    CategoryPicker* category = nullptr;
    QWidget* variantsGroup = nullptr;
    QVBoxLayout* variantsBox = nullptr;
    VariantsSection* variants = nullptr;
    QWidget* deliveryGroup = nullptr;
    QWidget* advancedBody = nullptr;
    kit::Label* checkoutCaption = nullptr;
    QPushButton* another = nullptr;
    kit::BusyButton* main = nullptr;
    // The two saves and the template: one runs at a time.
    kit::SubmitGroup* actions = nullptr;
    std::vector<FormSection*> sections;  // in body order
    bool bundleShown = false;            // the variants area was last built for a bundle
    QPushButton* fromTemplate = nullptr;
    // Held while a stage of the digital setup is said in words on the main button: the
    // buttons stay locked without the pulse over the words.
    std::optional<kit::QuietBusy> staged;
    // Set for as long as a pushed preview is open, so a second press, key or pull does not push
    // another one.
    bool previewing = false;
};

AddProductScreen::AddProductScreen(std::optional<QString> initialCategoryId, QWidget* parent)
    : kit::Page(u("إضافة منتج"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("addProductScreen"));
    setPageKey(QStringLiteral("products.new"), Aid::Help);
    d->initialCategory = initialCategoryId;
    // Made before build(), because the template button and both save buttons register with it
    // while being built.
    d->actions = new kit::SubmitGroup(this);
    // A stage's words never outlive the save that said them.
    connect(d->actions, &kit::SubmitGroup::runningChanged, this, [this](bool running) {
        if (!running) d->staged.reset();
    });
    build();
    loadLists();
}

AddProductScreen::~AddProductScreen() {
    // The lock goes with the page's children, after the state its signal reports to.
    QObject::disconnect(d->actions, nullptr, this, nullptr);
    // An abandon event is logged only when no save ever reached the request stage and a name had
    // been typed.
    if (!d->submitted && !d->name.edit->text().trimmed().isEmpty()) {
        VozurozOrozuv::track(QStringLiteral("form_abandon"), Json{{"form", "add_product"}});
    }
}

// The order matters. The form callbacks are set before any section is made. The guard wraps the
// content only after all sections exist, because it listens to each of them. The variants area is
// built last, because it places the stock and code fields made in buildStockFields.
void AddProductScreen::build() {
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(AppTheme::space::gutter);
    d->column = col;
    buildTopActions();
    shareFormState();
    // The groups in body order; the sections join d->sections in the same order.
    col->addWidget(buildBasics());
    col->addWidget(buildDelivery());
    col->addWidget(buildDescription());
    col->addWidget(product_form::videoGroup(addSection(form_sections::kVideo)));
    col->addWidget(buildStockFields());
    col->addWidget(buildClassification());
    col->addWidget(buildAdvanced());
    col->addSpacing(AppTheme::space::xl);
    guardContent(content);
    buildBottomBar();
    rebuildVariantsArea();
}

// Every section gets the same shared form state, and the push keeps d->sections in the order the
// sections were created, which is the body order.
FormSection* AddProductScreen::addSection(const char* key) {
    FormSection* s = form_sections::make(QString::fromLatin1(key), &d->form);
    d->sections.push_back(s);
    return s;
}

void AddProductScreen::buildTopActions() {
    if (ApiClient::addonOn(QStringLiteral("templates"))) {
        d->fromTemplate = new QPushButton(u("من قالب"));
        d->fromTemplate->setObjectName(QStringLiteral("fromTemplate"));
        d->fromTemplate->setProperty("kind", QStringLiteral("text"));
        d->fromTemplate->setIcon(app_icon::icon(QStringLiteral("copy"), AppTheme::primary, AppTheme::size::iconSm));
        QPointer<AddProductScreen> self(this);
        // Picking a template goes through the same group as the saves, so it cannot run while a
        // save does. QuietBusy keeps the buttons locked without the busy pulse for the whole pick.
        d->actions->submit(d->fromTemplate, [self]() -> QCoro::Task<> {
            if (!self) co_return;
            kit::QuietBusy choosing;
            auto picking = self->pickTemplate();
            co_await std::move(picking);
        });
        addAction(d->fromTemplate);
    }
    // The preview is also a visible control and a key, not only the pull over the form.
    auto* previewButton = new QPushButton(u("معاينة"));
    previewButton->setObjectName(QStringLiteral("productPreview"));
    previewButton->setProperty("kind", QStringLiteral("text"));
    previewButton->setToolTip(u("معاينة المنتج (Ctrl+Shift+P)"));
    previewButton->setIcon(app_icon::icon(QStringLiteral("eye"), AppTheme::primary, AppTheme::size::iconSm));
    connect(previewButton, &QPushButton::clicked, this, [this] { async::spawn(preview()); });
    addAction(previewButton);
    auto* previewKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P), this);
    // Fires only while focus is somewhere inside this page, not from other pages in the navigator.
    previewKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(previewKey, &QShortcut::activated, this, [this] { async::spawn(preview()); });
}

void AddProductScreen::shareFormState() {
    // Both callbacks live in the shared form state that sections hold a pointer to. Combination
    // names are reported only when variants are on and the product is not a bundle, matching what
    // variantEntries sends.
    d->form.comboNames = [this] {
        QStringList names;
        if (d->variantsOn && !d->form.isBundle)
            for (const VariantCombo& c : d->combos) names << c.name;
        return names;
    };
    d->form.currentName = [this] { return d->name.edit->text().trimmed(); };
}

QWidget* AddProductScreen::buildBasics() {
    auto* basics = new FormGroup(u("الأساسيات"));
    basics->addWidget(product_form::fieldLabel(
        u("صور المنتج"),
        u("أضف صوراً واضحة لمنتجك — كلما كانت أوضح وأكثر، زاد إقبال الزبائن. الصورة الأولى هي الرئيسية.")));
    QPointer<AddProductScreen> self(this);
    // The add callback starts a picker. The remove callback ignores an index outside the list,
    // then redraws the strip from the list.
    d->strip = new ImagesStrip(
        kTile, kMaxImages, true, [self] { if (self) async::spawn(self->pickImages()); },
        [self](int i) {
            if (!self || i < 0 || i >= self->d->images.size()) return;
            self->d->images.removeAt(i);
            self->d->strip->setFiles(self->d->images);
        });
    basics->addWidget(d->strip);
    d->name = product_form::field(QStringLiteral("productName"), u("اسم المنتج *"), u("الاسم الذي يراه الزبون في متجرك."),
                                  u("مثال: تيشيرت قطن أسود"));
    basics->addWidget(d->name.box);
    // The purchase-price section is passed to the sale price field, which ties the sale price to
    // what is entered in that section.
    FormSection* purchase = addSection(form_sections::kPurchasePrice);
    basics->addWidget(purchase);
    const QString symbol = Fmt::currencySymbol(ApiClient::currency);
    d->price = product_form::salePriceField(u("سعر البيع (") + symbol + u(") *"),
                                            u("المبلغ الذي يدفعه الزبون مقابل المنتج."),
                                            u("المبلغ الذي يدفعه الزبون. تعبّى من سعر الشراء وتقدر تعدّله."), purchase);
    basics->addWidget(d->price.box);
    d->compareAt = product_form::field(
        QStringLiteral("compareAtPrice"), u("السعر قبل الخصم"),
        u("إذا في خصم، اكتب السعر الأصلي هون ليظهر مشطوباً جنب السعر الجديد."), u("اختياري"), true);
    basics->addWidget(d->compareAt.box);
    // The hint reads the sale and compare-at fields directly, so it tracks both as they are typed.
    basics->addWidget(common::discountHint(d->price.edit, d->compareAt.edit));
    basics->addWidget(addSection(form_sections::kSaleSchedule));
    connect(d->name.edit, &QLineEdit::returnPressed, d->price.edit, [this] { d->price.edit->setFocus(); });
    return basics;
}

QWidget* AddProductScreen::buildDelivery() {
    // Shown for digital stores once the settings say so.
    auto* delivery = new FormGroup(u("التسليم"));
    delivery->setObjectName(QStringLiteral("deliveryGroup"));
    delivery->addWidget(addSection(form_sections::kDigital));
    delivery->hide();
    d->deliveryGroup = delivery;
    return delivery;
}

QWidget* AddProductScreen::buildDescription() {
    auto* desc = new FormGroup(u("الوصف"), {},
                               u("اشرح مميزات منتجك وتفاصيله (الخامة، المقاس…). وصف جيد يزيد الثقة والمبيعات."));
    d->description = descriptionField(u("تفاصيل المنتج التي تظهر في المتجر"));
    // The writer follows the name, the price and the first picture as they change.
    QPointer<QPlainTextEdit> description(d->description);
    // The field is held through a QPointer, so a result that arrives after the page is gone writes
    // nothing.
    auto* writer = new AiWriteButton(QString(), std::nullopt, std::nullopt, std::nullopt, [description](const Json& data) {
        if (description) description->setPlainText(formatters::asString(json::field(data, "description")));
    });
    // Pushes the current name, the parsed price and the first picture to the writer; with no
    // pictures the image path is cleared.
    auto sync = [this, writer] {
        writer->setName(d->name.edit->text());
        writer->setPrice(product_form::number(d->price.edit->text()));
        writer->setImagePath(d->images.isEmpty() ? std::nullopt : std::optional<QString>(d->images.first()));
    };
    connect(d->name.edit, &QLineEdit::textChanged, writer, sync);
    connect(d->price.edit, &QLineEdit::textChanged, writer, sync);
    connect(d->strip, &ImagesStrip::filesChanged, writer, sync);
    desc->addWidget(writer);
    desc->addWidget(d->description);
    d->form.descriptionField = d->description;
    // Lets the description tables section offer the sizes of the current option groups, read each
    // time it asks.
    d->form.sizeLabels = [this] { return sizeLabelsOf(d->groups); };
    desc->addWidget(addSection(form_sections::kDescriptionTables));
    return desc;
}

QWidget* AddProductScreen::buildStockFields() {
    // The holder of the variants and stock group; the fields live on across its rebuilds.
    auto* variantsGroup = new QWidget;
    d->variantsBox = new QVBoxLayout(variantsGroup);
    d->variantsBox->setContentsMargins(0, 0, 0, 0);
    d->variantsGroup = variantsGroup;
    d->stock = product_form::field(QStringLiteral("stockQuantity"), u("الكمية المتوفرة"),
                                   u("عدد القطع المتوفرة لديك من هذا المنتج."), QStringLiteral("0"), true);
    d->stock.edit->setText(QStringLiteral("0"));
    d->sku = product_form::field(QStringLiteral("sku"), u("SKU (اختياري)"), {}, {}, true);
    d->barcode = product_form::field(QStringLiteral("barcode"), u("الباركود"), {}, {}, true);
    auto* scan = new QPushButton;
    scan->setObjectName(QStringLiteral("scanBarcode"));
    scan->setToolTip(u("مسح بالكاميرا"));
    scan->setIcon(app_icon::icon(QStringLiteral("barcode_scanner"), AppTheme::primary, AppTheme::size::iconSm));
    scan->setFixedSize(AppTheme::size::fieldHeight, AppTheme::size::fieldHeight);
    // Moves the barcode edit into a row with the scan button, at position 1 of the field's column,
    // just below its label; this runs only when that column is a QVBoxLayout.
    if (auto* row = qobject_cast<QVBoxLayout*>(d->barcode.box->layout())) {
        auto* line = new QHBoxLayout;
        row->removeWidget(d->barcode.edit);
        line->addWidget(d->barcode.edit, 1);
        line->addWidget(scan);
        row->insertLayout(1, line);
    }
    QPointer<AddProductScreen> self(this);
    connect(scan, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->scanBarcode());
    });
    d->variantSku = kit::ltrField(QStringLiteral("variantsSku"), u("رمز المنتج SKU (اختياري)"));
    // The two SKU fields mirror each other. Only user edits of the variant field are copied, and
    // the reverse copy runs only when the texts differ, so one change cannot bounce between them.
    connect(d->variantSku, &QLineEdit::textEdited, this, [this](const QString& t) { d->sku.edit->setText(t); });
    connect(d->sku.edit, &QLineEdit::textChanged, this, [this](const QString& t) {
        if (d->variantSku->text() != t) d->variantSku->setText(t);
    });
    return variantsGroup;
}

QWidget* AddProductScreen::buildClassification() {
    auto* classify = new FormGroup(u("التصنيف والظهور"));
    classify->addWidget(
        product_form::fieldLabel(u("التصنيف"), u("صنّف منتجك (مثل «أحذية») ليسهل على الزبون إيجاده.")));
    d->category = new CategoryPicker;
    d->category->setSelected(d->initialCategory);
    QPointer<AddProductScreen> self(this);
    connect(d->category, &CategoryPicker::addRequested, this, [self] {
        if (self) async::spawn(self->addCategory());
    });
    classify->addWidget(d->category);
    classify->addWidget(addSection(form_sections::kExtraCategories));
    classify->addWidget(addSection(form_sections::kTags));
    classify->addWidget(addSection(form_sections::kBrandSupplier));
    auto* active = new AppSwitchListTile(u("منتج نشط (يظهر في المتجر ونقطة البيع)"), true);
    active->setObjectName(QStringLiteral("activeSwitch"));
    // Stores the choice and sets the switch to it, so the page state and what the switch shows
    // stay the same.
    active->setOnChanged([this, active](bool on) {
        d->active = on;
        active->setValue(on);
    });
    classify->addWidget(active);
    return classify;
}

QWidget* AddProductScreen::buildAdvanced() {
    // More options, folded at first.
    auto* advanced = new FormGroup(QString());
    auto* header = new QPushButton(u("خيارات إضافية"));
    header->setObjectName(QStringLiteral("advancedToggle"));
    header->setProperty("kind", QStringLiteral("text"));
    header->setIcon(app_icon::icon(QStringLiteral("options"), AppTheme::primary, AppTheme::size::iconSm));
    advanced->addWidget(header);
    d->advancedBody = new QWidget;
    auto* adv = new QVBoxLayout(d->advancedBody);
    adv->setContentsMargins(0, 0, 0, 0);
    // The cost field lives inside the folded options. Whether it is open is passed to the draft
    // check in validateFields.
    d->cost = product_form::field(QStringLiteral("costPrice"), u("التكلفة (للأرباح)"), u("لا تظهر للزبون."),
                                  QStringLiteral("0"), true);
    adv->addWidget(d->cost.box);
    adv->addWidget(addSection(form_sections::kPriceTiers));
    adv->addWidget(addSection(form_sections::kBundles));
    adv->addWidget(addSection(form_sections::kCountryPrices));
    // At build time the store type is not loaded yet, so this is the default copy; loadLists swaps
    // the label once the settings arrive.
    const auto [caption, help] = checkoutCopy(d->form.storeType);
    auto* checkoutLabel = product_form::fieldLabel(caption, help);
    checkoutLabel->setObjectName(QStringLiteral("checkoutCaption"));
    adv->addWidget(checkoutLabel);
    adv->addWidget(addSection(form_sections::kCheckoutFields));
    d->advancedBody->hide();
    advanced->addWidget(d->advancedBody);
    connect(header, &QPushButton::clicked, this, [this] {
        d->advancedOpen = !d->advancedOpen;
        d->advancedBody->setVisible(d->advancedOpen);
    });
    return advanced;
}

void AddProductScreen::guardContent(QWidget* content) {
    // The guard around everything, watching the typed fields.
    QPointer<AddProductScreen> self(this);
    // The guard asks isDirty() when it needs to, and through a QPointer, so a guard outliving the
    // page reports clean.
    d->guard = new UnsavedGuard([self] { return self && self->isDirty(); }, content);
    for (QLineEdit* e : {d->name.edit, d->price.edit, d->cost.edit, d->compareAt.edit, d->sku.edit, d->barcode.edit})
        d->guard->listenTo(e, &QLineEdit::textChanged);
    d->guard->listenTo(d->description, &QPlainTextEdit::textChanged);
    for (FormSection* s : d->sections) d->guard->listenTo(s, &FormSection::changed);
    // A bundle's stock comes from its contents: the variants and stock group goes with it.
    for (FormSection* s : d->sections)
        connect(s, &FormSection::changed, this, [this] {
            if (d->form.isBundle != d->bundleShown) rebuildVariantsArea();
        });
    // The guard now holds the content; the pull wrapper is installed after this, around the page's
    // scroll.
    column()->addWidget(d->guard);
    wrapInPullToPreview();
    for (FormSection* s : d->sections)
        connect(s, &FormSection::stage, this, [this](const QString& text) {
            d->stage = text;
            refreshBar();
        });
}

void AddProductScreen::buildBottomBar() {
    d->another = new QPushButton(u("احفظ وأضف تاني"));
    d->another->setObjectName(QStringLiteral("saveAndAddAnother"));
    d->another->setMinimumHeight(50);
    d->main = new kit::BusyButton(u("إضافة المنتج"), QStringLiteral("addProduct"));
    auto* bar = new QWidget;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    // Both buttons are added to the same group, so a run started from one locks the other.
    row->addWidget(d->actions->add(d->another));
    row->addWidget(d->actions->add(d->main), 1);
    QPointer<AddProductScreen> self(this);
    connect(d->another, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->save(true));
    });
    connect(d->main, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->save(false));
    });
    setStickyBar(new StickyActionBar(bar));
}

// Rebuilds the group from the current switches and store type. The bundle state is recorded first,
// so the change check in guardContent compares against the area that is actually shown.
void AddProductScreen::rebuildVariantsArea() {
    QVBoxLayout* box = d->variantsBox;
    // Keep the shared fields (stock, SKU, barcode) alive across rebuilds.
    for (QWidget* keep : {d->stock.box, d->sku.box, d->barcode.box, static_cast<QWidget*>(d->variantSku)}) {
        keep->hide();
        keep->setParent(this);
    }
    // The old VariantsSection goes with the cleared layout; the pointer is reset until a new one
    // is built.
    d->variants = nullptr;
    d->bundleShown = d->form.isBundle;
    kit::clearLayout(box);
    // A bundle shows no variants or stock group at all, because its stock comes from its contents.
    if (d->form.isBundle) {
        refreshSections();
        return;
    }
    const bool hide = d->form.hidePhysical();
    const QString helpPhysical =
        u("«المتغيّرات» هي الأشكال المختلفة لنفس المنتج — مثل الألوان (أحمر، أزرق) أو المقاسات (S، M، L). فعّلها إذا كان "
          "لمنتجك أكثر من خيار، وحدّد لكل خيار كميته وسعره. إن كان منتجك بشكل واحد فقط، اترك هذا الخيار مغلقاً.");
    const QString helpDigital =
        u("إذا كان لمنتجك أكثر من فئة بسعر مختلف — شدّات 60 و325 و660، أو باقة شهر وسنة — فعّل هذا الخيار وضع سعر كل "
          "فئة. تلصق أكواد كل فئة بعد الحفظ من «التسليم الرقمي».");
    auto* group = new FormGroup(hide ? u("الفئات (60 / 325 / 660…)") : u("الأشكال والمخزون"), {},
                                hide ? helpDigital : helpPhysical);
    group->setObjectName(QStringLiteral("variantsGroup"));
    QPointer<AddProductScreen> self(this);
    if (!hide) {
        auto* track = new AppSwitchListTile(
            u("تتبّع المخزون لهذا المنتج"), d->trackInventory, {},
            d->trackInventory ? u("ننقص الكمية مع كل عملية بيع، ونعرض «نفد المخزون» عند الصفر.")
                              : u("بلا تتبّع كميات — المنتج يبقى متاحاً للبيع دائماً."));
        track->setObjectName(QStringLiteral("trackInventory"));
        // The rebuild is queued rather than run here, because it clears away the switch whose
        // handler is still running.
        track->setOnChanged([self](bool on) {
            if (!self) return;
            self->d->trackInventory = on;
            QMetaObject::invokeMethod(self.data(), [self] { if (self) self->rebuildVariantsArea(); }, Qt::QueuedConnection);
        });
        group->addWidget(track);
    }
    auto* variantsSwitch = new AppSwitchListTile(
        hide ? u("لمنتجي أكثر من فئة بسعر مختلف") : u("لمنتجي أكثر من شكل (ألوان / مقاسات…)"), d->variantsOn);
    variantsSwitch->setObjectName(QStringLiteral("variantsSwitch"));
    variantsSwitch->setOnChanged([self](bool on) {
        if (!self) return;
        self->d->variantsOn = on;
        QMetaObject::invokeMethod(self.data(), [self] { if (self) self->rebuildVariantsArea(); }, Qt::QueuedConnection);
    });
    group->addWidget(variantsSwitch);
    // The single stock field appears only for a physical product without variants that tracks
    // inventory; validateFields checks it under the same conditions.
    if (!d->variantsOn && d->trackInventory && !hide) {
        group->addWidget(d->stock.box);
        d->stock.box->show();
    }
    if (d->variantsOn) {
        d->variants = new VariantsSection(
            &d->groups, &d->combos, [self] { if (self) self->refreshSections(); },
            d->trackInventory, !hide, ApiClient::currency);
        group->addWidget(d->variants);
        if (!hide) {
            group->addWidget(product_form::fieldLabel(u("رمز المنتج SKU (اختياري)")));
            group->addWidget(d->variantSku);
            d->variantSku->show();
        }
    } else if (!hide) {
        auto* codes = new QWidget;
        auto* h = new QHBoxLayout(codes);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(d->sku.box, 1);
        h->addWidget(d->barcode.box, 1);
        d->sku.box->show();
        d->barcode.box->show();
        group->addWidget(codes);
    }
    box->addWidget(group);
    group->show();
    // Tells every section the form data changed, because a rebuild can change whether the product
    // is a bundle, has variants or tracks stock.
    refreshSections();
}

void AddProductScreen::refreshSections() {
    for (FormSection* s : d->sections) s->formDataChanged();
}

void AddProductScreen::loadLists() {
    QPointer<AddProductScreen> self(this);
    // Two independent loads. A failure in either leaves the form as it is, with no message.
    async::run([self]() -> QCoro::Task<> {
        auto call = ProductsService::categories();
        auto loading = async::attempt(std::move(call));
        auto result = co_await std::move(loading);
        if (!self || !result) co_return;
        self->d->category->setCategories(*result);
    });
    async::run([self]() -> QCoro::Task<> {
        auto call = SettingsService::fetch();
        auto loading = async::attempt(std::move(call));
        auto result = co_await std::move(loading);
        if (!self || !result) co_return;
        self->d->form.storeType = product_form::storeTypeOf(*result);
        const bool hide = self->d->form.hidePhysical();
        auto* digital = self->findChild<FormSection*>(QStringLiteral("section_digital"));
        // The delivery group depends on the store type and on the digital section not being a
        // placeholder, so it can only be decided here.
        self->d->deliveryGroup->setVisible(hide && digital && !form_sections::isPlaceholder(digital));
        if (auto* caption = self->findChild<QWidget*>(QStringLiteral("checkoutCaption"))) {
            const auto [text, help] = checkoutCopy(self->d->form.storeType);
            auto* replacement = product_form::fieldLabel(text, help);
            replacement->setObjectName(QStringLiteral("checkoutCaption"));
            if (auto* layout = caption->parentWidget()->layout()) {
                // replaceWidget gives back the layout item, which is deleted; the old label goes
                // on the next turn of the event loop.
                delete layout->replaceWidget(caption, replacement);
                caption->deleteLater();
            }
        }
        // The store type decides hidePhysical, which decides the titles and fields of the variants
        // area.
        self->rebuildVariantsArea();
    });
}

bool AddProductScreen::isDirty() const {
    // Once a save is sending, the page counts as clean, so leaving after success is not stopped by
    // the guard.
    if (d->saving) return false;
    for (const QLineEdit* e : {d->name.edit, d->price.edit, d->cost.edit, d->compareAt.edit, d->sku.edit, d->barcode.edit})
        if (!e->text().trimmed().isEmpty()) return true;
    if (!d->description->toPlainText().trimmed().isEmpty()) return true;
    // The stock field, switches and sections other than tags do not make the form dirty on their
    // own.
    return !d->images.isEmpty() || !d->groups.empty() || !d->form.tags.isEmpty();
}

bool AddProductScreen::validateFields() {
    const product_draft::Texts texts{u("أدخل اسم المنتج"), u("أدخل سعراً صحيحاً"), u("غير صالح"), u("أعلى من السعر"),
                                     u("قيمة غير صالحة")};
    const product_draft::Errors e = product_draft::check(
        {d->name.edit->text(), d->price.edit->text(), d->compareAt.edit->text(), d->cost.edit->text(), d->advancedOpen},
        texts);
    product_form::setError(d->name, e.name);
    product_form::setError(d->price, e.price);
    product_form::setError(d->compareAt, e.compareAt);
    product_form::setError(d->cost, e.cost);
    bool ok = e.ok();
    // The stock is checked only under the conditions in which its field is shown, and a bad count
    // is combined with the other errors rather than reported alone.
    if (!d->variantsOn && d->trackInventory && !d->form.hidePhysical() && !d->form.isBundle) {
        ok &= product_form::check(d->stock, product_draft::isStockCount(d->stock.edit->text())
                                                ? std::nullopt
                                                : std::optional<QString>(u("قيمة غير صالحة")));
    }
    return ok;
}

void AddProductScreen::refreshBar() {
    // The group keeps the buttons locked (the pressed one busy) while a save runs; a stage of
    // the digital setup is said in words instead of the pulse.
    const bool staged = d->saving && !d->stage.isEmpty();
    if (staged && !d->staged) d->staged.emplace();
    if (!staged) d->staged.reset();
    d->main->setLabel(staged ? d->stage : u("إضافة المنتج"));
}

bool AddProductScreen::checkBeforeSend() {
    // The fields, then the sections, then the bundle.
    if (!validateFields()) return false;
    // Only the first failing section is reported; the sections after it are not validated.
    for (FormSection* s : d->sections) {
        if (const std::optional<QString> message = s->validate()) {
            common::showAppSnack(this, *message, true);
            return false;
        }
    }
    if (d->form.isBundle && d->form.bundleLines.empty()) {
        common::showAppSnack(this, u("اختر المنتجات الداخلة في العرض"), true);
        return false;
    }
    return true;
}

Json AddProductScreen::variantEntries(std::optional<double> cost) const {
    // Sends the combinations only when variants are on, the product is not a bundle and at least
    // one combination exists. Every other case, bundles included, sends one default variant.
    if (d->variantsOn && !d->form.isBundle && !d->combos.empty()) return variants::addEntries(d->combos, cost);
    Json one = Json::object();
    one["name"] = "افتراضي";
    const QString sku = d->sku.edit->text().trimmed();
    const QString barcode = d->barcode.edit->text().trimmed();
    // SKU, barcode and cost are added only when present; the stock is read as a whole number, with
    // zero as the fallback.
    if (!sku.isEmpty()) one["sku"] = sku.toStdString();
    if (!barcode.isEmpty()) one["barcode"] = barcode.toStdString();
    if (cost) one["cost_price"] = *cost;
    one["initial_stock"] = variants::wholeOrZero(d->stock.edit->text());
    one["is_active"] = true;
    return Json::array({one});
}

// Builds the extra body keys by merging. The bundle and tags keys come first, then the extra
// categories, then each section's payload in body order, so a later key replaces an earlier one of
// the same name.
ProductBodyExtras AddProductScreen::bodyExtras(std::optional<double> cost) const {
    const bool hide = d->form.hidePhysical();
    Json lead = Json::object();
    if (!hide && !d->sku.edit->text().trimmed().isEmpty()) lead["sku"] = d->sku.edit->text().trimmed().toStdString();
    const Json listKeys = CatalogExtras::payload(d->form.isBundle, d->form.bundleLines, d->form.tags);
    for (auto it = listKeys.begin(); it != listKeys.end(); ++it) lead[it.key()] = it.value();
    Json extraIds = Json::array();
    const std::optional<QString> categoryId = d->category->selected();
    // The main category is left out of the extras. With main c1 and extras [c1, c2], only [c2] is
    // sent.
    for (const QString& id : d->form.extraCategoryIds)
        if (!categoryId || id != *categoryId) extraIds.push_back(id.toStdString());
    lead["extra_category_ids"] = extraIds;
    for (FormSection* s : d->sections) {
        const Json keys = s->payload();
        for (auto it = keys.begin(); it != keys.end(); ++it) lead[it.key()] = it.value();
    }
    // The tiers from the shared state are added only when no section's payload already set
    // price_tiers.
    if (!d->form.isBundle && !d->form.priceTiers.empty() && !lead.contains("price_tiers"))
        lead["price_tiers"] = product_form::tiersPayload(d->form.priceTiers);

    ProductBodyExtras extras;
    extras.costPrice = cost;
    extras.compareAtPrice = product_form::number(d->compareAt.edit->text());
    extras.categoryId = categoryId;
    extras.checkoutFields = d->form.checkoutFields;
    extras.countryPrices = d->form.countryPrices;
    extras.extra = lead;
    return extras;
}

QCoro::Task<std::optional<QString>> AddProductScreen::setUpCreated(QString productId) {
    // Each section in turn; the first warning ends the round, a failure ends it by throwing.
    QPointer<AddProductScreen> self(this);
    // The loop walks a copy of the list, so it does not depend on d->sections while a step is
    // awaited.
    const std::vector<FormSection*> sections = d->sections;
    for (FormSection* s : sections) {
        auto finishing = s->afterCreate(productId);
        std::optional<QString> warning = co_await std::move(finishing);
        // Stops at the first warning, or when the page is gone, and returns the warning. A thrown
        // failure ends the loop and reaches the caller.
        if (!self || warning) co_return warning;
    }
    co_return std::nullopt;
}

QCoro::Task<> AddProductScreen::save(bool addAnother) {
    // In the page's lock from the first line: a press on either button while this one
    // validates, checks the files or sends does nothing.
    if (d->saved) co_return;
    QPointer<AddProductScreen> self(this);
    kit::SubmitWork work = [self, addAnother]() -> QCoro::Task<> {
        if (!self) co_return;
        auto sending = self->sendNew(addAnother);
        co_await std::move(sending);
    };
    // The pressed button is the one the group marks busy; the other is only locked.
    QAbstractButton* pressed = addAnother ? static_cast<QAbstractButton*>(d->another) : d->main;
    kit::SubmitOptions options;
    options.failureText = u("تعذّر حفظ المنتج — حاول مرة أخرى");
    // A product carries no reference the store could know it again by: when the answer to
    // its creation is lost the page leaves as after a save, and the list read again shows
    // whether it was added before the owner adds it a second time.
    options.leaveWith = QVariant(true);
    auto running = d->actions->run(pressed, std::move(work), options);
    (void)co_await std::move(running);
}

// Steps 1 to 8 end through stop(), which clears the sending flag and the staged label. Steps 9
// onward set saving and submitted before the request.
QCoro::Task<> AddProductScreen::sendNew(bool addAnother) {
    QPointer<AddProductScreen> self(this);
    d->addAnother = addAnother;
    auto stop = [self] {
        if (!self) return;
        self->d->saving = false;
        self->refreshBar();
    };

    // 1-4: the fields, the sections, the bundle; 5: the variants.
    if (!checkBeforeSend()) { stop(); co_return; }
    const bool hide = d->form.hidePhysical();
    const std::optional<double> cost = product_form::number(d->cost.edit->text());
    // The variant list and the cost are taken before the first await, from the fields as they were
    // at the press.
    const Json variantList = variantEntries(cost);

    // 6-8: the pictures still on the disk, the checks that come last.
    const QStringList images = d->images;
    auto checking = checkBeforeUpload(images, hide);
    const bool ready = co_await std::move(checking);
    if (!self) co_return;
    if (!ready) { stop(); co_return; }

    // 9: sending.
    d->saving = true;
    d->submitted = true;
    refreshBar();
    const ProductBodyExtras extras = bodyExtras(cost);
    const QString name = d->name.edit->text().trimmed();
    const QString description = description_table::joinFromEditing(d->description->toPlainText(), d->form.descTables);
    // An unparsed price becomes 0; validateFields has already rejected a bad sale price by this
    // point.
    const double basePrice = product_form::number(d->price.edit->text()).value_or(0);
    // Digital stores never send inventory tracking, whatever the switch was last set to.
    const bool track = hide ? false : d->trackInventory;
    auto creating = ProductsService::createProduct(d->active, name, description, basePrice, track, variantList, images,
                                                   extras);
    auto attempting = async::attempt(std::move(creating));
    auto created = co_await std::move(attempting);
    // An unknown outcome is rethrown to the run started in save(), whose options decide what
    // happens when the answer was lost. Other failures show the server's text, or a general
    // message, and leave the form to try again.
    if (!created && created.failure().as<OutcomeUnknownError>()) {
        stop();
        std::rethrow_exception(created.failure().error);
    }
    if (!created) {
        if (self) common::showAppSnack(this, created.failure().fromServer ? created.error() : u("تعذّر حفظ المنتج — حاول مرة أخرى"), true);
        { stop(); co_return; }
    }
    const std::optional<QString> newId = *created;
    // Runs only after the product exists; until then the picked copies stay in place for a retry.
    auto releasing = PickedFiles::release(images);
    co_await std::move(releasing);
    if (!self) co_return;

    // 12: what the sections set up once the product exists (the digital delivery); a
    // warning takes the place of the success message, the product stays.
    std::optional<QString> warning;
    // Only digital products with an id get the setup round. A failure there shows an error and
    // keeps the page open, even though the product was created.
    if (newId && hide) {
        const QString id = *newId;
        auto settingUp = setUpCreated(id);
        auto attemptingSetUp = async::attempt(std::move(settingUp));
        auto setUp = co_await std::move(attemptingSetUp);
        if (!self) co_return;
        if (!setUp) {
            common::showAppSnack(this, setUp.failure().fromServer ? setUp.error() : u("تعذّر حفظ المنتج — حاول مرة أخرى"), true);
            { stop(); co_return; }
        }
        warning = *setUp;
    }
    if (!self) co_return;

    auto leaving = leaveCreated(newId, name, !images.isEmpty(), addAnother, warning);
    co_await std::move(leaving);
}

// Returns false to stop the save. Missing pictures are removed from the list and the strip, so the
// owner sees what is left and can pick them again.
QCoro::Task<bool> AddProductScreen::checkBeforeUpload(QStringList images, bool hide) {
    QPointer<AddProductScreen> self(this);
    // 6-7: pictures that are gone from the disk.
    auto checking = PickedFiles::missing(images);
    const QStringList gone = co_await std::move(checking);
    if (!self) co_return false;
    if (!gone.isEmpty()) {
        for (const QString& g : gone) d->images.removeAll(g);
        d->strip->setFiles(d->images);
        common::showAppSnack(this, u("هناك صورة لم تعد موجودة على جهازك — اخترها مرة أخرى"), true);
        co_return false;
    }
    // 8: the checks that come last (the digital files).
    if (hide) {
        for (FormSection* s : d->sections) {
            if (const std::optional<QString> message = s->validateLast()) {
                common::showAppSnack(this, *message, true);
                co_return false;
            }
        }
    }

    co_return true;
}

QCoro::Task<> AddProductScreen::leaveCreated(std::optional<QString> newId, QString name, bool withImages,
                                             bool addAnother, std::optional<QString> warning) {
    // 13: the outcome said, the offer to restyle the pictures, then a fresh form or back.
    QPointer<AddProductScreen> self(this);
    // A warning from setup replaces the success message and is shown as an error.
    if (warning) common::showAppSnack(this, *warning, true);
    else common::showAppSnack(this, u("تمت إضافة «") + name + u("» لمتجرك"));
    // Offers picture styling only when the product has an id and was sent with pictures; the page
    // waits for the offer, and for any page it opens.
    if (newId && withImages) {
        auto offering = offerPhotoStyles(*newId);
        (void)co_await std::move(offering);
        if (!self) co_return;
    }
    // Set before navigating, so any later call to save() returns at once.
    d->saved = true;
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    // For another product, a fresh page with the same category is pushed and this page is removed
    // with a true result. Otherwise the page pops with true.
    if (addAnother) {
        auto* fresh = new AddProductScreen(d->category->selected());
        auto pushing = nav->push(fresh);
        async::spawn(std::move(pushing));
        nav->removeRoute(this, QVariant(true));
    } else {
        nav->pop(QVariant(true));
    }
}

// Returns true only when the owner accepted and the edit page was pushed; the push is awaited
// until that page closes.
QCoro::Task<bool> AddProductScreen::offerPhotoStyles(QString productId) {
    QPointer<AddProductScreen> self(this);
    auto* dialog = new AlertDialog(u("هل نحسّن صورة منتجك؟"),
                                   u("نقصّ المنتج ونضعه على خلفية أنظف — يبقى منتجك نفسه، لكن الصورة تصبح مثل صور المتاجر "
                                     "الكبيرة."));
    dialog->setObjectName(QStringLiteral("photoOfferDialog"));
    dialog->addAction(u("ليس الآن"), false)->setObjectName(QStringLiteral("photoOfferNo"));
    dialog->addAction(u("حسّن الصورة"), true, AlertDialog::ActionKind::Filled)->setObjectName(QStringLiteral("photoOfferYes"));
    auto asking = app_sheet::showAppDialog(this, dialog);
    const app_sheet::Result answer = co_await std::move(asking);
    if (!self || !answer || !answer->toBool()) co_return false;
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return false;
    QWidget* edit = screens::open(routes::EditProduct{.productId = productId, .openPhotoStyles = true});
    auto pushing = nav->push(edit);
    (void)co_await std::move(pushing);
    co_return true;
}

QCoro::Task<> AddProductScreen::pickImages() {
    QPointer<AddProductScreen> self(this);
    auto picking = photo_source::pickAndKeepFor(this);
    const QStringList copies = co_await std::move(picking);
    if (!self || copies.isEmpty()) co_return;
    // Room is what the cap still allows, never below zero. With 4 pictures and 5 picked, room is
    // 2: two are added and the limit snack is shown.
    const int room = std::max(0, kMaxImages - static_cast<int>(d->images.size()));
    d->images << copies.mid(0, room);
    d->strip->setFiles(d->images);
    if (copies.size() > room) common::showAppSnack(this, u("الحد الأقصى 6 صور للمنتج"));
}

QCoro::Task<> AddProductScreen::addCategory() {
    QPointer<AddProductScreen> self(this);
    auto asking = product_form::askCategoryName(this);
    const std::optional<QString> name = co_await std::move(asking);
    if (!self || !name) co_return;
    auto creating = ProductsService::createCategory(*name);
    auto attempting = async::attempt(std::move(creating));
    auto created = co_await std::move(attempting);
    if (!self) co_return;
    if (!created) {
        common::showAppSnack(this, created.error(), true);
        co_return;
    }
    // The new category is appended to the list the picker already has, then selected, without
    // reloading the categories.
    std::vector<ProductCategory> list = d->category->categories();
    list.push_back(*created);
    d->category->setCategories(list);
    d->category->setSelected(created->id);
    common::showAppSnack(this, u("تم إضافة التصنيف «") + created->name + u("»"));
}

QCoro::Task<> AddProductScreen::scanBarcode() {
    QPointer<AddProductScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav) co_return;
    QWidget* scanner = screens::open(routes::Scanner{.title = u("مسح باركود المنتج"), .onScan = {}, .lessonKey = std::nullopt});
    auto scanning = nav->push(scanner);
    const Navigator::Result code = co_await std::move(scanning);
    // A cancelled scan or an empty code leaves the barcode as it was.
    if (!self || !code || code->toString().isEmpty()) co_return;
    d->barcode.edit->setText(code->toString());
}

// Does nothing when the page scroll or its parent layout is not found.
void AddProductScreen::wrapInPullToPreview() {
    auto* scroll = findChild<QScrollArea*>(QStringLiteral("pageScroll"));
    QLayout* layout = scroll && scroll->parentWidget() ? scroll->parentWidget()->layout() : nullptr;
    if (!layout) return;
    // The page's scroll moves into the pull wrapper, which takes its place in the page.
    auto* stand = new QWidget;
    // The placeholder first takes the scroll's slot, so the scroll is out of the layout before
    // PullToPreview takes it; the wrapper then takes the placeholder's slot, and the placeholder
    // is deleted.
    delete layout->replaceWidget(scroll, stand);
    QPointer<AddProductScreen> self(this);
    auto* pull = new PullToPreview(
        scroll, [self] { if (self) async::spawn(self->preview()); }, u("اسحب للأسفل لمعاينة المنتج"),
        u("أفلت لعرض المعاينة"));
    delete layout->replaceWidget(stand, pull);
    delete stand;
}

ProductPreviewData AddProductScreen::previewData() const {
    ProductPreviewData data;
    data.name = d->name.edit->text();
    data.description = description_table::joinFromEditing(d->description->toPlainText(), d->form.descTables);
    data.price = product_form::number(d->price.edit->text());
    data.compareAtPrice = product_form::number(d->compareAt.edit->text());
    data.localImagePaths = d->images;
    // The combinations the save would send: none while the variants are off or for a bundle.
    if (d->variantsOn && !d->form.isBundle) {
        for (const VariantCombo& combo : d->combos) {
            QStringList values;
            // Blank values are skipped. A combo of red and M becomes "red / M", and a combo with
            // only blank values gives no label.
            for (const auto& [group, value] : combo.options)
                if (!value.trimmed().isEmpty()) values << value.trimmed();
            if (!values.isEmpty()) data.optionLabels << values.join(QStringLiteral(" / "));
        }
    }
    bool whole = false;
    // Digits are converted to Latin digits before parsing; the stock is set only when the text is
    // a whole number, so "2.5" or "" leave it unset.
    const long long stock = formatters::toLatinDigits(d->stock.edit->text().trimmed()).toLongLong(&whole);
    if (whole) data.stock = stock;
    data.trackInventory = d->trackInventory;
    data.digital = ApiClient::isDigitalOrService();
    if (const std::optional<QString> id = d->category->selected()) {
        // Looks up the selected category's name in the picker's loaded list; with no match the
        // name stays empty.
        for (const ProductCategory& c : d->category->categories())
            if (c.id == *id) data.categoryName = c.name;
    }
    return data;
}

QCoro::Task<> AddProductScreen::preview() {
    Navigator* nav = Navigator::of(this);
    // A second press, key or pull while the preview is up opens no second one.
    if (!nav || d->previewing) co_return;
    QPointer<AddProductScreen> self(this);
    d->previewing = true;
    auto* page = new ProductPreviewScreen(previewData());
    auto pushing = nav->push(page);
    (void)co_await std::move(pushing);
    if (!self) co_return;
    // Reached after the preview page closes, because the push is awaited until then.
    d->previewing = false;
}

QCoro::Task<> AddProductScreen::pickTemplate() {
    QPointer<AddProductScreen> self(this);
    QWidget* context = this;
    auto picking = product_templates::pick(context);
    const std::optional<ProductTemplate> chosen = co_await std::move(picking);
    if (!self || !chosen) co_return;
    applyTemplate(*chosen);
    common::showAppSnack(this, u("انعبّى من «") + chosen->name + u("» — اكتب الاسم وضيف الصور"));
}

void AddProductScreen::applyTemplate(const ProductTemplate& chosen) {
    // The fill starts from the current category, tracking and name, so product_templates::apply
    // can keep or replace each of them.
    TemplateFill fill;
    fill.categoryId = d->category->selected();
    fill.trackInventory = d->trackInventory;
    fill.name = d->name.edit->text();
    product_templates::apply(chosen.data, d->category->categories(), fill);

    // The prices and cost are always overwritten, even when the template leaves them empty.
    d->price.edit->setText(fill.salePrice);
    d->cost.edit->setText(fill.cost);
    d->compareAt.edit->setText(fill.compareAt);
    // The token lines only mean something next to the tables editor; without it the field
    // keeps the tables as the text they are stored in.
    bool tablesEditor = false;
    // The tables editor counts as present only when its section exists and is not a placeholder.
    for (const FormSection* s : d->sections)
        if (s->objectName() == QLatin1String("section_description_tables")) tablesEditor = !form_sections::isPlaceholder(s);
    d->description->setPlainText(tablesEditor ? fill.description
                                              : formatters::asString(json::field(chosen.data, "description")));
    // The category is set only when the template changed it.
    if (fill.categoryId != d->category->selected()) d->category->setSelected(fill.categoryId);
    d->trackInventory = fill.trackInventory;
    d->form.tags = fill.tags;
    d->form.checkoutFields = fill.checkoutFields;
    d->groups = std::move(fill.groups);
    d->combos = std::move(fill.combos);
    d->variantsOn = fill.variantsOn;
    // A name the owner already typed is kept; the template's name fills only an empty field.
    if (d->name.edit->text().trimmed().isEmpty()) d->name.edit->setText(fill.name);
    for (FormSection* s : d->sections) s->applyTemplate(chosen.data);
    // Each section applies its own part of the template before the rebuild, which shows the new
    // switches, groups and combinations.
    rebuildVariantsArea();
}
