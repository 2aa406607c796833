#pragma once

// The catalogue screens in a window like the app's, against the seeded fake store with its
// owner signed in to "demo".

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/swr_cache.h"
#include "support/screen_test.h"
#include "ui/theme.h"

namespace products_test {

using api_test::api;
using harness::runTask;

inline QString u(const char* s) { return QString::fromUtf8(s); }

class ProductsTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {1000, 760}; }
    bool pageUnder() const override { return false; }

    // The lists keep what they fetched across screens: every test starts without it.
    void SetUp() override {
        SwrCache::clear();
        screen_test::ScreenTest::SetUp();
    }
    void TearDown() override {
        screen_test::ScreenTest::TearDown();
        SwrCache::clear();
    }

    template <typename T = QWidget>
    static T* in(QWidget* parent, const char* name) {
        return parent ? parent->findChild<T*>(QString::fromLatin1(name)) : nullptr;
    }
    size_t listRequests() const { return requests("GET", "/dashboard/products").size(); }
};

}  // namespace products_test
