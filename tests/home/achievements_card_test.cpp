// The achievements card: the count, the reward box, the tier pill and progress bars.

#include <QLabel>
#include <QProgressBar>

#include "screens/analytics/achievements_card.h"
#include "support/harness.h"

namespace {

class AchievementsCardTest : public harness::AppTest {};

TEST_F(AchievementsCardTest, ShowsTiersProgressAndRewardsAsTheAnswerSays) {
    AchievementsCard card;  // its own load fails quietly here: no server
    card.showAnswer(Json::parse(R"({
      "reward": {"unlocked": "yes", "label": "x"},
      "tiers": [
        {"label": "البداية", "reward": false, "items": [
          {"key": "setup", "title": "جهّز", "done": true, "target": 5},
          {"key": "orders_10", "title": "١٠ طلبات", "done": false, "current": 3, "target": 10},
          {"key": "share", "title": "شارك", "done": false, "current": 0}, 7]},
        {"label": "النمو", "items": "none"}]})"));
    EXPECT_FALSE(card.isHidden());
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("achievementsSummary"))->text(),
              QStringLiteral("أنجزت 1 من 4 — كل إنجاز يقرّبك من جائزتك"));
    EXPECT_EQ(card.findChild<QWidget*>(QStringLiteral("achievementsReward")), nullptr);  // "unlocked" is not true
    EXPECT_EQ(card.findChildren<QLabel*>(QStringLiteral("tierReward")).size(), 1);         // false still counts
    const auto bars = card.findChildren<QProgressBar*>(QStringLiteral("achievementProgress"));
    ASSERT_EQ(bars.size(), 1);  // done, and a target of 1 or none, show no bar
    EXPECT_EQ(bars[0]->value(), 300);
    EXPECT_EQ(card.findChild<QLabel*>(QStringLiteral("achievementCount"))->text(), QStringLiteral("3/10"));

    card.showAnswer(Json::parse(R"({"tiers": {}})"));
    EXPECT_TRUE(card.isHidden());
}

TEST_F(AchievementsCardTest, UnlockedRewardShowsItsBox) {
    AchievementsCard card;
    card.showAnswer(Json::parse(R"({"reward": {"unlocked": true, "label": "شهر مجاني"}, "tiers": [{"label": "t", "items": []}]})"));
    EXPECT_NE(card.findChild<QWidget*>(QStringLiteral("achievementsReward")), nullptr);
}

}  // namespace
