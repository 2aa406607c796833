/*
 * Paints the stock list. StockListModel holds the loaded rows and a flag that is set when there
 * are two or more warehouses, and StockRowDelegate draws each row as a card from the row and that
 * flag. StockListView joins the two and turns clicks and scrolling into its own signals. The flag
 * changes the row height as well as the content: sizeHint picks the taller row and paint adds the
 * per-warehouse line. nearEnd is emitted whenever scrolling, or a change of scroll range, leaves
 * the view within the paging margin of its bottom.
 */
#include "screens/inventory/stock_list_view.h"

#include <algorithm>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "core/formatters.h"
#include "models/stock_rules.h"
#include "screens/inventory/inventory_style.h"
#include "ui/app_icon.h"
#include "ui/theme.h"

// The flag is stored before setItems so it is already current when the new rows are read.
void StockListModel::setRows(std::vector<StockLevel> rows, bool many) {
    many_ = many;
    setItems(std::move(rows));
}

// Gives only display and accessible text, e.g. the name plus the quantity in pieces; the delegate
// paints from the row itself.
QVariant StockListModel::data(const QModelIndex& index, int role) const {
    const StockLevel* r = at(index.row());
    if (!r) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return r->productName + QStringLiteral(" — ") + stock_rules::pieces(r->stockQuantity);
    return {};
}

// A variant named "Default" is left out. Variant "Red" with SKU "A1" gives "Red · SKU: A1"; with
// neither, the result is empty and paint skips the line.
QString StockRowDelegate::detailLine(const StockLevel& row) {
    QStringList parts;
    if (!row.variantName.isEmpty() && row.variantName != QLatin1String("Default")) parts << row.variantName;
    if (!row.sku.isEmpty()) parts << QStringLiteral("SKU: ") + row.sku;
    return parts.join(QStringLiteral(" · "));
}

QString StockRowDelegate::placesLine(const StockLevel& row) {
    QStringList parts;
    // One part per warehouse, its name then its quantity, joined with a middle dot; no warehouses
    // gives an empty string.
    for (const WarehouseStock& w : row.warehouses) parts << w.name + QLatin1Char(' ') + Fmt::number(w.quantity);
    return parts.join(QStringLiteral(" · "));
}

// Any status other than "out" or "low", unknown ones included, gets the in-stock label here and
// the in-stock colour below.
QString StockRowDelegate::statusLabel(const QString& status) {
    if (status == QLatin1String("out")) return QStringLiteral("نافد");
    if (status == QLatin1String("low")) return QStringLiteral("منخفض");
    return QStringLiteral("متوفر");
}

QColor StockRowDelegate::statusColor(const QString& status) {
    if (status == QLatin1String("out")) return AppTheme::danger;
    if (status == QLatin1String("low")) return AppTheme::warning;
    return AppTheme::success;
}

// If the model is not a StockListModel, the cast gives null and the row takes the shorter height.
// Once the flag is set, every row takes the taller height, which keeps uniform item sizes valid.
QSize StockRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const StockListModel*>(index.model());
    const bool places = model && model->many();
    return {option.rect.width(), (places ? inventory_style::rowHeightPlaces : inventory_style::rowHeight) +
                                     inventory_style::rowGap};
}

namespace {

// The status pill at the end of the figures, `top` down the row.
void paintStatusChip(QPainter* p, const QString& status, const QRect& figures, int top, bool rtl) {
    const QString chip = StockRowDelegate::statusLabel(status);
    const QColor chipColor = StockRowDelegate::statusColor(status);
    QFont chipFont = AppTheme::font(AppTheme::TextRole::Caption);
    chipFont.setBold(true);
    const int chipW = QFontMetrics(chipFont).horizontalAdvance(chip) + AppTheme::space::md * 2;
    const int chipH = QFontMetrics(chipFont).height() + AppTheme::space::xxs * 2;
    // The chip's outer edge lines up with the trailing edge of the figures column: its left edge
    // in right-to-left rows, its right edge otherwise.
    const QRectF chipRect(rtl ? figures.left() : figures.right() - chipW, top, chipW, chipH);
    QPainterPath pill;
    pill.addRoundedRect(chipRect, chipH / 2.0, chipH / 2.0);
    p->fillPath(pill, AppTheme::tileBg(chipColor));
    p->setFont(chipFont);
    p->setPen(chipColor);
    p->drawText(chipRect, Qt::AlignCenter, chip);
}

}  // namespace

void StockRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = qobject_cast<const StockListModel*>(index.model());
    const StockLevel* row = model ? model->at(index.row()) : nullptr;
    if (!row) return;
    using namespace inventory_style;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool pressed = option.state & QStyle::State_Sunken;
    QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -rowGap);
    if (pressed) card = card.adjusted(card.width() * 0.01, 2, -card.width() * 0.01, -2);  // a slight press
    QPainterPath shape;
    shape.addRoundedRect(card.adjusted(0.5, 0.5, -0.5, -0.5), AppTheme::radiusCard, AppTheme::radiusCard);
    p->fillPath(shape, option.state & QStyle::State_MouseOver ? AppTheme::paneFill : AppTheme::surface);
    p->setPen(AppTheme::lightDivider);
    p->drawPath(shape);

    // The horizontal padding is full and the vertical padding is half, leaving more height for the
    // three text lines.
    const QRect inner = card.toRect().adjusted(rowPadding, rowPadding / 2, -rowPadding, -rowPadding / 2);
    const QFont nameFont = AppTheme::font(AppTheme::TextRole::BodyStrong);
    const QString quantity = stock_rules::pieces(row->stockQuantity);
    const int pencil = AppTheme::size::icon;
    // The end holds the pencil and the quantity whole ("قطعة واحدة" is wider than a number).
    const int endWidth = std::max(110, QFontMetrics(nameFont).horizontalAdvance(quantity) + pencil +
                                           AppTheme::space::sm * 2);
    QRect text = inner;
    QRect end = inner;
    // The end strip is endWidth wide. The text column gives up all of it, while the end keeps it
    // less a small gap, so text and figures never touch. Left to right, with inner spanning 0–500,
    // endWidth 120 and a gap of 8: the text ends at 380 and the end starts at 388.
    if (rtl) {
        text.setLeft(inner.left() + endWidth);
        end.setRight(inner.left() + endWidth - AppTheme::space::sm);
    } else {
        text.setRight(inner.right() - endWidth);
        end.setLeft(inner.right() - endWidth + AppTheme::space::sm);
    }
    // The painter takes the row's direction: leading is the right edge in Arabic.
    p->setLayoutDirection(option.direction);
    const Qt::Alignment lead = Qt::AlignLeading | Qt::AlignVCenter;
    const Qt::Alignment trail = Qt::AlignTrailing | Qt::AlignVCenter;

    const QFont smallFont = AppTheme::font(AppTheme::TextRole::Caption);
    const int lineH = QFontMetrics(nameFont).height();
    const int smallH = QFontMetrics(smallFont).height();
    // y steps down one line at a time: name, detail, then the warehouse line.
    int y = inner.top() + AppTheme::space::xs;
    p->setFont(nameFont);
    p->setPen(AppTheme::ink);
    p->drawText(QRect(text.left(), y, text.width(), lineH), lead,
                QFontMetrics(nameFont).elidedText(row->productName, Qt::ElideRight, text.width()));
    y += lineH;
    p->setFont(smallFont);
    p->setPen(AppTheme::muted);
    const QString detail = detailLine(*row);
    // An empty detail line is skipped but its height is still added below, so the warehouse line
    // keeps a fixed place.
    if (!detail.isEmpty())
        p->drawText(QRect(text.left(), y, text.width(), smallH), lead,
                    QFontMetrics(smallFont).elidedText(detail, Qt::ElideRight, text.width()));
    y += smallH;
    // The warehouse line gets the height of two small lines and wraps. It shows only when the flag
    // that made the row taller is set.
    if (model->many() && !row->warehouses.empty()) {
        p->setPen(AppTheme::primary);
        p->drawText(QRect(text.left(), y, text.width(), smallH * 2), lead | Qt::TextWordWrap, placesLine(*row));
    }

    // The end: pencil, quantity, status chip.
    QRect figures = end;
    // The figures take the end strip less the pencil and a gap on the trailing side.
    if (rtl) figures.setLeft(end.left() + pencil + AppTheme::space::sm);
    else figures.setRight(end.right() - pencil - AppTheme::space::sm);
    p->setFont(nameFont);
    p->setPen(AppTheme::ink);
    p->drawText(QRect(figures.left(), inner.top() + AppTheme::space::xs, figures.width(), lineH), trail, quantity);
    // The chip's top sits one quantity line plus two small spacings below the inner top, under the
    // quantity.
    paintStatusChip(p, row->status, figures, inner.top() + AppTheme::space::xs + lineH + AppTheme::space::xs, rtl);
    // One pencil for every row: drawn once, painted per visible row.
    static const QPixmap pen = app_icon::pixmap(QStringLiteral("edit"), pencil, AppTheme::muted, p->device()->devicePixelRatioF());
    // The pencil sits at the trailing edge of the end strip, centred on the card vertically.
    const QRect penRect(rtl ? end.left() : end.right() - pencil, inner.center().y() - pencil / 2, pencil, pencil);
    p->drawPixmap(penRect, pen);
    p->restore();
}

StockListView::StockListView(QWidget* parent) : QListView(parent), model_(new StockListModel(this)) {
    setObjectName(QStringLiteral("stockList"));
    setModel(model_);
    setItemDelegate(new StockRowDelegate(this));
    setUniformItemSizes(true);  // ten thousand rows stay cheap to lay out
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Strong focus lets the keyboard reach the list, so activated can come from the keyboard as
    // well as from a click.
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    // Click and activation both emit the row number; the receiver maps it back to a row through
    // the model.
    connect(this, &QListView::clicked, this, [this](const QModelIndex& i) { Q_EMIT rowActivated(i.row()); });
    connect(this, &QListView::activated, this, [this](const QModelIndex& i) { Q_EMIT rowActivated(i.row()); });
    // With per-pixel scrolling the range is in pixels. With a maximum of 2000 and a margin of 200,
    // every value above 1800 emits, once per scroll step in that zone, so the receiver gets
    // repeats.
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (value > verticalScrollBar()->maximum() - inventory_style::pagingMargin) Q_EMIT nearEnd();
    });
    // New rows or a resize change the range without any scrolling, and this check asks for more if
    // the view still sits near the end. A maximum of 0 means every row fits, and nothing is asked
    // for.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, [this](int, int max) {
        if (max > 0 && verticalScrollBar()->value() > max - inventory_style::pagingMargin) Q_EMIT nearEnd();
    });
}
