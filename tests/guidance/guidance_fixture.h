#pragma once

// The guidance pieces in a window like the app's, against the seeded store's owner.

#include "analytics/analytics_fixture.h"
#include "core/clock.h"
#include "core/prefs.h"
#include "screens/guidance/coach.h"
#include "screens/guidance/page_help.h"
#include "services/insights_service.h"
#include "services/lessons_service.h"
#include "services/usage_events.h"

namespace guidance_test {

using analytics_test::u;
using api_test::api;
using harness::runTask;

class GuidanceTest : public analytics_test::AnalyticsTest {
protected:
    void SetUp() override {
        AnalyticsTest::SetUp();
        LessonsService::resetForTest();
        InsightsService::resetTutorialsForTest();
        Coach::resetForTest();
        Coach::install();
        VozurozOrozuv::resetForTest();
        page_help::hintDelay = std::chrono::milliseconds(10);
        page_help::hintShown = std::chrono::milliseconds(300);
        // The hint is a one-time thing; most tests are not about it.
        runTask(Prefs::instance().setBool(page_help::kHintSeenKey, true));
    }
    void TearDown() override {
        Coach::resetForTest();
        ApiClient::onResponse = nullptr;
        app_clock::setNowForTest({});
        page_help::hintDelay = std::chrono::milliseconds(900);
        page_help::hintShown = std::chrono::milliseconds(6000);
        AnalyticsTest::TearDown();
    }
    // A bare page holding `w` in its app bar.
    kit::Page* pageWith(QWidget* w, const QString& title = QStringLiteral("صفحة")) {
        auto* page = new kit::Page(title);
        page->addAction(w);
        (void)root->push(page);
        harness::drainEvents(20);
        return page;
    }
    size_t count(const std::string& method, const std::string& path) const { return requests(method, path).size(); }
};

}  // namespace guidance_test
