/*
 * Shows a draggable raster map: relayout asks map_tiles for the tiles covering the widget at the
 * current centre and zoom, requests uncached ones from the picture cache and cancels those that
 * left the view, while paintEvent draws cached tiles through paintTiles, then the centre pin and
 * the credit. Drags pan the centre and emit moved; the two buttons step the zoom. loading_,
 * failed_ and requested_ keep each tile URL's fetch state across relayouts.
 */
#include "widgets/tile_map.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include "core/api_client.h"
#include "ui/app_icon.h"
#include "ui/theme.h"
#include "widgets/capped_network_image.h"

namespace {

const QColor kMapBackground = QColor::fromRgba(0xFFEDEDED);
const QColor kPinShadow = QColor::fromRgba(0x42000000);
const QColor kCreditFill = QColor::fromRgba(0xCCFFFFFF);
constexpr int kPin = 42;
constexpr int kPinGap = 34;  // empty space under the pin: its point stands on the centre
constexpr int kZoomButton = 36;
constexpr int kZoomIcon = 20;
constexpr int kEdge = 10;
constexpr int kButtonGap = 6;
constexpr double kCreditPx = 11;

// Tiles are cached by URL alone in natural mode, so relayout, tilesShown and painting all find the
// same entry.
image_cache::Key keyFor(const QString& url) {
    image_cache::Key key;
    key.url = url;
    key.mode = image_cache::Key::Mode::Natural;
    return key;
}

}  // namespace

void paintTiles(QPainter& p, QSizeF size, const std::vector<map_tiles::PlacedTile>& tiles, const QString& base,
                const TileLookup& lookup) {
    p.fillRect(QRectF(QPointF(0, 0), size), kMapBackground);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
    for (const map_tiles::PlacedTile& t : tiles) {
        const std::optional<QImage> image = lookup(map_tiles::tileUrl(base, t.z, t.x, t.y));
        // A tile not yet in the cache is skipped, leaving the background fill in its place.
        if (image) p.drawImage(t.box, *image);
    }
}

TileMap::TileMap(map_tiles::LatLng centre, int zoom, QWidget* parent)
    : QWidget(parent), centre_(centre), zoom_(map_tiles::clampZoom(zoom)), base_(map_tiles::tileBase()) {
    setObjectName(QStringLiteral("tileMap"));
    setMouseTracking(false);
    setCursor(Qt::OpenHandCursor);
    // paintTiles fills the whole widget first, so Qt need not clear it before each paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto makeButton = [this](const QString& name, const QString& tip) {
        auto* b = new QPushButton(this);
        b->setObjectName(name);
        b->setToolTip(tip);
        b->setFixedSize(kZoomButton, kZoomButton);
        b->setIconSize(QSize(kZoomIcon, kZoomIcon));
        b->setCursor(Qt::PointingHandCursor);
        return b;
    };
    zoomIn_ = makeButton(QStringLiteral("mapZoomIn"), QStringLiteral("تكبير"));
    zoomIn_->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::ink, kZoomIcon));
    zoomOut_ = makeButton(QStringLiteral("mapZoomOut"), QStringLiteral("تصغير"));
    // An icon, as the plus: a text "−" falls back to a font without the sign and shows a dot.
    zoomOut_->setIcon(app_icon::icon(QStringLiteral("subtract"), AppTheme::ink, kZoomIcon));
    connect(zoomIn_, &QPushButton::clicked, this, [this] { zoomBy(1); });
    connect(zoomOut_, &QPushButton::clicked, this, [this] { zoomBy(-1); });
}

QString TileMap::userAgent() {
    const QString version = ApiClient::appVersion.value_or(QCoreApplication::applicationVersion());
    // With no app version from the client and an empty application version, the agent ends in
    // "dev".
    return QStringLiteral("Kavrel/") + (version.isEmpty() ? QStringLiteral("dev") : version);
}

int TileMap::tilesShown() const {
    int n = 0;
    for (const auto& t : tiles_)
        if (image_cache::lookup(keyFor(map_tiles::tileUrl(base_, t.z, t.x, t.y)))) ++n;
    return n;
}

void TileMap::panBy(double dx, double dy) {
    centre_ = map_tiles::pan(centre_, zoom_, dx, dy);
    relayout();
    Q_EMIT moved();
}

void TileMap::zoomBy(int step) {
    const int z = map_tiles::clampZoom(zoom_ + step);
    // At a zoom limit the step clamps back to the same zoom and nothing is redone; unlike panning,
    // zooming does not emit moved.
    if (z == zoom_) return;
    zoom_ = z;
    relayout();
}

void TileMap::relayout() {
    tiles_ = map_tiles::layout(width(), height(), centre_, zoom_);
    QSet<QString> wanted;
    QMap<QString, QString> headers;
    headers.insert(QStringLiteral("User-Agent"), userAgent());
    for (const auto& t : tiles_) {
        const QString url = map_tiles::tileUrl(base_, t.z, t.x, t.y);
        wanted.insert(url);
        // A URL that is already loading or was once refused is not requested again, and a cached
        // one needs no load; requested_ records each new request in order, including repeats when
        // a cancelled tile comes back into view.
        if (loading_.contains(url) || failed_.contains(url)) continue;
        const image_cache::Key key = keyFor(url);
        if (image_cache::lookup(key)) continue;
        image_cache::Load* job = image_cache::load(key, headers);
        requested_.push_back(url);
        loading_.insert(url, job);
        connect(job, &image_cache::Load::finished, this, [this, url](const QImage&) {
            loading_.remove(url);
            update();
        });
        connect(job, &image_cache::Load::failed, this, [this, url](const QString&) {
            // A cancelled tile may be wanted again later; a refused one is not asked twice.
            if (loading_.remove(url) > 0) failed_.insert(url);
            update();
        });
    }
    // Tiles that left the view before they arrived are not worth the wait.
    for (auto it = loading_.begin(); it != loading_.end();) {
        if (wanted.contains(it.key())) {
            ++it;
            continue;
        }
        const QString url = it.key();
        it = loading_.erase(it);
        image_cache::cancel(keyFor(url));
    }
    update();
}

void TileMap::placeControls() {
    // Top-left whatever the reading direction: the map's own corner.
    zoomIn_->move(kEdge, kEdge);
    zoomOut_->move(kEdge, kEdge + kZoomButton + kButtonGap);
}

void TileMap::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeControls();
    relayout();
}

void TileMap::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setClipRect(rect());
    paintTiles(p, QSizeF(size()), tiles_, base_,
               [](const QString& url) { return image_cache::lookup(keyFor(url)); });

    // The pin: its box's centre half the gap above the map's centre, so its point is on it.
    p.setRenderHint(QPainter::Antialiasing);
    // In a 300 by 200 map the pin's centre is (150, 83) and its 42-pixel box starts at (129, 62),
    // so the box's bottom sits 4 pixels below the map's centre.
    const QPointF pinCentre(width() / 2.0, height() / 2.0 - kPinGap / 2.0);
    const QRectF pinBox(pinCentre.x() - kPin / 2.0, pinCentre.y() - kPin / 2.0, kPin, kPin);
    const double dpr = devicePixelRatioF();
    const QPixmap shadow = app_icon::pixmap(QStringLiteral("location:filled"), kPin, kPinShadow, dpr);
    // The shadow copy is drawn first, 2 pixels lower, so the pin covers it except along its lower
    // edge.
    p.drawPixmap(pinBox.translated(0, 2).toRect(), shadow);
    p.drawPixmap(pinBox.toRect(), app_icon::pixmap(QStringLiteral("location:filled"), kPin, AppTheme::danger, dpr));

    // The credit the tile layer asks for, bottom-left.
    const QString credit = map_tiles::attribution();
    p.setFont(AppTheme::font(kCreditPx));
    const QFontMetricsF fm(p.font());
    // The credit box hugs the text, 8 pixels wider and 4 taller, and rests on the bottom edge.
    const QRectF creditBox(0, height() - fm.height() - 4, fm.horizontalAdvance(credit) + 8, fm.height() + 4);
    p.fillRect(creditBox, kCreditFill);
    p.setPen(AppTheme::muted);
    p.drawText(creditBox, Qt::AlignCenter, credit);
}

void TileMap::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    dragFrom_ = event->position();
    setCursor(Qt::ClosedHandCursor);
}

void TileMap::mouseMoveEvent(QMouseEvent* event) {
    // With mouse tracking off, moves arrive only while a button is held, and they are ignored
    // unless a left press has set dragFrom_.
    if (!dragFrom_) return;
    const QPointF at = event->position();
    const QPointF d = at - *dragFrom_;
    // Each move pans by the change since the previous event, so dragging 5 pixels right and then 3
    // more pans by 5 and then by 3.
    dragFrom_ = at;
    if (d.isNull()) return;
    panBy(d.x(), d.y());
}

void TileMap::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    dragFrom_.reset();
    setCursor(Qt::OpenHandCursor);
}
