// The floor of bench_cold_start: a bare Qt Widgets window, started and shown the way the host
// program shows its own (1280 x 720, first paint reported on standard output, then exit).
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>
#include <cstdio>

namespace {

class FirstPaint : public QObject {
public:
    explicit FirstPaint(QElapsedTimer* clock) : clock_(clock) {}

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!done_ && event->type() == QEvent::Paint) {
            done_ = true;
            std::printf("first-frame-ms=%lld\n", static_cast<long long>(clock_->elapsed()));
            std::fflush(stdout);
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return false;
    }

private:
    QElapsedTimer* clock_;
    bool done_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Kavrel POS"));
    window.setGeometry(10, 10, 1280, 720);
    FirstPaint probe(&clock);
    window.installEventFilter(&probe);
    window.show();
    return app.exec();
}
