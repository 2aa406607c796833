#pragma once

// The inventory screens in a window like the app's, against the seeded fake store with
// its owner signed in to "demo".

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/api_fixture.h"
#include "core/api_client.h"
#include "api/seeded_owner.h"
#include "fakestore/seeded_store.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "ui/theme.h"

namespace inventory_test {

using api_test::api;
using harness::runTask;

inline QString u(const char* s) { return QString::fromUtf8(s); }

class InventoryTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        store = api_test::seededOwner(server);
        ASSERT_TRUE(ApiClient::token && !ApiClient::token->isEmpty());
        auto screen = harness::makeScreenWindow({900, 760});
        window = std::move(screen.window);
        root = screen.root;
        snackConn = QObject::connect(&SnackMessenger::instance(), &SnackMessenger::snackShown,
                                     [this](const QString& t) { snacks.push_back(t); });
        window->show();
    }
    void TearDown() override {
        QObject::disconnect(snackConn);
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        harness::drainEvents(30);
        SnackMessenger::instance().setTimeScale(1.0);
        store.reset();
        api_test::ApiTest::TearDown();
    }

    template <typename Screen>
    Screen* open() {
        auto* s = new Screen;
        (void)root->push(s);
        harness::drainEvents(10);
        return s;
    }


    // Waits until the condition holds; fails the test when it does not within the time.
    static bool until(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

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
    // The sheet or dialog content with that name once it is shown.
    QWidget* top(const char* name) {
        QWidget* found = nullptr;
        (void)until([&] {
            found = window->findChild<QWidget*>(QString::fromLatin1(name));
            return found && found->isVisible();
        }, 3000);
        return found;
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    bool sawSnack(const QString& text, int ms = 3000) {
        return until([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); }, ms);
    }
    std::vector<fakestore::Request> requests(const std::string& method, const std::string& path) const {
        std::vector<fakestore::Request> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == api(path)) out.push_back(r);
        return out;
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

}  // namespace inventory_test
