#pragma once

// The analytics screens in a window like the app's, against the seeded fake store with
// its owner signed in to "demo".

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "support/screen_test.h"
#include "kit/page.h"
#include "ui/theme.h"

namespace analytics_test {

using api_test::api;
using harness::runTask;

using screen_test::u;

class AnalyticsTest : public screen_test::ScreenTest {
protected:
    QSize windowSize() const override { return {900, 760}; }

    void SetUp() override {
        screen_test::ScreenTest::SetUp();
        ApiClient::addonsMode = QStringLiteral("off");
        ApiClient::addonsOff.clear();
    }

    // Goes back from the page and waits until it is gone, so that finds see the next one only.
    void closePage(kit::Page* page) {
        QPointer<kit::Page> leaving(page);
        page->goBack();
        ASSERT_TRUE(until([&] { return leaving.isNull(); }));
    }
    // The text of a label (or a value property) found by name.
    QString textOf(const char* name) const {
        QWidget* w = find(name);
        if (!w) return {};
        if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
        return w->property("value").toString();
    }
    // Whether a kit label is drawn in `color` (the label carries it in its own sheet).
    static bool drawnIn(const QLabel* label, const QColor& color) {
        return label && label->styleSheet().contains(AppTheme::css(color));
    }
};

}  // namespace analytics_test
