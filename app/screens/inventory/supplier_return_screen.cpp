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

struct Loaded {
    std::vector<Supplier> suppliers;
    std::vector<Warehouse> warehouses;
};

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
    for (const Warehouse& w : all)
        if (w.isDefault) return w.id;
    if (!all.empty()) return all.front().id;
    return std::nullopt;
}

}  // namespace

struct SupplierReturnScreen::Impl {
    struct Line {
        PosProduct product;
        int64_t quantity = 1;
        QWidget* card = nullptr;
        QLineEdit* price = nullptr;
        QPushButton* less = nullptr;
        QPushButton* more = nullptr;
        kit::Label* count = nullptr;
    };
    std::vector<Supplier> suppliers;
    std::vector<Warehouse> warehouses;
    std::optional<QString> supplierId;
    std::optional<QString> warehouseId;
    QString settlement = QStringLiteral("credit");
    std::vector<Line> lines;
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

    double total() const {
        double sum = 0;
        for (const Line& l : lines) sum += static_cast<double>(l.quantity) * purchase_rules::parseAmount(l.price->text()).value_or(0);
        return sum;
    }
};

SupplierReturnScreen::SupplierReturnScreen(QWidget* parent)
    : kit::Page(QStringLiteral("مرتجع للمورد"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("supplierReturnScreen"));
    QPointer<SupplierReturnScreen> self(this);
    Impl& m = *this->d;

    auto* form = new QWidget;
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    col->addWidget(kit::paragraph(QStringLiteral("للبضاعة المستلَمة من أمر شراء، افتح الأمر واختر «إرجاع للمورد»."),
                                  AppTheme::TextRole::Caption, AppTheme::Tone::Muted));
    col->addSpacing(AppTheme::space::md);

    m.supplier = new QComboBox;
    m.supplier->setObjectName(QStringLiteral("supplierPick"));
    m.supplier->setPlaceholderText(QStringLiteral("المورد"));
    m.supplier->setToolTip(QStringLiteral("المورد"));
    connect(m.supplier, qOverload<int>(&QComboBox::activated), this, [this](int i) {
        d->supplierId = d->supplier->itemData(i).toString();
    });
    col->addWidget(m.supplier);
    col->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);

    m.warehouse = new QComboBox;
    m.warehouse->setObjectName(QStringLiteral("warehousePick"));
    m.warehouse->setToolTip(QStringLiteral("تخرج من مستودع"));
    m.warehouse->setPlaceholderText(QStringLiteral("تخرج من مستودع"));
    m.warehouse->hide();
    connect(m.warehouse, qOverload<int>(&QComboBox::activated), this, [this](int i) { chooseWarehouse(i); });
    col->addWidget(m.warehouse);
    col->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);

    col->addWidget(kit::label(QStringLiteral("كيف يُسوّى ثمنها؟"), AppTheme::TextRole::Meta, AppTheme::Tone::Muted));
    col->addSpacing(AppTheme::space::xs + AppTheme::space::xxs);
    auto* chipBox = new QWidget;
    auto* chips = new FlowLayout(AppTheme::space::sm, chipBox);
    for (const purchase_rules::Settlement& s : purchase_rules::settlements()) {
        const QString key = QString::fromLatin1(s.key);
        auto* chip = new FilterChip(QString::fromUtf8(s.label), QStringLiteral("settle_") + key);
        connect(chip, &FilterChip::clicked, this, [this, key] {
            d->settlement = key;
            refresh();
        });
        m.chips << chip;
        chips->addWidget(chip);
    }
    col->addWidget(chipBox);
    col->addSpacing(AppTheme::space::xs);
    m.hint = kit::label(QString(), AppTheme::TextRole::Caption, AppTheme::Tone::Muted);
    m.hint->setObjectName(QStringLiteral("settlementHint"));
    col->addWidget(m.hint);
    col->addSpacing(AppTheme::space::gutter);

    auto* searchRow = new QHBoxLayout;
    m.search = new QLineEdit;
    m.search->setObjectName(QStringLiteral("supplierReturnSearch"));
    m.search->setPlaceholderText(QStringLiteral("ابحث عن صنف لإضافته"));
    m.search->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted, AppTheme::size::iconSm),
                        QLineEdit::LeadingPosition);
    searchRow->addWidget(m.search, 1);
    m.searching = new BusyPulse;
    m.searching->setObjectName(QStringLiteral("searchBusy"));
    m.searching->setFixedSize(AppTheme::space::lg, AppTheme::space::lg);
    m.searching->hide();
    searchRow->addWidget(m.searching);
    col->addLayout(searchRow);
    m.pause = new QTimer(this);
    m.pause->setSingleShot(true);
    m.pause->setInterval(timing::kSupplierSearchMs);
    connect(m.pause, &QTimer::timeout, this, [this] { runSearch(); });
    connect(m.search, &QLineEdit::textChanged, this, [this](const QString& t) { onSearch(t); });
    m.resultRows = new QVBoxLayout;
    m.resultRows->setSpacing(0);
    col->addLayout(m.resultRows);
    col->addSpacing(AppTheme::space::sm);
    m.lineRows = new QVBoxLayout;
    m.lineRows->setSpacing(AppTheme::space::sm);
    col->addLayout(m.lineRows);
    col->addSpacing(AppTheme::space::sm);

    m.note = new QLineEdit;
    m.note->setObjectName(QStringLiteral("supplierReturnNote"));
    m.note->setPlaceholderText(QStringLiteral("ملاحظة (اختياري)"));
    m.note->setMaxLength(300);
    col->addWidget(m.note);
    col->addSpacing(AppTheme::space::gutter);
    m.value = kit::label(QString(), AppTheme::TextRole::Headline);
    m.value->setObjectName(QStringLiteral("returnValue"));
    col->addWidget(m.value);
    col->addSpacing(AppTheme::space::sm + AppTheme::space::xxs);
    m.save = new kit::BusyButton(QStringLiteral("تسجيل المرتجع"), QStringLiteral("saveSupplierReturn"));
    m.save->setIcon(app_icon::icon(QStringLiteral("arrow_left"), AppTheme::onPrimary, AppTheme::size::iconSm));
    col->addWidget(m.save);
    col->addStretch(1);

    kit::submit(m.save, [self]() -> QCoro::Task<> {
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
            const std::optional<double> price = purchase_rules::returnPrice(l.price->text());
            if (!price) {
                common::showAppSnack(self, QStringLiteral("اكتب سعر الإرجاع لكل صنف"), true);
                co_return;
            }
            items.push_back({l.product.variantId, l.quantity, *price});
        }
        auto sending = InventoryAdminService::createSupplierReturn(items, d.note->text().trimmed(), d.settlement,
                                                                   *d.supplierId, d.warehouseId);
        co_await std::move(sending);
        if (!self) co_return;
        common::showAppSnack(self, QStringLiteral("تم تسجيل المرتجع للمورد"));
        if (Navigator* nav = Navigator::of(self)) nav->pop(QVariant(true));
    });

    ListSkeleton::Options skeleton;
    skeleton.count = 5;
    m.view = new kit::LoadView(form, new ListSkeleton(skeleton));
    column()->addWidget(m.view, 1);
    // A failed load leaves both lists empty: the form stays, and a submission stops at the supplier.
    connect(m.view, &kit::LoadView::stateChanged, this, [self](kit::LoadView::State s) {
        if (self && s == kit::LoadView::State::Error) {
            common::showAppSnack(self, self->d->view->errorText(), true);
            self->d->view->setCurrentWidget(self->d->view->content());
        }
    });
    m.view->load([] { return supplierReturnFetchBoth(); },
                 [self](const Loaded& all) {
                     if (!self) return false;
                     Impl& d = *self->d;
                     d.suppliers = all.suppliers;
                     d.warehouses = all.warehouses;
                     for (const Supplier& s : d.suppliers) d.supplier->addItem(s.name, s.id);
                     d.supplier->setCurrentIndex(-1);
                     d.warehouseId = startingWarehouse(d.warehouses);
                     for (const Warehouse& w : d.warehouses) d.warehouse->addItem(w.name, w.id);
                     d.warehouse->setCurrentIndex(d.warehouseId ? d.warehouse->findData(*d.warehouseId) : -1);
                     d.warehouse->setVisible(d.warehouses.size() >= 2);
                     return true;
                 });
    refresh();
}

SupplierReturnScreen::~SupplierReturnScreen() = default;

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
    d.results.clear();
    showResults();
    refresh();
}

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

void SupplierReturnScreen::runSearch() {
    Impl& d = *this->d;
    const int ticket = d.searches.ask();
    d.searching->show();
    auto run = [](QPointer<SupplierReturnScreen> self, int ticket, QString q,
                  std::optional<QString> warehouseId) -> QCoro::Task<> {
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
        connect(row, &kit::TapCard::tapped, this, [self, p] {
            if (!self) return;
            Impl& d = *self->d;
            const bool known = std::any_of(d.lines.begin(), d.lines.end(),
                                           [&](const Impl::Line& l) { return l.product.variantId == p.variantId; });
            if (!known) {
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
                auto lineOf = [self, key]() -> Impl::Line* {
                    if (!self) return nullptr;
                    for (Impl::Line& l : self->d->lines)
                        if (l.product.variantId == key) return &l;
                    return nullptr;
                };
                connect(line.less, &QPushButton::clicked, self, [self, lineOf] {
                    if (Impl::Line* l = lineOf(); l && l->quantity >= 2) --l->quantity;
                    if (self) self->refresh();
                });
                connect(line.more, &QPushButton::clicked, self, [self, lineOf] {
                    if (Impl::Line* l = lineOf(); l && l->quantity < l->product.stockQuantity) ++l->quantity;
                    if (self) self->refresh();
                });
                connect(line.price, &QLineEdit::textChanged, self, [self] {
                    if (self) self->refresh();
                });
                line.card->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md,
                                              AppTheme::space::md);
                QWidget* framed = kit::card({line.card});
                framed->setObjectName(QStringLiteral("returnLineCard"));
                line.card = framed;
                connect(remove, &QPushButton::clicked, self, [self, key] {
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
                d.lineRows->addWidget(framed);
                d.lines.push_back(line);
            }
            d.results.clear();
            d.search->clear();
            self->showResults();
            self->refresh();
        });
        d.resultRows->addWidget(row);
    }
}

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
    if (!d.save->isBusy()) d.save->setEnabled(!d.lines.empty());
}
