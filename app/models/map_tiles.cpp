/*
 * Converts between degrees and fractional Web-Mercator tile coordinates and lays out the tiles
 * around a view centre. pan converts the centre to tile units, shifts it by the pixel offset and
 * converts back. layout places each tile relative to the fractional centre, so the view can fall
 * between tile edges. tileBase and tileUrl build the addresses the tiles are fetched from.
 */
#include "models/map_tiles.h"

#include <QtGlobal>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace map_tiles {

namespace {

// There are 2^z tiles along each side at zoom z; ldexp computes that power exactly.
double tiles(int z) { return std::ldexp(1.0, z); }

constexpr double kPi = std::numbers::pi;

}  // namespace

double lngToX(double lng, int z) { return (lng + 180.0) / 360.0 * tiles(z); }

double latToY(double lat, int z) {
    const double phi = lat * kPi / 180.0;
    // At latitude 0, tan is 0 and 1/cos is 1, so the log is 0 and y is half of 2^z, the middle
    // row. The value grows without bound towards the poles.
    return (1.0 - std::log(std::tan(phi) + 1.0 / std::cos(phi)) / kPi) / 2.0 * tiles(z);
}

double xToLng(double x, int z) { return x / tiles(z) * 360.0 - 180.0; }

double yToLat(double y, int z) {
    const double n = kPi - 2.0 * kPi * y / tiles(z);
    // (e^n - e^-n) / 2 is sinh n, and atan(sinh n) inverts the projection used by latToY.
    return std::atan((std::exp(n) - std::exp(-n)) / 2.0) * 180.0 / kPi;
}

int clampZoom(int z) { return std::clamp(z, kMinZoom, kMaxZoom); }

double normaliseLng(double lng) {
    if (!std::isfinite(lng)) return lng;
    // fmod keeps the sign of its first argument, so a negative remainder is lifted by 360. For
    // example, -190 gives fmod(-10, 360) = -10, then 350, then 170.
    double r = std::fmod(lng + 180.0, 360.0);
    if (r < 0) r += 360.0;
    return r - 180.0;
}

LatLng pan(LatLng centre, int zoom, double dx, double dy) {
    // Dividing by kTileSize turns the pixel offset into tile units at this zoom before it is
    // subtracted.
    const double x = lngToX(centre.lng, zoom) - dx / kTileSize;
    const double y = latToY(centre.lat, zoom) - dy / kTileSize;
    return LatLng{yToLat(y, zoom), xToLng(x, zoom)};
}

std::vector<PlacedTile> layout(double width, double height, LatLng centre, int zoom) {
    const int z = zoom;
    // n is the count of tiles along each side; layout takes the zoom as given and does not clamp
    // it.
    const int64_t n = int64_t(1) << z;
    const double cx = lngToX(centre.lng, z);
    const double cy = latToY(centre.lat, z);
    const int cols = int(std::ceil(width / kTileSize));
    const int rows = int(std::ceil(height / kTileSize));
    // The first column starts (cols + 2) / 2 tiles left of the centre, and the loops run cols + 3
    // wide. For example, a 600-pixel width gives cols 3, x0 = floor(cx - 2.5) and six columns.
    const int64_t x0 = int64_t(std::floor(cx - (cols + 2) / 2.0));
    const int64_t y0 = int64_t(std::floor(cy - (rows + 2) / 2.0));
    std::vector<PlacedTile> out;
    out.reserve(size_t(cols + 3) * size_t(rows + 3));
    for (int i = 0; i <= cols + 2; ++i) {
        for (int j = 0; j <= rows + 2; ++j) {
            const int64_t tx = x0 + i, ty = y0 + j;
            if (ty < 0 || ty >= n) continue;
            // The double modulo wraps negative columns too: with n = 32, tx = -1 becomes 31.
            const int64_t wrapped = ((tx % n) + n) % n;
            // The box uses the unwrapped tx, so a tile past the antimeridian still stands beside
            // its neighbours on screen.
            const QRectF box((double(tx) - cx) * kTileSize + width / 2, (double(ty) - cy) * kTileSize + height / 2,
                             kTileSize, kTileSize);
            out.push_back(PlacedTile{z, int(wrapped), int(ty), box});
        }
    }
    return out;
}

QString tileBase() {
    // An explicit tile base wins over the development origin, which wins over the public default.
    const QString set = qEnvironmentVariable("KAVREL_TILE_BASE").trimmed();
    if (!set.isEmpty()) return set;
    const QString origin = qEnvironmentVariable("KAVREL_API_ORIGIN").trimmed();
    if (!origin.isEmpty()) return origin + QStringLiteral("/tiles/");
    return QStringLiteral("https://tile.openstreetmap.org/");
}

QString tileUrl(const QString& base, int z, int x, int y) {
    QString b = base;
    // For example, a base of "host/tiles" becomes "host/tiles/" before "z/x/y.png" is appended.
    if (!b.endsWith(QLatin1Char('/'))) b += QLatin1Char('/');
    return b + QStringLiteral("%1/%2/%3.png").arg(z).arg(x).arg(y);
}

QString attribution() { return QStringLiteral("© OpenStreetMap"); }

}  // namespace map_tiles
