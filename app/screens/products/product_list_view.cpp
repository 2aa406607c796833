/*
 * Shows the loaded products as a scrolling grid of cards. ProductListModel holds the products, the
 * set of chosen ids and the currency and stock display settings; the delegate paints each card
 * straight from the model's Product rather than through data roles. Thumbnails load lazily on
 * first paint through image_cache, with two process-wide URL sets tracking loads in flight and
 * failures, and scaled tiles kept in QPixmapCache. ProductListView lays the cards out one or two
 * to a row and turns presses, releases and keys into tapped, toggled and menuRequested. It emits
 * nearEnd whenever the scroll position comes near the bottom.
 */
#include "screens/products/product_list_view.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QUrl>

#include "core/formatters.h"
#include "screens/common/timing.h"
#include "screens/products/products_style.h"
#include "ui/app_icon.h"
#include "widgets/capped_network_image.h"

// ------------------------------------------------------------------ model

int ProductListModel::rowOf(const QString& id) const {
    // A linear scan that returns the first row whose id matches, or -1 when none does, so its cost
    // grows with the number of loaded rows.
    const auto& all = items();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i].id == id) return static_cast<int>(i);
    return -1;
}

// The whole set is replaced, not merged. Painting reads it back through isSelected, and no row
// data changes, only how rows are drawn.
void ProductListModel::setSelected(const QSet<QString>& ids) {
    selected_ = ids;
    touch();
}

// Nothing is touched here, so rows already on screen keep the old currency and stock line until
// they are next painted.
void ProductListModel::setDisplay(const QString& currency, bool showStock) {
    currency_ = currency;
    showStock_ = showStock;
}

// Only the name (display and accessible text) and the id (UserRole) are served; at() yields null
// for a row outside the list, which gives an empty variant.
QVariant ProductListModel::data(const QModelIndex& index, int role) const {
    const Product* p = at(index.row());
    if (!p) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) return p->name;
    if (role == Qt::UserRole) return p->id;
    return {};
}

// ------------------------------------------------------------------ delegate

namespace {

// URLs whose load failed. Nothing here removes an entry, so a failed URL shows the fallback icon
// for the rest of the run.
QSet<QString>& productListViewFailedPictures() {
    static QSet<QString> failed;
    return failed;
}

// URLs with a request in flight, so repeated paints of the same row start only one load; each
// entry leaves on finished or failed.
QSet<QString>& productListViewLoadingPictures() {
    static QSet<QString> loading;
    return loading;
}

// The same key must serve both the load and the later lookup, or a finished load would never be
// found on the next paint.
image_cache::Key thumbKey(const QString& url) {
    return image_cache::Key{url, image_cache::Key::Mode::Width, products_style::thumbDecode};
}

// The corner radius is half the height, so both ends are semicircles. The fill is the colour at
// 12% opacity and the text is drawn in the full colour. The painter's direction is restored
// afterwards so it does not leak into later drawText calls.
void drawChip(QPainter* p, const QRect& box, const QString& text, const QColor& color,
              Qt::LayoutDirection direction = Qt::RightToLeft) {
    QPainterPath pill;
    pill.addRoundedRect(QRectF(box), box.height() / 2.0, box.height() / 2.0);
    QColor fill = color;
    fill.setAlphaF(0.12);
    p->fillPath(pill, fill);
    p->setPen(color);
    p->setFont(AppTheme::font(AppTheme::TextRole::CaptionStrong));
    const Qt::LayoutDirection before = p->layoutDirection();
    p->setLayoutDirection(direction);
    p->drawText(box, Qt::AlignCenter, text);
    p->setLayoutDirection(before);
}

// The name over the price line, inside `text`.
void paintProductTexts(QPainter* p, const QRect& text, bool rtl, const Product& product, const ProductListModel& model) {
    // The name and price rows form one block centred vertically in `text`. For example, a name
    // height of 20, xs of 4 and a meta height of 16 give a 40-pixel block whose name row starts 20
    // above the centre.
    const Qt::Alignment start = rtl ? Qt::AlignRight : Qt::AlignLeft;
    const QFont nameFont = AppTheme::font(AppTheme::TextRole::BodyStrong);
    const QFont metaFont = AppTheme::font(AppTheme::TextRole::Meta);
    const QFontMetrics nfm(nameFont), mfm(metaFont);
    const int block = nfm.height() + AppTheme::space::xs + mfm.height();
    const QRect nameRow(text.left(), text.center().y() - block / 2, text.width(), nfm.height());
    const QRect priceRow(text.left(), nameRow.bottom() + 1 + AppTheme::space::xs, text.width(), mfm.height());
    p->setFont(nameFont);
    p->setPen(AppTheme::ink);
    p->drawText(nameRow, start | Qt::AlignVCenter, nfm.elidedText(product.name, Qt::ElideRight, nameRow.width()));

    // Price line: the price in the primary colour, then the stock, the bundle label or the
    // struck former price and the discount badge.
    p->setFont(AppTheme::font(AppTheme::TextRole::MetaStrong));
    const QFontMetrics pfm(p->font());
    const QString price = Fmt::money(product.effectivePrice, model.currency());
    // `x` is a running edge on the start side. Each `place` returns the string's rectangle and
    // moves `x` by its width plus an sm gap. In right-to-left with x=300 and w=50, the rectangle
    // spans 251..300 and x becomes 300-(50+sm).
    int x = rtl ? priceRow.right() : priceRow.left();
    auto place = [&](const QString& s, const QFontMetrics& fm) {
        const int w = fm.horizontalAdvance(s);
        const QRect r(rtl ? x - w + 1 : x, priceRow.top(), w, priceRow.height());
        x += rtl ? -(w + AppTheme::space::sm) : (w + AppTheme::space::sm);
        return r;
    };
    p->setPen(AppTheme::primary);
    p->drawText(place(price, pfm), Qt::AlignCenter, price);
    p->setFont(metaFont);
    // With a discount the struck former price and the badge take the place of the stock or bundle
    // tail; priceLine builds the same order as plain text.
    const int discount = product.discountPercent();
    if (discount >= 1) {
        QFont struck = metaFont;
        struck.setStrikeOut(true);
        p->setFont(struck);
        p->setPen(AppTheme::muted);
        const QString former = Fmt::money(product.compareAtPrice.value_or(0), model.currency());
        p->drawText(place(former, mfm), Qt::AlignCenter, former);
        const QString badge = QStringLiteral("-") + QString::number(discount) + QStringLiteral("%");
        // The badge rectangle is widened by xs on each side so the pill has room around the
        // figure.
        const QRect b = place(badge, mfm).adjusted(-AppTheme::space::xs, 0, AppTheme::space::xs, 0);
        drawChip(p, b, badge, AppTheme::success, Qt::LeftToRight);  // "-25%" reads as a figure
    } else {
        QString tail;
        // A bundle shows its label even when stock lines are enabled.
        if (product.isBundle) tail = QStringLiteral("عرض مجمّع");
        else if (model.showStock()) tail = QStringLiteral("المخزون: ") + Fmt::number(product.totalStock);
        if (!tail.isEmpty()) {
            p->setPen(AppTheme::muted);
            p->drawText(place(tail, mfm), Qt::AlignCenter, tail);
        }
    }
}

}  // namespace

ProductRowDelegate::ProductRowDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

// Once fitColumns has set a grid size, every card takes it; before that, the page width and one
// row plus its gap are used.
QSize ProductRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return view_->gridSize().isValid() ? view_->gridSize()
                                       : QSize(AppTheme::size::pageWidth, products_style::rowHeight + products_style::rowGap);
}

// The card is inset by half the row gap, as in paint. The button sits at the left edge in
// right-to-left and at the right edge otherwise, centred vertically. Both paint and the view's
// click test use this, so they stay in step.
QRect ProductRowDelegate::menuRect(const QRect& rect, Qt::LayoutDirection direction) {
    const int half = products_style::rowGap / 2;
    const QRect card = rect.adjusted(half, half, -half, -half);
    const int size = products_style::menuButton;
    const int x = direction == Qt::RightToLeft ? card.left() + AppTheme::space::xs
                                               : card.right() - AppTheme::space::xs - size;
    return QRect(x, card.center().y() - size / 2, size, size);
}

// The same order as the painted price line, joined with two spaces: price, then either former
// price and discount, bundle label, stock, or nothing.
QString ProductRowDelegate::priceLine(const Product& p, const QString& currency, bool showStock) {
    QString line = Fmt::money(p.effectivePrice, currency);
    const int discount = p.discountPercent();
    if (discount >= 1) {
        return line + QStringLiteral("  ") + Fmt::money(p.compareAtPrice.value_or(0), currency) + QStringLiteral("  -") +
               QString::number(discount) + QStringLiteral("%");
    }
    if (p.isBundle) return line + QStringLiteral("  ") + QStringLiteral("عرض مجمّع");
    if (showStock) return line + QStringLiteral("  ") + QStringLiteral("المخزون: ") + Fmt::number(p.totalStock);
    return line;
}

// Coming soon wins over the active or draft state; statusColor follows the same order.
QString ProductRowDelegate::statusLabel(const Product& p) {
    if (p.isComingSoon) return QStringLiteral("قريباً");
    return p.isActive() ? QStringLiteral("نشط") : QStringLiteral("مسودة");
}

QColor ProductRowDelegate::statusColor(const Product& p) {
    if (p.isComingSoon) return AppTheme::warning;
    return p.isActive() ? AppTheme::success : AppTheme::muted;
}

// The URL is marked as loading before the load starts. When no load object comes back, the URL
// moves straight to failed so paint shows the fallback icon. The connections use the view as
// context, so they go with it. The viewport is held in a QPointer so a late result does not touch
// a destroyed widget.
void ProductRowDelegate::requestPicture(const QString& url) const {
    if (productListViewLoadingPictures().contains(url)) return;
    productListViewLoadingPictures().insert(url);
    image_cache::Load* load = image_cache::load(thumbKey(url), image_auth::storeHeaders(QUrl(url)));
    if (!load) {
        productListViewLoadingPictures().remove(url);
        productListViewFailedPictures().insert(url);
        return;
    }
    QPointer<QWidget> viewport(view_->viewport());
    // The whole viewport repaints; on that paint, lookup finds the decoded image and the tile gets
    // built.
    QObject::connect(load, &image_cache::Load::finished, view_, [viewport, url](const QImage&) {
        productListViewLoadingPictures().remove(url);
        if (viewport) viewport->update();
    });
    QObject::connect(load, &image_cache::Load::failed, view_, [viewport, url](const QString&) {
        productListViewLoadingPictures().remove(url);
        productListViewFailedPictures().insert(url);
        if (viewport) viewport->update();
    });
}

// The fallback icon is "box" when the product has no URL and "image" when it has one that could
// not be drawn. The cache key carries the thumbnail size, so a size change does not reuse old
// tiles.
void ProductRowDelegate::paintThumb(QPainter* p, const QRect& pic, const QPainterPath& picPath, const QString& url) const {
    // The cached picture, a pulse dot while it comes, or a mark on the tint.
    using namespace products_style;
    bool drew = false;
    QString fallbackIcon = QStringLiteral("box");
    if (!url.isEmpty()) {
        fallbackIcon = QStringLiteral("image");
        if (!productListViewFailedPictures().contains(url)) {
            const QString cacheKey = QStringLiteral("product-thumb|%1|%2").arg(url).arg(thumb);
            QPixmap tile;
            if (!QPixmapCache::find(cacheKey, &tile)) {
                if (const auto image = image_cache::lookup(thumbKey(url))) {
                    // The tile is built at twice the thumbnail size with a device pixel ratio of
                    // 2, so it draws at the logical size and stays sharp on 2x screens. The image
                    // is scaled to cover and then cropped to centre. For example, with thumb 48 a
                    // 400x300 picture becomes 128x96, and the crop starts 16 pixels in.
                    const int side = thumb * 2;
                    const QImage scaled =
                        image->scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                    tile = QPixmap::fromImage(scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side));
                    tile.setDevicePixelRatio(2.0);
                    QPixmapCache::insert(cacheKey, tile);
                } else {
                    // After the request the URL is in the loading set, so this same paint already
                    // shows the pulse dot. If the load could not start, it shows the fallback icon
                    // instead.
                    requestPicture(url);
                }
            }
            if (!tile.isNull()) {
                p->save();
                p->setClipPath(picPath);
                p->drawPixmap(pic, tile);
                p->restore();
                drew = true;
            } else if (productListViewLoadingPictures().contains(url)) {
                // Still on its way: a small pulse dot on the tint.
                QColor dot = AppTheme::primary;
                dot.setAlphaF(0.35);
                p->setBrush(dot);
                p->setPen(Qt::NoPen);
                p->drawEllipse(pic.center(), AppTheme::space::xs, AppTheme::space::xs);
                drew = true;
            }
        }
    }
    // Reached with no URL, with a failed URL, or when neither a tile nor a pending load exists.
    if (!drew) {
        const int icon = AppTheme::size::icon;
        p->drawPixmap(QRect(pic.center().x() - icon / 2, pic.center().y() - icon / 2, icon, icon),
                      app_icon::pixmap(fallbackIcon, icon, AppTheme::muted, p->device()->devicePixelRatioF()));
    }
}

void ProductRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // The static_cast relies on this delegate being used only with ProductListModel, which the
    // view installs in its constructor.
    const auto* model = static_cast<const ProductListModel*>(index.model());
    const Product* product = model->at(index.row());
    if (!product) return;
    using namespace products_style;
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool selected = model->isSelected(product->id);
    // The hover state needs the Qt::WA_Hover attribute and the mouse tracking that the view sets
    // on its viewport.
    const bool hover = option.state & QStyle::State_MouseOver;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const int half = rowGap / 2;
    // Each cell is inset by half the gap on every side, so neighbouring cards sit a full rowGap
    // apart. The extra pixel keeps the two-pixel selected border inside the cell.
    const QRect cardBox = option.rect.adjusted(half, half, -half, -half);
    const QRectF card = QRectF(cardBox).adjusted(1, 1, -1, -1);
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, cardRadius, cardRadius);
    p->fillPath(cardPath, AppTheme::surface);
    if (hover) p->fillPath(cardPath, AppTheme::hoverOverlay);
    p->setPen(QPen(selected ? AppTheme::primary : AppTheme::lightDivider, selected ? 2 : 1));
    p->drawPath(cardPath);

    // From the start side: check mark, thumbnail, texts; the chip and the options button at the end.
    const int pad = AppTheme::space::md;
    // `take` works like `place` in the texts: it hands out full-height slots from the start side
    // and advances `cursor` past each slot plus an sm gap. What is left after the last slot is
    // where the texts go.
    int cursor = rtl ? cardBox.right() - pad : cardBox.left() + pad;
    auto take = [&](int width) {
        const QRect r(rtl ? cursor - width + 1 : cursor, cardBox.top(), width, cardBox.height());
        cursor += rtl ? -(width + AppTheme::space::sm) : (width + AppTheme::space::sm);
        return r;
    };
    if (selected) {
        const QRect mark = take(AppTheme::size::icon);
        const QPixmap check = app_icon::pixmap(QStringLiteral("checkmark_circle:filled"), AppTheme::size::icon,
                                               AppTheme::primary, p->device()->devicePixelRatioF());
        p->drawPixmap(QRect(mark.left(), mark.center().y() - AppTheme::size::icon / 2, AppTheme::size::icon,
                            AppTheme::size::icon),
                      check);
    }
    // The thumbnail square is centred vertically in its column. The tint under it shows behind
    // transparent pictures, the pulse dot and the fallback icon.
    const QRect thumbCol = take(thumb);
    const QRect pic(thumbCol.left(), thumbCol.center().y() - thumb / 2, thumb, thumb);
    QPainterPath picPath;
    picPath.addRoundedRect(QRectF(pic), thumbRadius, thumbRadius);
    p->fillPath(picPath, AppTheme::tileBg(AppTheme::primary));
    paintThumb(p, pic, picPath, product->imageUrl.value_or(QString()));

    // The end side: options button, then the status chip.
    const QRect menu = menuRect(option.rect, option.direction);
    p->drawPixmap(QRect(menu.center().x() - AppTheme::size::iconSm / 2, menu.center().y() - AppTheme::size::iconSm / 2,
                        AppTheme::size::iconSm, AppTheme::size::iconSm),
                  app_icon::pixmap(QStringLiteral("more_vertical"), AppTheme::size::iconSm, AppTheme::muted,
                                   p->device()->devicePixelRatioF()));
    const QString chipText = statusLabel(*product);
    const QFont chipFont = AppTheme::font(AppTheme::TextRole::CaptionStrong);
    // The chip width is the text plus chipPadding and xs on each side; it sits xs away from the
    // options button, on the inner side.
    const int chipW = QFontMetrics(chipFont).horizontalAdvance(chipText) + 2 * (chipPadding + AppTheme::space::xs);
    const int chipH = QFontMetrics(chipFont).height() + AppTheme::space::xs;
    const int chipX = rtl ? menu.right() + AppTheme::space::xs : menu.left() - AppTheme::space::xs - chipW;
    const QRect chip(chipX, cardBox.center().y() - chipH / 2, chipW, chipH);
    drawChip(p, chip, chipText, statusColor(*product));

    // Texts between the thumbnail and the chip.
    const int textStart = rtl ? cursor : cursor;
    // The text area runs from the cursor left after the thumbnail to sm before the chip, on either
    // side of the page.
    const int textEnd = rtl ? chip.right() + AppTheme::space::sm : chip.left() - AppTheme::space::sm;
    const QRect text = rtl ? QRect(textEnd, cardBox.top(), textStart - textEnd, cardBox.height())
                           : QRect(textStart, cardBox.top(), textEnd - textStart, cardBox.height());
    paintProductTexts(p, text, rtl, *product, *model);
    p->restore();
}

// ------------------------------------------------------------------ view

ProductListView::ProductListView(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("productList"));
    model_ = new ProductListModel(this);
    delegate_ = new ProductRowDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    // Wrapping list mode with one size for every card: laid out in batches, so ten
    // thousand loaded rows cost nothing until they are scrolled to.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    // Items are laid out 200 at a time, the batches mentioned above.
    setBatchSize(200);
    setMovement(QListView::Static);
    // The view's own selection is off; chosen rows live in the model's id set and are painted by
    // the delegate.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Each wheel or arrow step scrolls a third of a row.
    verticalScrollBar()->setSingleStep(products_style::rowHeight / 3);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);  // a short list still scrolls (pull to refresh)
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    // The single-shot timer turns a held left press into toggled and sets longPressed_, so the
    // release that follows emits nothing.
    longPress_ = new QTimer(this);
    longPress_->setSingleShot(true);
    longPress_->setInterval(timing::kLongPressMs);
    connect(longPress_, &QTimer::timeout, this, [this] {
        if (pressedRow_ < 0) return;
        longPressed_ = true;
        Q_EMIT toggled(pressedRow_);
    });
    // Deferred by a zero timer so the layout and scroll bar range reflect the new rows first. With
    // a list too short to scroll, the maximum is 0 and nearEnd fires again, so a short list keeps
    // asking for more.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { QTimer::singleShot(0, this, [this] { checkNearEnd(); }); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { QTimer::singleShot(0, this, [this] { checkNearEnd(); }); });
    fitColumns();
}

QRect ProductListView::cardRect(int row) const { return visualRect(model_->index(row)); }

QRect ProductListView::menuButtonRect(int row) const {
    return ProductRowDelegate::menuRect(cardRect(row), layoutDirection());
}

void ProductListView::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fitColumns();
}

// The view switches to two columns from twoColumnsFrom pixels wide. For example, with a width of
// 801 and two columns, each cell is (801-1)/2 = 400 wide. The width is floored at 1 so an unshown
// viewport still gives a valid grid.
void ProductListView::fitColumns() {
    const int width = qMax(1, viewport()->width());
    columns_ = width >= products_style::twoColumnsFrom ? 2 : 1;
    // A pixel to spare: cells that fill the width exactly would wrap one to a row.
    const QSize grid((width - 1) / columns_, products_style::rowHeight + products_style::rowGap);
    // The grid is set only when it changed, so repeated resizes of the same width do not relayout
    // the items.
    if (gridSize() != grid) setGridSize(grid);
}

// The press records its row and clears the long-press flag. Only a left press on a card starts the
// timer; a press on empty space records -1.
void ProductListView::mousePressEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    pressedRow_ = index.isValid() ? index.row() : -1;
    longPressed_ = false;
    if (pressedRow_ >= 0 && event->button() == Qt::LeftButton) longPress_->start();
    QListView::mousePressEvent(event);
}

// A release emits only when it lands on the same row as its press and no long press has fired. The
// base handler runs first, and pressedRow_ is cleared on every path so a stale row cannot carry
// over to the next release.
void ProductListView::mouseReleaseEvent(QMouseEvent* event) {
    longPress_->stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    const int row = index.isValid() ? index.row() : -1;
    QListView::mouseReleaseEvent(event);
    if (row < 0 || row != pressedRow_ || longPressed_) {
        pressedRow_ = -1;
        return;
    }
    pressedRow_ = -1;
    // A right click toggles like a long press; a left click opens the row's actions when it lands
    // on the options button, and otherwise taps the card.
    if (event->button() == Qt::RightButton) {
        Q_EMIT toggled(row);
    } else if (event->button() == Qt::LeftButton) {
        if (menuButtonRect(row).contains(event->position().toPoint())) Q_EMIT menuRequested(row);
        else Q_EMIT tapped(row);
    }
}

// Return or Enter act as a tap on the current row and the Menu key opens its actions. Any other
// key, or either key with no current row, goes to the base class for navigation.
void ProductListView::keyPressEvent(QKeyEvent* event) {
    const QModelIndex current = currentIndex();
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        Q_EMIT tapped(current.row());
        return;
    }
    if (current.isValid() && event->key() == Qt::Key_Menu) {
        Q_EMIT menuRequested(current.row());
        return;
    }
    QListView::keyPressEvent(event);
}

void ProductListView::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    checkNearEnd();
}

// The signal fires on every check within kLoadMoreEdge of the bottom, so a receiver must ignore
// repeats while a page is still loading.
void ProductListView::checkNearEnd() {
    const QScrollBar* bar = verticalScrollBar();
    if (bar->value() >= bar->maximum() - timing::kLoadMoreEdge) Q_EMIT nearEnd();
}
