#pragma once

// The design views in a window like the app's, against the seeded fake store with its owner
// signed in to "demo".

#include <QApplication>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/screen_test.h"
#include "kit/page.h"
#include "widgets/capped_network_image.h"

namespace design_test {

using api_test::api;
using harness::runTask;

inline QString u(const char* s) { return QString::fromUtf8(s); }

class DesignTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {1100, 820}; }
    // The settings page lies under the design views (they close back to it).
    bool pageUnder() const override { return false; }

    // Pictures fetched by an earlier test must not stand in for this one's.
    void SetUp() override {
        image_cache::clear();
        screen_test::ScreenTest::SetUp();
        base = new kit::Page(u("الإعدادات"));
        base->setObjectName(QStringLiteral("basePage"));
        (void)root->push(base);
        harness::drainEvents(10);
    }
    void TearDown() override {
        screen_test::ScreenTest::TearDown();
        image_cache::clear();
    }

    // The requests whose path holds `pathPart` (a record's id, a route's tail).
    std::vector<fakestore::Request> requests(const std::string& method, const std::string& pathPart) const {
        std::vector<fakestore::Request> out;
        for (const auto& r : server.requests())
            if (r.method == method && r.path.find(pathPart) != std::string::npos) out.push_back(r);
        return out;
    }

    kit::Page* base = nullptr;
};

}  // namespace design_test
