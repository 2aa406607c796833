// The host program: one instance per user session, the main window (created hidden,
// shown on the app module's first frame), the platform facilities, and the event loop.
#include <QApplication>
#include <QElapsedTimer>
#include <QTextStream>
#include <QWidget>
#include <cstdio>

#include "app_entry.h"
#include "first_paint_probe.h"
#include "platform/desktop_platform.h"
#include "single_instance.h"
#include "ui/kavrel_application.h"

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    KavrelApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kavrel"));
    QApplication::setOrganizationName(QStringLiteral("Kavrel"));

    SingleInstance instance(SingleInstance::defaultKey());
    if (!instance.acquire()) {
        // Started from a terminal or a launcher, the person is told why no new window
        // came up.
        std::printf("%s\n", instance.raisedFirst()
                                ? "Kavrel is already running: its window was brought to the front."
                                : "Kavrel is already running.");
        std::fflush(stdout);
        return 0;
    }

    QWidget window;
    window.setObjectName(QStringLiteral("mainWindow"));
    window.setWindowTitle(QStringLiteral("Kavrel POS"));
    window.setGeometry(10, 10, 1280, 720);  // logical pixels; Qt applies the display scale

    const bool exitAfterFirstFrame = qEnvironmentVariableIsSet("KAVREL_EXIT_AFTER_FIRST_FRAME");
    FirstPaintProbe probe(&clock, exitAfterFirstFrame, qEnvironmentVariableIsSet(FirstPaintProbe::kMeasureEnv));
    window.installEventFilter(&probe);
    // A later start asks this one to raise its window: there is one to raise from now on.
    probe.afterPaint = [&instance] { instance.listen(); };

    auto markReady = platform::registerDesktop(&window);
    QObject::connect(&instance, &SingleInstance::raiseRequested, &window, [&window] {
        if (window.isMinimized()) window.showNormal();
        else window.show();
        // Window managers bring a window forward on an activation request more readily
        // than on raise() alone.
        window.setWindowState((window.windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
        window.raise();
        window.activateWindow();
        std::printf("instance: raised\n");
        std::fflush(stdout);
    });

    kavrel::HostBridge bridge;
    bridge.window = &window;
    for (int i = 1; i < argc; ++i) bridge.args.emplace_back(argv[i]);
    bridge.onFirstFrame = [&window, markReady] {
        markReady();
        if (!window.isVisible()) window.show();
    };
    kavrel::appMain(bridge);
    return app.exec();
}
