/*
 * Shows stock levels with figures, search, a warehouse filter and status chips above a paged list,
 * and opens the adjust sheet for a row. Each reload goes through PagedList, whose fetch calls
 * stockFetchPage with the current search text, status and warehouse id. Page 1 also brings the
 * stats and warehouses, which showFull applies; later pages bring rows only. The filters, the
 * search pause, a scan, an added product and stock change notices all end in reload. After a sheet
 * that changed stock, only that row and the figures are read again and patched in place, while
 * sheetOpen and missed hold back notice reloads as long as a sheet is open.
 */
#include "screens/inventory/stock_screen.h"
#include "screens/common/timing.h"
#include "services/change_notices.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/stock_rules.h"
#include "screens/inventory/adjust_stock_sheet.h"
#include "screens/inventory/inventory_style.h"
#include "screens/inventory/stock_list_view.h"
#include "screens/screen_registry.h"
#include "services/inventory_service.h"
#include "services/service_common.h"
#include "ui/app_sheet.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "ui/navigator.h"
#include "widgets/empty_state.h"
#include "widgets/kpi_card.h"
#include "widgets/list_skeleton.h"
#include "screens/pos/pos_routes.h"
#include "screens/products/products_routes.h"

namespace {

// What one full load brings: the figures, the first page and the warehouses.
struct FullLoad {
    StockStats stats;
    StockPage page;
    std::vector<Warehouse> warehouses;
};

QCoro::Task<FullLoad> fetchAll(QString search, QString status, std::optional<QString> warehouseId) {
    // The three start together; a failed warehouses read counts as no warehouses.
    auto stats = InventoryService::stats();
    auto levels = InventoryService::levels(search, status, warehouseId, 1);
    auto places = InventoryAdminService::warehouses();
    auto placesTried = async::attempt(std::move(places));
    FullLoad all;
    // The three calls already run side by side, so awaiting them one after another adds no wait.
    // Only the warehouses call is wrapped in attempt; stats and levels are awaited as they come.
    all.stats = co_await std::move(stats);
    all.page = co_await std::move(levels);
    auto found = co_await std::move(placesTried);
    if (found) all.warehouses = std::move(*found);
    co_return all;
}

// A page of stock levels; the first comes with the figures and the warehouses.
struct StockAnswer {
    std::vector<StockLevel> items;
    int lastPage = 0;
    std::optional<FullLoad> full;
};

// Page 1 runs the full load and keeps it in full; later pages call levels alone. Page 3 returns
// its items and lastPage with full empty, so the page handler leaves the figures and warehouses
// alone.
QCoro::Task<StockAnswer> stockFetchPage(QString search, QString status, std::optional<QString> warehouseId, int page) {
    StockAnswer answer;
    if (page == 1) {
        auto loading = fetchAll(search, status, warehouseId);
        FullLoad all = co_await std::move(loading);
        // The rows are copied rather than moved, because the whole load, rows included, is moved
        // into full next.
        answer.items = all.page.items;
        answer.lastPage = all.page.lastPage;
        answer.full = std::move(all);
        co_return answer;
    }
    auto levels = InventoryService::levels(search, status, warehouseId, page);
    StockPage next = co_await std::move(levels);
    answer.items = std::move(next.items);
    answer.lastPage = next.lastPage;
    co_return answer;
}

}  // namespace

struct InventoryScreen::Impl {
    QLineEdit* search = nullptr;
    QTimer* pause = nullptr;
    QWidget* figures = nullptr;
    QHBoxLayout* figureRow = nullptr;
    QComboBox* placeFilter = nullptr;
    QList<FilterChip*> chips;
    kit::PagedList<StockLevel>* paged = nullptr;
    services::ChangeFollower* stockChanges = nullptr;
    StockListView* list = nullptr;
    QString status;
    std::vector<Warehouse> warehouses;
    // No value means all warehouses. The filter sets it, and the fetch and openRow read it.
    std::optional<QString> warehouseId;
    // A change sheet is open: what it changes is shown in place when it closes, so the
    // change notice it causes does not reload the list from its first page meanwhile.
    bool sheetOpen = false;
    bool missed = false;  // a change notice came while the sheet was open
    // Two or more warehouses turn on the filter, the per-warehouse line and the taller rows.
    bool many() const { return warehouses.size() >= 2; }

    QPushButton* addProductButton(QPointer<InventoryScreen> self);
    QLayout* searchRow(QPointer<InventoryScreen> self);
    QLayout* statusChips(InventoryScreen* q);
    void buildList(InventoryScreen* q);
    // What the first page brings beside its rows: the figures and the warehouses.
    void showFull(InventoryScreen* q, const FullLoad& all);
    static QCoro::Task<> openRow(QPointer<InventoryScreen> self, StockLevel level);
};

// "Add product" in the bar; a product added reloads the list.
QPushButton* InventoryScreen::Impl::addProductButton(QPointer<InventoryScreen> self) {
    auto* add = new QPushButton(QStringLiteral("إضافة منتج"));
    add->setObjectName(QStringLiteral("addProduct"));
    // The button is the connection's context, so the slot goes with the button.
    QObject::connect(add, &QPushButton::clicked, add, [self] {
        auto run = [](QPointer<InventoryScreen> self) -> QCoro::Task<> {
            Navigator* nav = Navigator::of(self);
            if (!nav) co_return;
            auto pushing = nav->push(screens::open(routes::AddProduct{}));
            const auto added = co_await std::move(pushing);
            // Only a page that closes with a true value reloads the list; a cancelled add leaves
            // it as it was.
            if (self && added && added->toBool()) self->reload();
        };
        async::spawn(run(self));
    });
    return add;
}

// The search field and the scan that fills it; a typed search waits for a pause.
QLayout* InventoryScreen::Impl::searchRow(QPointer<InventoryScreen> self) {
    auto* row = new QHBoxLayout;
    search = new QLineEdit;
    search->setObjectName(QStringLiteral("stockSearch"));
    search->setPlaceholderText(QStringLiteral("ابحث بالاسم أو SKU…"));
    search->setMinimumHeight(AppTheme::size::fieldHeight);
    auto* scan = new QPushButton(QStringLiteral("مسح"));
    scan->setObjectName(QStringLiteral("scanToSearch"));
    scan->setToolTip(QStringLiteral("البحث بمسح الباركود"));
    row->addWidget(search, 1);
    row->addWidget(scan);
    // Each edit restarts the single-shot timer, so reload runs once typing has stopped for
    // timing::kStockSearchMs. textEdited fires only on user edits, so the scan's setText below
    // does not start the pause.
    pause = new QTimer(self.data());
    pause->setSingleShot(true);
    pause->setInterval(timing::kStockSearchMs);
    QObject::connect(pause, &QTimer::timeout, self.data(), &InventoryScreen::reload);
    QObject::connect(search, &QLineEdit::textEdited, pause, qOverload<>(&QTimer::start));
    QObject::connect(scan, &QPushButton::clicked, scan, [self] {
        auto run = [](QPointer<InventoryScreen> self) -> QCoro::Task<> {
            Navigator* nav = Navigator::of(self);
            if (!nav) co_return;
            auto pushing = nav->push(screens::open(routes::Scanner{.title = QStringLiteral("البحث بالباركود"), .onScan = {}, .lessonKey = std::nullopt}));
            const auto code = co_await std::move(pushing);
            // A cancelled scan or an empty code leaves the search as it was.
            if (!self || !code || code->toString().isEmpty()) co_return;
            self->d->pause->stop();
            self->d->search->setText(code->toString());
            self->reload();  // at once, without the pause
        };
        async::spawn(run(self));
    });
    return row;
}

// All, low, out, in stock: a tap reloads, the chosen chip too.
QLayout* InventoryScreen::Impl::statusChips(InventoryScreen* q) {
    auto* row = new QHBoxLayout;
    row->setSpacing(AppTheme::space::sm);
    // An empty value stands for all statuses and is the only chip selected at the start.
    const std::pair<const char*, const char*> kChips[] = {
        {"الكل", ""}, {"منخفض", "low"}, {"نافد", "out"}, {"متوفر", "in"}};
    for (const auto& [label, value] : kChips) {
        // Each chip's object name is "status_" plus its value; the click handler compares these
        // names to mark the chosen chip.
        auto* chip = new FilterChip(QString::fromUtf8(label), QStringLiteral("status_") + QString::fromLatin1(value));
        chip->setSelected(*value == '\0');
        const QString chosen = QString::fromLatin1(value);
        QObject::connect(chip, &FilterChip::clicked, q, [this, q, chosen] {
            status = chosen;
            // Each chip is set by comparing its name, and the four names differ, so exactly one
            // stays selected.
            for (FilterChip* c : chips) c->setSelected(c->objectName() == QStringLiteral("status_") + chosen);
            q->reload();
        });
        chips << chip;
        row->addWidget(chip);
    }
    row->addStretch(1);
    return row;
}

void InventoryScreen::Impl::showFull(InventoryScreen* q, const FullLoad& all) {
    // The warehouses are replaced before many() is read below.
    warehouses = all.warehouses;
    q->showFigures(all.stats);
    placeFilter->clear();
    placeFilter->addItem(QStringLiteral("كل المستودعات"), QString());
    for (const Warehouse& w : warehouses)
        placeFilter->addItem(w.name + QStringLiteral(" · ") + stock_rules::pieces(w.units), w.id);
    // findData returns -1 for an id that is no longer listed, and max clamps that to the
    // all-warehouses entry.
    const int chosen = warehouseId ? placeFilter->findData(*warehouseId) : 0;
    placeFilter->setCurrentIndex(std::max(chosen, 0));
    placeFilter->setVisible(many());
    list->stockModel()->setMany(many());
}

// The painted list of levels, paged; a row opens the change sheet.
void InventoryScreen::Impl::buildList(InventoryScreen* q) {
    list = new StockListView;
    ListSkeleton::Options skeleton;
    skeleton.count = 7;
    paged = new kit::PagedList<StockLevel>(new ListSkeleton(skeleton));
    paged->setPaintedView(list, list->stockModel());
    paged->setLoadMoreEdge(inventory_style::pagingMargin);
    // The search text, status and warehouse are read at each request, so every page follows the
    // filters in force when it is fetched.
    paged->setFetch(
        [this](int page) {
            const QString typed = search->text();
            return stockFetchPage(typed, status, warehouseId, page);
        },
        [this, q](const StockAnswer& answer, int) {
            if (answer.full) showFull(q, *answer.full);
        });
    EmptyStateOptions emptyLook;
    emptyLook.icon = QStringLiteral("box");
    paged->setEmpty(new EmptyState(QStringLiteral("لا توجد أصناف مطابقة"), emptyLook));
    // Repeated nearEnd signals all go to endIsNear.
    QObject::connect(list, &StockListView::nearEnd, q, [this] { paged->endIsNear(); });
    QPointer<InventoryScreen> self(q);
    // The row is copied into openRow by value, because a reload while the sheet is open can
    // replace the model's rows.
    QObject::connect(list, &StockListView::rowActivated, q, [self](int row) {
        const StockLevel* level = self->d->list->stockModel()->at(row);
        if (level) async::spawn(openRow(self, *level));
    });
}

QCoro::Task<> InventoryScreen::Impl::openRow(QPointer<InventoryScreen> self, StockLevel level) {
    Impl& d = *self->d;
    // The sheet starts on the filtered warehouse, else on the one marked default, else on none.
    std::optional<QString> initial = d.warehouseId;
    if (!initial)
        for (const Warehouse& w : d.warehouses)
            if (w.isDefault) {
                initial = w.id;
                break;
            }
    auto* sheet = new AdjustStockSheet(level, d.warehouses, initial);
    d.sheetOpen = true;
    // missed is cleared as the sheet opens, so only notices that arrive during this sheet count.
    d.missed = false;
    auto showing = app_sheet::showAppSheet(self, sheet);
    const auto changed = co_await std::move(showing);
    if (!self) co_return;
    self->d->sheetOpen = false;
    if (!changed || !changed->toBool()) {
        // Nothing changed here; a change made elsewhere meanwhile still shows.
        if (self->d->missed) self->reload();
        co_return;
    }
    // 1. The changed row read again, with the figures, and updated where it stands:
    //    the list keeps its place. A row the answer no longer lists reloads the list.
    Impl& now = *self->d;
    const QString variant = level.variantId;
    // The row is searched by SKU if it has one, else by name, through the current status and
    // warehouse filters. It is then matched by variant id, and if several results match, the last
    // one wins.
    const QString search = level.sku.isEmpty() ? level.productName : level.sku;
    auto figuresCall = InventoryService::stats();
    auto rowCall = InventoryService::levels(search, now.status, now.warehouseId, 1);
    // Both reads go through attempt, so a failure of either gives an empty result instead of
    // ending the task.
    auto figuresTried = async::attempt(std::move(figuresCall));
    auto rowTried = async::attempt(std::move(rowCall));
    auto figures = co_await std::move(figuresTried);
    auto rows = co_await std::move(rowTried);
    if (!self) co_return;
    const StockLevel* fresh = nullptr;
    if (rows)
        for (const StockLevel& r : rows->items)
            if (r.variantId == variant) fresh = &r;
    // A full reload runs if a read failed or the row dropped out, e.g. the "low" chip is chosen
    // and the adjustment lifted the row above low.
    if (!fresh || !figures) {
        self->reload();
        co_return;
    }
    // Marked covered as reload does: every move so far is now on screen, the one this sheet made
    // included.
    self->d->stockChanges->covered();
    const StockLevel updated = *fresh;
    // update patches matching rows inside the loaded pages, so the list keeps its scroll place
    // instead of starting again from page 1.
    self->d->paged->update([variant](const StockLevel& r) { return r.variantId == variant; },
                            [updated](StockLevel& r) { r = updated; });
    self->showFigures(*figures);
}

InventoryScreen::InventoryScreen(QWidget* parent)
    : kit::Page(QStringLiteral("المستودع"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("inventoryScreen"));
    setPageKey(QStringLiteral("stock"), Aid::Lesson);
    QPointer<InventoryScreen> self(this);
    addAction(d->addProductButton(self));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter, 0);
    column->setSpacing(AppTheme::space::sm);

    d->figures = new QWidget;
    d->figureRow = new QHBoxLayout(d->figures);
    d->figureRow->setContentsMargins(0, 0, 0, 0);
    d->figures->hide();
    column->addWidget(d->figures);
    column->addLayout(d->searchRow(self));

    d->placeFilter = new QComboBox;
    d->placeFilter->setObjectName(QStringLiteral("warehouseFilter"));
    d->placeFilter->setToolTip(QStringLiteral("المستودع"));
    d->placeFilter->hide();
    // activated fires only on a user's choice, so repopulating the combo in showFull does not
    // trigger a reload.
    connect(d->placeFilter, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        const QString id = d->placeFilter->itemData(index).toString();
        // The all-warehouses entry carries an empty id, which clears the filter.
        d->warehouseId = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
        reload();
    });
    column->addWidget(d->placeFilter);
    column->addLayout(d->statusChips(this));

    d->buildList(this);
    column->addWidget(d->paged, 1);
    setBody(body);

    // A sale, a receipt or an edit elsewhere moves the figures shown here.
    d->stockChanges = new services::ChangeFollower(services::changes::stock(), this, [self] {
        if (!self) return;
        // While a sheet is open the notice is only recorded. openRow reloads afterwards if the
        // sheet closes without a change; after a change, the row reread and covered() take its
        // place.
        if (self->d->sheetOpen) self->d->missed = true;
        else self->reload();
    });
    reload();
}

InventoryScreen::~InventoryScreen() = default;

void InventoryScreen::showFigures(const StockStats& stats) {
    const bool attention = stock_rules::lowOrOutNeedsAttention(stats.lowStockCount, stats.outOfStockCount);
    const QString lowOutName = attention ? QStringLiteral("lowOutAttention") : QStringLiteral("lowOutClear");
    const QString money = Fmt::money(stats.stockValue, ApiClient::currency);
    // 3 low and 1 out show as "3/1".
    const QString lowOut = Fmt::number(stats.lowStockCount) + QLatin1Char('/') + Fmt::number(stats.outOfStockCount);
    auto* value = d->figures->findChild<KpiCard*>(QStringLiteral("stockValue"));
    // The counts card's object name encodes the attention state. Finding a card under the current
    // name means its colour still fits and only the texts change; when the state flips, the lookup
    // fails and both cards are rebuilt.
    auto* counts = d->figures->findChild<KpiCard*>(lowOutName);
    if (value && counts) {  // the same colour as before: only the figures change
        value->setValue(money);
        counts->setValue(lowOut);
        return;
    }
    // The old cards are cleared before the new pair is added, so the row never holds more than
    // two.
    kit::clearLayout(d->figureRow);
    value = new KpiCard(QStringLiteral("قيمة المخزون"), money, QStringLiteral("money"), AppTheme::primary);
    counts = new KpiCard(QStringLiteral("مخزون منخفض / نافد"), lowOut, QStringLiteral("warning"),
                         attention ? AppTheme::warning : AppTheme::success);
    value->setObjectName(QStringLiteral("stockValue"));
    counts->setObjectName(lowOutName);
    d->figureRow->addWidget(value);
    d->figureRow->addWidget(counts);
    d->figures->show();
}

// Stopping the pause keeps a pending typed search from running a second reload after this one.
void InventoryScreen::reload() {
    d->stockChanges->covered();  // this load shows every move made so far
    d->pause->stop();
    d->paged->reload();
}
