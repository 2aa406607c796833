// The start-up celebration: the baseline, the choice among new achievements, once per run.

#include <QLabel>
#include <QPushButton>

#include "core/prefs.h"
#include "screens/home/feedback_prompt.h"
#include "screens/home/celebration.h"
#include "screens/home/dashboard_screen.h"
#include "shell/shell_fixture.h"

namespace shell_test {
namespace {

// decide returns store, the list to write back (if any), and key, the achievement to celebrate (if
// any). These cases pin down each branch.
TEST(CelebrationDecision, BaselineChoiceAndRecording) {
    using D = Celebration::Decision;
    struct Case {
        const char* name;
        QStringList reached;
        std::optional<QString> stored;
        std::optional<QStringList> store;
        std::optional<QString> key;
    };
    // Having no stored value, or an unreadable one, makes the reached keys the baseline and
    // celebrates nothing. With a readable list, store is the old list plus the new keys, and key
    // is the highest-priority new one. With no new keys, nothing is stored, even when the old list
    // holds keys no longer reached.
    const std::vector<Case> cases = {
        {"first run: the reached keys are the baseline", {"first_order", "setup"}, std::nullopt,
         QStringList{"first_order", "setup"}, std::nullopt},
        {"first run with nothing done", {}, std::nullopt, QStringList{}, std::nullopt},
        {"priority picks orders_10 over share", {"first_order", "share", "orders_10"}, QStringLiteral(R"(["first_order"])"),
         QStringList{"first_order", "share", "orders_10"}, QStringLiteral("orders_10")},
        {"nothing new: nothing stored", {"first_order"}, QStringLiteral(R"(["first_order","setup"])"), std::nullopt,
         std::nullopt},
        {"a key outside the table is still chosen and recorded", {"badge_x"}, QStringLiteral("[]"), QStringList{"badge_x"},
         QStringLiteral("badge_x")},
        {"an unreadable value is a fresh baseline", {"orders_10"}, QStringLiteral("{broken"), QStringList{"orders_10"},
         std::nullopt},
        {"a list holding a non-text is unreadable too", {"share"}, QStringLiteral(R"(["a", 3])"), QStringList{"share"},
         std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const D d = Celebration::decide(c.reached, c.stored);
        EXPECT_EQ(d.store, c.store);
        EXPECT_EQ(d.key, c.key);
    }
    // decide still chooses badge_x, yet message gives no text for it.
    EXPECT_FALSE(Celebration::message(QStringLiteral("badge_x")).has_value());
}

// Only done equal to boolean true counts. The string "true", non-object items, a non-array items
// value and a non-text key are all skipped. Keys keep the server's tier order.
TEST(CelebrationDecision, ReachedKeysKeepServerOrderAndOnlyTrueCounts) {
    const Json answer = Json::parse(R"({"tiers": [
        {"items": [{"key": "setup", "done": true}, {"key": "share", "done": "true"}, 7]},
        {"items": "none"},
        {"items": [{"key": "first_order", "done": true}, {"key": 5, "done": true}]}]})");
    EXPECT_EQ(Celebration::reachedKeys(answer), (QStringList{"setup", "first_order"}));
    // A tiers value that is not an array yields no keys.
    EXPECT_TRUE(Celebration::reachedKeys(Json::parse(R"({"tiers": {}})")).isEmpty());
}

// Celebration and FeedbackPrompt hold per-run state, so both are reset on each side of every test.
// The server reports first_order and share as done.
class CelebrationTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        Celebration::resetForTest();
        FeedbackPrompt::resetForTest();
        server.on("GET", api("/dashboard/achievements"), [](const Request&) {
            return Response::json(Json::parse(R"({"tiers": [{"items": [
                {"key": "first_order", "done": true}, {"key": "share", "done": true}, {"key": "orders_10", "done": false}]}]})"));
        });
    }
    void TearDown() override {
        Celebration::resetForTest();
        FeedbackPrompt::resetForTest();
        ShellTest::TearDown();
    }
};

TEST_F(CelebrationTest, ShownOncePerRunWithTheChosenTitle) {
    // Since share is already stored, first_order is the only new key.
    harness::runTask(Prefs::instance().setString(Celebration::prefKey, QStringLiteral(R"(["share"])")));
    auto* page = show(new QWidget);
    // Pending keeps the task running, so the dialog can be inspected while maybeShow waits for it.
    Pending<bool> run(Celebration::maybeShow(page));
    OverlayRoute* dialog = topOverlay(root_);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(findIn<QLabel>(dialog, QStringLiteral("celebrationTitle"))->text(), QStringLiteral("أوّل طلب وصل! 🎉"));
    harness::drainEvents(600);  // the dialog has finished coming in
    harness::saveScreenshot(window_.get(), QStringLiteral("celebration"));
    click(dialog, QStringLiteral("celebrationContinue"));
    EXPECT_TRUE(run.wait());
    // The new key is appended after the stored list.
    EXPECT_EQ(Prefs::instance().getString(Celebration::prefKey), QStringLiteral(R"(["share","first_order"])"));
    // A second call in the same run returns false without fetching again, as the single request
    // shows.
    EXPECT_FALSE(harness::runTask(Celebration::maybeShow(page)));
    EXPECT_EQ(requestsTo("/dashboard/achievements").size(), 1u);
}

TEST_F(CelebrationTest, FirstRunOnlyTakesTheBaseline) {
    auto* page = show(new QWidget);
    EXPECT_FALSE(harness::runTask(Celebration::maybeShow(page)));
    // With no stored value, the reached keys are saved in server order and no dialog appears.
    EXPECT_EQ(Prefs::instance().getString(Celebration::prefKey), QStringLiteral(R"(["first_order","share"])"));
    EXPECT_FALSE(root_->hasOverlay());
}

TEST_F(CelebrationTest, DashboardCelebratesBeforeAnyOtherPopup) {
    // An empty stored list makes both done keys new.
    harness::runTask(Prefs::instance().setString(Celebration::prefKey, QStringLiteral("[]")));
    server.on("GET", api("/dashboard/stats"), [](const Request&) { return Response::json({{"stats", Json::object()}}); });
    server.on("GET", api("/dashboard/feedback"), [](const Request&) { return Response::json({{"testimonial", false}}); });
    show(new DashboardScreen);
    OverlayRoute* dialog = topOverlay(root_, 8000);
    ASSERT_NE(dialog, nullptr);
    // "first_order" comes before "share" in the order of celebration.
    EXPECT_EQ(findIn<QLabel>(dialog, QStringLiteral("celebrationTitle"))->text(), QStringLiteral("أوّل طلب وصل! 🎉"));
    click(dialog, QStringLiteral("celebrationContinue"));
    harness::drainEvents(100);
    // Once the celebration has shown, the feedback prompt is never fetched.
    EXPECT_TRUE(requestsTo("/dashboard/feedback").empty());
}

}  // namespace
}  // namespace shell_test
