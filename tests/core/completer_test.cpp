#include <QWidget>
#include <gtest/gtest.h>

#include "core/completer.h"
#include "ui/navigator.h"
#include "support/harness.h"

namespace {

using CompleterTest = harness::AppTest;

TEST_F(CompleterTest, EveryWaiterGetsTheValueOnTheEventLoop) {
    async::Completer<int> done;
    auto a = done.wait();
    auto b = done.wait();
    done.complete(7);
    done.complete(8);  // only the first value counts
    EXPECT_EQ(harness::runTask(std::move(a)), 7);
    EXPECT_EQ(harness::runTask(std::move(b)), 7);
    EXPECT_EQ(harness::runTask(done.wait()), 7);  // after completion too
}

TEST_F(CompleterTest, DroppedPushSurvivesItsPageBeingReplaced) {
    // The root view drops the task of its first push; the page is replaced later.
    Navigator nav;
    (void)nav.push(new QWidget);
    auto second = nav.replace(new QWidget);
    harness::drainEvents(10);
    EXPECT_EQ(nav.depth(), 1);
    nav.pop(QVariant(42));
    const auto result = harness::runTask(std::move(second));
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->toInt(), 42);
}

}  // namespace
