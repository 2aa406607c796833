/*
 * Keeps one hidden Reloader child per page that holds the current reload. The first setReload call
 * creates it along with an F5 shortcut wired to it; later calls only swap the function. The
 * app-bar button is made once, on the first call that asks for it. Both triggers go through run(),
 * which does nothing while no reload is set.
 */
#include "kit/reload.h"

#include <QPushButton>
#include <QShortcut>

#include "ui/app_icon.h"
#include "kit/page.h"
#include "ui/theme.h"

namespace kit {

namespace {

// Holds the page's reload; the shortcut and the action call through it.
class Reloader : public QObject {
public:
    explicit Reloader(Page* page) : QObject(page) { setObjectName(QStringLiteral("pageReloader")); }
    std::function<void()> reload;
    QPushButton* action = nullptr;
    void run() const {
        if (!reload) return;
        // Calling a copy keeps the running function alive if it calls setReload and replaces
        // reloader->reload mid-call.
        auto call = reload;
        call();
    }
};

}  // namespace

void setReload(Page* page, std::function<void()> reload, RefreshAction action) {
    // Found by name among direct children only, so repeated calls reuse one reloader and one
    // shortcut.
    auto* reloader = page->findChild<Reloader*>(QStringLiteral("pageReloader"), Qt::FindDirectChildrenOnly);
    if (!reloader) {
        reloader = new Reloader(page);
        auto* f5 = new QShortcut(QKeySequence::Refresh, page);
        // F5 fires only while the focus is inside this page.
        f5->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(f5, &QShortcut::activated, reloader, [reloader] { reloader->run(); });
    }
    reloader->reload = std::move(reload);
    // A later call with None keeps a button made earlier.
    if (action == RefreshAction::AppBar && !reloader->action) {
        auto* button = new QPushButton;
        button->setObjectName(QStringLiteral("pageRefresh"));
        button->setProperty("kind", "text");
        button->setToolTip(QStringLiteral("تحديث"));
        button->setAccessibleName(QStringLiteral("تحديث"));
        button->setCursor(Qt::PointingHandCursor);
        button->setIcon(app_icon::icon(QStringLiteral("arrow_clockwise"), AppTheme::ink, AppTheme::size::icon));
        button->setIconSize(QSize(AppTheme::size::icon, AppTheme::size::icon));
        button->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
        QObject::connect(button, &QPushButton::clicked, reloader, [reloader] { reloader->run(); });
        reloader->action = button;
        page->addAction(button);
    }
}

}  // namespace kit
