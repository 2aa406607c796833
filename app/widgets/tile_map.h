#pragma once

#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "models/map_tiles.h"

class QPainter;
class QPushButton;

// What the map shows for one tile address: the picture when it is at hand.
using TileLookup = std::function<std::optional<QImage>(const QString& url)>;

// Paints one frame of the map: the background, every placed tile that the lookup has (the
// background where it has none), clipped to `size`.
void paintTiles(QPainter& painter, QSizeF size, const std::vector<map_tiles::PlacedTile>& tiles,
                const QString& base, const TileLookup& lookup);

// A web map laid out from raster tiles: drag to move, plus and minus to zoom. Tiles come
// through the app's picture cache, without the store's token and with the program's name as
// User-Agent; a tile that leaves the view before it arrived is no longer fetched.
class TileMap : public QWidget {
    Q_OBJECT
public:
    TileMap(map_tiles::LatLng centre, int zoom, QWidget* parent = nullptr);

    map_tiles::LatLng centre() const { return centre_; }
    int zoom() const { return zoom_; }
    void panBy(double dx, double dy);
    void zoomBy(int step);
    // Every tile address asked of the network so far, in order.
    const QStringList& requested() const { return requested_; }
    // Tiles of the current view that are shown.
    int tilesShown() const;
    int tilesPlaced() const { return int(tiles_.size()); }
    static QString userAgent();

Q_SIGNALS:
    void moved();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void relayout();
    void placeControls();

    map_tiles::LatLng centre_;
    int zoom_;
    QString base_;
    std::vector<map_tiles::PlacedTile> tiles_;
    QHash<QString, QPointer<QObject>> loading_;
    QSet<QString> failed_;
    QStringList requested_;
    std::optional<QPointF> dragFrom_;
    QPushButton* zoomIn_;
    QPushButton* zoomOut_;
};
