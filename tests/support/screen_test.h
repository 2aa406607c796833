#pragma once

// A screen in a window like the app's, against a fake store with its owner signed in to
// "demo": the fixture every screen test builds on. It finds widgets by object name (only
// the ones on screen, since a page or sheet that just left may linger a moment), waits on
// conditions instead of sleeping, and records every snack shown.

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "api/api_fixture.h"
#include "api/seeded_owner.h"
#include "core/api_client.h"
#include "fakestore/seeded_store.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"

namespace screen_test {

using api_test::api;

inline QString u(const char* s) { return QString::fromUtf8(s); }

class ScreenTest : public api_test::ApiTest {
protected:
    // The window's size; a test class overrides it before SetUp runs.
    virtual QSize windowSize() const { return {900, 800}; }
    // Whether a blank page lies under the screen, so that the screen can be popped.
    virtual bool pageUnder() const { return true; }

    void SetUp() override {
        api_test::ApiTest::SetUp();
        store = api_test::seededOwner(server);
        ASSERT_TRUE(ApiClient::token && !ApiClient::token->isEmpty());
        ApiClient::storeType = QStringLiteral("retail");
        auto screen = harness::makeScreenWindow(windowSize());
        window = std::move(screen.window);
        root = screen.root;
        snackConn = QObject::connect(&SnackMessenger::instance(), &SnackMessenger::snackShown,
                                     [this](const QString& t) { snacks.push_back(t); });
        window->show();
        if (pageUnder()) (void)root->push(new QWidget);
        harness::drainEvents(10);
    }
    void TearDown() override {
        QObject::disconnect(snackConn);
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        harness::drainEvents(30);
        SnackMessenger::instance().setTimeScale(1.0);
        ApiClient::storeType = QStringLiteral("retail");
        store.reset();
        api_test::ApiTest::TearDown();
    }

    template <typename Screen, typename... Args>
    Screen* open(Args... args) {
        auto* s = new Screen(args...);
        (void)root->push(s);
        harness::drainEvents(10);
        return s;
    }
    using api_test::ApiTest::answer;
    // Every `method` request to `path` is answered with `body` from now on.
    void answer(const std::string& method, const std::string& path, Json body, int status = 200) {
        server.on(method, api(path), [body, status](const fakestore::Request&) {
            return fakestore::Response::json(body, status);
        });
    }
    // Up to ten seconds: two cores running the sanitized suite can take seconds to answer a
    // request. Only a wait that fails is that long; a test that expects nothing gives its own.
    static bool until(const std::function<bool()>& condition, int ms = 10000) { return QTest::qWaitFor(condition, ms); }

    template <typename T = QWidget>
    T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    template <typename T = QWidget>
    std::vector<T*> visible(const char* name) const {
        std::vector<T*> out;
        for (T* w : window->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(window.get())) out.push_back(w);
        return out;
    }
    template <typename T = QWidget>
    T* shown(const char* name) const {
        const auto all = visible<T>(name);
        return all.empty() ? nullptr : all.front();
    }
    // The newest visible widget of that name (a sheet or dialog), waiting for it to appear.
    QWidget* top(const char* name) {
        QWidget* found = nullptr;
        (void)until([&] {
            found = nullptr;
            for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->isVisible()) found = w;
            return found != nullptr;
        }, 3000);
        return found;
    }
    // Waits until no widget of that name is on screen (a declined dialog has finished leaving).
    bool gone(const char* name) {
        return until([&] {
            for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->isVisible()) return false;
            return true;
        });
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    // Clicks the named button inside the dialog or sheet `dialog`.
    void press(const char* dialog, const char* button) {
        QWidget* d = top(dialog);
        ASSERT_NE(d, nullptr) << dialog;
        click(d->findChild<QWidget*>(QString::fromLatin1(button)));
    }
    // Arabic arrives as an input method's commit, as a keyboard layout sends it (key clicks
    // carry Latin text only).
    static void typeText(QWidget* w, const QString& text) {
        ASSERT_NE(w, nullptr);
        w->setFocus();
        QInputMethodEvent typed;
        typed.setCommitString(text);
        QCoreApplication::sendEvent(w, &typed);
    }
    // Ten seconds at most: a loaded machine running the suite in parallel can take seconds.
    bool sawSnack(const QString& text, int ms = 10000) {
        return until([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); }, ms);
    }
    std::vector<fakestore::Request> requests(const std::string& method, const std::string& path) const {
        std::vector<fakestore::Request> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == api(path)) out.push_back(r);
        return out;
    }
    // How many `method` requests had `pathPart` in their path.
    size_t count(const std::string& method, const std::string& pathPart) const {
        size_t n = 0;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.find(pathPart) != std::string::npos) ++n;
        return n;
    }
    static QStringList texts(const std::vector<QLabel*>& labels) {
        QStringList out;
        for (QLabel* l : labels) out << l->text();
        return out;
    }

    std::unique_ptr<fakestore::SeededStore> store;
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    std::vector<QString> snacks;
    QMetaObject::Connection snackConn;
};

}  // namespace screen_test
