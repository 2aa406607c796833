// The app module's entry point: brings the module up in a fixed order, then runs the
// root view. Everything after appMain() returns runs on the event loop.
#include <QApplication>
#include <QCoroTimer>
#include <QDebug>
#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include "app_entry.h"
#include "core/api_client.h"
#include "ui/app_appearance.h"
#include "core/async.h"
#include "core/attempt.h"
#include "models/lesson.h"
#include "screens/guidance/coach.h"
#include "screens/guidance/page_help.h"
#include "core/crash_guard.h"
#include "core/desktop_log.h"
#include "core/export_files.h"
#include "core/first_frame.h"
#include "core/formatters.h"
#include "core/paths.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "services/offline_store.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "ui/snack.h"
#include "startup.h"
#include "ui/kavrel_application.h"
#include "ui/font_warmup.h"
#include "ui/theme.h"
#include "kavrel_app.h"
#include "platform/platform.h"
#include "screens/screen_registry.h"
#include "services/instagram_follow.h"
#include "screens/auth/auth_routes.h"

namespace startup {

bool shouldMaximize(const std::function<QRect()>& workArea) {
    try {
        const QRect area = workArea();
        return area.width() < 1320 || area.height() < 860;
    } catch (...) {
        return false;
    }
}

QString startLogLine() {
    QString line = QStringLiteral("start · logged-in=") +
                   (ApiClient::isSignedIn() ? QStringLiteral("true") : QStringLiteral("false"));
    if (const auto note = SafePrefsStore::recoveryNote()) {
        line += QStringLiteral(" · prefs recovered: ") + *note;
    }
    return line;
}

void installErrorHooks() {
    // Installed once: a second install would hand the hook itself as the one to chain to,
    // and the first critical message would recurse until the stack ran out.
    static QtMessageHandler previous = nullptr;
    static bool installed = false;
    if (!installed) {
        installed = true;
        previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& ctx, const QString& msg) {
                if (type == QtCriticalMsg || type == QtFatalMsg) {
                    DesktopLog::write(QStringLiteral("Framework error: ") + msg);
                }
                if (previous) previous(type, ctx, msg);
            });
    }
    async::setUncaughtHandler([](const QString& error, const QString& stack) {
        qDebug().noquote() << QStringLiteral("Unhandled zone error أثناء الإقلاع: ") + error;
        DesktopLog::write(QStringLiteral("Unhandled: ") + error + QStringLiteral(" · ") + stack);
    });
}

// After a run that never closed: the log says so, and so does the counter, with the sales
// that are kept on the device (every queued sale survives a crash).
QCoro::Task<> reportUncleanEnd() {
    DesktopLog::write(QStringLiteral("previous run ended unexpectedly"));
    auto reading = OfflineStore::queue();
    auto read = async::attempt(std::move(reading));
    const auto ops = co_await std::move(read);
    int kept = 0;
    if (ops) {
        for (const PendingOp& op : *ops) kept += op.type == QLatin1String("sale") ? 1 : 0;
    }
    common::showAppSnack(crash_guard::uncleanEndNotice(kept), common::SnackOptions{AppTheme::warning, true, 8000});
}

QCoro::Task<> onUnauthorized() {
    // A lost session ends even when the device's data cannot be written (the failure is in
    // the log); the queue is kept either way.
    auto clearing = async::attempt(OfflineStore::clearAll(/*keepQueue=*/true));
    (void)co_await std::move(clearing);
    co_await ApiClient::clearSession();
    if (Navigator* nav = notifications::appNavigator()) {
        async::spawn(nav->pushAndRemoveAll(screens::open(routes::Login{})));
    }
}

void installApiHooks() {
    ApiClient::onUnauthorized = [] { async::spawn(onUnauthorized()); };
    ApiClient::onTasksCompleted = &onTasksCompleted;
}

void onTasksCompleted(const std::vector<Json>& tasks) {
    for (const Json& task : tasks) {
        const QString title = formatters::asString(json::field(task, "title"));
        if (title.isEmpty()) continue;
        if (!notifications::appMessenger()) continue;
        common::showAppSnack(QStringLiteral("✓ اكتملت مهمّة: ") + title,
                             common::SnackOptions{AppTheme::journeyGreen, true, 4000});
    }
}

QCoro::Task<> setUpWindow() {
    try {
        auto& wm = platform::windowManager();
        co_await wm.ensureInitialized();
        const bool maximize =
            shouldMaximize([] { return platform::display().primaryWorkArea(); });
        platform::WindowOptions options;
        options.size = QSize(1280, 820);
        options.minimumSize = QSize(900, 560);
        options.center = true;
        options.title = QString::fromUtf8("كافريل — نقطة البيع");
        options.hideTitleBar = true;
        async::spawn(wm.waitUntilReadyToShow(options, [maximize]() -> QCoro::Task<> {
            auto& w = platform::windowManager();
            if (maximize) co_await w.maximize();
            co_await w.show();
            co_await w.focus();
        }));
    } catch (const std::exception& e) {
        qDebug().noquote() << QString::fromUtf8("فشل تهيئة نافذة سطح المكتب: ") + QString::fromUtf8(e.what());
    }
}

QCoro::Task<> initNonCriticalServices() {
    try {
        co_await NotificationService::instance().init();
        if (ApiClient::isSignedIn()) co_await NotificationService::instance().registerToken();
    } catch (const std::exception& e) {
        qDebug().noquote() << QString::fromUtf8("فشل تهيئة الخدمات الثانوية بعد الإقلاع: ") +
                                  QString::fromUtf8(e.what());
    }
}

namespace {

// Everything the start asked to write goes to disk once the root view has painted, in the
// order asked.
class FirstPaintRelease : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            first_frame::release();
            deleteLater();
        }
        return false;
    }
};

void releaseWritesOnFirstPaint(QWidget* root) { root->installEventFilter(new FirstPaintRelease(root)); }

}  // namespace

// What the start leaves until its first frame is on the screen: the window's show only asks
// for that frame, so this waits for it to be painted. The counter's database is opened here (an
// earlier version's catalogue moved into it, a returning user's file checked whole), the
// preferences and the run's mark are written here, and the fonts warmed: none of it is in the
// first frame, and all of it would delay it.
QCoro::Task<> afterFirstFrame() {
    co_await first_frame::passed();
    // And one turn of the event loop more: the painted frame goes out to the screen first.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    // The first write of the preferences file comes after the first frame.
    async::spawn(InstagramFollow::saveOpens());
    async::spawn(OfflineStore::moveOldData());
    // Exports of the last run were handed over then; they do not stay on the disk.
    export_files::removeOld();
    font_warmup::start();
    const QString dir = paths::appSupportDir();
    if (crash_guard::markRunning(dir)) async::spawn(reportUncleanEnd());
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, qApp, [dir] { crash_guard::clearMark(dir); });
}

QCoro::Task<> run(kavrel::HostBridge host) {
    co_await DesktopLog::init();
    if (DesktopLog::isOn()) crash_guard::install(DesktopLog::filePath());
    installErrorHooks();
    co_await setUpWindow();
    try {
        co_await ApiClient::restore();
    } catch (const std::exception& e) {
        const QString err = QString::fromUtf8(e.what());
        qDebug().noquote() << QString::fromUtf8("فشل استعادة الجلسة: ") + err;
        DesktopLog::write(QString::fromUtf8("restore failed: ") + err);
    }
    DesktopLog::write(startLogLine());
    Coach::install();
    Coach::onPlay = [](QWidget*, const Lesson& lesson) { return page_help::playTutorial(lesson.raw); };
    installApiHooks();
    co_await AppAppearance::load();
    co_await InstagramFollow::countOpen();

    // The root view fills the host's window.
    QPointer<QWidget> window = host.window;
    if (window) {
        auto* root = new KavrelApp(window);
        if (!window->layout()) {
            auto* layout = new QVBoxLayout(window);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        window->layout()->addWidget(root);
        releaseWritesOnFirstPaint(root);
        root->show();
        platform::setNotice([](const QString& text) { common::showAppSnack(text); });
    }
    // Without a window there is no frame to wait for.
    if (!window) first_frame::release();
    auto firstFrame = host.onFirstFrame;
    QTimer::singleShot(0, [firstFrame] {
        if (firstFrame) firstFrame();
        async::spawn(afterFirstFrame());
    });
    async::spawn(initNonCriticalServices());
}

}  // namespace startup

namespace kavrel {

void appMain(HostBridge& host) {
    // Held from before the first preference is read, so that no start-up step writes first.
    first_frame::hold();
    Prefs::install(std::make_shared<SafePrefsStore>());
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        AppTheme::applyTo(*app);
        // Recent sales are folded from the write-ahead log into the main file before the end.
        QObject::connect(app, &QCoreApplication::aboutToQuit, [] { OfflineStore::close(); });
    }
    app_locale::installArabic();
    async::spawn(startup::run(host));
}

}  // namespace kavrel
