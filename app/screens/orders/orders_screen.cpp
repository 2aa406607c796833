#include "screens/orders/orders_screen.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <vector>

#include "core/api_client.h"
#include "core/async.h"
#include "core/attempt.h"
#include "core/formatters.h"
#include "core/share_store.h"
#include "core/swr_cache.h"
#include "screens/orders/orders_style.h"
#include "screens/routes.h"
#include "screens/screen_registry.h"
#include "services/merchant_tools_service.h"
#include "services/orders_service.h"
#include "ui/app_sheet.h"
#include "ui/back_handlers.h"
#include "ui/filter_chip.h"
#include "ui/kit/controls.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/adaptive_rows.h"
#include "widgets/alert_dialog.h"
#include "widgets/app_icon.h"
#include "widgets/busy_pulse.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"
#include "widgets/sticky_action_bar.h"
#include "screens/common/page_help.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

struct Choice {
    const char* value;
    const char* label;
};
const Choice kChips[] = {{"", "الكل"},           {"pending", "قيد الانتظار"}, {"confirmed", "مؤكد"},
                         {"processing", "قيد التجهيز"}, {"shipped", "تم الشحن"},     {"delivered", "تم التسليم"},
                         {"cancelled", "ملغي"}};
const Choice kTargets[] = {{"confirmed", "مؤكّد"}, {"processing", "قيد التجهيز"}, {"shipped", "تم الشحن"},
                           {"delivered", "تم التسليم"}, {"cancelled", "ملغي"}};
struct Range {
    int days;
    const char* label;
};
const Range kRanges[] = {{30, "آخر 30 يومًا"}, {90, "آخر 3 أشهر"}, {365, "آخر سنة"}};

QToolButton* barIcon(const QString& objectName, const QString& icon, const QString& tip) {
    auto* b = new QToolButton;
    b->setObjectName(objectName);
    b->setIcon(app_icon::icon(icon, AppTheme::ink, AppTheme::size::icon));
    b->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// An order card: a long press (or a right click, the desktop's long press) toggles it.
class OrderCard : public kit::TapCard {
public:
    std::function<void()> onLongPress;

protected:
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            if (onLongPress) onLongPress();
            return;
        }
        held_.start();
        kit::TapCard::mousePressEvent(e);
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && held_.isValid() && held_.elapsed() >= 500 && onLongPress) {
            held_.invalidate();
            onLongPress();
            return;
        }
        kit::TapCard::mouseReleaseEvent(e);
    }

private:
    QElapsedTimer held_;
};

}  // namespace

struct OrdersScreen::Impl {
    OrdersScreen* q = nullptr;
    QString status;
    std::vector<OrderSummary> orders;
    int page = 1;
    int lastPage = 1;
    bool loading = true;
    bool loadingMore = false;
    QString error;
    QStringList selection;  // insertion order
    bool bulkRunning = false;
    int generation = 0;

    QLineEdit* search = nullptr;
    QTimer debounce;
    std::vector<FilterChip*> chips;
    QStackedWidget* stack = nullptr;
    ListSkeleton* skeleton = nullptr;
    QWidget* errorBox = nullptr;
    QScrollArea* scroll = nullptr;
    QVBoxLayout* rows = nullptr;
    BusyPulse* more = nullptr;
    QWidget* emptyAll = nullptr;
    QWidget* emptyFiltered = nullptr;
    QWidget* normalActions = nullptr;
    QWidget* selectActions = nullptr;
    kit::BusyButton* bulk = nullptr;
    StickyActionBar* bulkBar = nullptr;
    BackHandlers::Token back;
    int columns = 1;

    QString cacheKey() const { return QStringLiteral("orders|") + status + QLatin1Char('|') + search->text(); }

    // ---- first page, next page

    void load() {
        const int gen = ++generation;
        loadingMore = false;
        const QString key = cacheKey();
        const std::optional<OrdersPage> cached = SwrCache::peek<OrdersPage>(key);
        loading = !cached.has_value();
        error.clear();
        page = 1;
        if (cached) {
            orders = cached->items;
            lastPage = cached->lastPage;
        }
        redraw();
        QPointer<OrdersScreen> self(q);
        auto run = [](QPointer<OrdersScreen> self, Impl* d, QString key, QString text, QString status, int gen,
                      bool hadCache) -> QCoro::Task<> {
            const std::optional<QString> filter = status.isEmpty() ? std::nullopt : std::optional<QString>(status);
            auto call = OrdersService::list(text, filter, 1);
            auto calling = async::attempt(std::move(call));
            auto answer = co_await std::move(calling);
            if (answer) SwrCache::keep<OrdersPage>(key, *answer);
            if (!self || gen != d->generation) co_return;
            d->loading = false;
            if (answer) {
                d->orders = answer->items;
                d->lastPage = answer->lastPage;
            } else if (!hadCache) {
                d->error = answer.error();
            }
            d->redraw();
        };
        const QString text = search->text();
        const QString filter = status;
        const bool hadCache = cached.has_value();
        Impl* me = this;
        async::spawn(run(self, me, key, text, filter, gen, hadCache));
    }

    void maybeLoadMore() {
        QScrollBar* bar = scroll->verticalScrollBar();
        if (bar->value() <= bar->maximum() - orders_style::loadMoreEdge) return;
        if (loadingMore || loading || page >= lastPage) return;
        loadMore();
    }

    void loadMore() {
        const int gen = generation;
        loadingMore = true;
        more->show();
        QPointer<OrdersScreen> self(q);
        auto run = [](QPointer<OrdersScreen> self, Impl* d, QString text, QString status, int next,
                      int gen) -> QCoro::Task<> {
            const std::optional<QString> filter = status.isEmpty() ? std::nullopt : std::optional<QString>(status);
            auto call = OrdersService::list(text, filter, next);
            auto calling = async::attempt(std::move(call));
            auto answer = co_await std::move(calling);
            if (!self || gen != d->generation) co_return;
            d->loadingMore = false;
            if (answer) {
                d->page = next;
                for (const OrderSummary& o : answer->items) d->orders.push_back(o);
            }
            d->redraw();
        };
        const QString text = search->text();
        const QString filter = status;
        const int next = page + 1;
        Impl* me = this;
        async::spawn(run(self, me, text, filter, next, gen));
    }

    // ---- drawing

    void redraw() {
        for (FilterChip* chip : chips) chip->setSelected(chip->property("status").toString() == status);
        syncBar();
        if (loading) {
            stack->setCurrentWidget(skeleton);
            return;
        }
        if (!error.isEmpty()) {
            delete errorBox;
            QPointer<OrdersScreen> self(q);
            errorBox = new ErrorRetry(error, [self] {
                if (self) self->reload();
            });
            errorBox->setObjectName(QStringLiteral("ordersError"));
            stack->addWidget(errorBox);
            stack->setCurrentWidget(errorBox);
            return;
        }
        if (orders.empty()) {
            stack->setCurrentWidget(status.isEmpty() ? emptyAll : emptyFiltered);
            return;
        }
        fillRows();
        stack->setCurrentWidget(scroll);
    }

    void fillRows() {
        const int keep = scroll->verticalScrollBar()->value();
        while (rows->count() > 3) {  // the busy row, the foot and the stretch stay last
            QLayoutItem* item = rows->takeAt(0);
            if (QWidget* w = item->widget()) {
                w->hide();
                w->deleteLater();
            }
            delete item;
        }
        columns = adaptive_rows::adaptiveColumns(scroll->viewport()->width());
        const int count = static_cast<int>(orders.size());
        const int n = adaptive_rows::rowCount(columns, count);
        for (int r = 0; r < n; ++r) {
            QWidget* row = adaptive_rows::adaptiveRow(columns, count, [this](int i) { return card(orders[i]); }, r);
            // A long list scrolls; its rows never squeeze to fit the pane.
            row->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
            rows->insertWidget(r, row);
        }
        more->setVisible(loadingMore);
        scroll->verticalScrollBar()->setValue(keep);
    }

    QWidget* card(const OrderSummary& o) {
        auto* card = new OrderCard;
        card->setObjectName(QStringLiteral("orderCard"));
        card->setProperty("orderId", o.id);
        const bool selected = selection.contains(o.id);
        card->setProperty("selected", selected);
        auto* h = new QHBoxLayout(card);
        h->setContentsMargins(AppTheme::space::md, AppTheme::space::md, AppTheme::space::md, AppTheme::space::md);
        h->setSpacing(AppTheme::space::md);
        const QColor color = common::orderStatusColor(o.status);
        QColor tint = color;
        tint.setAlphaF(0.12);
        QWidget* box = selected ? kit::iconBox(QStringLiteral("checkmark_circle:filled"), 24, AppTheme::primary, tint,
                                               orders_style::cardIcon, orders_style::cardIconRadius)
                                : kit::iconBox(QStringLiteral("document_text"), 20, color, tint, orders_style::cardIcon,
                                               orders_style::cardIconRadius);
        box->setObjectName(selected ? QStringLiteral("orderSelectedMark") : QStringLiteral("orderIcon"));
        h->addWidget(box);
        auto* middle = new QVBoxLayout;
        middle->setSpacing(AppTheme::space::xxs);
        auto* name = new ElidedLabel(o.customer.isEmpty() ? QStringLiteral("—") : o.customer);
        name->setObjectName(QStringLiteral("orderCustomer"));
        name->setFont(AppTheme::font(TextRole::BodyStrong));
        middle->addWidget(name);
        QString sub = o.number;
        if (o.createdAt) sub += QStringLiteral(" · ") + Fmt::timeAgo(*o.createdAt);
        auto* number = kit::label(sub, TextRole::Meta, Tone::Muted);
        number->setObjectName(QStringLiteral("orderNumber"));
        middle->addWidget(number);
        h->addLayout(middle, 1);
        auto* end = new QVBoxLayout;
        end->setSpacing(AppTheme::space::xs);
        auto* total = kit::label(Fmt::money(o.total, ApiClient::currency), TextRole::BodyStrong);
        total->setObjectName(QStringLiteral("orderTotal"));
        total->setLogicalAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
        end->addWidget(total);
        auto* chip = new StatusChip(OrderStatusInfo::label(o.status), color);
        chip->setObjectName(QStringLiteral("orderStatus"));
        end->addWidget(chip, 0, Qt::AlignTrailing);
        h->addLayout(end);
        const QString id = o.id;
        card->onLongPress = [this, id] { toggle(id); };
        QObject::connect(card, &kit::TapCard::tapped, q, [this, id] {
            if (!selection.isEmpty()) {
                toggle(id);
                return;
            }
            open(id);
        });
        return card;
    }

    void syncBar() {
        const bool selecting = !selection.isEmpty();
        normalActions->setVisible(!selecting);
        selectActions->setVisible(selecting);
        q->setTitle(selecting ? QString::number(selection.size()) + QStringLiteral(" محدّد") : QStringLiteral("الطلبات"));
        bulkBar->setVisible(selecting);
        bulk->setLabel(QStringLiteral("غيّر حالة ") + QString::number(selection.size()) + QStringLiteral(" طلب"));
        bulk->setBusy(bulkRunning);
        bulk->setEnabled(!bulkRunning);
    }

    // ---- selection and opening

    void toggle(const QString& id) {
        if (selection.contains(id))
            selection.removeAll(id);
        else
            selection << id;
        redraw();
    }

    void selectAll() {
        for (const OrderSummary& o : orders)
            if (!selection.contains(o.id)) selection << o.id;
        redraw();
    }

    void clearSelection() {
        selection.clear();
        redraw();
    }

    void open(const QString& id) {
        Navigator* nav = Navigator::of(q);
        if (!nav) return;
        QPointer<OrdersScreen> self(q);
        auto run = [](QPointer<OrdersScreen> self, Navigator* nav, QString id) -> QCoro::Task<> {
            QWidget* page = screens::open(routes::OrderDetail{.orderId = id});
            auto pushing = nav->push(page);
            (void)co_await std::move(pushing);
            if (self) self->reload();
        };
        async::spawn(run(self, nav, id));
    }

    void newOrder() {
        Navigator* nav = Navigator::of(q);
        if (!nav) return;
        QPointer<OrdersScreen> self(q);
        auto run = [](QPointer<OrdersScreen> self, Navigator* nav) -> QCoro::Task<> {
            QWidget* page = screens::open(routes::ManualOrder{});
            auto pushing = nav->push(page);
            const Navigator::Result created = co_await std::move(pushing);
            if (self && created && created->toBool()) self->reload();
        };
        async::spawn(run(self, nav));
    }

    // ---- bulk status change

    QCoro::Task<> bulkStatus() {
        QPointer<OrdersScreen> self(q);
        const int n = static_cast<int>(selection.size());
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("bulkStatusSheet"));
        menu->addWidget(kit::label(QStringLiteral("غيّر حالة ") + QString::number(n) + QStringLiteral(" طلب إلى:"),
                                   TextRole::Headline));
        for (const Choice& t : kTargets) {
            auto* row = new TapSurface;
            row->setObjectName(QStringLiteral("bulkTarget_") + QLatin1String(t.value));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
            h->setSpacing(AppTheme::space::md);
            QWidget* dot = kit::iconBox(QString(), 0, AppTheme::surface, common::orderStatusColor(QLatin1String(t.value)),
                                        orders_style::statusDot, orders_style::statusDot / 2.0);
            h->addWidget(dot);
            h->addWidget(kit::label(QString::fromUtf8(t.label), TextRole::Body), 1);
            const QString value = QLatin1String(t.value);
            row->setOnTap([row, value] { app_sheet::close(row, QVariant(value)); });
            menu->addWidget(row);
        }
        auto showing = app_sheet::showAppSheet(q, menu);
        const app_sheet::Result chosen = co_await std::move(showing);
        if (!self || !chosen) co_return;
        const QString target = chosen->toString();
        QString label;
        for (const Choice& t : kTargets)
            if (target == QLatin1String(t.value)) label = QString::fromUtf8(t.label);
        if (target == QLatin1String("cancelled")) {
            auto* dialog = new AlertDialog(QStringLiteral("إلغاء ") + QString::number(n) + QStringLiteral(" طلب؟"),
                                           QStringLiteral("بيرجع المخزون لكل أصنافهن."));
            dialog->setObjectName(QStringLiteral("bulkCancelDialog"));
            dialog->addAction(QStringLiteral("تراجع"), false)->setObjectName(QStringLiteral("bulkCancelNo"));
            dialog->addAction(QStringLiteral("ألغِهن"), true, AlertDialog::ActionKind::Danger)
                ->setObjectName(QStringLiteral("bulkCancelYes"));
            auto asking = app_sheet::showAppDialog(q, dialog);
            const app_sheet::Result yes = co_await std::move(asking);
            if (!self || !yes || !yes->toBool()) co_return;
        }
        bulkRunning = true;
        syncBar();
        const QStringList ids = selection;
        int ok = 0;
        QStringList failures;
        for (const QString& id : ids) {
            auto call = OrdersService::updateStatus(id, target);
            auto calling = async::attempt(std::move(call));
            auto done = co_await std::move(calling);
            if (done) {
                ++ok;
                continue;
            }
            QString number;
            if (self) {
                for (const OrderSummary& o : orders)
                    if (o.id == id) {
                        number = o.number;
                        break;
                    }
            }
            failures << number + QStringLiteral(": ") + done.error();
        }
        if (!self) co_return;
        bulkRunning = false;
        selection.clear();
        redraw();
        if (failures.isEmpty()) {
            common::showAppSnack(q, QStringLiteral("صار ") + QString::number(ok) + QStringLiteral(" طلب «") + label +
                                        QStringLiteral("»"));
        } else {
            common::showAppSnack(q,
                                 QStringLiteral("صار ") + QString::number(ok) + QStringLiteral(" «") + label +
                                     QStringLiteral("»، وما مشي ") + QString::number(failures.size()) +
                                     QStringLiteral(": ") + failures.first(),
                                 true);
        }
        load();
    }

    // ---- export

    QCoro::Task<> exportSheet() {
        QPointer<OrdersScreen> self(q);
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("exportSheet"));
        menu->addWidget(kit::label(QStringLiteral("تصدير الطلبات لإكسل"), TextRole::Headline));
        for (const Range& r : kRanges)
            menu->addAction(QStringLiteral("calendar"), QString::fromUtf8(r.label), r.days)
                ->setObjectName(QStringLiteral("exportRange_") + QString::number(r.days));
        auto showing = app_sheet::showAppSheet(q, menu);
        const app_sheet::Result chosen = co_await std::move(showing);
        if (!self || !chosen) co_return;
        common::showAppSnack(q, QStringLiteral("نجهّز الملف…"));
        const int days = chosen->toInt();
        const QString filter = status;
        auto call = ExportService::orders(days, filter);
        auto calling = async::attempt(std::move(call));
        auto done = co_await std::move(calling);
        if (!self || done) co_return;
        common::showAppSnack(q, done.failure().fromServer ? done.error() : QStringLiteral("تعذّر التصدير"), true);
    }
};

OrdersScreen::OrdersScreen(const QString& initialStatus, QWidget* parent)
    : kit::Page(QStringLiteral("الطلبات"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("ordersScreen"));
    setPageKey(QStringLiteral("orders"), Aid::Help);
    setLargeTitle(true);
    d->q = this;
    d->status = initialStatus;
    Impl* me = d.get();

    // App bar: the usual actions, or those of a selection.
    d->normalActions = new QWidget;
    auto* normal = new QHBoxLayout(d->normalActions);
    normal->setContentsMargins(0, 0, 0, 0);
    normal->setSpacing(AppTheme::space::xs);
    if (ApiClient::canManage(QStringLiteral("orders"))) {
        auto* create = new QPushButton(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary), QStringLiteral("طلب جديد"));
        create->setObjectName(QStringLiteral("newOrder"));
        create->setProperty("kind", "filled");
        create->setCursor(Qt::PointingHandCursor);
        QObject::connect(create, &QPushButton::clicked, this, [me] { me->newOrder(); });
        normal->addWidget(create);
    }
    auto* exportButton = barIcon(QStringLiteral("exportOrders"), QStringLiteral("share"), QStringLiteral("تصدير لإكسل"));
    QObject::connect(exportButton, &QToolButton::clicked, this, [me] { async::spawn(me->exportSheet()); });
    normal->addWidget(exportButton);
    addAction(d->normalActions);
    d->selectActions = new QWidget;
    auto* sel = new QHBoxLayout(d->selectActions);
    sel->setContentsMargins(0, 0, 0, 0);
    sel->setSpacing(AppTheme::space::xs);
    auto* selectAll = kit::link(QStringLiteral("تحديد الكل"), QStringLiteral("selectAll"));
    QObject::connect(selectAll, &QPushButton::clicked, this, [me] { me->selectAll(); });
    sel->addWidget(selectAll);
    auto* clear = barIcon(QStringLiteral("clearSelection"), QStringLiteral("dismiss"), QStringLiteral("إلغاء التحديد"));
    QObject::connect(clear, &QToolButton::clicked, this, [me] { me->clearSelection(); });
    sel->addWidget(clear);
    addAction(d->selectActions);

    // Body: search, chips, the list area.
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::sm, AppTheme::space::lg, 0);
    col->setSpacing(0);
    d->search = new QLineEdit;
    d->search->setObjectName(QStringLiteral("orderSearch"));
    d->search->setPlaceholderText(QStringLiteral("ابحث برقم الطلب أو اسم العميل…"));
    d->search->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
    col->addWidget(d->search);
    d->debounce.setSingleShot(true);
    d->debounce.setInterval(orders_style::searchDebounceMs);
    QObject::connect(&d->debounce, &QTimer::timeout, this, [me] { me->load(); });
    QObject::connect(d->search, &QLineEdit::textChanged, this, [me] { me->debounce.start(); });

    auto* strip = new QScrollArea;
    strip->setObjectName(QStringLiteral("statusChips"));
    strip->setFixedHeight(orders_style::chipStrip);
    strip->setWidgetResizable(true);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setFrameShape(QFrame::NoFrame);
    auto* chipRow = new QWidget;
    auto* chipsLayout = new QHBoxLayout(chipRow);
    chipsLayout->setContentsMargins(0, AppTheme::space::sm, 0, AppTheme::space::sm);
    chipsLayout->setSpacing(AppTheme::space::sm);
    for (const Choice& c : kChips) {
        const QString value = QLatin1String(c.value);
        auto* chip = new FilterChip(QString::fromUtf8(c.label),
                                    QStringLiteral("chip_") + (value.isEmpty() ? QStringLiteral("all") : value));
        chip->setProperty("status", value);
        QObject::connect(chip, &FilterChip::clicked, this, [me, value] {
            me->status = value;
            me->load();
        });
        chipsLayout->addWidget(chip);
        d->chips.push_back(chip);
    }
    chipsLayout->addStretch(1);
    strip->setWidget(chipRow);
    col->addWidget(strip);

    d->stack = new QStackedWidget;
    ListSkeleton::Options skeleton;
    skeleton.count = 7;
    d->skeleton = new ListSkeleton(skeleton);
    d->stack->addWidget(d->skeleton);
    d->scroll = new QScrollArea;
    d->scroll->setObjectName(QStringLiteral("ordersList"));
    d->scroll->setWidgetResizable(true);
    d->scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    d->rows = new QVBoxLayout(list);
    d->rows->setContentsMargins(0, 0, 0, 0);
    d->rows->setSpacing(orders_style::cardGap);
    d->more = new BusyPulse;
    d->more->setObjectName(QStringLiteral("ordersMore"));
    d->more->setFixedSize(orders_style::morePulse, orders_style::morePulse);
    d->more->hide();
    d->rows->addWidget(d->more, 0, Qt::AlignHCenter);
    d->rows->addSpacing(orders_style::listFoot);
    d->rows->addStretch(1);
    d->scroll->setWidget(list);
    QObject::connect(d->scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [me] { me->maybeLoadMore(); });
    d->scroll->viewport()->installEventFilter(this);
    d->stack->addWidget(d->scroll);

    EmptyState::Options all;
    all.hint = QStringLiteral("تبدأ الطلبات بالوصول عندما يعرف الناس متجرك. شاركه في مكان واحد اليوم.");
    all.mascotAsset = QStringLiteral("assets/mascot/mascot_empty_orders.json");
    auto* share = new QPushButton(app_icon::icon(QStringLiteral("share"), AppTheme::onPrimary), QStringLiteral("شارك رابط متجرك"));
    share->setObjectName(QStringLiteral("shareStore"));
    share->setProperty("kind", "filled");
    QObject::connect(share, &QPushButton::clicked, this, [] {
        const QString channel = QStringLiteral("orders_empty");
        async::spawn(share_store::shareStoreLink(channel));
    });
    all.action = share;
    all.tutorialCard = new TutorialCard(QStringLiteral("orders"));
    d->emptyAll = new EmptyState(QStringLiteral("أوّل طلب على الطريق"), all);
    d->emptyAll->setObjectName(QStringLiteral("ordersEmpty"));
    d->stack->addWidget(d->emptyAll);
    EmptyState::Options filtered;
    filtered.mascotAsset = QStringLiteral("assets/mascot/mascot_lost.json");
    d->emptyFiltered = new EmptyState(QStringLiteral("لا توجد طلبات بهذه الحالة"), filtered);
    d->emptyFiltered->setObjectName(QStringLiteral("ordersEmptyFiltered"));
    d->stack->addWidget(d->emptyFiltered);
    col->addWidget(d->stack, 1);
    setBody(body);

    d->bulk = new kit::BusyButton(QStringLiteral("غيّر حالة طلب"), QStringLiteral("bulkStatus"));
    d->bulk->setFixedHeight(orders_style::bulkButton);
    QObject::connect(d->bulk, &QPushButton::clicked, this, [me] {
        if (me->bulkRunning || me->selection.isEmpty()) return;
        async::spawn(me->bulkStatus());
    });
    d->bulkBar = new StickyActionBar(d->bulk);
    setStickyBar(d->bulkBar);

    QPointer<OrdersScreen> self(this);
    d->back = BackHandlers::push([self] {
        if (!self || self->d->selection.isEmpty()) return false;
        self->d->clearSelection();
        return true;
    });
    d->load();
}

OrdersScreen::~OrdersScreen() {
    BackHandlers::remove(d->back);
    d->debounce.stop();
}

void OrdersScreen::reload() { d->load(); }

bool OrdersScreen::eventFilter(QObject* watched, QEvent* event) {
    // One column or two follows the pane's width.
    if (event->type() == QEvent::Resize && watched == d->scroll->viewport() && !d->orders.empty() &&
        adaptive_rows::adaptiveColumns(d->scroll->viewport()->width()) != d->columns)
        d->fillRows();
    return kit::Page::eventFilter(watched, event);
}
