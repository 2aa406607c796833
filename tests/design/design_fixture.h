#pragma once

// The design views in a window like the app's, against the seeded fake store with its owner
// signed in to "demo".

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "api/api_fixture.h"
#include "api/seeded_owner.h"
#include "core/api_client.h"
#include "fakestore/seeded_store.h"
#include "ui/kit/page.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "widgets/capped_network_image.h"

namespace design_test {

using api_test::api;
using harness::runTask;

inline QString u(const char* s) { return QString::fromUtf8(s); }

class DesignTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        image_cache::clear();
        store = api_test::seededOwner(server);
        ASSERT_TRUE(ApiClient::token && !ApiClient::token->isEmpty());
        auto screen = harness::makeScreenWindow({1100, 820});
        window = std::move(screen.window);
        root = screen.root;
        snackConn = QObject::connect(&SnackMessenger::instance(), &SnackMessenger::snackShown,
                                     [this](const QString& t) { snacks.push_back(t); });
        base = new kit::Page(u("الإعدادات"));
        base->setObjectName(QStringLiteral("basePage"));
        (void)root->push(base);
        window->show();
        harness::drainEvents(10);
    }
    void TearDown() override {
        QObject::disconnect(snackConn);
        notifications::setAppNavigator(nullptr);
        notifications::setAppMessenger(nullptr);
        window.reset();
        harness::drainEvents(30);
        SnackMessenger::instance().setTimeScale(1.0);
        store.reset();
        image_cache::clear();
        api_test::ApiTest::TearDown();
    }

    static bool until(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

    template <typename T = QWidget>
    T* find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    static void click(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    bool sawSnack(const QString& text, int ms = 3000) {
        return until([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); }, ms);
    }
    std::vector<fakestore::Request> requests(const std::string& method, const std::string& pathPart) const {
        std::vector<fakestore::Request> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.find(pathPart) != std::string::npos) out.push_back(r);
        return out;
    }

    std::unique_ptr<fakestore::SeededStore> store;
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    kit::Page* base = nullptr;
    std::vector<QString> snacks;
    QMetaObject::Connection snackConn;
};

}  // namespace design_test
