/*
 * Builds the root window, a right-to-left column with the title bar above a navigator that starts
 * on the intro screen. The navigator is registered as both the app-wide navigator and the message
 * host. The title bar refreshes on every page change, and each appearance tick repaints the window
 * and then rebuilds its whole tree.
 */
#include "kavrel_app.h"

#include <QTimer>
#include <QVBoxLayout>

#include "ui/app_appearance.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "screens/auth/intro_screen.h"
#include "widgets/window_title_bar.h"

KavrelApp::KavrelApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("kavrelApp"));
    setWindowTitle(QStringLiteral("كافريل"));
    setLayoutDirection(Qt::RightToLeft);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    titleBar_ = new WindowTitleBar;
    navigator_ = new Navigator;
    navigator_->setObjectName(QStringLiteral("rootNavigator"));
    col->addWidget(titleBar_);
    col->addWidget(navigator_, 1);

    notifications::setAppNavigator(navigator_);
    notifications::setAppMessenger(navigator_);
    connect(&AppAppearance::instance(), &AppAppearance::themeTickChanged, this,
            [this] { repaintAll(); });
    // Every page change may follow a sign-in or sign-out: the store name is re-read.
    connect(navigator_, &Navigator::currentPageChanged, titleBar_, &WindowTitleBar::refresh);

    (void)navigator_->push(new IntroScreen);
}

KavrelApp::~KavrelApp() {
    // The global navigator is cleared only while it still points at this window's navigator, so a
    // newer registration stays in place.
    if (notifications::appNavigator() == navigator_) notifications::setAppNavigator(nullptr);
}

void KavrelApp::repaintAll() {
    update();
    // The rebuild runs on a later turn of the event loop, not inside the appearance signal's
    // handler.
    QTimer::singleShot(0, this, [this] { appearance::rebuildAll(this); });
}
