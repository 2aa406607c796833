// The floor of bench_cold_start: a bare Qt Widgets window, started and shown the way the host
// program shows its own (1280 x 720, first paint reported on standard output, then exit).
//
// With the argument --arabic-label the window holds one Arabic label, laid out right to left,
// so its first frame waits for the system's fonts as the program's does. That is not the floor:
// it tells how much of the program's start is the cost of showing any text at all.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>
#include <cstring>

#include "first_paint_probe.h"

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavrel POS"));
    window.setGeometry(10, 10, 1280, 720);
    if (argc > 1 && std::strcmp(argv[1], "--arabic-label") == 0) {
        window.setLayoutDirection(Qt::RightToLeft);
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(new QLabel(QStringLiteral("كافريل — نقطة البيع")), 0, Qt::AlignTop);
    }
    FirstPaintProbe probe(&clock, /*exitAfter=*/true);
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
