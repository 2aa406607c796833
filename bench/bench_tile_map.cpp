// The store location map: one frame of a 1280 x 800 view while panning, with every tile
// already in memory, at zooms 5 to 18 (target: under 4 ms a frame).

#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "models/map_tiles.h"
#include "widgets/tile_map.h"

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 800;

// Decoded tiles as the picture cache holds them, one per address ever asked.
class TileStore {
public:
    std::optional<QImage> operator()(const QString& url) {
        auto it = tiles_.find(url);
        if (it == tiles_.end()) {
            QImage tile(map_tiles::kTileSize, map_tiles::kTileSize, QImage::Format_ARGB32_Premultiplied);
            tile.fill(QColor::fromHsv(int(qHash(url) % 360), 40, 230));
            it = tiles_.insert(url, tile);
        }
        return *it;
    }

private:
    QHash<QString, QImage> tiles_;
};

void BM_MapFrameWhilePanning(benchmark::State& state) {
    const int zoom = int(state.range(0));
    const QString base = QStringLiteral("http://127.0.0.1:1/tiles/");
    QImage frame(kWidth, kHeight, QImage::Format_ARGB32_Premultiplied);
    TileStore store;
    TileLookup lookup = [&store](const QString& url) { return store(url); };
    map_tiles::LatLng centre{33.5138, 36.2765};
    // Warm the store over the whole path the pan takes.
    for (int i = 0; i < 400; ++i) {
        centre = map_tiles::pan(centre, zoom, 7, 3);
        for (const auto& t : map_tiles::layout(kWidth, kHeight, centre, zoom)) (void)store(map_tiles::tileUrl(base, t.z, t.x, t.y));
    }
    centre = {33.5138, 36.2765};
    int step = 0;
    for (auto _ : state) {
        centre = map_tiles::pan(centre, zoom, 7, 3);
        if (++step == 400) {
            step = 0;
            centre = {33.5138, 36.2765};
        }
        const auto tiles = map_tiles::layout(kWidth, kHeight, centre, zoom);
        QPainter p(&frame);
        paintTiles(p, QSizeF(kWidth, kHeight), tiles, base, lookup);
        p.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel("zoom " + std::to_string(zoom));
}
BENCHMARK(BM_MapFrameWhilePanning)->DenseRange(5, 18, 1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
