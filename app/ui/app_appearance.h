#pragma once

#include <QCoroTask>
#include <QObject>

class QWidget;

// The appearance state. This platform always uses the light theme; the tick exists
// so the root view still rebuilds should it ever change.
class AppAppearance : public QObject {
    Q_OBJECT
public:
    enum class Mode { Light, Dark, System };

    static AppAppearance& instance();
    static QCoro::Task<> load();
    static void onPlatformBrightness();

    Mode mode() const { return mode_; }
    int themeTick() const { return tick_; }

Q_SIGNALS:
    void themeTickChanged(int tick);

private:
    Mode mode_ = Mode::Light;
    int tick_ = 0;
};

namespace appearance {
// Marks every widget below `root` for repainting.
void rebuildAll(QWidget* root);
}  // namespace appearance
