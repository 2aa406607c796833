/*
 * Shows the point-of-sale catalogue as a wrapping grid of painted tiles, one per product.
 * ProductGridModel wraps a shared, read-only product vector and swaps it whole, either resetting
 * the view or inserting and removing rows at the tail. ProductTileDelegate paints each tile from
 * cached pieces: pixmaps for the card chrome, the stock chip and the scaled picture, plus laid-out
 * text for names and prices. Missing pictures are requested once and the viewport is repainted
 * when they arrive. ProductGrid wires these together, sizes the columns to the width and emits
 * productChosen for a click or Enter on an in-stock tile.
 */
#include "screens/pos/product_grid.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QStaticText>
#include <QTextLayout>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <utility>

#include "core/formatters.h"
#include "screens/pos/terminal_style.h"
#include "ui/app_icon.h"
#include "ui/theme.h"
#include "widgets/capped_network_image.h"

// ------------------------------------------------------------------ model

void releaseProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    constexpr size_t kFreeOnWorkerFrom = 2000;
    // Only a large vector that this call holds the last reference to is freed on a worker thread.
    // Smaller vectors, or ones still shared, are dropped here as the parameter goes out of scope.
    if (!products || products.use_count() > 1 || products->size() < kFreeOnWorkerFrom) return;
    (void)QtConcurrent::run([products = std::move(products)]() mutable { products.reset(); });
}

void ProductGridModel::setProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    beginResetModel();
    // The old vector is moved out and kept alive past endResetModel. Its destruction then goes
    // through releaseProducts rather than happening inside the reset.
    std::shared_ptr<const std::vector<PosProduct>> old = std::move(products_);
    products_ = std::move(products);
    endResetModel();
    releaseProducts(std::move(old));
}

void ProductGridModel::updateProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    const int before = count();
    const int after = products ? static_cast<int>(products->size()) : 0;
    std::shared_ptr<const std::vector<PosProduct>> old;
    // Only the tail changes row count, so the view keeps its scroll position. For example, going
    // from 10 to 7 products removes rows 7..9 and reports rows 0..6 as changed; going from 7 to 10
    // inserts rows 7..9 and reports 0..6.
    if (after > before) {
        beginInsertRows({}, before, after - 1);
        old = std::exchange(products_, std::move(products));
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows({}, after, before - 1);
        old = std::exchange(products_, std::move(products));
        endRemoveRows();
    } else {
        old = std::exchange(products_, std::move(products));
    }
    const int kept = std::min(before, after);
    // Rows present both before and after may now hold different products, so they are repainted.
    if (kept > 0) Q_EMIT dataChanged(index(0), index(kept - 1));
    releaseProducts(std::move(old));
}

const PosProduct* ProductGridModel::at(int row) const {
    if (!products_ || row < 0 || row >= static_cast<int>(products_->size())) return nullptr;
    // Points into the shared vector, so it is only valid until the next setProducts or
    // updateProducts.
    return &(*products_)[static_cast<size_t>(row)];
}

int ProductGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    const PosProduct* p = at(index.row());
    if (!p) return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole || role == Qt::ToolTipRole) return p->displayName();
    return {};
}

Qt::ItemFlags ProductGridModel::flags(const QModelIndex& index) const {
    const PosProduct* p = at(index.row());
    if (!p) return Qt::NoItemFlags;
    // An out-of-stock tile cannot be chosen.
    return counter_rules::outOfStock(*p) ? Qt::NoItemFlags : (Qt::ItemIsEnabled | Qt::ItemIsSelectable);
}

// ------------------------------------------------------------------ delegate

namespace {

// Pictures whose load failed: their tiles keep the letter instead of asking again.
QSet<QString>& failedPictures() {
    // Function-local statics shared by every tile delegate. Nothing in this file removes a URL
    // from this set, so a failed picture is not asked for again while the program runs.
    static QSet<QString> failed;
    return failed;
}

QSet<QString>& loadingPictures() {
    // URLs with a load in flight, so repainting the same tile many times starts only one request.
    static QSet<QString> loading;
    return loading;
}

image_cache::Key pictureKey(const QString& url) {
    // Pictures are decoded to a fixed width, so the grid's lookup and its load request must build
    // the same key.
    return image_cache::Key{url, image_cache::Key::Mode::Width, terminal_style::kPictureDecodeWidth};
}

// A tile's texts, pictures and shapes repeat on every repaint and scroll of the grid, and
// laying out Arabic text and filling antialiased paths is most of a tile's painting: both are
// kept between paints, the texts laid out once (QStaticText) and the parts that depend only on
// the tile's size and state drawn once into pixmaps.

QString textKey(const QFont& font, Qt::LayoutDirection dir, const QString& text, int width = -1) {
    // The 0x1f separator keeps fields from running together, so a change in font, direction, width
    // or text always gives a different key.
    return font.key() + QChar(0x1f) + QString::number(static_cast<int>(dir)) + QChar(0x1f) +
           QString::number(width) + QChar(0x1f) + text;
}

QStaticText laidOut(const QString& text, const QFont& font, Qt::LayoutDirection dir) {
    // Keyed by font, direction and text, up to 4000 entries; it is never cleared, only trimmed by
    // the cache's own eviction.
    static QCache<QString, QStaticText> cache(4000);
    const QString key = textKey(font, dir, text);
    if (const QStaticText* hit = cache.object(key)) return *hit;
    auto* st = new QStaticText(text);
    st->setTextFormat(Qt::PlainText);
    QTextOption option;
    option.setTextDirection(dir);
    option.setWrapMode(QTextOption::NoWrap);
    st->setTextOption(option);
    // Preparing with the font lays out and shapes the text now, so later drawStaticText calls
    // reuse that layout.
    st->prepare(QTransform(), font);
    // The copy is taken before insert, because once inserted the cache owns the object and may
    // delete it. QStaticText copies are implicitly shared, so the copy is cheap.
    const QStaticText copy = *st;
    cache.insert(key, st);
    return copy;
}

// One line of text in `box` as drawText would place it with `align` (vertically centred); the
// painter's font is the text's.
void drawLine(QPainter* p, const QRectF& box, Qt::Alignment align, const QString& text, Qt::LayoutDirection dir) {
    const QStaticText st = laidOut(text, p->font(), dir);
    const QSizeF size = st.size();
    // Left aligned unless HCenter or Right is set; a vertical flag in `align` is ignored, as the
    // line is always centred vertically.
    double x = box.left();
    if (align & Qt::AlignHCenter)
        x = box.center().x() - size.width() / 2;
    else if (align & Qt::AlignRight)
        x = box.right() - size.width();
    p->drawStaticText(QPointF(x, box.top() + (box.height() - size.height()) / 2), st);
}

// The name on at most `lines` lines, the last one cut with an ellipsis.
QStringList wrappedLines(const QString& text, const QFont& font, Qt::LayoutDirection dir, int width, int lines) {
    static QCache<QString, QStringList> cache(4000);
    // Width and line count share the width slot of the key. For example, width 120 with 2 lines
    // gives 1202, which stays distinct from other pairs while lines is below 10.
    const QString key = textKey(font, dir, text, width * 10 + lines);
    if (const QStringList* hit = cache.object(key)) return *hit;
    QTextLayout layout(text, font);
    QTextOption option;
    option.setTextDirection(dir);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setAlignment(dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft);
    layout.setTextOption(option);
    const QFontMetrics fm(font);
    QStringList shown;
    layout.beginLayout();
    int consumed = 0;
    // Lays out at most `lines` lines at the given width; `consumed` ends up as the index just past
    // the last laid-out line.
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(width);
        shown << text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !shown.isEmpty())
        // The space that ended the last line stays: trimmed first, its last word and the next
        // one would be joined into one ("عالي" + "وجيوب").
        shown.last() = fm.elidedText((shown.last() + text.mid(consumed)).trimmed(), Qt::ElideRight, width);
    // Every line is trimmed after eliding, so leading or trailing spaces left by the wrap do not
    // shift right- or left-aligned text.
    for (QString& line : shown) line = line.trimmed();
    cache.insert(key, new QStringList(shown));
    return shown;
}

void drawWrapped(QPainter* p, const QRect& box, const QString& text, const QFont& font, Qt::LayoutDirection dir,
                 int lines) {
    p->setFont(font);
    // Lines are stacked by the font's full height, starting at the box top. A name with fewer
    // lines leaves the rest of the box empty.
    const int lineHeight = QFontMetrics(font).height();
    int y = box.top();
    for (const QString& s : wrappedLines(text, font, dir, box.width(), lines)) {
        const QRectF row(box.left(), y, box.width(), lineHeight);
        drawLine(p, row, dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft, s, dir);
        y += lineHeight;
    }
}

// A pixmap of `size` at the painter's pixel ratio, drawn by `draw` once per key.
template <typename Draw>
QPixmap kept(QPainter* p, const QString& key, QSize size, Draw draw) {
    const double dpr = p->device()->devicePixelRatioF();
    // The size and device pixel ratio are part of the key, so tiles of another size or on a screen
    // of another scale get their own pixmap.
    const QString full = key + QStringLiteral("|%1x%2@%3").arg(size.width()).arg(size.height()).arg(dpr);
    QPixmap pixmap;
    if (QPixmapCache::find(full, &pixmap)) return pixmap;
    // Drawn at device pixels with the ratio attached, so it stays sharp on high-DPI screens and is
    // placed in logical coordinates.
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(0u);  // every pixel clear
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setLayoutDirection(p->layoutDirection());
    draw(painter);
    painter.end();
    pixmap = QPixmap::fromImage(std::move(image));
    // QPixmapCache may evict the pixmap under its size limit; a later miss simply draws it again.
    QPixmapCache::insert(full, pixmap);
    return pixmap;
}

// Where the parts of one tile stand, in the tile's own coordinates.
struct TileParts {
    QRect tile;
    QRectF card;
    QRect pic;
    QRect mark;
    QRect price;
};

TileParts tileParts(QSize size, bool rtl) {
    using namespace terminal_style;
    TileParts at;
    at.tile = QRect(QPoint(0, 0), size);
    const int half = kTileGap / 2;
    // Each card gives up half the gap on every side, so neighbouring cards sit a full gap apart.
    // The extra 0.5 inset puts a one-pixel outline on pixel centres.
    at.card = QRectF(at.tile.adjusted(half, half, -half, -half)).adjusted(0.5, 0.5, -0.5, -0.5);
    const int pad = kTilePadding;
    // The picture spans the card's width inside the padding, at a fixed height from the card's
    // top.
    at.pic = QRect(static_cast<int>(at.card.left()) + pad, static_cast<int>(at.card.top()) + pad,
                   static_cast<int>(at.card.width()) - 2 * pad, kPictureHeight);
    const int rowH = kAddMark;
    const QRect bottom(at.pic.left(), static_cast<int>(at.card.bottom()) - pad - rowH, at.pic.width(), rowH);
    // The add mark sits on the left in right-to-left and on the right otherwise, and the price
    // takes the rest of the bottom row, minus a padding next to the mark.
    at.mark = rtl ? QRect(bottom.left(), bottom.top(), rowH, rowH) : QRect(bottom.right() - rowH + 1, bottom.top(), rowH, rowH);
    at.price = rtl ? bottom.adjusted(rowH + kTilePadding, 0, 0, 0) : bottom.adjusted(0, 0, -rowH - kTilePadding, 0);
    return at;
}

// The loaded picture of `url` cropped to fill `size`, scaled once for that size; none while
// it is not loaded.
QPixmap tilePicture(const QString& url, QSize size) {
    QPixmap picture;
    const QString cacheKey = QStringLiteral("pos-tile|%1|%2x%3").arg(url).arg(size.width()).arg(size.height());
    if (QPixmapCache::find(cacheKey, &picture)) return picture;
    const auto image = image_cache::lookup(pictureKey(url));
    if (!image) return picture;
    // Scaled to cover the whole size and then cropped from the centre. For example, 400×300 into
    // 200×100 scales to 200×150 and crops 25 pixels off the top and the bottom.
    const QImage scaled = image->scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((scaled.width() - size.width()) / 2, (scaled.height() - size.height()) / 2, size.width(), size.height());
    // The result is cached per URL and size. A null pixmap is returned, and nothing is cached,
    // until the image cache has the decoded picture.
    picture = QPixmap::fromImage(scaled.copy(crop));
    QPixmapCache::insert(cacheKey, picture);
    return picture;
}

struct TileState {
    // Each flag is part of the chrome's cache key, so each tile size has at most 32 chrome
    // pixmaps.
    bool rtl = false;
    bool hover = false;
    bool focused = false;
    bool out = false;
    bool drewPicture = false;
};

// The card, the picture's ground and the add mark: the same for every tile of a size and state.
QPixmap tileChrome(QPainter* p, const TileParts& at, const TileState& st) {
    using namespace terminal_style;
    // The key holds only the state flags; kept() adds the tile size and pixel ratio.
    const QString chromeKey = QStringLiteral("pos-tile-chrome|%1%2%3%4%5")
                                  .arg(int(st.rtl)).arg(int(st.hover)).arg(int(st.focused)).arg(int(st.out)).arg(int(st.drewPicture));
    return kept(p, chromeKey, at.tile.size(), [&](QPainter& c) {
        QPainterPath cardPath;
        cardPath.addRoundedRect(at.card, AppTheme::radiusCard, AppTheme::radiusCard);
        c.fillPath(cardPath, AppTheme::surface);
        if (st.hover) c.fillPath(cardPath, AppTheme::hoverOverlay);
        c.setPen(QPen(st.hover || st.focused ? AppTheme::primary : AppTheme::lightDivider, 1));
        c.drawPath(cardPath);
        // Opacity dims only what follows, the picture ground and the mark, while the card itself
        // stays at full strength.
        if (st.out) c.setOpacity(kOutOfStockOpacity);
        // The tinted ground is drawn only when no picture will cover it, which is why drewPicture
        // is part of the key.
        if (!st.drewPicture) {
            QPainterPath picPath;
            picPath.addRoundedRect(QRectF(at.pic), AppTheme::radiusMd, AppTheme::radiusMd);
            c.fillPath(picPath, AppTheme::tileBg(AppTheme::primary));
        }
        const QColor markTone = st.out ? AppTheme::hint : AppTheme::primary;
        QPainterPath markPath;
        markPath.addEllipse(QRectF(at.mark));
        c.fillPath(markPath, st.hover ? markTone : AppTheme::tileBg(markTone));
        const int iconPx = AppTheme::size::iconXs;
        const QPixmap icon = app_icon::pixmap(st.out ? QStringLiteral("dismiss") : QStringLiteral("add"), iconPx,
                                              st.hover ? AppTheme::onPrimary : markTone, c.device()->devicePixelRatioF());
        const QPoint centre = at.mark.center();
        c.drawPixmap(QRect(centre.x() - iconPx / 2 + 1, centre.y() - iconPx / 2 + 1, iconPx, iconPx), icon);
    });
}

// The stock chip in the picture's top end corner; none for a product sold without stock.
void drawStockChip(QPainter* p, const PosProduct& product, const QRect& pic, bool rtl, bool out) {
    using namespace terminal_style;
    // A backorderable product with no stock shows no chip. With stock it still shows the count.
    if (product.allowBackorder && product.stockQuantity <= 0) return;
    const QString chip = out ? QStringLiteral("نافد") : QStringLiteral("متوفر ") + Fmt::number(product.stockQuantity);
    const QColor tone = out ? AppTheme::danger : AppTheme::success;
    const QFont chipFont = AppTheme::font(AppTheme::TextRole::CaptionStrong);
    const QFontMetrics fm(chipFont);
    const int w = fm.horizontalAdvance(chip) + 2 * kChipPadding;
    const int h = fm.height() + kChipPadding / 2;
    const int x = rtl ? pic.left() + kChipInset : pic.right() - kChipInset - w;
    // The pill is cached by tone and text, so each distinct count is drawn once and reused across
    // tiles.
    const QPixmap pill = kept(p, QStringLiteral("pos-chip|%1|%2").arg(tone.name(QColor::HexArgb), chip), QSize(w, h),
                              [&](QPainter& c) {
                                  const QRectF box(0, 0, w, h);
                                  QPainterPath chipPath;
                                  chipPath.addRoundedRect(box, h / 2.0, h / 2.0);
                                  c.fillPath(chipPath, AppTheme::surface);
                                  c.fillPath(chipPath, AppTheme::tileBg(tone));
                                  c.setPen(tone);
                                  c.setFont(chipFont);
                                  c.drawText(box, Qt::AlignCenter, chip);
                              });
    p->drawPixmap(x, pic.top() + kChipInset, pill);
}

// The picture, or the name's first letter on the light indigo ground.
void drawTilePicture(QPainter* p, const PosProduct& product, const QRect& pic, const QPixmap& picture,
                     Qt::LayoutDirection dir) {
    // A loaded picture is clipped to the same rounded rectangle as the picture ground.
    // save/restore keeps the clip from reaching the name and price.
    if (!picture.isNull()) {
        QPainterPath picPath;
        picPath.addRoundedRect(QRectF(pic), AppTheme::radiusMd, AppTheme::radiusMd);
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        p->setClipPath(picPath);
        p->drawPixmap(pic.topLeft(), picture);
        p->restore();
        return;
    }
    const QString name = product.displayName().trimmed();
    p->setPen(AppTheme::primary);
    p->setFont(AppTheme::font(AppTheme::TextRole::Display));
    // Without a picture, the first character of the trimmed name stands in; an empty name shows
    // "?".
    drawLine(p, QRectF(pic), Qt::AlignCenter, name.isEmpty() ? QStringLiteral("?") : name.left(1), dir);
}

}  // namespace

QStringList tileNameLines(const QString& text, const QFont& font, Qt::LayoutDirection dir, int width, int lines) {
    return wrappedLines(text, font, dir, width, lines);
}

ProductTileDelegate::ProductTileDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return view_->gridSize().isValid() ? view_->gridSize()
                                       : QSize(terminal_style::kTileMaxWidth + terminal_style::kTileGap,
                                               terminal_style::kTileHeight + terminal_style::kTileGap);
}

void ProductTileDelegate::requestPicture(const QString& url) const {
    // Marked as loading before the request, so repaints that arrive meanwhile do not ask again.
    if (loadingPictures().contains(url)) return;
    loadingPictures().insert(url);
    const QUrl u(url);
    image_cache::Load* load = image_cache::load(pictureKey(url), image_auth::storeHeaders(u));
    if (!load) return;
    QPointer<QWidget> viewport(view_->viewport());
    // The view is the connection's context, and the viewport is held by QPointer, so a finished
    // load after the grid is gone does nothing.
    QObject::connect(load, &image_cache::Load::finished, view_, [viewport, url](const QImage&) {
        loadingPictures().remove(url);
        // A repaint is enough, because the next paint finds the decoded image through tilePicture.
        if (viewport) viewport->update();
    });
    QObject::connect(load, &image_cache::Load::failed, view_, [viewport, url](const QString&) {
        loadingPictures().remove(url);
        // Moved from loading to failed, so later paints draw the letter and do not request the
        // picture again.
        failedPictures().insert(url);
        if (viewport) viewport->update();
    });
}

void ProductTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    // Assumes the index comes from ProductGridModel, which is the only model ProductGrid sets on
    // its view.
    const auto* model = static_cast<const ProductGridModel*>(index.model());
    const PosProduct* product = model->at(index.row());
    if (!product) return;
    using namespace terminal_style;
    TileState st;
    st.rtl = option.direction == Qt::RightToLeft;
    st.out = counter_rules::outOfStock(*product);
    // Out-of-stock tiles never show hover, matching their disabled flags.
    st.hover = !st.out && (option.state & QStyle::State_MouseOver);
    st.focused = option.state & QStyle::State_HasFocus;
    const TileParts at = tileParts(option.rect.size(), st.rtl);

    QPixmap picture;
    if (product->imageUrl && !product->imageUrl->isEmpty() && !failedPictures().contains(*product->imageUrl)) {
        picture = tilePicture(*product->imageUrl, at.pic.size());
        // Requested from inside paint; the tile shows the letter until the load finishes and
        // triggers a repaint.
        if (picture.isNull()) requestPicture(*product->imageUrl);
    }
    // Fixed before the chrome is fetched, since the chrome draws the picture ground only when no
    // picture is drawn.
    st.drewPicture = !picture.isNull();
    const QPixmap chrome = tileChrome(p, at, st);

    p->save();
    // The cached pieces are laid out from (0,0), so the painter is moved to the tile's corner and
    // restored at the end.
    p->translate(option.rect.topLeft());
    p->drawPixmap(0, 0, chrome);
    if (st.out) p->setOpacity(kOutOfStockOpacity);
    drawTilePicture(p, *product, at.pic, picture, option.direction);
    drawStockChip(p, *product, at.pic, st.rtl, st.out);

    // Name on at most two lines.
    const QFont nameFont = AppTheme::font(AppTheme::TextRole::BodyStrong);
    // The name box starts one padding below the picture and is two lines of the name font tall.
    const QRect nameBox(at.pic.left(), at.pic.bottom() + kTilePadding, at.pic.width(), 2 * QFontMetrics(nameFont).height());
    p->setPen(AppTheme::ink);
    drawWrapped(p, nameBox, product->displayName(), nameFont, option.direction, 2);

    // Price at the start.
    p->setPen(st.out ? AppTheme::muted : AppTheme::primary);
    const QFont priceFont = AppTheme::font(AppTheme::TextRole::Figure);
    p->setFont(priceFont);
    QString money = display_.money(product->price);
    // Measured with the cached layout first, so the elided form is computed only when the price
    // does not fit.
    if (laidOut(money, priceFont, option.direction).size().width() > at.price.width())
        money = QFontMetrics(priceFont).elidedText(money, Qt::ElideRight, at.price.width());
    drawLine(p, QRectF(at.price), (st.rtl ? Qt::AlignRight : Qt::AlignLeft), money, option.direction);
    p->restore();
}

// ------------------------------------------------------------------ grid

ProductGrid::ProductGrid(QWidget* parent) : QListView(parent) {
    setObjectName(QStringLiteral("productGrid"));
    model_ = new ProductGridModel(this);
    delegate_ = new ProductTileDelegate(this);
    setModel(model_);
    setItemDelegate(delegate_);
    // List mode that wraps: laid out in batches with one size for every item, so a large
    // catalogue costs nothing until it is scrolled to.
    setViewMode(QListView::ListMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(true);
    setLayoutMode(QListView::Batched);
    setBatchSize(terminal_style::kGridBatch);
    setMovement(QListView::Static);
    // No selection is kept; a click emits productChosen and leaves the tiles unselected.
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(terminal_style::kScrollStep);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    const auto choose = [this](const QModelIndex& index) {
        const PosProduct* p = model_->at(index.row());
        if (p && !counter_rules::outOfStock(*p)) Q_EMIT productChosen(*p);
    };
    connect(this, &QListView::clicked, this, choose);
    // On styles where a single click activates, activated follows clicked for the same press.
    // Checking the left button keeps that press from choosing the product twice.
    connect(this, &QListView::activated, this, [this, choose](const QModelIndex& index) {
        // A click already chose the tile; activation is the keyboard's Enter.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) choose(index);
    });
    fitColumns();
}

void ProductGrid::setProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    model_->setProducts(std::move(products));
    // A new list starts at the top; updateProducts below keeps the current scroll position
    // instead.
    scrollToTop();
}

void ProductGrid::updateProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    model_->updateProducts(std::move(products));
}

void ProductGrid::setDisplay(const counter_rules::Display& display) {
    delegate_->setDisplay(display);
    // Prices are formatted through the delegate's display, so every visible tile is repainted.
    viewport()->update();
}

// In viewport coordinates, as visualRect gives them.
QRect ProductGrid::tileRect(int row) const { return visualRect(model_->index(row)); }

void ProductGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    // The column count depends on the viewport width, so the grid size is recomputed after every
    // resize.
    fitColumns();
}

void ProductGrid::fitColumns() {
    using namespace terminal_style;
    const int width = qMax(1, viewport()->width() - kTileGap);
    const int cell = kTileMaxWidth + kTileGap;
    // Columns are rounded up and tiles then shrink to share the width. For example, with width 500
    // and a cell of 180 this gives 3 columns, each min(180, 500 / 3 = 166) = 166 wide.
    const int columns = qMax(1, (width + cell - 1) / cell);
    const int tile = qMin(kTileMaxWidth + kTileGap, width / columns);
    const QSize grid(tile, kTileHeight + kTileGap);
    // Set only on a change, since setting the grid size makes the view lay out again.
    if (gridSize() != grid) setGridSize(grid);
}
