/*
 * Lists the store's purchase orders as painted cards and opens each one on its own page. A
 * LoadView runs the service's purchaseOrders call and passes the returned page to OrdersModel
 * through setRows. OrderRowDelegate reads each order back from the model with at() to paint its
 * card, and a click or keyboard activation maps the row to an order id and pushes
 * PurchaseOrderScreen. When that page closes with a true result, the list loads again. The bar
 * also holds a tour help button and a button that pushes a supplier return screen, which never
 * reloads the list.
 */
#include "screens/inventory/purchase_orders_screen.h"

#include <QAbstractListModel>
#include <QListView>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

#include "core/api_client.h"
#include "core/async.h"
#include "core/formatters.h"
#include "screens/guidance/guidance_exports.h"
#include "screens/inventory/inventory_style.h"
#include "screens/inventory/purchase_order_screen.h"
#include "screens/inventory/supplier_return_screen.h"
#include "services/inventory_service.h"
#include "ui/app_icon.h"
#include "kit/load_view.h"
#include "ui/navigator.h"
#include "widgets/list_skeleton.h"

namespace {

// A flat list model over a vector of orders. Both the delegate and the click handler use at(),
// which checks bounds, so a stale row index gives null rather than reading past the vector.
class OrdersModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // Replaces every row in one model reset, so attached views drop their cached rows and ask
    // rowCount again; nothing is inserted one row at a time.
    void setRows(std::vector<PurchaseOrder> rows) {
        beginResetModel();
        rows_ = std::move(rows);
        endResetModel();
    }
    const PurchaseOrder* at(int row) const {
        return row >= 0 && row < static_cast<int>(rows_.size()) ? &rows_[static_cast<size_t>(row)] : nullptr;
    }
    // A list model has children only under the invisible root, so a valid parent has none.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : static_cast<int>(rows_.size());
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const PurchaseOrder* o = at(index.row());
        if (!o) return {};
        // The card elides a long supplier name; hovering reads it whole.
        if (role == Qt::ToolTipRole) return o->supplierName ? QVariant(*o->supplierName) : QVariant();
        // Display and accessible text share one string: number PO-12 with its status label gives
        // "PO-12 — label". The delegate paints its own layout from at() and does not read this
        // role.
        if (role != Qt::DisplayRole && role != Qt::AccessibleTextRole) return {};
        return o->poNumber + QStringLiteral(" — ") + o->statusLabel();
    }

private:
    std::vector<PurchaseOrder> rows_;
};

// One order card: number and status chip, the supplier under them, the total at the end.
class OrderRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Every row has the same height, the card plus the gap below it, and the width follows the
    // view. Because the index is ignored, this agrees with the list's uniform item sizes.
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return {option.rect.width(), inventory_style::orderRowHeight + inventory_style::orderRowGap};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The static_cast holds only because this delegate is set on a list whose model is an
        // OrdersModel, as the constructor does.
        const auto* model = static_cast<const OrdersModel*>(index.model());
        const PurchaseOrder* o = model->at(index.row());
        if (!o) return;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setLayoutDirection(option.direction);
        const bool rtl = option.direction == Qt::RightToLeft;
        // The gap is cut from the bottom of the row rect so the cards stand apart. When pressed,
        // the card shrinks by 1% of its width on each side and by 2 px at top and bottom: a 400 px
        // card becomes 392 px wide.
        QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -inventory_style::orderRowGap);
        if (option.state & QStyle::State_Sunken) card = card.adjusted(card.width() * 0.01, 2, -card.width() * 0.01, -2);
        QPainterPath shape;
        // The half-pixel inset keeps the one-pixel outline inside the card rect, so antialiasing
        // does not spill it into the gap.
        shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), inventory_style::cardRadius, inventory_style::cardRadius);
        p->fillPath(shape, option.state & QStyle::State_MouseOver ? AppTheme::paneFill : AppTheme::surface);
        p->setPen(AppTheme::lightDivider);
        p->drawPath(shape);

        const QRect inner = card.toRect().adjusted(AppTheme::space::md, AppTheme::space::md, -AppTheme::space::md,
                                                   -AppTheme::space::md);
        const QFont totalFont = AppTheme::font(AppTheme::TextRole::BodyStrong);
        const QString total = Fmt::money(o->total, ApiClient::currency);
        // The total's width plus a small gap is reserved at the trailing end, and the text column
        // loses that width on the same side: on the left in right-to-left rows, on the right
        // otherwise.
        const int totalW = QFontMetrics(totalFont).horizontalAdvance(total) + AppTheme::space::sm;
        QRect text = inner;
        if (rtl) text.setLeft(inner.left() + totalW);
        else text.setRight(inner.right() - totalW);

        const QFont numberFont = AppTheme::font(AppTheme::TextRole::Headline);
        const QFont smallFont = AppTheme::font(AppTheme::TextRole::Meta);
        const int lineH = QFontMetrics(numberFont).height();
        // The number reads left to right whatever the row's direction.
        const int numberW = QFontMetrics(numberFont).horizontalAdvance(o->poNumber);
        // The number sits at the right edge of the text column in right-to-left rows and at its
        // left edge otherwise. Its width is measured so the chip can go just beyond it.
        const QRect numberRect(rtl ? text.right() - numberW : text.left(), text.top(), numberW, lineH);
        p->setFont(numberFont);
        p->setPen(AppTheme::ink);
        // U+2066 and U+2069 open and close a left-to-right isolate, so the characters inside the
        // number keep their order inside Arabic text.
        p->drawText(numberRect, Qt::AlignVCenter | Qt::AlignLeft, QChar(0x2066) + o->poNumber + QChar(0x2069));

        const QString chip = o->statusLabel();
        const QColor chipColor = PurchaseOrdersScreen::statusColor(o->status);
        QFont chipFont = AppTheme::font(AppTheme::TextRole::CaptionStrong);
        const int chipW = QFontMetrics(chipFont).horizontalAdvance(chip) + AppTheme::space::md * 2;
        const int chipH = QFontMetrics(chipFont).height() + AppTheme::space::xxs * 2;
        const int gap = AppTheme::space::sm;
        // The chip follows the number in reading order: to its left in right-to-left rows, to its
        // right otherwise. It is centred on the number's line and rounded by half its height into
        // a pill.
        const QRectF chipRect(rtl ? numberRect.left() - gap - chipW : numberRect.right() + gap,
                              numberRect.center().y() - chipH / 2.0, chipW, chipH);
        QPainterPath pill;
        pill.addRoundedRect(chipRect, chipH / 2.0, chipH / 2.0);
        p->fillPath(pill, AppTheme::tileBg(chipColor));
        p->setFont(chipFont);
        p->setPen(chipColor);
        p->drawText(chipRect, Qt::AlignCenter, chip);

        p->setFont(smallFont);
        p->setPen(AppTheme::muted);
        // An order without a supplier shows fixed placeholder text. The name is elided to the
        // width of the text column so it never runs under the total.
        const QString supplier = o->supplierName ? *o->supplierName : QStringLiteral("بدون مورد");
        p->drawText(QRect(text.left(), text.top() + lineH + AppTheme::space::xxs, text.width(),
                          QFontMetrics(smallFont).height()),
                    Qt::AlignLeading | Qt::AlignVCenter,
                    QFontMetrics(smallFont).elidedText(supplier, Qt::ElideRight, text.width()));

        p->setFont(totalFont);
        p->setPen(AppTheme::primary);
        // The total's box is the reserved strip at the inner rect's trailing end, at full inner
        // height, so the amount is centred vertically on the card.
        const QRect end(rtl ? inner.left() : inner.right() - totalW, inner.top(), totalW, inner.height());
        p->drawText(end, Qt::AlignTrailing | Qt::AlignVCenter, total);
        // Pairs with save() above, so the fonts, pens and layout direction set here do not carry
        // into the next row's paint.
        p->restore();
    }
};

}  // namespace

// Non-owning pointers to widgets whose Qt parents own them; reload and open reach the loader and
// the model through these.
struct PurchaseOrdersScreen::Impl {
    kit::LoadView* view = nullptr;
    QListView* list = nullptr;
    OrdersModel* model = nullptr;
};

PurchaseOrdersScreen::PurchaseOrdersScreen(QWidget* parent)
    : kit::Page(QStringLiteral("أوامر الشراء"), Body::Fill, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("purchaseOrdersScreen"));
    // The lambdas and coroutines below can run after this screen is destroyed, and the QPointer
    // lets them check for that before touching it.
    QPointer<PurchaseOrdersScreen> self(this);

    auto* toSupplier = new QPushButton;
    toSupplier->setObjectName(QStringLiteral("supplierReturn"));
    toSupplier->setToolTip(QStringLiteral("مرتجع للمورد بلا أمر شراء"));
    toSupplier->setAccessibleName(toSupplier->toolTip());
    toSupplier->setIcon(app_icon::icon(QStringLiteral("arrow_undo"), AppTheme::ink, AppTheme::size::icon));
    toSupplier->setProperty("kind", QStringLiteral("text"));  // an icon in the bar, like the help buttons beside it
    toSupplier->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    toSupplier->setCursor(Qt::PointingHandCursor);
    connect(toSupplier, &QPushButton::clicked, this, [self] {
        if (!self) return;
        // A return without an order changes no order: the list stays as it is.
        if (Navigator* nav = Navigator::of(self)) async::spawn(nav->push(new SupplierReturnScreen));
    });
    addAction(toSupplier);
    setPageKey(QStringLiteral("purchase-orders"), Aid::Lesson);
    // The final true is passed to page_tour::run along with the tour name and an empty second
    // argument.
    addAction(new TourHelpButton([] { page_tour::run(QStringLiteral("purchase_orders"), {}, true); }));

    d->list = new QListView;
    d->list->setObjectName(QStringLiteral("purchaseOrderList"));
    // The model and the delegate are parented to the list, so they live exactly as long as it
    // does.
    d->model = new OrdersModel(d->list);
    d->list->setModel(d->model);
    d->list->setItemDelegate(new OrderRowDelegate(d->list));
    // Uniform sizes let the view take one row's size hint for all rows. That holds because the
    // delegate's sizeHint ignores the index.
    d->list->setUniformItemSizes(true);
    d->list->setFrameShape(QFrame::NoFrame);
    // Mouse tracking supplies the hover state that switches the card's fill in the delegate.
    d->list->setMouseTracking(true);
    d->list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // With no selection, a click only opens the order and leaves no highlighted row behind.
    d->list->setSelectionMode(QAbstractItemView::NoSelection);
    d->list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->list->viewport()->setAutoFillBackground(false);
    // Both a click and a keyboard activation go through openAt. A row that no longer maps to an
    // order does nothing.
    auto openAt = [self](const QModelIndex& i) {
        if (!self) return;
        if (const PurchaseOrder* o = self->d->model->at(i.row())) self->open(o->id);
    };
    connect(d->list, &QListView::clicked, this, openAt);
    connect(d->list, &QListView::activated, this, openAt);

    ListSkeleton::Options skeleton;
    skeleton.count = 5;
    auto* holder = new QWidget;
    auto* margins = new QVBoxLayout(holder);
    margins->setContentsMargins(AppTheme::space::gutter, AppTheme::space::md, AppTheme::space::gutter,
                                AppTheme::space::lg);
    margins->addWidget(d->list);
    // The list sits inside a holder that adds margins, and LoadView takes that holder as its
    // content, together with a five-row skeleton and the empty message.
    d->view = new kit::LoadView(holder, new ListSkeleton(skeleton));
    d->view->setEmptyMessage(QStringLiteral("لا توجد أوامر شراء.\nأنشئها من لوحة الويب ثم استلمها هنا."));
    setBody(d->view);
    // The first load starts while the screen is being constructed.
    reload();
}

PurchaseOrdersScreen::~PurchaseOrdersScreen() = default;

QListView* PurchaseOrdersScreen::list() const { return d->list; }

// Any status other than these four, an empty one included, gets the muted colour.
QColor PurchaseOrdersScreen::statusColor(const QString& status) {
    if (status == QLatin1String("received")) return AppTheme::success;
    if (status == QLatin1String("partial")) return AppTheme::warning;
    if (status == QLatin1String("sent")) return AppTheme::orderBlue;
    if (status == QLatin1String("cancelled")) return AppTheme::danger;
    return AppTheme::muted;
}

void PurchaseOrdersScreen::reload() {
    QPointer<PurchaseOrdersScreen> self(this);
    // Only the first page: the server's order, no paging.
    d->view->load([] { return InventoryAdminService::purchaseOrders(); },
                   [self](const services::Page<PurchaseOrder>& page) {
                       // If the screen was destroyed before the answer came, the handler leaves
                       // the model alone and returns false. Otherwise it returns whether any
                       // orders came.
                       if (!self) return false;
                       self->d->model->setRows(page.items);
                       return !page.items.empty();
                   });
}

// The order's page is pushed on the navigator above this screen; without a navigator, a click does
// nothing.
void PurchaseOrdersScreen::open(const QString& id) {
    Navigator* nav = Navigator::of(this);
    if (!nav) return;
    // The coroutine takes guarded pointers and the id by value because it runs on after open()
    // returns.
    auto run = [](QPointer<PurchaseOrdersScreen> self, QPointer<Navigator> nav, QString id) -> QCoro::Task<> {
        auto pushing = nav->push(new PurchaseOrderScreen(id));
        const auto changed = co_await std::move(pushing);
        // The list reloads only if the pushed page closed with a value that converts to true and
        // this screen still exists.
        if (self && changed && changed->toBool()) self->reload();
    };
    async::spawn(run(QPointer<PurchaseOrdersScreen>(this), QPointer<Navigator>(nav), id));
}
