/*
 * The orders list page: a search field, a strip of status chips, and a paged list of order cards.
 * While any card is selected, the app bar switches to selection actions and a sticky bar offers a
 * status change for the whole selection. Impl keeps the state all of these share: the status
 * filter and the selected ids. load() fetches from the first page again, while redraw() only
 * rebuilds the cards from items already fetched. The bulk change asks for a target status,
 * confirms a cancel, updates the orders one after another, then clears the selection, reports the
 * result and loads.
 */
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
#include "screens/guidance/guidance_exports.h"
#include "screens/common/timing.h"
#include "screens/orders/orders_style.h"
#include "screens/screen_registry.h"
#include "services/change_notices.h"
#include "services/merchant_tools_service.h"
#include "services/orders_service.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/back_handlers.h"
#include "widgets/filter_chip.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/paged_list.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/navigator.h"
#include "ui/snack.h"
#include "widgets/adaptive_rows.h"
#include "widgets/busy_pulse.h"
#include "widgets/elided_label.h"
#include "widgets/empty_state.h"
#include "widgets/error_retry.h"
#include "widgets/list_skeleton.h"
#include "widgets/status_chip.h"
#include "widgets/sticky_action_bar.h"
#include "screens/orders/orders_routes.h"

namespace {

using AppTheme::TextRole;
using AppTheme::Tone;

// A status value paired with its shown label; the empty value stands for every status.
struct OrdersChoice {
    const char* value;
    const char* label;
};
// The filter chips, in strip order. The first entry has an empty value, so choosing it clears the
// status filter.
const OrdersChoice kChips[] = {{"", "الكل"},           {"pending", "قيد الانتظار"}, {"confirmed", "مؤكد"},
                         {"processing", "قيد التجهيز"}, {"shipped", "تم الشحن"},     {"delivered", "تم التسليم"},
                         {"cancelled", "ملغي"}};
// The statuses a bulk change can set, also used by reportBulk to find the label for the snack.
// Pending is not offered.
const OrdersChoice kTargets[] = {{"confirmed", "مؤكّد"}, {"processing", "قيد التجهيز"}, {"shipped", "تم الشحن"},
                           {"delivered", "تم التسليم"}, {"cancelled", "ملغي"}};
struct Range {
    int days;
    const char* label;
};
// Each entry's days become the export sheet action's data, read back with toInt and passed to
// ExportService::orders.
const Range kRanges[] = {{30, "آخر 30 يومًا"}, {90, "آخر 3 أشهر"}, {365, "آخر سنة"}};

// A square, auto-raised tool button for the app bar, with its icon tinted in ink.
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
    // Set by card() to toggle the order. When it is unset, a right click does nothing and a long
    // left press falls through to a plain tap.
    std::function<void()> onLongPress;

protected:
    // A right click calls onLongPress at once and never reaches TapCard, so it never emits tapped.
    // A left press starts the hold timer.
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() == Qt::RightButton) {
            if (onLongPress) onLongPress();
            return;
        }
        held_.start();
        kit::TapCard::mousePressEvent(e);
    }
    // A left release at 500 ms or more fires the long press and skips TapCard's release, so the
    // card is not tapped as well. For example, a 700 ms hold toggles the order, while a 200 ms
    // hold goes to TapCard as a tap. The timer is invalidated so a later release without a fresh
    // press cannot reuse the old start.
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

// State and builders behind OrdersScreen; every widget pointer here is filled by a build step in
// the constructor.
struct OrdersScreen::Impl {
    // Set by the constructor before any build step, since the builders connect their signals to q.
    OrdersScreen* q = nullptr;
    // Empty means every status; the fetch sends it as nullopt, and the export passes it unchanged.
    QString status;
    // Holds no duplicates, since toggle and selectAll check contains first. A non-empty list is
    // what puts the page in selection mode.
    QStringList selection;  // insertion order

    QLineEdit* search = nullptr;
    // Single-shot and restarted on each keystroke, so only a pause in the typing triggers load.
    QTimer debounce;
    // One chip per kChips entry, each holding its value in the "status" property.
    std::vector<FilterChip*> chips;
    kit::PagedList<OrderSummary>* list = nullptr;
    QWidget* normalActions = nullptr;
    QWidget* selectActions = nullptr;
    kit::BusyButton* bulk = nullptr;
    // The bulk change and the selection's controls: one bulk change at a time.
    kit::SubmitGroup* bulkActions = nullptr;
    StickyActionBar* bulkBar = nullptr;
    // Removed in the destructor.
    BackHandlers::Token back;
    services::ChangeFollower* changes = nullptr;

    // Gives each filter and search its own cache entry. For example, status "shipped" and search
    // "12" give "orders|shipped|12", and no filter with no text gives "orders||".
    QString cacheKey() const { return QStringLiteral("orders|") + status + QLatin1Char('|') + search->text(); }

    // ---- first page, next page

    void load() {
        // Marks the pending notices covered, since this fetch reads the list anew. It also
        // re-marks the chip of the current status and syncs the bar before restarting at page one.
        if (changes) changes->covered();
        for (FilterChip* chip : chips) chip->setSelected(chip->property("status").toString() == status);
        syncBar();
        list->restart();
    }

    // ---- drawing

    void redraw() {
        // Does the same chip and bar sync as load, but refreshRows rebuilds the cards from the
        // items already held without fetching. Selection changes use this path.
        for (FilterChip* chip : chips) chip->setSelected(chip->property("status").toString() == status);
        syncBar();
        list->refreshRows();
    }

    // The list calls this once per row. The selection is read only at build time, so a change of
    // selection shows only after redraw.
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
        // A selected card shows a filled check in the primary colour; an unselected one shows a
        // document icon in its status colour. Both sit on the same status tint.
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
        // The order number, followed by " · " and the time since creation only when createdAt is
        // set.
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
        // A long press always toggles the order. A tap toggles it only while a selection exists
        // and opens the order otherwise, so the first selection needs a long press or a right
        // click.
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

    // Every control that depends on the selection is set here. With three ids selected, the title
    // and the bulk button both show 3. An empty selection restores the page title, the normal
    // actions, and a hidden bulk bar.
    void syncBar() {
        const bool selecting = !selection.isEmpty();
        normalActions->setVisible(!selecting);
        selectActions->setVisible(selecting);
        q->setTitle(selecting ? QString::number(selection.size()) + QStringLiteral(" محدّد") : QStringLiteral("الطلبات"));
        bulkBar->setVisible(selecting);
        bulk->setLabel(QStringLiteral("غيّر حالة ") + QString::number(selection.size()) + QStringLiteral(" طلب"));
    }

    // ---- selection and opening

    void toggle(const QString& id) {
        // removeAll on a list without duplicates drops exactly that id; a new id goes at the end.
        if (selection.contains(id))
            selection.removeAll(id);
        else
            selection << id;
        redraw();
    }

    // Covers only the pages fetched so far. Ids not yet selected are appended after the existing
    // ones.
    void selectAll() {
        for (const OrderSummary& o : list->items())
            if (!selection.contains(o.id)) selection << o.id;
        redraw();
    }

    void clearSelection() {
        selection.clear();
        redraw();
    }

    // What changed on the pages opened from here (a status, the lines, a new order) comes
    // back through the orders' change notice; returning alone asks nothing again.
    void open(const QString& id) {
        // The pushed screen is ignored here; nothing is fetched again on return.
        if (Navigator* nav = Navigator::of(q)) (void)nav->push(screens::open(routes::OrderDetail{.orderId = id}));
    }

    void newOrder() {
        if (Navigator* nav = Navigator::of(q)) (void)nav->push(screens::open(routes::ManualOrder{}));
    }

    // ---- bulk status change

    QCoro::Task<> bulkStatus() {
        // Runs in the bulk bar's lock: a second press, or a change of the selection, waits for it.
        QPointer<OrdersScreen> self(q);
        // Takes a snapshot of the count and the ids before the first await, so the orders that get
        // updated are the ones selected at the press.
        const int n = static_cast<int>(selection.size());
        const QStringList ids = selection;
        QString target;
        {
            // The questions are not the work yet: the button stays locked without its pulse.
            kit::QuietBusy asking;
            auto choosing = askTarget(n);
            const std::optional<QString> chosen = co_await std::move(choosing);
            // The screen can close while the sheet is open. After each await, self is checked
            // before any member is touched, and a dismissed sheet ends the run with nothing
            // changed.
            if (!self || !chosen) co_return;
            target = *chosen;
            // Only a cancel needs a confirmation; answering no ends the run before any call is
            // made.
            if (target == QLatin1String("cancelled")) {
                kit::ConfirmOptions options;
                options.objectName = QStringLiteral("bulkCancelDialog");
                options.cancelText = QStringLiteral("تراجع");
                auto confirming = kit::confirm(q, QStringLiteral("إلغاء ") + QString::number(n) + QStringLiteral(" طلب؟"),
                                               QStringLiteral("بيرجع المخزون لكل أصنافهن."), QStringLiteral("ألغِهن"),
                                               true, options);
                const bool yes = co_await std::move(confirming);
                if (!self || !yes) co_return;
            }
        }
        // The orders are updated one after another, and a failure does not stop the loop. For
        // example, with 5 ids and 2 failures, ok ends at 3 and failures holds two entries of the
        // form "number: error". The number is empty once the screen is gone, since numberOf reads
        // the list.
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
            failures << (self ? numberOf(id) : QString()) + QStringLiteral(": ") + done.error();
        }
        // When the screen is gone, the calls have still run, but nothing is cleared or reported.
        if (!self) co_return;
        // The selection is cleared before the report, and load then fetches the changed statuses.
        selection.clear();
        redraw();
        reportBulk(target, ok, failures);
        load();
    }

    // The sheet of target statuses; none when it was dismissed.
    QCoro::Task<std::optional<QString>> askTarget(int n) {
        // One row per kTargets entry. Tapping a row closes the sheet with that row's value as the
        // result.
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("bulkStatusSheet"));
        menu->addText(kit::label(QStringLiteral("غيّر حالة ") + QString::number(n) + QStringLiteral(" طلب إلى:"),
                                TextRole::Headline));
        for (const OrdersChoice& t : kTargets) {
            auto* row = new TapSurface;
            row->setObjectName(QStringLiteral("bulkTarget_") + QLatin1String(t.value));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(AppTheme::space::lg, AppTheme::space::md, AppTheme::space::lg, AppTheme::space::md);
            h->setSpacing(AppTheme::space::md);
            // An iconBox with no icon, filled with the status colour. A radius of half its side
            // makes it a circle.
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
        // An empty result means the sheet was dismissed.
        if (!chosen) co_return std::nullopt;
        co_return chosen->toString();
    }

    // Searches only the loaded items and returns an empty string when the id is not among them.
    QString numberOf(const QString& id) const {
        for (const OrderSummary& o : list->items())
            if (o.id == id) return o.number;
        return {};
    }

    // The label stays empty if the target is not in kTargets. When every update succeeds, a plain
    // snack shows the count. Otherwise an error snack shows the succeeded count, the failed count
    // and only the first failure. For example, 3 done and 2 failed gives "3 …, 2: <first
    // failure>".
    void reportBulk(const QString& target, int ok, const QStringList& failures) {
        QString label;
        for (const OrdersChoice& t : kTargets)
            if (target == QLatin1String(t.value)) label = QString::fromUtf8(t.label);
        if (failures.isEmpty()) {
            common::showAppSnack(q, QStringLiteral("صار ") + QString::number(ok) + QStringLiteral(" طلب «") + label +
                                        QStringLiteral("»"));
            return;
        }
        common::showAppSnack(q,
                             QStringLiteral("صار ") + QString::number(ok) + QStringLiteral(" «") + label +
                                 QStringLiteral("»، وما مشي ") + QString::number(failures.size()) + QStringLiteral(": ") +
                                 failures.first(),
                             true);
    }

    // ---- export

    QCoro::Task<> exportSheet() {
        // Each range becomes a sheet action carrying its days. A dismissed sheet, or a screen
        // closed meanwhile, ends the run with no call made.
        QPointer<OrdersScreen> self(q);
        auto* menu = new SheetMenu;
        menu->setObjectName(QStringLiteral("exportSheet"));
        menu->addText(kit::label(QStringLiteral("تصدير الطلبات لإكسل"), TextRole::Headline));
        for (const Range& r : kRanges)
            menu->addAction(QStringLiteral("calendar"), QString::fromUtf8(r.label), r.days)
                ->setObjectName(QStringLiteral("exportRange_") + QString::number(r.days));
        auto showing = app_sheet::showAppSheet(q, menu);
        const app_sheet::Result chosen = co_await std::move(showing);
        if (!self || !chosen) co_return;
        common::showAppSnack(q, QStringLiteral("نجهّز الملف…"));
        const int days = chosen->toInt();
        // Copied at the moment of the choice, so the export uses the filter active when the range
        // was picked.
        const QString filter = status;
        auto call = ExportService::orders(days, filter);
        auto calling = async::attempt(std::move(call));
        auto done = co_await std::move(calling);
        // A success shows nothing further here. A failure shows the server's message when the
        // error came from the server, and a general message otherwise.
        if (!self || done) co_return;
        common::showAppSnack(q, done.failure().fromServer ? done.error() : QStringLiteral("تعذّر التصدير"), true);
    }
    // ---- building

    // The app bar: the usual actions, or those of a selection.
    void buildAppBar() {
        // Both groups are added to the app bar, and syncBar shows one at a time. The new-order
        // button is added only when the account can manage orders.
        normalActions = new QWidget;
        auto* normal = new QHBoxLayout(normalActions);
        normal->setContentsMargins(0, 0, 0, 0);
        normal->setSpacing(AppTheme::space::xs);
        if (ApiClient::canManage(QStringLiteral("orders"))) {
            auto* create = new QPushButton(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary), QStringLiteral("طلب جديد"));
            create->setObjectName(QStringLiteral("newOrder"));
            create->setProperty("kind", "filled");
            create->setCursor(Qt::PointingHandCursor);
            QObject::connect(create, &QPushButton::clicked, q, [this] { newOrder(); });
            normal->addWidget(create);
        }
        auto* exportButton = barIcon(QStringLiteral("exportOrders"), QStringLiteral("share"), QStringLiteral("تصدير لإكسل"));
        // Runs as a detached task, so the click returns at once.
        QObject::connect(exportButton, &QToolButton::clicked, q, [this] { async::spawn(exportSheet()); });
        normal->addWidget(exportButton);
        q->addAction(normalActions);
        selectActions = new QWidget;
        auto* sel = new QHBoxLayout(selectActions);
        sel->setContentsMargins(0, 0, 0, 0);
        sel->setSpacing(AppTheme::space::xs);
        auto* all = kit::link(QStringLiteral("تحديد الكل"), QStringLiteral("selectAll"));
        QObject::connect(all, &QPushButton::clicked, q, [this] { selectAll(); });
        sel->addWidget(all);
        auto* clear = barIcon(QStringLiteral("clearSelection"), QStringLiteral("dismiss"), QStringLiteral("إلغاء التحديد"));
        QObject::connect(clear, &QToolButton::clicked, q, [this] { clearSelection(); });
        sel->addWidget(clear);
        q->addAction(selectActions);
    }

    // The search, asked again when the typing pauses.
    QWidget* buildSearch() {
        search = new QLineEdit;
        search->setObjectName(QStringLiteral("orderSearch"));
        search->setPlaceholderText(QStringLiteral("ابحث برقم الطلب أو اسم العميل…"));
        search->addAction(app_icon::icon(QStringLiteral("search"), AppTheme::muted), QLineEdit::LeadingPosition);
        // Each textChanged restarts the timer, so load runs once, kOrderSearchMs after the last
        // keystroke.
        debounce.setSingleShot(true);
        debounce.setInterval(timing::kOrderSearchMs);
        QObject::connect(&debounce, &QTimer::timeout, q, [this] { load(); });
        QObject::connect(search, &QLineEdit::textChanged, q, [this] { debounce.start(); });
        return search;
    }

    // The status chips, in a strip that scrolls sideways.
    QWidget* buildChips() {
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
        for (const OrdersChoice& c : kChips) {
            // The empty value gets the object name chip_all.
            const QString value = QLatin1String(c.value);
            auto* chip = new FilterChip(QString::fromUtf8(c.label),
                                        QStringLiteral("chip_") + (value.isEmpty() ? QStringLiteral("all") : value));
            chip->setProperty("status", value);
            // A click sets the filter and loads, and load then moves the selected mark to this
            // chip.
            QObject::connect(chip, &FilterChip::clicked, q, [this, value] {
                status = value;
                load();
            });
            chipsLayout->addWidget(chip);
            chips.push_back(chip);
        }
        // The stretch keeps the chips packed at the start of the strip.
        chipsLayout->addStretch(1);
        strip->setWidget(chipRow);
        return strip;
    }

    // The cards, page after page, with the empty states of all orders and of a status.
    void buildList() {
        // Seven skeleton rows stand in for the cards while the first page loads.
        ListSkeleton::Options skeleton;
        skeleton.count = 7;
        list = new kit::PagedList<OrderSummary>(new ListSkeleton(skeleton));
        list->setAdaptiveColumns(true);
        list->setLoadMoreEdge(timing::kLoadMoreEdge);
        list->scrollArea()->setObjectName(QStringLiteral("ordersList"));
        list->rowsLayout()->setSpacing(orders_style::cardGap);
        // Adds listFoot of room before the rows layout's last item.
        list->rowsLayout()->insertSpacing(list->rowsLayout()->count() - 1, orders_style::listFoot);
        list->footerPulse()->setObjectName(QStringLiteral("ordersMore"));
        list->footerPulse()->setFixedSize(orders_style::morePulse, orders_style::morePulse);
        // Reads the search text and status at fetch time, so a restart always uses the current
        // ones. An empty status is sent as nullopt.
        list->setFetch([this](int page) {
            const QString text = search->text();
            const std::optional<QString> filter = status.isEmpty() ? std::nullopt : std::optional<QString>(status);
            return OrdersService::list(text, filter, page);
        });
        list->setCacheKey([this] { return cacheKey(); });
        list->setRow([this](const OrderSummary& o) { return card(o); });

        // Two empty states exist: one for a store with no orders, which offers a store-link share,
        // and one for a status with no orders.
        EmptyState::Options all;
        all.hint = QStringLiteral("تبدأ الطلبات بالوصول عندما يعرف الناس متجرك. شاركه في مكان واحد اليوم.");
        all.mascotAsset = QStringLiteral("assets/mascot/mascot_empty_orders.json");
        auto* share = new QPushButton(app_icon::icon(QStringLiteral("share"), AppTheme::onPrimary), QStringLiteral("شارك رابط متجرك"));
        share->setObjectName(QStringLiteral("shareStore"));
        share->setProperty("kind", "filled");
        QObject::connect(share, &QPushButton::clicked, q, [] {
            const QString channel = QStringLiteral("orders_empty");
            async::spawn(share_store::shareStoreLink(channel));
        });
        all.action = share;
        all.tutorialCard = new TutorialCard(QStringLiteral("orders"));
        auto* emptyAll = new EmptyState(QStringLiteral("أوّل طلب على الطريق"), all);
        emptyAll->setObjectName(QStringLiteral("ordersEmpty"));
        list->setEmpty(emptyAll);
        EmptyState::Options filtered;
        filtered.mascotAsset = QStringLiteral("assets/mascot/mascot_lost.json");
        auto* emptyFiltered = new EmptyState(QStringLiteral("لا توجد طلبات بهذه الحالة"), filtered);
        emptyFiltered->setObjectName(QStringLiteral("ordersEmptyFiltered"));
        list->setFilteredEmpty(emptyFiltered);
        // Only a status counts as a filter, so a search with no results and no status shows the
        // empty state for all orders.
        list->setFilteredWhen([this] { return !status.isEmpty(); });
        list->loadView()->setErrorName(QStringLiteral("ordersError"));
    }

    // The bar of a selection: its one action, the bulk status change.
    void buildBulkBar() {
        // The label is replaced by syncBar with the selection's count.
        bulk = new kit::BusyButton(QStringLiteral("غيّر حالة طلب"), QStringLiteral("bulkStatus"));
        bulk->setFixedHeight(orders_style::bulkButton);
        // The SubmitGroup locks selectActions together with the bulk button while a change runs.
        bulkActions = new kit::SubmitGroup(q);
        bulkActions->add(selectActions);
        QPointer<OrdersScreen> screen(q);
        // Captures a QPointer rather than this, and skips the run when the screen is gone or
        // nothing is selected.
        bulkActions->submit(bulk, [screen]() -> QCoro::Task<> {
            if (!screen || screen->d->selection.isEmpty()) co_return;
            auto running = screen->d->bulkStatus();
            co_await std::move(running);
        });
        bulkBar = new StickyActionBar(bulk);
        q->setStickyBar(bulkBar);
    }
};

// Build order matters. q must be set before the builders connect to it, and buildAppBar must run
// before buildBulkBar, which adds selectActions to the group. load runs last because syncBar
// touches the actions, the bulk button and the bulk bar.
OrdersScreen::OrdersScreen(const QString& initialStatus, QWidget* parent)
    : kit::Page(QStringLiteral("الطلبات"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("ordersScreen"));
    setPageKey(QStringLiteral("orders"), Aid::Help);
    setLargeTitle(true);
    d->q = this;
    d->status = initialStatus;
    d->buildAppBar();
    auto* body = new QWidget;
    auto* col = new QVBoxLayout(body);
    col->setContentsMargins(AppTheme::space::lg, AppTheme::space::sm, AppTheme::space::lg, 0);
    col->setSpacing(0);
    col->addWidget(d->buildSearch());
    col->addWidget(d->buildChips());
    d->buildList();
    col->addWidget(d->list, 1);
    setBody(body);
    d->buildBulkBar();

    QPointer<OrdersScreen> self(this);
    // Consumes a back press only while selecting, by clearing the selection. Otherwise it returns
    // false so the back press goes on.
    d->back = BackHandlers::push([self] {
        if (!self || self->d->selection.isEmpty()) return false;
        self->d->clearSelection();
        return true;
    });
    kit::setReload(this, [this] { reload(); }, kit::RefreshAction::None);
    // The one way a change made elsewhere reaches the list: the orders' notice. This page's
    // own bulk change loads the list once when it ends, which covers the notices it moved.
    d->changes = new services::ChangeFollower(services::changes::orders(), this, [self] {
        // Notices are ignored while a bulk change runs, since the load at its end covers them.
        if (self && !self->d->bulkActions->isRunning()) self->d->list->reload();
    });
    d->load();
}

OrdersScreen::~OrdersScreen() {
    BackHandlers::remove(d->back);
    // Stopped so a pending search timeout cannot run load during teardown.
    d->debounce.stop();
}

// Restarts at the first page with the current status and search.
void OrdersScreen::reload() { d->load(); }
