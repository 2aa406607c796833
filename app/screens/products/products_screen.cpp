/*
 * Shows the product catalogue as a searchable, filterable, paged list, with a selection mode for
 * bulk actions. The constructor builds the app bar, search row, status chips, category strip, list
 * and bulk bar through Impl. It then loads categories, registers a back handler, follows product
 * change notices and loads the first page. Every filter change ends in Impl::load, which restarts
 * the PagedList; the list fetches pages through ProductsService::list and caches them under
 * cacheKey. selection holds the chosen product ids, and syncSelection mirrors it into the model,
 * title, app bar and bottom bar.
 */
#include "screens/products/products_screen.h"
#include "screens/common/timing.h"
#include "services/change_notices.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/swr_cache.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/products/product_list_view.h"
#include "screens/products/products_screen_impl.h"
#include "screens/products/products_style.h"
#include "screens/screen_registry.h"
#include "services/products_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "widgets/choice_chip.h"
#include "kit/controls.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "widgets/busy_pulse.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"
#include "screens/ai_tools/ai_tools_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/pricing/pricing_routes.h"
#include "screens/products/products_routes.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// Builds the flat icon buttons of the app bar and the search row's clear button. Each gets the
// same fixed square size and an ink-coloured icon.
QToolButton* productsBarButton(const QString& objectName, const QString& icon, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(app_icon::icon(icon, AppTheme::ink, AppTheme::size::icon));
    b->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Wraps widgets in a margin-free horizontal row, so they can be handed around as one widget, for
// example to addAction.
QWidget* hbox(QList<QWidget*> children, int spacing = AppTheme::space::sm) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(spacing);
    for (QWidget* c : children) h->addWidget(c);
    return w;
}

}  // namespace

// ------------------------------------------------------------------ list state

QString ProductsScreen::Impl::cacheKey() const {
    // Gives each filter combination its own cache slot. For search "tea", status "active" and no
    // category, the key is "products|tea|active|". With no status the middle part is the literal
    // "null", while no category leaves the last part empty.
    return QStringLiteral("products|") + search + QStringLiteral("|") + status.value_or(QStringLiteral("null")) +
           QStringLiteral("|") + categoryId.value_or(QString());
}

// The category filter is not counted. An empty category therefore shows the ordinary empty state
// with its add actions, not the no-results one.
bool ProductsScreen::Impl::filtered() const { return !search.isEmpty() || status.has_value(); }

void ProductsScreen::Impl::load() {
    // Tells the change follower that this reload covers the notices seen so far. The guard allows
    // a load while productChanges is not set.
    if (productChanges) productChanges->covered();
    // Restarts paging from the first page. The fetch lambda in buildList reads search, status and
    // category at call time, so the new filters apply.
    paged->restart();
}

void ProductsScreen::Impl::runSearch(const QString& text) {
    // Trimming means "  tea " searches for "tea", and a blank entry clears the search.
    search = text.trimmed();
    load();
}

QCoro::Task<> ProductsScreen::Impl::loadCategories() {
    QPointer<ProductsScreen> self(q);
    auto call = ProductsService::categories();
    auto calling = async::attempt(std::move(call));
    auto answer = co_await std::move(calling);
    if (!self || !answer) co_return;  // a failure keeps the chips as they were
    categories = *answer;
    rebuildCategoryChips();
}

QCoro::Task<> ProductsScreen::Impl::openCategories() {
    QPointer<ProductsScreen> self(q);
    Navigator* nav = Navigator::of(q);
    if (!nav) co_return;
    // Opened in choice mode, so the categories page hands back the id the merchant picked instead
    // of opening a product list.
    QWidget* page = screens::open(routes::Categories{.returnChoice = true});
    auto pushing = nav->push(page);
    const Navigator::Result chosen = co_await std::move(pushing);
    if (!self) co_return;
    if (chosen && chosen->isValid()) {
        const QString id = chosen->toString();
        // An empty id from the page clears the category filter. A missing or invalid result leaves
        // the filter as it was.
        categoryId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }
    // Categories are fetched again because the page may have changed them. The chips are rebuilt
    // only if this request succeeds.
    auto refreshing = loadCategories();
    co_await std::move(refreshing);
    if (!self) co_return;
    // A chosen category that is absent from the current list is dropped, so no filter stays active
    // without a chip. If the refresh failed, the previous list is used for this check.
    if (categoryId && std::none_of(categories.begin(), categories.end(),
                                   [&](const ProductCategory& c) { return c.id == *categoryId; }))
        categoryId.reset();
    syncChips();
    // Reloads even when nothing was chosen.
    load();
}

QCoro::Task<> ProductsScreen::Impl::openAdd() {
    QPointer<ProductsScreen> self(q);
    Navigator* nav = Navigator::of(q);
    if (!nav) co_return;
    auto pushing = nav->push(screens::open(routes::AddProduct{}));
    const Navigator::Result saved = co_await std::move(pushing);
    // Reloads only when the add page closed with true; a cancelled add leaves the list untouched.
    if (self && saved && saved->toBool()) load();
}

QCoro::Task<> ProductsScreen::Impl::openEdit(QString productId) {
    QPointer<ProductsScreen> self(q);
    Navigator* nav = Navigator::of(q);
    if (!nav) co_return;
    auto pushing = nav->push(screens::open(routes::EditProduct{.productId = productId}));
    const Navigator::Result saved = co_await std::move(pushing);
    // As with adding, only a true result from the edit page reloads.
    if (self && saved && saved->toBool()) load();
}

void ProductsScreen::Impl::toggleSelect(const QString& id) {
    // selection is an ordered list of ids. New ids go to the end, and removeAll drops every copy
    // of the id.
    if (selection.contains(id)) selection.removeAll(id);
    else selection << id;
    syncSelection();
}

void ProductsScreen::Impl::selectAll() {
    // Covers only the products the model holds, that is the pages fetched so far. Ids already
    // selected stay even if they are not in the model.
    for (const Product& p : list->productModel()->products())
        if (!selection.contains(p.id)) selection << p.id;
    syncSelection();
}

void ProductsScreen::Impl::clearSelection() {
    selection.clear();
    syncSelection();
}

bool ProductsScreen::Impl::onBack() {
    // Returns true when it used up the back press. With nothing selected it returns false, so back
    // proceeds normally.
    if (selection.isEmpty()) return false;
    clearSelection();
    return true;
}

void ProductsScreen::Impl::syncSelection() {
    // The model gets a set of ids. The title shows the count, so three selected products give "3
    // محدّد".
    const QSet<QString> ids(selection.cbegin(), selection.cend());
    list->productModel()->setSelected(ids);
    const bool selecting = !selection.isEmpty();
    q->setTitle(selecting ? QString::number(selection.size()) + QStringLiteral(" محدّد") : QStringLiteral("المنتجات"));
    normalActions->setVisible(!selecting);
    selectionActions->setVisible(selecting);
    bottomBar->setVisible(selecting);
    bulkButton->setLabel(QStringLiteral("إجراء على ") + QString::number(selection.size()) + QStringLiteral(" منتج"));
    // While choosing, going back (the arrow, Esc) first leaves selection mode.
    QPointer<ProductsScreen> self(q);
    // The handler holds a QPointer, so it does nothing once the screen is gone. An empty selection
    // resets the page's back handler to none.
    if (selecting) q->setOnBack([self] {
        if (self) self->d->onBack();
    });
    else q->setOnBack({});
}

void ProductsScreen::Impl::syncChips() {
    for (ChoiceChip* chip : statusChips) {
        const QString value = chip->property("status").toString();
        // A chip whose stored value is empty stands for "all" and is checked exactly when that
        // filter is unset. The others are checked when their value equals the filter, so status
        // "draft" checks only the draft chip.
        chip->setChecked(value.isEmpty() ? !status.has_value() : status == value);
    }
    for (ChoiceChip* chip : categoryChips) {
        const QString value = chip->property("categoryId").toString();
        chip->setChecked(value.isEmpty() ? !categoryId.has_value() : categoryId == value);
    }
}

void ProductsScreen::Impl::rebuildCategoryChips() {
    // Old chips are taken out of the row and hidden at once, then deleted later from the event
    // loop.
    for (ChoiceChip* chip : categoryChips) {
        categoryRow->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    categoryChips.clear();
    // With no categories, the strip holds only this chip, labelled with a plus, and no "all" chip
    // is added.
    categoriesChip->setText(categories.empty() ? QStringLiteral("الفئات ＋") : QStringLiteral("الفئات"));
    if (!categories.empty()) {
        auto add = [this](const QString& text, const QString& id) {
            auto* chip = new ChoiceChip(text, QStringLiteral("categoryChip"));
            chip->setCheckable(true);
            chip->setProperty("categoryId", id);
            QObject::connect(chip, &QPushButton::clicked, q, [this, chip, id] {
                const std::optional<QString> target = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
                // A checkable chip unchecks itself when clicked while checked, which is why
                // syncChips runs even though the filter is unchanged.
                if (target == categoryId) {
                    syncChips();  // the chosen chip stays chosen and nothing reloads
                    return;
                }
                categoryId = target;
                syncChips();
                load();
            });
            // Inserting before the last item keeps the trailing stretch at the end and the
            // categories chip first.
            categoryRow->insertWidget(categoryRow->count() - 1, chip);
            categoryChips << chip;
        };
        // The "all categories" chip carries an empty id, which the click handler turns into no
        // filter.
        add(QStringLiteral("كل الفئات"), QString());
        for (const ProductCategory& c : categories) add(c.name, c.id);
    }
    syncChips();
}

QWidget* ProductsScreen::Impl::emptyState(bool isFiltered) {
    // The account kind "pos" switches the wording and adds the price-list action.
    const bool pos = ApiClient::accountKind == QLatin1String("pos");
    EmptyState::Options options;
    QString message;
    // The filtered version gets only a message and a mascot: no tutorial card, hint or actions.
    if (isFiltered) {
        message = QStringLiteral("لا توجد نتائج مطابقة");
        options.mascotAsset = QStringLiteral("assets/mascot/mascot_lost.json");
    } else {
        message = pos ? QStringLiteral("محلّك جاهز — تنقصه أصنافك") : QStringLiteral("متجرك جاهز — تنقصه منتجاتك");
        options.mascotAsset = QStringLiteral("assets/mascot/mascot_empty_products.json");
        options.tutorialCard = new TutorialCard(QStringLiteral("products.new"));
        options.hint = pos ? QStringLiteral("الأسرع: من شاشة البيع امسح الأصناف وتُضاف تلقائيًا. أو أرسل لنا قائمة أسعارك (إكسل أو صور "
                                            "البضاعة) ونُدخلها عنك.")
                           : QStringLiteral("لا يشتري أي زبون من متجر فارغ. منتج واحد يكفي لترى شكل متجرك وتبدأ مشاركته — وصورك "
                                            "هنا في هاتفك.");
        // Actions appear only for accounts that may manage products. Without that right, the empty
        // state has its message, mascot, card and hint only.
        if (ApiClient::canManage(QStringLiteral("products"))) {
            auto* actions = new QWidget;
            auto* col = new QVBoxLayout(actions);
            col->setContentsMargins(0, 0, 0, 0);
            col->setSpacing(AppTheme::space::sm);
            auto* add = new kit::BusyButton(pos ? QStringLiteral("أضف صنفًا") : QStringLiteral("أضف منتجك الأول"),
                                            QStringLiteral("emptyAdd"));
            add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
            QObject::connect(add, &QPushButton::clicked, q, [this] { async::spawn(openAdd()); });
            col->addWidget(add);
            if (pos) {
                auto* send = new QPushButton(QStringLiteral("أرسل لنا قائمة أسعارك ونُدخلها"));
                send->setObjectName(QStringLiteral("emptyPriceList"));
                send->setProperty("outlined", true);
                send->setIcon(app_icon::icon(QStringLiteral("chat"), AppTheme::primary));
                send->setMinimumHeight(AppTheme::size::buttonHeight);
                send->setCursor(Qt::PointingHandCursor);
                QObject::connect(send, &QPushButton::clicked, q, [this] { async::spawn(sendPriceList()); });
                col->addWidget(send);
            }
            options.action = actions;
        }
    }
    auto* empty = new EmptyState(message, options);
    empty->setObjectName(isFiltered ? QStringLiteral("productsEmptyFiltered") : QStringLiteral("productsEmpty"));
    return empty;
}

// ------------------------------------------------------------------ screen

ProductsScreen::ProductsScreen(QString categoryId, QWidget* parent)
    : kit::Page(QStringLiteral("المنتجات"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("productsScreen"));
    setPageKey(QStringLiteral("products"), Aid::Help);
    d->q = this;
    // An empty id means no category filter.
    if (!categoryId.isEmpty()) d->categoryId = categoryId;
    QPointer<ProductsScreen> self(this);
    // The app bar must be built before the bulk bar, because buildBulkBar adds selectionActions to
    // its submit group. syncSelection below needs both bars to exist.
    d->buildAppBar();

    // Body: search, status chips, category chips, then the list area.
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm, AppTheme::space::gutter, 0);
    col->setSpacing(AppTheme::space::sm);
    col->addWidget(d->buildSearchRow());
    col->addLayout(d->buildStatusRow());
    col->addWidget(d->buildCategoryStrip());
    col->addWidget(d->buildList(), 1);
    setBody(content);
    d->buildBulkBar();
    d->followListGestures();

    // Start: categories without waiting, the back handler, the change notifier, the first page.
    async::spawn(d->loadCategories());
    // Stays registered for the screen's whole life but acts only while products are selected. The
    // destructor removes it by this token.
    d->backToken = BackHandlers::push([self] { return self && self->d->onBack(); });
    // A bulk action of this page loads the list once when it ends, which covers the notices
    // its own requests moved meanwhile.
    d->productChanges = new services::ChangeFollower(services::changes::products(), this, [self] {
        if (self && !self->d->bulkActions->isRunning()) self->d->load();
    });
    // The desktop's pull-to-refresh.
    kit::setReload(
        this,
        [self] {
            if (self) self->d->load();
        },
        kit::RefreshAction::None);
    // Status chips start with "all" checked unless a status is set. Category chips do not exist
    // yet and get their state when loadCategories rebuilds them.
    d->syncChips();
    d->syncSelection();
    d->load();
}

void ProductsScreen::Impl::buildAppBar() {
    QPointer<ProductsScreen> self(q);
    // Normal mode.
    QList<QWidget*> normal;
    // The add button appears only when the account may manage products; the camera and tools
    // buttons always appear.
    if (ApiClient::canManage(QStringLiteral("products"))) {
        auto* add = new kit::BusyButton(QStringLiteral("منتج جديد"), QStringLiteral("newProduct"));
        add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
        QObject::connect(add, &QPushButton::clicked, q, [self] {
            if (self) async::spawn(self->d->openAdd());
        });
        normal << new DesktopCommand(add);
    }
    auto* camera = productsBarButton(QStringLiteral("productsCamera"), QStringLiteral("camera"), QStringLiteral("صوّرها وبِعها"));
    QObject::connect(camera, &QToolButton::clicked, q, [self] {
        if (!self) return;
        // The AI import page is pushed without awaiting its result, so the list does not reload
        // when that page closes.
        if (Navigator* nav = Navigator::of(self)) (void)nav->push(screens::open(routes::AiImport{.openCamera = true}));
    });
    normal << camera;
    auto* tools = productsBarButton(QStringLiteral("productsTools"), QStringLiteral("more_vertical"), QStringLiteral("أدوات المنتجات"));
    QObject::connect(tools, &QToolButton::clicked, q, [self] {
        if (self) async::spawn(self->d->openTools());
    });
    normal << tools;
    normalActions = hbox(normal);
    q->addAction(normalActions);

    // Selection mode.
    auto* clear = productsBarButton(QStringLiteral("clearSelection"), QStringLiteral("dismiss"), QStringLiteral("إلغاء التحديد"));
    QObject::connect(clear, &QToolButton::clicked, q, [self] {
        if (self) self->d->clearSelection();
    });
    auto* all = kit::link(QStringLiteral("تحديد الكل"), QStringLiteral("selectAll"));
    QObject::connect(all, &QPushButton::clicked, q, [self] {
        if (self) self->d->selectAll();
    });
    selectionActions = hbox({all, clear});
    // Hidden until syncSelection shows it for a non-empty selection.
    selectionActions->hide();
    q->addAction(selectionActions);
}

QCoro::Task<> ProductsScreen::Impl::openTools() {
    QPointer<ProductsScreen> self(q);
    auto* menu = new SheetMenu;
    menu->setObjectName(QStringLiteral("productToolsMenu"));
    menu->addAction(QStringLiteral("sparkle"), QStringLiteral("استيراد بالذكاء"), QStringLiteral("import"));
    menu->addAction(QStringLiteral("share"), QStringLiteral("تصدير لإكسل"), QStringLiteral("export"));
    // Pricing appears when either pricing add-on is on, and labels only with the barcode add-on.
    // Import and export are always offered.
    if (ApiClient::addonOn(QStringLiteral("auto_pricing")) || ApiClient::addonOn(QStringLiteral("country_pricing")))
        menu->addAction(QStringLiteral("money"), QStringLiteral("التسعير ونسبة الربح"), QStringLiteral("pricing"));
    if (ApiClient::addonOn(QStringLiteral("barcode_labels")))
        menu->addAction(QStringLiteral("barcode_scanner"), QStringLiteral("ملصقات الباركود"), QStringLiteral("labels"));
    QWidget* context = q;
    auto showing = app_sheet::showAppSheet(context, menu);
    const app_sheet::Result chosen = co_await std::move(showing);
    if (!self || !chosen) co_return;
    const QString key = chosen->toString();
    Navigator* nav = Navigator::of(self);
    // Export needs no navigator, so it is handled before the navigator check.
    if (key == QLatin1String("export")) {
        auto exporting = self->d->exportSheet();
        co_await std::move(exporting);
        co_return;
    }
    if (!nav) co_return;
    if (key == QLatin1String("import")) {
        (void)nav->push(screens::open(routes::AiImport{.openCamera = false}));
        co_return;
    }
    // Only pricing and labels remain here, so any key other than pricing opens the labels page.
    QWidget* page = key == QLatin1String("pricing") ? screens::open(routes::Pricing{})
                                                     : screens::open(routes::BarcodeLabels{});
    auto pushing = nav->push(page);
    (void)co_await std::move(pushing);
    // After the pricing or labels page closes, the list reloads whatever that page returned.
    if (self) self->d->load();
}

QWidget* ProductsScreen::Impl::buildSearchRow() {
    QPointer<ProductsScreen> self(q);
    searchField = new QLineEdit;
    searchField->setObjectName(QStringLiteral("productSearch"));
    searchField->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الـSKU"));
    searchField->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
    searchField->setMinimumHeight(AppTheme::size::fieldHeight);
    clearSearch = productsBarButton(QStringLiteral("clearSearch"), QStringLiteral("dismiss"), QStringLiteral("مسح البحث"));
    clearSearch->hide();
    // Typing only toggles the clear button. The search itself runs on Enter or when the field is
    // cleared.
    QObject::connect(searchField, &QLineEdit::textChanged, q, [self](const QString& text) {
        if (self) self->d->clearSearch->setVisible(!text.isEmpty());
    });
    QObject::connect(searchField, &QLineEdit::returnPressed, q, [self] {
        if (self) self->d->runSearch(self->d->searchField->text());
    });
    QObject::connect(clearSearch, &QToolButton::clicked, q, [self] {
        if (!self) return;
        self->d->searchField->clear();
        self->d->runSearch(QString());
    });
    return hbox({searchField, clearSearch});
}

QLayout* ProductsScreen::Impl::buildStatusRow() {
    QPointer<ProductsScreen> self(q);
    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(AppTheme::space::sm);
    // The empty value stands for all statuses and maps to no filter. Object names become, for
    // example, "statusChip_active", and just "statusChip_" for all.
    const std::pair<const char*, const char*> statuses[] = {{"الكل", ""}, {"نشط", "active"}, {"مسودة", "draft"}};
    for (const auto& [label, value] : statuses) {
        auto* chip = new ChoiceChip(QString::fromUtf8(label), QStringLiteral("statusChip_") + QString::fromLatin1(value));
        chip->setCheckable(true);
        chip->setProperty("status", QString::fromLatin1(value));
        const QString v = QString::fromLatin1(value);
        QObject::connect(chip, &QPushButton::clicked, q, [self, v] {
            if (!self) return;
            // Unlike the category chips, clicking the current status chip still reloads.
            self->d->status = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
            self->d->syncChips();
            self->d->load();
        });
        statusRow->addWidget(chip);
        statusChips << chip;
    }
    statusRow->addStretch(1);
    return statusRow;
}

QWidget* ProductsScreen::Impl::buildCategoryStrip() {
    QPointer<ProductsScreen> self(q);
    auto* categoryStrip = new QWidget;
    categoryRow = new QHBoxLayout(categoryStrip);
    categoryRow->setContentsMargins(0, 0, 0, 0);
    categoryRow->setSpacing(AppTheme::space::sm);
    categoriesChip = new ChoiceChip(QStringLiteral("الفئات ＋"), QStringLiteral("categoriesChip"));
    categoriesChip->setIcon(app_icon::icon(QStringLiteral("grid"), AppTheme::primary));
    QObject::connect(categoriesChip, &QPushButton::clicked, q, [self] {
        if (self) async::spawn(self->d->openCategories());
    });
    categoryRow->addWidget(categoriesChip);
    categoryRow->addStretch(1);
    auto* categoryScroll = new QScrollArea;
    categoryScroll->setObjectName(QStringLiteral("categoryStrip"));
    categoryScroll->setWidget(categoryStrip);
    categoryScroll->setWidgetResizable(true);
    categoryScroll->setFrameShape(QFrame::NoFrame);
    categoryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // One chip row high; the strip scrolls sideways when the chips overflow.
    categoryScroll->setFixedHeight(AppTheme::size::iconButton + AppTheme::space::sm);
    return categoryScroll;
}

QWidget* ProductsScreen::Impl::buildList() {
    ListSkeleton::Options skeletonOptions;
    skeletonOptions.count = products_style::skeletonRows;
    skeletonOptions.thumbnail = products_style::thumb;
    auto* skeleton = new ListSkeleton(skeletonOptions);
    skeleton->setObjectName(QStringLiteral("productsSkeleton"));
    paged = new kit::PagedList<Product>(skeleton);
    paged->loadView()->setObjectName(QStringLiteral("productsBody"));
    paged->loadView()->setErrorName(QStringLiteral("productsError"));
    list = new ProductListView;
    list->productModel()->setDisplay(ApiClient::currency, !ApiClient::isDigitalOrService());
    paged->setPaintedView(list, list->productModel());
    paged->setLoadMoreEdge(timing::kLoadMoreEdge);
    paged->footerPulse()->setObjectName(QStringLiteral("productsMorePulse"));
    paged->footerPulse()->setFixedHeight(AppTheme::size::busy);
    Impl* me = this;
    // Reads the filters at call time through the Impl pointer, so every page after a filter change
    // uses the new values. An empty search is sent as none.
    paged->setFetch([me](int page) {
        std::optional<QString> searchArg = me->search.isEmpty() ? std::nullopt : std::optional<QString>(me->search);
        return ProductsService::list(searchArg, me->status, me->categoryId, page);
    });
    paged->setCacheKey([me] { return me->cacheKey(); });
    paged->setEmpty(emptyState(false));
    paged->setFilteredEmpty(emptyState(true));
    // Decides which of the two empty states PagedList shows.
    paged->setFilteredWhen([me] { return me->filtered(); });
    return paged;
}

void ProductsScreen::Impl::buildBulkBar() {
    // The bottom bar while products are selected.
    QPointer<ProductsScreen> self(q);
    bulkButton = new kit::BusyButton(QStringLiteral("إجراء على 0 منتج"), QStringLiteral("bulkActions"));
    bulkButton->setIcon(app_icon::icon(QStringLiteral("apps"), AppTheme::onPrimary));
    bulkActions = new kit::SubmitGroup(q);
    // The selection actions join the same submit group as the bulk button.
    if (selectionActions) bulkActions->add(selectionActions);
    bulkActions->submit(bulkButton, [self]() -> QCoro::Task<> {
        // Does nothing if the screen is gone or the selection is empty by the time the press is
        // handled.
        if (!self || self->d->selection.isEmpty()) co_return;
        auto running = self->d->bulkMenu();
        co_await std::move(running);
    });
    // Hidden until something is selected; syncSelection shows and hides it.
    bottomBar = new StickyActionBar(bulkButton);
    bottomBar->hide();
    q->setStickyBar(bottomBar);
}

void ProductsScreen::Impl::followListGestures() {
    QPointer<ProductsScreen> self(q);
    QObject::connect(list, &ProductListView::tapped, q, [self](int row) {
        if (!self) return;
        const Product* p = self->d->list->productModel()->at(row);
        if (!p) return;
        // A tap opens the editor only outside selection mode; while selecting, it toggles the
        // product instead. A row the model cannot resolve is ignored.
        if (self->d->selection.isEmpty()) async::spawn(self->d->openEdit(p->id));
        else self->d->toggleSelect(p->id);
    });
    QObject::connect(list, &ProductListView::toggled, q, [self](int row) {
        if (!self) return;
        // The explicit toggle gesture selects even when nothing was selected yet, which starts
        // selection mode.
        if (const Product* p = self->d->list->productModel()->at(row)) self->d->toggleSelect(p->id);
    });
    QObject::connect(list, &ProductListView::menuRequested, q, [self](int row) {
        if (!self) return;
        // Opens the per-product actions whether or not selection mode is on.
        if (const Product* p = self->d->list->productModel()->at(row)) async::spawn(self->d->showActions(*p));
    });
}

// Unregisters the back handler pushed in the constructor.
ProductsScreen::~ProductsScreen() { BackHandlers::remove(d->backToken); }

// Takes the same path as every filter change, including marking the change notices as covered.
void ProductsScreen::reload() { d->load(); }
