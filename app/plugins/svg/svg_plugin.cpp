// Vector drawings (the icons and the flags) with Qt's SVG module.
#include <QPainter>
#include <QSvgRenderer>

#include "platform/desktop_plugins.h"

namespace {

class QtSvg final : public desktop_plugins::Svg {
public:
    bool render(const QString& path, QPainter& painter, const QRectF& target) override {
        QSvgRenderer renderer(path);
        if (!renderer.isValid()) return false;
        renderer.render(&painter, target);
        return true;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static QtSvg svg;
    return static_cast<desktop_plugins::Svg*>(&svg);
}
