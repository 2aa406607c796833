/*
 * Gives each auth screen test its own running fake store seeded with accounts, an API client
 * pointed at it, an app clock frozen at `now`, and a window whose root navigator hosts pushed
 * pages while every snack text is collected in `snacks`. SetUp must run before anything touches
 * the client or the navigator; TearDown undoes the process-wide settings so the next test starts
 * from the same state. The helpers find widgets by object name, type key by key, press buttons and
 * read back the requests the server logged, so a test drives a screen as a user would and then
 * checks what reached the service.
 */
#pragma once

// A window like the app's (a root navigator that hosts dialogs and snacks) talking to the
// seeded fake store, with the app clock and the countdown ticks under the test's control.

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimeZone>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/api_client.h"
#include "core/clock.h"
#include "fakestore/fakestore.h"
#include "screens/auth/resend_countdown.h"
#include "screens/common/setup_assistant.h"
#include "screens/screen_registry.h"
#include "services/usage_events.h"
#include "support/harness.h"
#include "kit/controls.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "screens/assistant/assistant_routes.h"
#include "screens/pos/pos_routes.h"
#include "screens/shell/shell_routes.h"

namespace auth_test {

using kit::TapCard;

using fakestore::Json;
using fakestore::Request;
using fakestore::Response;

// Prefixes the versioned API root so paths match what the server records, for example
// "/auth/register" becomes "/api/v1/auth/register".
inline std::string api(const std::string& path) { return "/api/v1" + path; }
inline QString q(const std::string& s) { return QString::fromStdString(s); }

class AuthScreensTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        ApiClient::resetForTest();
        ASSERT_TRUE(server.start());
        seeded = std::make_unique<fakestore::SeededStore>(server);
        qputenv("KAVREL_API_ORIGIN", QByteArray::fromStdString(server.origin()));
        qunsetenv("KAVREL_SERVICE_DOMAIN");
        VozurozOrozuv::resetForTest();
        setup_assistant::resetForTest();
        // The countdown re-reads the clock every 5 ms, but its seconds move only when the test
        // moves `now` with advanceSeconds, so a 60-second cooldown is stepped through without
        // waiting.
        ResendCountdown::tickInterval = std::chrono::milliseconds(5);
        now = QDateTime(QDate(2026, 12, 14), QTime(10, 0), Qt::UTC);
        app_clock::setNowForTest([this] { return now; });
        registerStandIns();

        auto screen = harness::makeScreenWindow({1100, 820});
        window = std::move(screen.window);
        root = screen.root;
        // The window is the connection's context, so the connection ends when TearDown resets the
        // window, while the messenger singleton lives on.
        QObject::connect(&SnackMessenger::instance(), &SnackMessenger::snackShown, window.get(),
                         [this](const QString& text) { snacks << text; });
        window->show();
    }

    void TearDown() override {
        // The global navigator and messenger are unhooked before the window is destroyed, and
        // events are drained so deferred deletions finish before the server stops.
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        harness::drainEvents(30);
        SnackMessenger::instance().setTimeScale(1.0);
        VozurozOrozuv::resetForTest();
        server.stop();
        qunsetenv("KAVREL_API_ORIGIN");
        ApiClient::resetForTest();
        // The interval is static and shared by every later test, so the one-second value replaced
        // in SetUp is put back.
        ResendCountdown::tickInterval = std::chrono::milliseconds(1000);
        harness::AppTest::TearDown();
    }

    // The shell, the counter and the assistant stand in as plain pages the tests can name.
    void registerStandIns() {
        auto page = [](const char* name) {
            auto* w = new QWidget;
            w->setObjectName(QString::fromLatin1(name));
            return w;
        };
        screens::registerRoute<routes::Shell>([page](const routes::Shell&) { return page("testShell"); });
        screens::registerRoute<routes::Pos>([page](const routes::Pos&) { return page("testPos"); });
        // Keeps the route's setupMode as a property, so a test can check which mode a registration
        // opened the assistant in.
        screens::registerRoute<routes::Assistant>([page](const routes::Assistant& r) {
            QWidget* w = page("testAssistant");
            w->setProperty("setupMode", r.setupMode);
            return w;
        });
    }

    void show(QWidget* page) {
        (void)root->push(page);
        harness::drainEvents(10);
    }

    template <typename T = QWidget>
    T* find(const QString& name) const {
        return window->findChild<T*>(name);
    }

    static void waitUntil(const std::function<bool()>& condition, int ms = 8000) {
        ASSERT_TRUE(QTest::qWaitFor(condition, ms));
    }

    // Fails rather than clicking a hidden or disabled button, so a press a user could not make
    // never lets a test pass.
    void click(const QString& name) {
        auto* b = find<QPushButton>(name);
        ASSERT_NE(b, nullptr) << name.toStdString();
        ASSERT_TRUE(b->isVisible() && b->isEnabled()) << name.toStdString();
        b->click();
        harness::drainEvents(5);
    }

    void type(const QString& name, const QString& text) {
        auto* f = find<QLineEdit>(name);
        ASSERT_NE(f, nullptr) << name.toStdString();
        f->setFocus();
        f->selectAll();
        // An empty text is typed as one Backspace over the selected content, clearing the field by
        // a key event as a user would.
        if (text.isEmpty()) QTest::keyClick(f, Qt::Key_Backspace);
        // Key by key, as typed (QTest's own helpers know only ASCII keys).
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(f, &press);
            QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
            QCoreApplication::sendEvent(f, &release);
        }
    }

    QString textOf(const QString& name) const {
        if (auto* b = find<QPushButton>(name)) return b->text();
        if (auto* l = find<QLabel>(name)) return l->text();
        return {};
    }

    // Exact full-path match, kept in server order, so back() is the latest request to that path.
    std::vector<Request> requestsTo(const std::string& path) const {
        std::vector<Request> found;
        for (const Request& r : server.requests())
            if (r.path == api(path)) found.push_back(r);
        return found;
    }

    void advanceSeconds(int s) { now = now.addSecs(s); }

    QWidget* top() const { return root->currentPage(); }

    // Signs in through the seeded store and sets the client's token and subdomain directly,
    // without passing through the login screen.
    void signInAs(const char* email) {
        const std::string token = seeded->signIn(email);
        ASSERT_FALSE(token.empty());
        ApiClient::token = q(token);
        ApiClient::subdomain = QStringLiteral("demo");
    }

    fakestore::Server server;
    std::unique_ptr<fakestore::SeededStore> seeded;
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    QDateTime now;
    QStringList snacks;
};

}  // namespace auth_test
