/*
 * Builds a one-column form to send goods back to a supplier: pickers for supplier, warehouse and
 * settlement, a delayed product search scoped to the chosen warehouse, the added lines, and a
 * footer with note, value and save. Impl holds both the data (chosen ids, settlement, lines, last
 * results) and the widgets that show it. After each change, refresh() re-derives every visible
 * state from that data. Suppliers and warehouses are fetched once through a LoadView, and
 * kit::Latest tickets make sure only the newest search answer is shown. Changing the warehouse
 * drops every line and pending search; save runs send(), which checks the form, posts the return
 * and pops the page with true.
 */
#include "screens/inventory/supplier_return_screen.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "models/purchase_rules.h"
#include "screens/common/timing.h"
#include "screens/inventory/inventory_style.h"
#include "services/inventory_service.h"
#include "ui/app_icon.h"
#include "widgets/filter_chip.h"
#include "kit/controls.h"
#include "kit/latest.h"
#include "kit/load_view.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "widgets/busy_pulse.h"
#include "widgets/flow_layout.h"
#include "widgets/list_skeleton.h"

namespace {

// The combined result of the start-up fetch, handed whole to the success callback in load().
struct Loaded {
    std::vector<Supplier> suppliers;
    std::vector<Warehouse> warehouses;
};

// The two requests run one after the other: the warehouse request is only made once the supplier
// list has arrived.
QCoro::Task<Loaded> supplierReturnFetchBoth() {
    Loaded all;
    auto suppliers = InventoryAdminService::suppliers();
    all.suppliers = co_await std::move(suppliers);
    auto places = InventoryAdminService::warehouses();
    all.warehouses = co_await std::move(places);
    co_return all;
}

// The warehouse chosen at start: the default one, else the first; none without any.
std::optional<QString> startingWarehouse(const std::vector<Warehouse>& all) {
    // If several warehouses are flagged as default, the first in list order wins.
    for (const Warehouse& w : all)
        if (w.isDefault) return w.id;
    if (!all.empty()) return all.front().id;
    return std::nullopt;
}

}  // namespace

// Each widget pointer here is set by the build methods before load() or refresh() touches it, so
// the constructor must call them first.
struct SupplierReturnScreen::Impl {
    // One added product; lines are unique by variantId, because a tapped result whose variant is
    // already listed adds nothing.
    struct Line {
        PosProduct product;
        // Starts at 1 and is kept at 1 or more by the less handler; the more handler stops it at
        // the product's stockQuantity.
        int64_t quantity = 1;
        // After lineFor returns, this points to the framed outer card, so hiding or deleting it
        // removes the whole visible line.
        QWidget* card = nullptr;
        QLineEdit* price = nullptr;
        QPushButton* less = nullptr;
        QPushButton* more = nullptr;
        kit::Label* count = nullptr;
    };
    std::vector<Supplier> suppliers;
    std::vector<Warehouse> warehouses;
    // Empty until the user activates a supplier in the combo; send refuses to post without it.
    std::optional<QString> supplierId;
    // Seeded by startingWarehouse in load and replaced by chooseWarehouse; it stays nullopt when
    // no warehouse exists and is then sent that way.
    std::optional<QString> warehouseId;
    // A settlement key; refresh selects the chip whose object name is "settle_" followed by this
    // key.
    QString settlement = QStringLiteral("credit");
    std::vector<Line> lines;
    // The last search answer shown; it is emptied on blank search text, on a warehouse change and
    // after a result is tapped.
    std::vector<PosProduct> results;
    kit::Latest searches;

    kit::LoadView* view = nullptr;
    QComboBox* supplier = nullptr;
    QComboBox* warehouse = nullptr;
    QList<FilterChip*> chips;
    kit::Label* hint = nullptr;
    QLineEdit* search = nullptr;
    BusyPulse* searching = nullptr;
    QTimer* pause = nullptr;
    QVBoxLayout* resultRows = nullptr;
    QVBoxLayout* lineRows = nullptr;
    QLineEdit* note = nullptr;
    kit::Label* value = nullptr;
    kit::BusyButton* save = nullptr;

    // Sum of quantity times parsed price; a price parseAmount cannot read counts as 0. For
    // example, 3 units priced 2.5 plus 2 units with an unreadable price give 7.5.
    double total() const {
        double sum = 0;
        for (const Line& l : lines) sum += static_cast<double>(l.quantity) * purchase_rules::parseAmount(l.price->text()).value_or(0);
        return sum;
    }

    // The supplier, the warehouse the goods leave and how their price is settled.
    void buildPickers(SupplierReturnScreen* q, QVBoxLayout* col);
    // The search that adds goods, its results and the lines added.
    void buildSearch(SupplierReturnScreen* q, QVBoxLayout* col);
    // The note, the value and the save.
    void buildFooter(QVBoxLayout* col);
    // Suppliers and warehouses, read together; a failure keeps the form.
    void load(QPointer<SupplierReturnScreen> self, QWidget* form);
    // Checks the supplier, then that there are lines, then each line's price; the first failure
    // shows a red snack and nothing is sent.
    static QCoro::Task<> send(QPointer<SupplierReturnScreen> self);
    // An added good's card: its name and removal, its count and its return price.
    static Line lineFor(QPointer<SupplierReturnScreen> self, const PosProduct& p);
};

// QComboBox::activated fires only on a user choice, so filling the combos in load never sets
// supplierId by itself.
void SupplierReturnScreen::Impl::buildPickers(SupplierReturnScreen* q, QVBoxLayout* col) {
    supplier = new QComboBox;
    supplier->setObjectName(QStringLiteral("supplierPick"));
    supplier->setPlaceholderText(QStringLiteral("المورد"));
    supplier->setToolTip(QStringLiteral("المورد"));
    QObject::connect(supplier, qOverload<int>(&QComboBox::activated), q, [this](int i) {
        // The item data is the supplier id stored by load() next to each name.
        supplierId = supplier->itemData(i).toString();
    });
    col->addWidget(supplier);
    col->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);

    warehouse = new QComboBox;
    warehouse->setObjectName(QStringLiteral("warehousePick"));
    warehouse->setToolTip(QStringLiteral("تخرج من مستودع"));
    warehouse->setPlaceholderText(QStringLiteral("تخرج من مستودع"));
    // Stays hidden until load finds at least two warehouses.
    warehouse->hide();
    // Goes through chooseWarehouse rather than setting the id directly, because a warehouse change
    // must also clear the lines and searches.
    QObject::connect(warehouse, qOverload<int>(&QComboBox::activated), q, [q](int i) { q->chooseWarehouse(i); });
    col->addWidget(warehouse);
    col->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);

    auto* chipBox = new QWidget;
    auto* flow = new FlowLayout(AppTheme::space::sm, chipBox);
    // One chip per settlement; each handler captures its own key by value.
    for (const purchase_rules::Settlement& s : purchase_rules::settlements()) {
        const QString key = QString::fromLatin1(s.key);
        auto* chip = new FilterChip(QString::fromUtf8(s.label), QStringLiteral("settle_") + key);
        QObject::connect(chip, &FilterChip::clicked, q, [this, q, key] {
            settlement = key;
            q->refresh();
        });
        chips << chip;
        flow->addWidget(chip);
    }
    col->addWidget(kit::captioned(QStringLiteral("كيف يُسوّى ثمنها؟"), chipBox));
    col->addSpacing(AppTheme::space::xs);
    // Its text comes from purchase_rules::settlementHint in refresh, so it follows the selected
    // chip.
    hint = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    hint->setObjectName(QStringLiteral("settlementHint"));
    col->addWidget(hint);
    col->addSpacing(AppTheme::space::gutter);
}

void SupplierReturnScreen::Impl::buildSearch(SupplierReturnScreen* q, QVBoxLayout* col) {
    auto* searchRow = new QHBoxLayout;
    search = new QLineEdit;
    search->setObjectName(QStringLiteral("supplierReturnSearch"));
    search->setPlaceholderText(QStringLiteral("ابحث عن صنف لإضافته"));
    search->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted, AppTheme::size::iconSm),
                        QLineEdit::LeadingPosition);
    searchRow->addWidget(search, 1);
    searching = new BusyPulse;
    searching->setObjectName(QStringLiteral("searchBusy"));
    searching->setFixedSize(AppTheme::space::lg, AppTheme::space::lg);
    searching->hide();
    searchRow->addWidget(searching);
    col->addLayout(searchRow);
    // Single-shot and restarted on each keystroke by onSearch, so a search only runs
    // kSupplierSearchMs after typing pauses.
    pause = new QTimer(q);
    pause->setSingleShot(true);
    pause->setInterval(timing::kSupplierSearchMs);
    QObject::connect(pause, &QTimer::timeout, q, [q] { q->runSearch(); });
    QObject::connect(search, &QLineEdit::textChanged, q, [q](const QString& t) { q->onSearch(t); });
    // Rebuilt from results by showResults each time the results change.
    resultRows = new QVBoxLayout;
    resultRows->setSpacing(0);
    col->addLayout(resultRows);
    col->addSpacing(AppTheme::space::sm);
    // Line cards are appended here when a result is tapped; they are removed by their own remove
    // button or by a warehouse change.
    lineRows = new QVBoxLayout;
    lineRows->setSpacing(AppTheme::space::sm);
    col->addLayout(lineRows);
    col->addSpacing(AppTheme::space::sm);
}

void SupplierReturnScreen::Impl::buildFooter(QVBoxLayout* col) {
    note = new QLineEdit;
    note->setObjectName(QStringLiteral("supplierReturnNote"));
    note->setPlaceholderText(QStringLiteral("ملاحظة (اختياري)"));
    note->setMaxLength(300);
    col->addWidget(note);
    col->addSpacing(AppTheme::space::gutter);
    // Hidden while there are no lines; refresh sets its text from total().
    value = kit::label(QString(), AppTheme::TextRole::Headline);
    value->setObjectName(QStringLiteral("returnValue"));
    col->addWidget(value);
    col->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);
    // Wired to send in the constructor through kit::submit; refresh keeps it disabled while no
    // line exists.
    save = new kit::BusyButton(QStringLiteral("تسجيل المرتجع"), QStringLiteral("saveSupplierReturn"));
    save->setIcon(app_icon::icon(QStringLiteral("arrow_left"), AppTheme::onPrimary, AppTheme::size::iconSm));
    col->addWidget(save);
    col->addStretch(1);
}

// Wraps the whole form in a LoadView with a five-row skeleton, shown while both lists are fetched.
void SupplierReturnScreen::Impl::load(QPointer<SupplierReturnScreen> self, QWidget* form) {
    SupplierReturnScreen* q = self.data();
    ListSkeleton::Options skeleton;
    skeleton.count = 5;
    view = new kit::LoadView(form, new ListSkeleton(skeleton));
    q->column()->addWidget(view, 1);
    // A failed load leaves both lists empty: the form stays, and a submission stops at the supplier.
    QObject::connect(view, &kit::LoadView::stateChanged, q, [self](kit::LoadView::State s) {
        // The screen may be gone by the time the state changes, so self is checked before use.
        if (self && s == kit::LoadView::State::Error) {
            common::showAppSnack(self, self->d->view->errorText(), true);
            self->d->view->setCurrentWidget(self->d->view->content());
        }
    });
    // On success, the supplier combo is filled but left unselected so the user must pick one. The
    // warehouse is preselected, and its combo is shown only with two or more choices; with exactly
    // one, that warehouse's id is still sent without the user seeing it.
    view->load([] { return supplierReturnFetchBoth(); },
               [self](const Loaded& all) {
                   if (!self) return false;
                   Impl& d = *self->d;
                   d.suppliers = all.suppliers;
                   d.warehouses = all.warehouses;
                   for (const Supplier& s : d.suppliers) d.supplier->addItem(s.name, s.id);
                   d.supplier->setCurrentIndex(-1);
                   d.warehouseId = startingWarehouse(d.warehouses);
                   for (const Warehouse& w : d.warehouses) d.warehouse->addItem(w.name, w.id);
                   // If the starting id were absent from the combo, findData would return -1 and
                   // leave it unselected.
                   d.warehouse->setCurrentIndex(d.warehouseId ? d.warehouse->findData(*d.warehouseId) : -1);
                   d.warehouse->setVisible(d.warehouses.size() >= 2);
                   return true;
               });
}

// Fails early if the page is already gone, for example when it closed before the submit coroutine
// ran.
QCoro::Task<> SupplierReturnScreen::Impl::send(QPointer<SupplierReturnScreen> self) {
    if (!self) co_return;
    Impl& d = *self->d;
    if (!d.supplierId) {
        common::showAppSnack(self, QStringLiteral("اختر المورد"), true);
        co_return;
    }
    if (d.lines.empty()) {
        common::showAppSnack(self, QStringLiteral("أضف صنفاً واحداً على الأقل"), true);
        co_return;
    }
    std::vector<SupplierReturnLine> items;
    for (const Impl::Line& l : d.lines) {
        // Prices are checked with returnPrice here, while the shown value uses parseAmount; any
        // line that returnPrice rejects stops the whole send.
        const std::optional<double> price = purchase_rules::returnPrice(l.price->text());
        if (!price) {
            common::showAppSnack(self, QStringLiteral("اكتب سعر الإرجاع لكل صنف"), true);
            co_return;
        }
        items.push_back({l.product.variantId, l.quantity, *price});
    }
    // The note is trimmed; warehouseId may be nullopt when no warehouse was loaded.
    auto sending = InventoryAdminService::createSupplierReturn(items, d.note->text().trimmed(), d.settlement,
                                                               *d.supplierId, d.warehouseId);
    co_await std::move(sending);
    // The page can close while the request is in flight, so it is checked again before snacking or
    // navigating.
    if (!self) co_return;
    common::showAppSnack(self, QStringLiteral("تم تسجيل المرتجع للمورد"));
    // Pops with true so the opener can tell that a return was recorded.
    if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(true));
}

// The form is built first, then save is wired, then load wraps the form in its LoadView. The final
// refresh sets the initial chip, hint and value, and disables save.
SupplierReturnScreen::SupplierReturnScreen(QWidget* parent)
    : kit::Page(QStringLiteral("مرتجع للمورد"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("supplierReturnScreen"));
    QPointer<SupplierReturnScreen> self(this);

    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(kit::paragraph(QStringLiteral("للبضاعة المستلَمة من أمر شراء، افتح الأمر واختر «إرجاع للمورد»."),
                                  AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    col->addSpacing(AppTheme::space::md);
    d->buildPickers(this, col);
    d->buildSearch(this, col);
    d->buildFooter(col);
    kit::submit(d->save, [self] { return Impl::send(self); });
    d->load(self, form);
    refresh();
}

SupplierReturnScreen::~SupplierReturnScreen() = default;

// Re-picking the warehouse already chosen returns early, so the current lines survive it.
void SupplierReturnScreen::chooseWarehouse(int index) {
    Impl& d = *this->d;
    const QString id = d.warehouse->itemData(index).toString();
    if (d.warehouseId && *d.warehouseId == id) return;
    d.warehouseId = id;
    // A line keeps the stock limit of the warehouse it was found in: none may outlive a change.
    for (Impl::Line& l : d.lines) {
        l.card->hide();
        l.card->deleteLater();
    }
    d.lines.clear();
    d.searches.dropAll();  // a search still on its way answers for the old warehouse
    d.searching->hide();
    // The old warehouse's results are dropped and the rows rebuilt empty, so nothing stale can be
    // tapped.
    d.results.clear();
    showResults();
    refresh();
}

// Every keystroke stops the pending timer. Blank or whitespace-only text clears the results at
// once and discards searches in flight; any other text restarts the delay.
void SupplierReturnScreen::onSearch(const QString& text) {
    Impl& d = *this->d;
    d.pause->stop();
    if (text.trimmed().isEmpty()) {
        d.searches.dropAll();
        d.searching->hide();
        d.results.clear();
        showResults();
        return;
    }
    d.pause->start();
}

// The ticket, the trimmed text and the warehouse are taken at launch, so each answer belongs to
// the query that produced it. The busy pulse is hidden only by the newest answer, a blank search
// or a warehouse change.
void SupplierReturnScreen::runSearch() {
    Impl& d = *this->d;
    const int ticket = d.searches.ask();
    d.searching->show();
    // All state passes as parameters instead of captures, because coroutine parameters are copied
    // into the frame while this lambda object is a temporary.
    auto run = [](QPointer<SupplierReturnScreen> self, int ticket, QString q,
                  std::optional<QString> warehouseId) -> QCoro::Task<> {
        // async::attempt turns a failed request into an empty result, which the code below treats
        // as no matches.
        auto searching = async::attempt(InventoryAdminService::searchInWarehouse(q, warehouseId));
        auto found = co_await std::move(searching);
        // Only the newest search may show its answer; a failure empties the results quietly.
        if (!self || !self->d->searches.isNewest(ticket)) co_return;
        self->d->searching->hide();
        self->d->results = found ? std::move(*found) : std::vector<PosProduct>{};
        self->showResults();
    };
    async::spawn(run(QPointer<SupplierReturnScreen>(this), ticket, d.search->text().trimmed(), d.warehouseId));
}

// Builds the card for a new line. Its handlers find their line by variantId on each click instead
// of keeping a pointer, since the lines vector can reallocate or have entries erased.
SupplierReturnScreen::Impl::Line SupplierReturnScreen::Impl::lineFor(QPointer<SupplierReturnScreen> self,
                                                                    const PosProduct& p) {
    Impl::Line line;
    line.product = p;
    line.card = new QWidget;
    line.card->setObjectName(QStringLiteral("returnLine"));
    auto* v = new QVBoxLayout(line.card);
    v->setContentsMargins(0, 0, 0, 0);
    auto* top = new QHBoxLayout;
    top->addWidget(kit::label(p.productName, AppTheme::TextRole::BodyStrong), 1);
    auto* remove = new QPushButton;
    remove->setObjectName(QStringLiteral("lineRemove"));
    remove->setToolTip(QStringLiteral("إزالة"));
    remove->setProperty("kind", QStringLiteral("text"));  // an icon alone, without a frame
    remove->setCursor(Qt::PointingHandCursor);
    remove->setIcon(app_icon::icon(QStringLiteral("dismiss"), AppTheme::muted, AppTheme::size::iconSm));
    top->addWidget(remove);
    v->addLayout(top);
    auto* bottom = new QHBoxLayout;
    line.less = new QPushButton(QStringLiteral("−"));
    line.less->setObjectName(QStringLiteral("lineLess"));
    line.less->setToolTip(QStringLiteral("أقل"));
    // Starts at "1" to match the default quantity; refresh rewrites it after each change.
    line.count = kit::label(QStringLiteral("1"), AppTheme::TextRole::Heading);
    line.count->setObjectName(QStringLiteral("lineQuantity"));
    line.more = new QPushButton(QStringLiteral("+"));
    line.more->setObjectName(QStringLiteral("lineMore"));
    line.more->setToolTip(QStringLiteral("أكثر"));
    line.price = kit::ltrField(QStringLiteral("linePrice"), QStringLiteral("سعر الإرجاع"));
    bottom->addWidget(line.less);
    bottom->addWidget(line.count);
    bottom->addWidget(line.more);
    bottom->addSpacing(AppTheme::space::sm);
    bottom->addWidget(line.price, 1);
    v->addLayout(bottom);
    const QString key = p.variantId;
    // Returns null once the screen is gone or the line has been removed, so stale buttons do
    // nothing.
    auto lineOf = [self, key]() -> Impl::Line* {
        if (!self) return nullptr;
        for (Impl::Line& l : self->d->lines)
            if (l.product.variantId == key) return &l;
        return nullptr;
    };
    QObject::connect(line.less, &QPushButton::clicked, self, [self, lineOf] {
        // The quantity never drops below 1; refresh also disables the button at 1.
        if (Impl::Line* l = lineOf(); l && l->quantity >= 2) --l->quantity;
        if (self) self->refresh();
    });
    QObject::connect(line.more, &QPushButton::clicked, self, [self, lineOf] {
        // The cap is the stockQuantity from the search result at the moment the line was added.
        // For example, with stock 3, the quantity stops at 3.
        if (Impl::Line* l = lineOf(); l && l->quantity < l->product.stockQuantity) ++l->quantity;
        if (self) self->refresh();
    });
    // Any price edit refreshes so the shown value follows the typed price.
    QObject::connect(line.price, &QLineEdit::textChanged, self, [self] {
        if (self) self->refresh();
    });
    line.card->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md,
                                  AppTheme::space::md);
    // The inner widget gets its margins and is then wrapped in a card frame; line.card switches to
    // the frame so that removal takes the whole card.
    QWidget* framed = kit::card({line.card});
    framed->setObjectName(QStringLiteral("returnLineCard"));
    line.card = framed;
    // Removes the first line with this variant, which is the only one because duplicates are never
    // added.
    QObject::connect(remove, &QPushButton::clicked, self, [self, key] {
        if (!self) return;
        auto& lines = self->d->lines;
        for (auto it = lines.begin(); it != lines.end(); ++it)
            if (it->product.variantId == key) {
                it->card->hide();
                it->card->deleteLater();
                lines.erase(it);
                break;
            }
        self->refresh();
    });
    return line;
}

// Clears the result rows and rebuilds one tappable row per result, with its title and the stock in
// the searched warehouse.
void SupplierReturnScreen::showResults() {
    Impl& d = *this->d;
    kit::clearLayout(d.resultRows);
    QPointer<SupplierReturnScreen> self(this);
    for (const PosProduct& p : d.results) {
        auto* row = new kit::TapCard;
        row->setBorderless();
        row->setObjectName(QStringLiteral("searchResult"));
        row->setProperty("variantId", p.variantId);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(AppTheme::space::sm, AppTheme::space::xs, AppTheme::space::sm, AppTheme::space::xs);
        auto* text = new QVBoxLayout;
        text->setSpacing(0);
        text->addWidget(kit::label(purchase_rules::resultTitle(p.productName, p.variantName), AppTheme::TextRole::Body));
        text->addWidget(kit::label(QStringLiteral("في المستودع: ") + Fmt::number(p.stockQuantity),
                                   AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
        h->addLayout(text, 1);
        h->addWidget(kit::icon(QStringLiteral("add"), AppTheme::size::icon, AppTheme::primary));
        // Captures the product by value, so the tap still works after results is cleared. Tapping
        // a variant that is already listed neither adds a line nor raises its quantity, but it
        // still clears the search.
        connect(row, &kit::TapCard::tapped, this, [self, p] {
            if (!self) return;
            Impl& d = *self->d;
            const bool known = std::any_of(d.lines.begin(), d.lines.end(),
                                           [&](const Impl::Line& l) { return l.product.variantId == p.variantId; });
            if (!known) {
                Impl::Line line = Impl::lineFor(self, p);
                d.lineRows->addWidget(line.card);
                d.lines.push_back(line);
            }
            d.results.clear();
            // QLineEdit::clear emits textChanged, so onSearch also runs here and discards any
            // search still in flight.
            d.search->clear();
            self->showResults();
            self->refresh();
        });
        d.resultRows->addWidget(row);
    }
}

// Re-derives the view from state. For example, quantity 1 with stock 3 disables less and enables
// more, and quantity 3 with stock 3 disables more.
void SupplierReturnScreen::refresh() {
    Impl& d = *this->d;
    for (FilterChip* c : d.chips) c->setSelected(c->objectName() == QStringLiteral("settle_") + d.settlement);
    d.hint->setText(purchase_rules::settlementHint(d.settlement));
    for (Impl::Line& l : d.lines) {
        l.count->setText(QString::number(l.quantity));
        l.less->setEnabled(l.quantity >= 2);
        l.more->setEnabled(l.quantity < l.product.stockQuantity);
    }
    d.value->setVisible(!d.lines.empty());
    d.value->setText(QStringLiteral("قيمة المرتجع: ") + Fmt::money(d.total(), ApiClient::currency));
    // Enablement is left alone while the button is busy, so a running submit keeps its own state.
    if (!d.save->isBusy()) d.save->setEnabled(!d.lines.empty());
}
