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
#include "screens/common/page_help.h"
#include "screens/products/product_list_view.h"
#include "screens/products/products_screen_impl.h"
#include "screens/products/products_style.h"
#include "screens/screen_registry.h"
#include "services/products_service.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/choice_chip.h"
#include "ui/kit/controls.h"
#include "ui/kit/reload.h"
#include "ui/navigator.h"
#include "widgets/busy_pulse.h"
#include "widgets/desktop_narrow.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "widgets/sticky_action_bar.h"
#include "screens/assistant/assistant_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/pricing/pricing_routes.h"
#include "screens/products/products_routes.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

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
    return QStringLiteral("products|") + search + QStringLiteral("|") + status.value_or(QStringLiteral("null")) +
           QStringLiteral("|") + categoryId.value_or(QString());
}

bool ProductsScreen::Impl::filtered() const { return !search.isEmpty() || status.has_value(); }

void ProductsScreen::Impl::load() {
    if (productChanges) productChanges->covered();
    paged->restart();
}

void ProductsScreen::Impl::runSearch(const QString& text) {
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
    QWidget* page = screens::open(routes::Categories{.returnChoice = true});
    auto pushing = nav->push(page);
    const Navigator::Result chosen = co_await std::move(pushing);
    if (!self) co_return;
    if (chosen && chosen->isValid()) {
        const QString id = chosen->toString();
        categoryId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
    }
    auto refreshing = loadCategories();
    co_await std::move(refreshing);
    if (!self) co_return;
    if (categoryId && std::none_of(categories.begin(), categories.end(),
                                   [&](const ProductCategory& c) { return c.id == *categoryId; }))
        categoryId.reset();
    syncChips();
    load();
}

QCoro::Task<> ProductsScreen::Impl::openAdd() {
    QPointer<ProductsScreen> self(q);
    Navigator* nav = Navigator::of(q);
    if (!nav) co_return;
    auto pushing = nav->push(screens::open(routes::AddProduct{}));
    const Navigator::Result saved = co_await std::move(pushing);
    if (self && saved && saved->toBool()) load();
}

QCoro::Task<> ProductsScreen::Impl::openEdit(QString productId) {
    QPointer<ProductsScreen> self(q);
    Navigator* nav = Navigator::of(q);
    if (!nav) co_return;
    auto pushing = nav->push(screens::open(routes::EditProduct{.productId = productId}));
    const Navigator::Result saved = co_await std::move(pushing);
    if (self && saved && saved->toBool()) load();
}

void ProductsScreen::Impl::toggleSelect(const QString& id) {
    if (selection.contains(id)) selection.removeAll(id);
    else selection << id;
    syncSelection();
}

void ProductsScreen::Impl::selectAll() {
    for (const Product& p : list->productModel()->products())
        if (!selection.contains(p.id)) selection << p.id;
    syncSelection();
}

void ProductsScreen::Impl::clearSelection() {
    selection.clear();
    syncSelection();
}

bool ProductsScreen::Impl::onBack() {
    if (selection.isEmpty()) return false;
    clearSelection();
    return true;
}

void ProductsScreen::Impl::syncSelection() {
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
    if (selecting) q->setOnBack([self] {
        if (self) self->d->onBack();
    });
    else q->setOnBack({});
    bulkButton->setBusy(bulkBusy);
    bulkButton->setEnabled(!bulkBusy);
}

void ProductsScreen::Impl::syncChips() {
    for (ChoiceChip* chip : statusChips) {
        const QString value = chip->property("status").toString();
        chip->setChecked(value.isEmpty() ? !status.has_value() : status == value);
    }
    for (ChoiceChip* chip : categoryChips) {
        const QString value = chip->property("categoryId").toString();
        chip->setChecked(value.isEmpty() ? !categoryId.has_value() : categoryId == value);
    }
}

void ProductsScreen::Impl::rebuildCategoryChips() {
    for (ChoiceChip* chip : categoryChips) {
        categoryRow->removeWidget(chip);
        chip->hide();
        chip->deleteLater();
    }
    categoryChips.clear();
    categoriesChip->setText(categories.empty() ? QStringLiteral("الفئات ＋") : QStringLiteral("الفئات"));
    if (!categories.empty()) {
        auto add = [this](const QString& text, const QString& id) {
            auto* chip = new ChoiceChip(text, QStringLiteral("categoryChip"));
            chip->setCheckable(true);
            chip->setProperty("categoryId", id);
            QObject::connect(chip, &QPushButton::clicked, q, [this, chip, id] {
                const std::optional<QString> target = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
                if (target == categoryId) {
                    syncChips();  // the chosen chip stays chosen and nothing reloads
                    return;
                }
                categoryId = target;
                syncChips();
                load();
            });
            categoryRow->insertWidget(categoryRow->count() - 1, chip);
            categoryChips << chip;
        };
        add(QStringLiteral("كل الفئات"), QString());
        for (const ProductCategory& c : categories) add(c.name, c.id);
    }
    syncChips();
}

QWidget* ProductsScreen::Impl::emptyState(bool isFiltered) {
    const bool pos = ApiClient::accountKind == QLatin1String("pos");
    EmptyState::Options options;
    QString message;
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
    if (!categoryId.isEmpty()) d->categoryId = categoryId;
    QPointer<ProductsScreen> self(this);

    // App bar, normal mode.
    QList<QWidget*> normal;
    if (ApiClient::canManage(QStringLiteral("products"))) {
        auto* add = new kit::BusyButton(QStringLiteral("منتج جديد"), QStringLiteral("newProduct"));
        add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
        connect(add, &QPushButton::clicked, this, [self] {
            if (self) async::spawn(self->d->openAdd());
        });
        normal << new DesktopCommand(add);
    }
    auto* camera = productsBarButton(QStringLiteral("productsCamera"), QStringLiteral("camera"), QStringLiteral("صوّرها وبِعها"));
    connect(camera, &QToolButton::clicked, this, [self] {
        if (!self) return;
        if (Navigator* nav = Navigator::of(self)) (void)nav->push(screens::open(routes::AiImport{.openCamera = true}));
    });
    normal << camera;
    auto* tools = productsBarButton(QStringLiteral("productsTools"), QStringLiteral("more_vertical"), QStringLiteral("أدوات المنتجات"));
    connect(tools, &QToolButton::clicked, this, [self] {
        if (!self) return;
        auto run = [](QPointer<ProductsScreen> self) -> QCoro::Task<> {
            auto* menu = new SheetMenu;
            menu->setObjectName(QStringLiteral("productToolsMenu"));
            menu->addAction(QStringLiteral("sparkle"), QStringLiteral("استيراد بالذكاء"), QStringLiteral("import"));
            menu->addAction(QStringLiteral("share"), QStringLiteral("تصدير لإكسل"), QStringLiteral("export"));
            if (ApiClient::addonOn(QStringLiteral("auto_pricing")) || ApiClient::addonOn(QStringLiteral("country_pricing")))
                menu->addAction(QStringLiteral("money"), QStringLiteral("التسعير ونسبة الربح"), QStringLiteral("pricing"));
            if (ApiClient::addonOn(QStringLiteral("barcode_labels")))
                menu->addAction(QStringLiteral("barcode_scanner"), QStringLiteral("ملصقات الباركود"), QStringLiteral("labels"));
            QWidget* context = self;
            auto showing = app_sheet::showAppSheet(context, menu);
            const app_sheet::Result chosen = co_await std::move(showing);
            if (!self || !chosen) co_return;
            const QString key = chosen->toString();
            Navigator* nav = Navigator::of(self);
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
            QWidget* page = key == QLatin1String("pricing") ? screens::open(routes::Pricing{})
                                                             : screens::open(routes::BarcodeLabels{});
            auto pushing = nav->push(page);
            (void)co_await std::move(pushing);
            if (self) self->d->load();
        };
        async::spawn(run(self));
    });
    normal << tools;
    d->normalActions = hbox(normal);
    addAction(d->normalActions);

    // App bar, selection mode.
    auto* clear = productsBarButton(QStringLiteral("clearSelection"), QStringLiteral("dismiss"), QStringLiteral("إلغاء التحديد"));
    connect(clear, &QToolButton::clicked, this, [self] {
        if (self) self->d->clearSelection();
    });
    auto* all = kit::link(QStringLiteral("تحديد الكل"), QStringLiteral("selectAll"));
    connect(all, &QPushButton::clicked, this, [self] {
        if (self) self->d->selectAll();
    });
    d->selectionActions = hbox({all, clear});
    d->selectionActions->hide();
    addAction(d->selectionActions);

    // Body: search, status chips, category chips, then the list area.
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(AppTheme::space::gutter, AppTheme::space::sm, AppTheme::space::gutter, 0);
    col->setSpacing(AppTheme::space::sm);

    d->searchField = new QLineEdit;
    d->searchField->setObjectName(QStringLiteral("productSearch"));
    d->searchField->setPlaceholderText(QStringLiteral("ابحث بالاسم أو الـSKU"));
    d->searchField->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
    d->searchField->setMinimumHeight(AppTheme::size::fieldHeight);
    d->clearSearch = productsBarButton(QStringLiteral("clearSearch"), QStringLiteral("dismiss"), QStringLiteral("مسح البحث"));
    d->clearSearch->hide();
    connect(d->searchField, &QLineEdit::textChanged, this, [self](const QString& text) {
        if (self) self->d->clearSearch->setVisible(!text.isEmpty());
    });
    connect(d->searchField, &QLineEdit::returnPressed, this, [self] {
        if (self) self->d->runSearch(self->d->searchField->text());
    });
    connect(d->clearSearch, &QToolButton::clicked, this, [self] {
        if (!self) return;
        self->d->searchField->clear();
        self->d->runSearch(QString());
    });
    col->addWidget(hbox({d->searchField, d->clearSearch}));

    auto* statusRow = new QHBoxLayout;
    statusRow->setSpacing(AppTheme::space::sm);
    const std::pair<const char*, const char*> statuses[] = {{"الكل", ""}, {"نشط", "active"}, {"مسودة", "draft"}};
    for (const auto& [label, value] : statuses) {
        auto* chip = new ChoiceChip(QString::fromUtf8(label), QStringLiteral("statusChip_") + QString::fromLatin1(value));
        chip->setCheckable(true);
        chip->setProperty("status", QString::fromLatin1(value));
        const QString v = QString::fromLatin1(value);
        connect(chip, &QPushButton::clicked, this, [self, v] {
            if (!self) return;
            self->d->status = v.isEmpty() ? std::nullopt : std::optional<QString>(v);
            self->d->syncChips();
            self->d->load();
        });
        statusRow->addWidget(chip);
        d->statusChips << chip;
    }
    statusRow->addStretch(1);
    col->addLayout(statusRow);

    auto* categoryStrip = new QWidget;
    d->categoryRow = new QHBoxLayout(categoryStrip);
    d->categoryRow->setContentsMargins(0, 0, 0, 0);
    d->categoryRow->setSpacing(AppTheme::space::sm);
    d->categoriesChip = new ChoiceChip(QStringLiteral("الفئات ＋"), QStringLiteral("categoriesChip"));
    d->categoriesChip->setIcon(app_icon::icon(QStringLiteral("grid"), AppTheme::primary));
    connect(d->categoriesChip, &QPushButton::clicked, this, [self] {
        if (self) async::spawn(self->d->openCategories());
    });
    d->categoryRow->addWidget(d->categoriesChip);
    d->categoryRow->addStretch(1);
    auto* categoryScroll = new QScrollArea;
    categoryScroll->setObjectName(QStringLiteral("categoryStrip"));
    categoryScroll->setWidget(categoryStrip);
    categoryScroll->setWidgetResizable(true);
    categoryScroll->setFrameShape(QFrame::NoFrame);
    categoryScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    categoryScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    categoryScroll->setFixedHeight(AppTheme::size::iconButton + AppTheme::space::sm);
    col->addWidget(categoryScroll);

    ListSkeleton::Options skeletonOptions;
    skeletonOptions.count = products_style::skeletonRows;
    skeletonOptions.thumbnail = products_style::thumb;
    auto* skeleton = new ListSkeleton(skeletonOptions);
    skeleton->setObjectName(QStringLiteral("productsSkeleton"));
    d->paged = new kit::PagedList<Product>(skeleton);
    d->paged->loadView()->setObjectName(QStringLiteral("productsBody"));
    d->paged->loadView()->setErrorName(QStringLiteral("productsError"));
    d->list = new ProductListView;
    d->list->productModel()->setDisplay(ApiClient::currency, !ApiClient::isDigitalOrService());
    d->paged->setPaintedView(d->list, d->list->productModel());
    d->paged->setLoadMoreEdge(timing::kLoadMoreEdge);
    d->paged->footerPulse()->setObjectName(QStringLiteral("productsMorePulse"));
    d->paged->footerPulse()->setFixedHeight(AppTheme::size::busy);
    Impl* me = d.get();
    d->paged->setFetch([me](int page) {
        std::optional<QString> searchArg = me->search.isEmpty() ? std::nullopt : std::optional<QString>(me->search);
        return ProductsService::list(searchArg, me->status, me->categoryId, page);
    });
    d->paged->setCacheKey([me] { return me->cacheKey(); });
    d->paged->setEmpty(d->emptyState(false));
    d->paged->setFilteredEmpty(d->emptyState(true));
    d->paged->setFilteredWhen([me] { return me->filtered(); });
    col->addWidget(d->paged, 1);
    setBody(content);

    // Bottom bar while products are selected.
    d->bulkButton = new kit::BusyButton(QStringLiteral("إجراء على 0 منتج"), QStringLiteral("bulkActions"));
    d->bulkButton->setIcon(app_icon::icon(QStringLiteral("apps"), AppTheme::onPrimary));
    connect(d->bulkButton, &QPushButton::clicked, this, [self] {
        // One bulk action at a time: a second press while one runs does nothing.
        if (!self || self->d->bulkBusy || self->d->selection.isEmpty()) return;
        async::spawn(self->d->bulkMenu());
    });
    d->bottomBar = new StickyActionBar(d->bulkButton);
    d->bottomBar->hide();
    setStickyBar(d->bottomBar);

    // The list's gestures.
    connect(d->list, &ProductListView::tapped, this, [self](int row) {
        if (!self) return;
        const Product* p = self->d->list->productModel()->at(row);
        if (!p) return;
        if (self->d->selection.isEmpty()) async::spawn(self->d->openEdit(p->id));
        else self->d->toggleSelect(p->id);
    });
    connect(d->list, &ProductListView::toggled, this, [self](int row) {
        if (!self) return;
        if (const Product* p = self->d->list->productModel()->at(row)) self->d->toggleSelect(p->id);
    });
    connect(d->list, &ProductListView::menuRequested, this, [self](int row) {
        if (!self) return;
        if (const Product* p = self->d->list->productModel()->at(row)) async::spawn(self->d->showActions(*p));
    });

    // Start: categories without waiting, the back handler, the change notifier, the first page.
    async::spawn(d->loadCategories());
    d->backToken = BackHandlers::push([self] { return self && self->d->onBack(); });
    d->productChanges = new services::ChangeFollower(services::changes::products(), this, [self] {
        if (self) self->d->load();
    });
    // The desktop's pull-to-refresh.
    kit::setReload(
        this,
        [self] {
            if (self) self->d->load();
        },
        kit::RefreshAction::None);
    d->syncChips();
    d->syncSelection();
    d->load();
}

ProductsScreen::~ProductsScreen() { BackHandlers::remove(d->backToken); }

void ProductsScreen::reload() { d->load(); }
