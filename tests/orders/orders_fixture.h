#pragma once

// The order screens in a window like the app's, against the seeded fake store with its
// owner signed in to "demo".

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
#include "core/swr_cache.h"
#include "api/seeded_owner.h"
#include "fakestore/seeded_store.h"
#include "support/platform_fakes.h"
#include "ui/back_handlers.h"
#include "ui/navigator.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "ui/theme.h"

namespace orders_test {

using api_test::api;
using fakestore::Request;
using fakestore::Response;
using harness::runTask;

inline QString u(const char* s) { return QString::fromUtf8(s); }

class OrdersTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        SwrCache::clear();
        BackHandlers::clearForTest();
        store = api_test::seededOwner(server);
        ASSERT_TRUE(ApiClient::token && !ApiClient::token->isEmpty());
        auto screen = harness::makeScreenWindow({900, 820});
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
        SwrCache::clear();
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

    // The seeded order with this number, as the list answers it.
    Json orderNumbered(const std::string& number) {
        Json found;
        for (int page = 1; page <= 3 && found.is_null(); ++page) {
            const Json list = runTask(ApiClient::get(QStringLiteral("/dashboard/orders"),
                                                     TextFields{{QStringLiteral("page"), QString::number(page)}}));
            for (const Json& o : list["data"])
                if (o["number"] == number) found = o;
        }
        return found;
    }
    std::string idOf(const std::string& number) {
        const Json o = orderNumbered(number);
        return o.is_null() ? std::string() : (o["id"].is_string() ? o["id"].get<std::string>() : o["id"].dump());
    }

    static bool until(const std::function<bool()>& condition, int ms = 5000) { return QTest::qWaitFor(condition, ms); }

    // The shown widget of that name when there is one (a page just popped may linger).
    template <typename T = QWidget>
    T* find(const char* name) const {
        const auto all = window->findChildren<T*>(QString::fromLatin1(name));
        for (T* w : all)
            if (w->isVisibleTo(window.get())) return w;
        return all.isEmpty() ? nullptr : all.first();
    }
    size_t count(const std::string& method, const std::string& pathPart) const {
        size_t n = 0;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.find(pathPart) != std::string::npos) ++n;
        return n;
    }
    template <typename T = QWidget>
    std::vector<T*> visible(const char* name) const {
        std::vector<T*> out;
        for (T* w : window->findChildren<T*>(QString::fromLatin1(name)))
            if (w->isVisibleTo(window.get())) out.push_back(w);
        return out;
    }
    bool shown(const char* name) const {
        auto* w = find(name);
        return w && w->isVisibleTo(window.get());
    }
    QWidget* top(const char* name) {
        QWidget* found = nullptr;
        // A sheet or dialog closed a moment ago may still hold a widget of that name.
        (void)until([&] {
            for (QWidget* w : window->findChildren<QWidget*>(QString::fromLatin1(name)))
                if (w->isVisible()) {
                    found = w;
                    return true;
                }
            return false;
        }, 3000);
        return found;
    }
    // Waits until no widget of that name is on screen (a sheet or dialog fading out).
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
    void clickShown(const char* name) {
        QWidget* w = top(name);
        ASSERT_NE(w, nullptr) << name;
        click(w);
    }
    bool sawSnack(const QString& text, int ms = 3000) {
        return until([&] { return std::find(snacks.begin(), snacks.end(), text) != snacks.end(); }, ms);
    }
    std::vector<Request> requests(const std::string& method, const std::string& path) const {
        std::vector<Request> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path == api(path)) out.push_back(r);
        return out;
    }
    // Fails every request of that method and path with a server message.
    void failing(const std::string& method, const std::string& path, int status = 500,
                 const std::string& message = "تعطّل الخادم") {
        server.on(method, api(path), [=](const Request&) { return Response::json({{"message", message}}, status); });
    }

    std::unique_ptr<fakestore::SeededStore> store;
    std::unique_ptr<QWidget> window;
    Navigator* root = nullptr;
    std::vector<QString> snacks;
    QMetaObject::Connection snackConn;
};

}  // namespace orders_test
