// The floor of bench_cold_start: a bare Qt Widgets window, started and shown the way the host
// program shows its own (1280 x 720, first paint reported on standard output, then exit).
#include <QApplication>
#include <QElapsedTimer>
#include <QWidget>

#include "first_paint_probe.h"

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavrel POS"));
    window.setGeometry(10, 10, 1280, 720);
    FirstPaintProbe probe(&clock, /*exitAfter=*/true);
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
