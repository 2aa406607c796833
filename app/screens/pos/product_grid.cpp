#include "screens/pos/product_grid.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QPointer>
#include <QGuiApplication>
#include <QResizeEvent>
#include <QScrollBar>
#include <QSet>
#include <QTextLayout>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include "core/formatters.h"
#include "screens/pos/terminal_style.h"
#include "ui/app_icon.h"
#include "ui/theme.h"
#include "widgets/capped_network_image.h"

// ------------------------------------------------------------------ model

void releaseProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    constexpr size_t kFreeOnWorkerFrom = 2000;
    if (!products || products.use_count() > 1 || products->size() < kFreeOnWorkerFrom) return;
    (void)QtConcurrent::run([products = std::move(products)]() mutable { products.reset(); });
}

void ProductGridModel::setProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    beginResetModel();
    std::shared_ptr<const std::vector<PosProduct>> old = std::move(products_);
    products_ = std::move(products);
    endResetModel();
    releaseProducts(std::move(old));
}

const PosProduct* ProductGridModel::at(int row) const {
    if (!products_ || row < 0 || row >= static_cast<int>(products_->size())) return nullptr;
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
    static QSet<QString> failed;
    return failed;
}

QSet<QString>& loadingPictures() {
    static QSet<QString> loading;
    return loading;
}

image_cache::Key pictureKey(const QString& url) {
    return image_cache::Key{url, image_cache::Key::Mode::Width, terminal_style::kPictureDecodeWidth};
}

// The name on at most `lines` lines, the last one cut with an ellipsis.
void drawWrapped(QPainter* p, const QRect& box, const QString& text, const QFont& font, Qt::LayoutDirection dir,
                 int lines) {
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
    for (int i = 0; i < lines; ++i) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(box.width());
        shown << text.mid(line.textStart(), line.textLength());
        consumed = line.textStart() + line.textLength();
    }
    layout.endLayout();
    if (consumed < text.size() && !shown.isEmpty())
        shown.last() = fm.elidedText(shown.last().trimmed() + text.mid(consumed), Qt::ElideRight, box.width());
    p->setFont(font);
    int y = box.top();
    for (const QString& s : shown) {
        const QRect row(box.left(), y, box.width(), fm.height());
        p->drawText(row, (dir == Qt::RightToLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, s.trimmed());
        y += fm.height();
    }
}

}  // namespace

ProductTileDelegate::ProductTileDelegate(QListView* view) : QStyledItemDelegate(view), view_(view) {}

QSize ProductTileDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const {
    return view_->gridSize().isValid() ? view_->gridSize()
                                       : QSize(terminal_style::kTileMaxWidth + terminal_style::kTileGap,
                                               terminal_style::kTileHeight + terminal_style::kTileGap);
}

void ProductTileDelegate::requestPicture(const QString& url) const {
    if (loadingPictures().contains(url)) return;
    loadingPictures().insert(url);
    const QUrl u(url);
    image_cache::Load* load = image_cache::load(pictureKey(url), image_auth::storeHeaders(u));
    if (!load) return;
    QPointer<QWidget> viewport(view_->viewport());
    QObject::connect(load, &image_cache::Load::finished, view_, [viewport, url](const QImage&) {
        loadingPictures().remove(url);
        if (viewport) viewport->update();
    });
    QObject::connect(load, &image_cache::Load::failed, view_, [viewport, url](const QString&) {
        loadingPictures().remove(url);
        failedPictures().insert(url);
        if (viewport) viewport->update();
    });
}

void ProductTileDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const auto* model = static_cast<const ProductGridModel*>(index.model());
    const PosProduct* product = model->at(index.row());
    if (!product) return;
    using namespace terminal_style;
    const bool rtl = option.direction == Qt::RightToLeft;
    const bool out = counter_rules::outOfStock(*product);
    const bool hover = !out && (option.state & QStyle::State_MouseOver);
    const bool focused = option.state & QStyle::State_HasFocus;

    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    const int half = kTileGap / 2;
    const QRectF card = QRectF(option.rect.adjusted(half, half, -half, -half)).adjusted(0.5, 0.5, -0.5, -0.5);

    // Card.
    QPainterPath cardPath;
    cardPath.addRoundedRect(card, AppTheme::radiusCard, AppTheme::radiusCard);
    p->fillPath(cardPath, AppTheme::surface);
    if (hover) p->fillPath(cardPath, AppTheme::hoverOverlay);
    p->setPen(QPen(hover || focused ? AppTheme::primary : AppTheme::lightDivider, 1));
    p->drawPath(cardPath);
    if (out) p->setOpacity(kOutOfStockOpacity);

    // Picture, or the first letter on a light indigo ground.
    const int pad = kTilePadding;
    const QRect pic(static_cast<int>(card.left()) + pad, static_cast<int>(card.top()) + pad,
                    static_cast<int>(card.width()) - 2 * pad, kPictureHeight);
    QPainterPath picPath;
    picPath.addRoundedRect(QRectF(pic), AppTheme::radiusMd, AppTheme::radiusMd);
    bool drewPicture = false;
    if (product->imageUrl && !product->imageUrl->isEmpty() && !failedPictures().contains(*product->imageUrl)) {
        const QString url = *product->imageUrl;
        const QString cacheKey = QStringLiteral("pos-tile|%1|%2x%3").arg(url).arg(pic.width()).arg(pic.height());
        QPixmap tile;
        if (!QPixmapCache::find(cacheKey, &tile)) {
            if (const auto image = image_cache::lookup(pictureKey(url))) {
                // Cropped to fill, scaled once for this tile size and kept in the capped pixmap cache.
                const QImage scaled = image->scaled(pic.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
                const QRect crop((scaled.width() - pic.width()) / 2, (scaled.height() - pic.height()) / 2, pic.width(),
                                 pic.height());
                tile = QPixmap::fromImage(scaled.copy(crop));
                QPixmapCache::insert(cacheKey, tile);
            } else {
                requestPicture(url);
            }
        }
        if (!tile.isNull()) {
            p->save();
            p->setClipPath(picPath);
            p->drawPixmap(pic.topLeft(), tile);
            p->restore();
            drewPicture = true;
        }
    }
    if (!drewPicture) {
        p->fillPath(picPath, AppTheme::tileBg(AppTheme::primary));
        const QString name = product->displayName().trimmed();
        const QString letter = name.isEmpty() ? QStringLiteral("?") : name.left(1);
        p->setPen(AppTheme::primary);
        p->setFont(AppTheme::font(AppTheme::TextRole::Display));
        p->drawText(pic, Qt::AlignCenter, letter);
    }

    // Stock chip in the picture's top end corner.
    const bool noChip = product->allowBackorder && product->stockQuantity <= 0;
    if (!noChip) {
        const QString chip = out ? QStringLiteral("نافد") : QStringLiteral("متوفر ") + Fmt::number(product->stockQuantity);
        const QColor tone = out ? AppTheme::danger : AppTheme::success;
        const QFont chipFont = AppTheme::font(AppTheme::TextRole::CaptionStrong);
        const QFontMetrics fm(chipFont);
        const int w = fm.horizontalAdvance(chip) + 2 * kChipPadding;
        const int h = fm.height() + kChipPadding / 2;
        const int x = rtl ? pic.left() + kChipInset : pic.right() - kChipInset - w;
        const QRectF chipRect(x, pic.top() + kChipInset, w, h);
        QPainterPath chipPath;
        chipPath.addRoundedRect(chipRect, h / 2.0, h / 2.0);
        p->fillPath(chipPath, AppTheme::surface);
        p->fillPath(chipPath, AppTheme::tileBg(tone));
        p->setPen(tone);
        p->setFont(chipFont);
        p->drawText(chipRect, Qt::AlignCenter, chip);
    }

    // Name on at most two lines.
    const QFont nameFont = AppTheme::font(AppTheme::TextRole::BodyStrong);
    const int nameTop = pic.bottom() + kTilePadding;
    const QRect nameBox(pic.left(), nameTop, pic.width(), 2 * QFontMetrics(nameFont).height());
    p->setPen(AppTheme::ink);
    drawWrapped(p, nameBox, product->displayName(), nameFont, option.direction, 2);

    // Price at the start, the add mark at the end.
    const int rowH = kAddMark;
    const QRect bottom(pic.left(), static_cast<int>(card.bottom()) - pad - rowH, pic.width(), rowH);
    const QRect mark = rtl ? QRect(bottom.left(), bottom.top(), rowH, rowH)
                           : QRect(bottom.right() - rowH + 1, bottom.top(), rowH, rowH);
    const QRect price = rtl ? bottom.adjusted(rowH + kTilePadding, 0, 0, 0) : bottom.adjusted(0, 0, -rowH - kTilePadding, 0);
    p->setPen(out ? AppTheme::muted : AppTheme::primary);
    const QFont priceFont = AppTheme::font(AppTheme::TextRole::Figure);
    p->setFont(priceFont);
    p->drawText(price, (rtl ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                QFontMetrics(priceFont).elidedText(display_.money(product->price), Qt::ElideRight, price.width()));
    QPainterPath markPath;
    markPath.addEllipse(QRectF(mark));
    const QColor markTone = out ? AppTheme::hint : AppTheme::primary;
    p->fillPath(markPath, hover ? markTone : AppTheme::tileBg(markTone));
    const int iconPx = AppTheme::size::iconXs;
    const QPixmap icon = app_icon::pixmap(out ? QStringLiteral("dismiss") : QStringLiteral("add"), iconPx,
                                          hover ? AppTheme::onPrimary : markTone, p->device()->devicePixelRatioF());
    p->drawPixmap(QRect(mark.center().x() - iconPx / 2 + 1, mark.center().y() - iconPx / 2 + 1, iconPx, iconPx), icon);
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
    connect(this, &QListView::activated, this, [this, choose](const QModelIndex& index) {
        // A click already chose the tile; activation is the keyboard's Enter.
        if (!(QGuiApplication::mouseButtons() & Qt::LeftButton)) choose(index);
    });
    fitColumns();
}

void ProductGrid::setProducts(std::shared_ptr<const std::vector<PosProduct>> products) {
    model_->setProducts(std::move(products));
    scrollToTop();
}

void ProductGrid::setDisplay(const counter_rules::Display& display) {
    delegate_->setDisplay(display);
    viewport()->update();
}

QRect ProductGrid::tileRect(int row) const { return visualRect(model_->index(row)); }

void ProductGrid::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    fitColumns();
}

void ProductGrid::fitColumns() {
    using namespace terminal_style;
    const int width = qMax(1, viewport()->width() - kTileGap);
    const int cell = kTileMaxWidth + kTileGap;
    const int columns = qMax(1, (width + cell - 1) / cell);
    const int tile = qMin(kTileMaxWidth + kTileGap, width / columns);
    const QSize grid(tile, kTileHeight + kTileGap);
    if (gridSize() != grid) setGridSize(grid);
}
