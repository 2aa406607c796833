#pragma once

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QWidget>
#include <functional>
#include <memory>

#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/overlay_route.h"
#include "ui/snack.h"
#include "ui/theme.h"
#include "support/harness.h"

// A left click in the middle of a widget.
inline void clickCentre(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center()); }

// A window like the app's: a root navigator that hosts dialogs and snacks. Snack times
// run a hundred times faster.
class UiTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        AppTheme::applyTo(*static_cast<QApplication*>(QCoreApplication::instance()));
        window_ = std::make_unique<QWidget>();
        window_->setLayoutDirection(Qt::RightToLeft);
        window_->resize(1100, 760);
        root_ = new Navigator(window_.get());
        root_->setObjectName(QStringLiteral("rootNavigator"));
        root_->setTransition(Navigator::Transition::None);
        root_->setGeometry(window_->rect());
        notifications::setAppNavigator(root_);
        notifications::setAppMessenger(root_);
        SnackMessenger::instance().setTimeScale(0.01);
        window_->show();
    }
    void TearDown() override {
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window_.reset();
        harness::drainEvents(30);  // snacks whose messenger went end here
        SnackMessenger::instance().setTimeScale(1.0);
        harness::AppTest::TearDown();
    }

    void resizeWindow(int w, int h) {
        window_->resize(w, h);
        root_->setGeometry(window_->rect());
    }

    // The top overlay (sheet or dialog) of a navigator, once it is there.
    static OverlayRoute* topOverlay(Navigator* nav) {
        OverlayRoute* found = nullptr;
        (void)QTest::qWaitFor(
            [&] {
                found = qobject_cast<OverlayRoute*>(nav->currentPage());
                return found != nullptr;
            },
            2000);
        return found;
    }

    template <typename T>
    static T* findIn(QWidget* root, const QString& name) {
        return root ? root->findChild<T*>(name) : nullptr;
    }

    static void waitUntil(const std::function<bool()>& condition, int ms = 5000) {
        ASSERT_TRUE(QTest::qWaitFor(condition, ms));
    }

    std::unique_ptr<QWidget> window_;
    Navigator* root_ = nullptr;
};

// Drives a task that is expected to stay pending while the test acts on the screen.
template <typename T>
class Pending {
public:
    explicit Pending(QCoro::Task<T> task) : state_(std::make_shared<State>()) {
        run(std::move(task), state_);
    }
    bool done() const { return state_->done; }
    const T& value() const { return *state_->value; }
    T wait(int ms = 5000) {
        if (!QTest::qWaitFor([this] { return state_->done; }, ms))
            throw harness::Timeout("pending task");
        if (state_->error) std::rethrow_exception(state_->error);
        return *state_->value;
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    static QCoro::Task<> run(QCoro::Task<T> task, std::shared_ptr<State> s) {
        try {
            s->value.emplace(co_await std::move(task));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    }
    std::shared_ptr<State> state_;
};
