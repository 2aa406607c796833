#pragma once

// A window like the app's (a root navigator that hosts dialogs and snacks) in front of
// the programmable fake server, with a signed-in session.

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include "api/api_fixture.h"
#include "widgets/ui_fixture.h"
#include "core/async.h"
#include "core/clock.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/overlay_route.h"
#include "core/prefs.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "screens/shell/notif_permission.h"

namespace shell_test {

using api_test::api;
using fakestore::Request;
using fakestore::Response;

inline Json j(std::string_view text) { return Json::parse(text); }

class ShellTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        AppTheme::applyTo(*static_cast<QApplication*>(QCoreApplication::instance()));
        signedIn();
        ApiClient::storeName = QStringLiteral("متجر التجربة");
        harness::runTask(Prefs::instance().load());
        window_ = std::make_unique<QWidget>();
        window_->setLayoutDirection(Qt::RightToLeft);
        window_->resize(1280, 800);
        root_ = new Navigator(window_.get());
        root_->setObjectName(QStringLiteral("rootNavigator"));
        root_->setTransition(Navigator::Transition::None);
        root_->setGeometry(window_->rect());
        notifications::setAppNavigator(root_);
        notifications::setAppMessenger(root_);
        SnackMessenger::instance().setTimeScale(0.01);
        // Snacks last a few milliseconds at this time scale: record every one shown rather
        // than polling for the one on screen, which a busy machine can miss.
        shownSnacks_.clear();
        snackWatch_ = QObject::connect(&SnackMessenger::instance(), &SnackMessenger::snackShown,
                                       [this](const QString& text) { shownSnacks_ << text; });
        window_->show();
        window_->activateWindow();
        (void)QTest::qWaitForWindowActive(window_.get(), 1000);
    }

    void TearDown() override {
        QObject::disconnect(snackWatch_);
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window_.reset();
        harness::drainEvents(30);
        SnackMessenger::instance().setTimeScale(1.0);
        app_clock::setNowForTest({});
        NotifPermission::setAnswerForTest(std::nullopt);
        api_test::ApiTest::TearDown();
    }

    void resizeWindow(int w, int h) {
        window_->resize(w, h);
        root_->setGeometry(window_->rect());
        harness::drainEvents(10);
    }

    // Pushes a page on the root navigator and waits until it is on top.
    template <typename T>
    T* show(T* page) {
        async::spawn(root_->push(page));
        waitUntil([&] { return root_->currentPage() == page; });
        return page;
    }

    static OverlayRoute* topOverlay(Navigator* nav, int ms = 3000) {
        OverlayRoute* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = qobject_cast<OverlayRoute*>(nav->currentPage());
                return found != nullptr;
            },
            ms);
        return found;
    }

    template <typename T>
    static T* findIn(QWidget* root, const QString& name) {
        return root ? root->findChild<T*>(name) : nullptr;
    }

    // How long a wait may take before it counts as failed: a loaded machine running the
    // sanitized suite in parallel takes seconds to build the shell and answer its requests.
    // Only a wait that fails is that long.
    static constexpr int kPatienceMs = 20000;

    static bool waitFor(const std::function<bool()>& condition, int ms = kPatienceMs) {
        return QTest::qWaitFor(condition, ms);
    }
    static void waitUntil(const std::function<bool()>& condition, int ms = kPatienceMs) {
        ASSERT_TRUE(QTest::qWaitFor(condition, ms));
    }

    // Clicks the named button or row inside a widget.
    static void click(QWidget* root, const QString& name) {
        QWidget* w = findIn<QWidget>(root, name);
        ASSERT_NE(w, nullptr) << name.toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }

    // Waits until a snack with this text has been shown during the test.
    void waitForSnack(const QString& text) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return shownSnacks_.contains(text); }, kPatienceMs))
            << text.toStdString() << " not shown; shown: " << shownSnacks_.join(QStringLiteral(" | ")).toStdString();
    }

    std::unique_ptr<QWidget> window_;
    QStringList shownSnacks_;
    QMetaObject::Connection snackWatch_;
    Navigator* root_ = nullptr;
};

}  // namespace shell_test
