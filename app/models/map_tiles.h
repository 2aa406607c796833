#pragma once

#include <QRectF>
#include <QString>
#include <vector>

// The web map's arithmetic: Web-Mercator projection onto 256-pixel raster tiles in the
// usual zoom/x/y scheme, which tiles cover a view, and where the tiles come from.
namespace map_tiles {

constexpr int kTileSize = 256;
constexpr int kMinZoom = 5;
constexpr int kMaxZoom = 18;

// Tile coordinates (fractional) at zoom z, and back.
double lngToX(double lng, int z);
double latToY(double lat, int z);
double xToLng(double x, int z);
double yToLat(double y, int z);

int clampZoom(int z);
// Into [-180, 180): a map dragged around the world comes back to the same meridians.
double normaliseLng(double lng);

struct LatLng {
    double lat = 0;
    double lng = 0;
};

// The centre after the map content moved by (dx, dy) pixels: dragging right moves west.
LatLng pan(LatLng centre, int zoom, double dx, double dy);

struct PlacedTile {
    int z = 0;
    int x = 0;  // wrapped into 0 .. 2^z - 1
    int y = 0;  // always inside 0 .. 2^z - 1
    QRectF box; // where it stands in the view
};

// The tiles that cover a width x height view centred on `centre` with a margin of more than
// one tile each side; rows above the top or below the bottom of the world are left out.
std::vector<PlacedTile> layout(double width, double height, LatLng centre, int zoom);

// Where tiles come from: KAVREL_TILE_BASE when set; in development (KAVREL_API_ORIGIN set)
// the local server's "/tiles/"; otherwise the public OpenStreetMap standard layer.
QString tileBase();
// Base + "z/x/y.png" (a "/" is put between them when the base lacks one).
QString tileUrl(const QString& base, int z, int x, int y);
// The credit the tile layer asks for.
QString attribution();

}  // namespace map_tiles
