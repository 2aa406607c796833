// Pictures of the dashboard in both layouts, to look at (KAVREL_SCREENSHOT_DIR).

#include "screens/home/feedback_prompt.h"
#include "screens/common/setup_assistant.h"
#include "screens/home/dashboard_screen.h"
#include "shell/shell_fixture.h"

namespace shell_test {
namespace {

class DashboardScreenshotTest : public ShellTest {};

// Renders the launch layout and then the full layout into screenshots; saveScreenshot returning an
// empty path would mean nothing was saved.
TEST_F(DashboardScreenshotTest, BothLayouts) {
    FeedbackPrompt::resetForTest();
    ApiClient::currency = QStringLiteral("SYP");
    ApiClient::storefrontUrl = QStringLiteral("https://demo.kavrel.test/");
    ApiClient::permissions.reset();
    // The tall window lets each layout fit in a single picture.
    resizeWindow(1100, 1900);
    server.on("GET", api("/dashboard/feedback"), [](const Request&) { return Response::json({{"testimonial", false}}); });
    Json chart = Json::array();
    // Seven days of revenue, one of them zero, so the chart has a gap.
    const double revenue[] = {12000, 0, 18500, 9000, 26000, 15500, 31000};
    for (int i = 0; i < 7; ++i)
        chart.push_back({{"date", "2026-12-0" + std::to_string(i + 1) + "T12:00:00"}, {"revenue", revenue[i]}});
    Json recent = Json::array();
    // The empty second name shows how a nameless order is drawn.
    const char* names[] = {"سارة الحلبي", "", "عمر الشامي", "ليلى خوري"};
    const char* statuses[] = {"pending", "confirmed", "shipped", "delivered"};
    for (int i = 0; i < 4; ++i)
        recent.push_back({{"id", std::to_string(9100 + i)}, {"number", "ORD-" + std::to_string(1200 - i)},
                          {"customer", names[i]}, {"total", 4500.0 + 1500.0 * i}, {"status", statuses[i]}});
    const Json body = {{"stats",
                        {{"revenue_today", 31000}, {"revenue_week", 112000}, {"revenue_month", 386500},
                         {"orders_pending", 3}, {"orders_month", 37}, {"low_stock", 2}, {"out_of_stock", 1},
                         {"store_visits", 842}, {"visits_today", 26}}},
                       {"chart_data", chart},
                       {"recent_orders", recent}};
    server.on("GET", api("/dashboard/stats"), [body](const Request&) { return Response::json(body); });
    // Published, but with two of four steps open: the first wait below expects the launch layout.
    server.on("GET", api("/dashboard/setup"), [](const Request&) {
        return Response::json({{"published", true},
                               {"completed", 2},
                               {"total", 4},
                               {"steps", Json::array({{{"key", "logo"}, {"done", true}},
                                                      {{"key", "product"}, {"done", true}},
                                                      {{"key", "payments"}, {"done", false}},
                                                      {{"key", "shipping"}, {"done", false}}})}});
    });
    auto* screen = show(new DashboardScreen);
    // Both the setup request and the launch layout must be in place before the picture is taken.
    waitUntil([&] { return !requestsTo("/dashboard/setup").empty() && screen->launchLayout(); });
    harness::drainEvents(300);
    EXPECT_FALSE(harness::saveScreenshot(window_.get(), QStringLiteral("dashboard_launch")).isEmpty());

    // No steps left; the bump below makes the setup card fetch this answer.
    server.on("GET", api("/dashboard/setup"),
              [](const Request&) { return Response::json({{"published", true}, {"steps", Json::array()}}); });
    setup_assistant::setupAssistantClosed().bump();
    // The layout switches without reopening the screen.
    waitUntil([&] { return !screen->launchLayout(); });
    harness::drainEvents(300);
    EXPECT_FALSE(harness::saveScreenshot(window_.get(), QStringLiteral("dashboard_full")).isEmpty());
}

}  // namespace
}  // namespace shell_test
