#include "ui/app_appearance.h"

#include <QWidget>

AppAppearance& AppAppearance::instance() {
    static AppAppearance a;
    return a;
}

QCoro::Task<> AppAppearance::load() { co_return; }

void AppAppearance::onPlatformBrightness() {
    // Applying an appearance does nothing on this platform, even when following the system.
}

namespace appearance {
void rebuildAll(QWidget* root) {
    if (!root) return;
    for (QWidget* w : root->findChildren<QWidget*>()) w->update();
    root->update();
}
}  // namespace appearance
