#pragma once

#include <QCoroTask>
#include <QDir>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>
#include <QTemporaryDir>
#include <QtTest/QTest>
#include <atomic>
#include <chrono>
#include <exception>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <stdexcept>
#include <thread>

#include "support/platform_fakes.h"

class Navigator;
class QWidget;

namespace harness {

// Installs fresh platform fakes and a fresh application-support folder before every test.
class Environment : public ::testing::Environment {
public:
    void SetUp() override;
};

// A test case with its own application-support folder, preferences and platform fakes.
class AppTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    QString supportDir() const { return dir_->path(); }
    QString supportPath(const QString& name) const { return dir_->filePath(name); }
    Fakes& fakes() { return *fakes_; }

private:
    std::unique_ptr<QTemporaryDir> dir_;
    std::shared_ptr<Fakes> fakes_;
};

struct Timeout : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Drives the event loop until the task ends or the deadline passes; rethrows its failure.
template <typename T>
T runTask(QCoro::Task<T> task, std::chrono::milliseconds deadline = std::chrono::seconds(20)) {
    struct State {
        bool done = false;
        std::optional<T> value;
        std::exception_ptr error;
    };
    auto state = std::make_shared<State>();
    auto wrapper = [](QCoro::Task<T> t, std::shared_ptr<State> s) -> QCoro::Task<> {
        try {
            s->value.emplace(co_await std::move(t));
        } catch (...) {
            s->error = std::current_exception();
        }
        s->done = true;
    };
    auto running = wrapper(std::move(task), state);
    if (!QTest::qWaitFor([&] { return state->done; }, static_cast<int>(deadline.count())))
        throw Timeout("task did not finish before the deadline");
    if (state->error) std::rethrow_exception(state->error);
    return std::move(*state->value);
}

void runTask(QCoro::Task<> task, std::chrono::milliseconds deadline = std::chrono::seconds(20));

// Holds the fake store's answers (its handlers run on the server's threads) until the test
// opens it: what a screen shows and refuses while its request is in flight. Copies share one
// state, so a handler captures it by value. Bounded: a test that fails before opening it
// still ends.
class Gate {
public:
    // In the handler: waits until the test opens the gate (at most ten seconds).
    void wait() const {
        for (int i = 0; i < 2000 && !*open_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    void open() { *open_ = true; }

private:
    std::shared_ptr<std::atomic<bool>> open_ = std::make_shared<std::atomic<bool>>(false);
};

// Lets queued events run for a moment (timers of zero, deferred deletes).
void drainEvents(int ms = 0);

// A right-to-left window of `size` (the app theme applied) with one root navigator that
// moves without transitions, installed as the app's navigator and messenger; snacks run
// a hundred times faster. The caller clears the app's navigator before the window goes.
struct ScreenWindow {
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
};
ScreenWindow makeScreenWindow(QSize size);

// Turns the mouse wheel by `notches` (positive: away from the user, up the page) over `at`
// inside `widget`, as the window system delivers it: Qt hands a wheel its target ignores on
// to the parents. Gives whether someone took it.
bool turnWheel(QWidget* widget, QPoint at, int notches);

// Whether `pieces` of `line`, found in that order, stand in reading order when the line is
// drawn with `base` direction: in a right-to-left line each piece left of the one before it,
// and each piece reading in its own direction inside (Latin left to right, Arabic right to
// left). "#ORD-1045 — سامر" read as "سامر — 1045-ORD#" fails.
::testing::AssertionResult readsInOrder(const QString& line, const QStringList& pieces,
                                        Qt::LayoutDirection base = Qt::RightToLeft);

// Watches, while it lives, how widgets are given their parents. A widget is made in place when
// it was given a parent once, and `within` was already among its ancestors then: a card built
// aside and moved in afterwards has every label in it polished by the style sheet again at
// each move of the card or of a part around the label.
class ParentMoves : public QObject {
public:
    explicit ParentMoves(QWidget* within);
    ~ParentMoves() override;
    bool madeInPlace(const QWidget* widget) const { return counts_.value(widget) == 1 && !outside_.contains(widget); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QWidget> within_;
    QHash<const QObject*, int> counts_;
    QSet<const QObject*> outside_;
};

// Saves a widget as PNG under KAVREL_SCREENSHOT_DIR (or the temp folder); gives the path.
QString saveScreenshot(QWidget* widget, const QString& name);

}  // namespace harness
