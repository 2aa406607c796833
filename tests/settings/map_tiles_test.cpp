// The map's arithmetic: projection both ways, which tiles cover a view, the wrap of x
// around the world and the rows that do not exist, and the longitude saved.

#include <gtest/gtest.h>

#include <QSet>
#include <cmath>

#include "models/map_tiles.h"

namespace map_tiles_test {
namespace {

using namespace map_tiles;

TEST(MapTiles, ProjectionGoesThereAndBack) {
    struct Case {
        double lat, lng;
        int z;
        double x, y;
    };
    // Tile coordinates of known places: Null Island, Damascus, the date line.
    for (const Case& c : {Case{0, 0, 5, 16, 16}, Case{0, -180, 12, 0, 2048}, Case{0, 180, 12, 4096, 2048},
                          Case{33.5138, 36.2765, 12, 2460.746, 1642.877}}) {
        EXPECT_NEAR(lngToX(c.lng, c.z), c.x, 0.01) << c.lat << "," << c.lng;
        EXPECT_NEAR(latToY(c.lat, c.z), c.y, 0.01) << c.lat << "," << c.lng;
        EXPECT_NEAR(xToLng(lngToX(c.lng, c.z), c.z), c.lng, 1e-9);
        EXPECT_NEAR(yToLat(latToY(c.lat, c.z), c.z), c.lat, 1e-9);
    }
    // Dragging right moves the centre west by the pixels' share of a tile.
    const LatLng moved = pan({33.5138, 36.2765}, 12, 256, 0);
    EXPECT_NEAR(lngToX(moved.lng, 12), lngToX(36.2765, 12) - 1, 1e-9);
    EXPECT_NEAR(moved.lat, 33.5138, 1e-9);
}

TEST(MapTiles, TheViewIsCoveredWithAMarginAndXWraps) {
    const auto tiles = layout(1280, 800, {33.5138, 36.2765}, 12);
    // (cols + 3) x (rows + 3) positions, all inside the world here.
    EXPECT_EQ(tiles.size(), size_t((5 + 3) * (4 + 3)));
    const QRectF view(0, 0, 1280, 800);
    QRectF covered;
    for (const auto& t : tiles) covered = covered.united(t.box);
    EXPECT_TRUE(covered.adjusted(256, 256, -256, -256).contains(view)) << "a full tile of margin on each side";

    // Across the date line the columns come back from the other edge of the world.
    for (int z : {5, 12, 18}) {
        const auto edge = layout(1280, 800, {10, 179.9999}, z);
        const int n = 1 << z;
        QSet<int> xs;
        for (const auto& t : edge) {
            EXPECT_GE(t.x, 0);
            EXPECT_LT(t.x, n);
            xs.insert(t.x);
        }
        EXPECT_TRUE(xs.contains(0) && xs.contains(n - 1)) << z;
    }
}

TEST(MapTiles, RowsOutsideTheWorldAreNeverAsked) {
    for (int z = kMinZoom; z <= kMaxZoom; ++z) {
        const int n = 1 << z;
        for (double lat : {85.0, -85.0, 0.0}) {
            const auto tiles = layout(1280, 800, {lat, 0}, z);
            EXPECT_FALSE(tiles.empty());
            for (const auto& t : tiles) {
                EXPECT_GE(t.y, 0) << z << " " << lat;
                EXPECT_LT(t.y, n) << z << " " << lat;
                EXPECT_EQ(t.z, z);
            }
        }
    }
    EXPECT_EQ(clampZoom(4), 5);
    EXPECT_EQ(clampZoom(19), 18);
    EXPECT_EQ(clampZoom(12), 12);
    EXPECT_EQ(tileUrl(QStringLiteral("http://127.0.0.1:9/tiles"), 12, 2460, 1645),
              QStringLiteral("http://127.0.0.1:9/tiles/12/2460/1645.png"));
}

TEST(MapTiles, LongitudesComeBackIntoTheWorld) {
    struct Case {
        double in, out;
    };
    for (const Case& c : {Case{36.2765, 36.2765}, Case{180, -180}, Case{-180, -180}, Case{190, -170}, Case{-190, 170},
                          Case{540, -180}, Case{-540.5, 179.5}, Case{719.25, -0.75}}) {
        EXPECT_NEAR(normaliseLng(c.in), c.out, 1e-9) << c.in;
        EXPECT_GE(normaliseLng(c.in), -180.0);
        EXPECT_LT(normaliseLng(c.in), 180.0);
    }
}

}  // namespace
}  // namespace map_tiles_test
