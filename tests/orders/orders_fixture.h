#pragma once

// The order screens in a window like the app's, against the seeded fake store with its
// owner signed in to "demo".

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/swr_cache.h"
#include "support/platform_fakes.h"
#include "support/screen_test.h"
#include "ui/back_handlers.h"
#include "ui/theme.h"

namespace orders_test {

using api_test::api;
using fakestore::Request;
using fakestore::Response;
using harness::runTask;

using screen_test::u;

class OrdersTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {900, 820}; }
    bool pageUnder() const override { return false; }

    void SetUp() override {
        SwrCache::clear();
        BackHandlers::clearForTest();
        screen_test::ScreenTest::SetUp();
    }
    void TearDown() override {
        screen_test::ScreenTest::TearDown();
        SwrCache::clear();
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

    // The shown widget of that name when there is one (a page just popped may linger).
    template <typename T = QWidget>
    T* find(const char* name) const {
        const auto all = window->findChildren<T*>(QString::fromLatin1(name));
        for (T* w : all)
            if (w->isVisibleTo(window.get())) return w;
        return all.isEmpty() ? nullptr : all.first();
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
        }, 10000);  // a sheet can take seconds to open on a loaded machine running the suite
        return found;
    }
    // Clicks the widget once it stands still: a page still laying out (its pictures arriving)
    // can move a row between the press and the release, and the row then takes no tap.
    void clickSettled(QWidget* w) {
        ASSERT_NE(w, nullptr);
        QPointer<QWidget> target(w);
        QRect last;
        int still = 0;
        (void)until([&] {
            if (!target) return true;
            const QRect now(target->mapTo(window.get(), QPoint(0, 0)), target->size());
            still = now == last ? still + 1 : 0;
            last = now;
            return still >= 10;  // some 100 ms without moving
        }, 10000);
        ASSERT_FALSE(target.isNull());
        click(target);
    }
    void clickShown(const char* name) {
        QWidget* w = top(name);
        ASSERT_NE(w, nullptr) << name;
        click(w);
    }
    // Fails every request of that method and path with a server message.
    void failing(const std::string& method, const std::string& path, int status = 500,
                 const std::string& message = "تعطّل الخادم") {
        server.on(method, api(path), [=](const Request&) { return Response::json({{"message", message}}, status); });
    }
};

}  // namespace orders_test
