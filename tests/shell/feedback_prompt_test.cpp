// The testimonial prompt: once per run, only when due, "later" unless sent.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>

#include "screens/shell/feedback_prompt.h"
#include "shell_fixture.h"

namespace shell_test {
namespace {

class FeedbackPromptTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        FeedbackPrompt::resetForTest();
        FeedbackPrompt::delay = std::chrono::milliseconds(20);
        page_ = show(new QWidget);
        server.on("POST", api("/dashboard/feedback/testimonial/later"), [](const Request&) { return Response::json(Json::object()); });
    }
    void TearDown() override {
        FeedbackPrompt::resetForTest();
        ShellTest::TearDown();
    }
    void due(bool value) {
        server.on("GET", api("/dashboard/feedback"), [value](const Request&) { return Response::json({{"testimonial", value}}); });
    }
    QWidget* page_ = nullptr;
};

TEST_F(FeedbackPromptTest, AsksOncePerRunAndOnlyWhenDue) {
    due(false);
    harness::runTask(FeedbackPrompt::maybeShow(page_));
    harness::runTask(FeedbackPrompt::maybeShow(page_));
    EXPECT_EQ(server.requestCount("GET", api("/dashboard/feedback")), 1u);
    EXPECT_FALSE(root_->hasOverlay());
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/feedback/testimonial/later")), 0u);
}

TEST_F(FeedbackPromptTest, SendRuleAndLaterOnDismissal) {
    due(true);
    ApiClient::storeName.reset();
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await FeedbackPrompt::maybeShow(ctx);
        co_return true;
    }(page_));
    OverlayRoute* sheet = topOverlay(root_);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(findIn<QLabel>(sheet, QStringLiteral("testimonialNote"))->text().contains(QStringLiteral("«متجرك»")));
    auto* send = findIn<QPushButton>(sheet, QStringLiteral("testimonialSend"));
    auto* body = findIn<QPlainTextEdit>(sheet, QStringLiteral("testimonialBody"));
    body->setPlainText(QStringLiteral("  1234567  "));
    EXPECT_FALSE(send->isEnabled());  // no rating yet
    findIn<QToolButton>(sheet, QStringLiteral("star_3"))->click();
    EXPECT_FALSE(send->isEnabled());  // seven characters after trimming
    body->setPlainText(QStringLiteral("  12345678  "));
    EXPECT_TRUE(send->isEnabled());
    QTest::keyClick(sheet, Qt::Key_Escape);
    run.wait();
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/feedback/testimonial/later")), 1u);
}

TEST_F(FeedbackPromptTest, RejectedSendKeepsTheSheetWithTheMessage) {
    due(true);
    int calls = 0;
    server.on("POST", api("/dashboard/feedback/testimonial"), [&calls](const Request&) {
        return ++calls == 1 ? Response::json({{"message", "النص قصير جداً."}}, 422)
                            : Response::json({{"message", "شكراً لك!"}});
    });
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await FeedbackPrompt::maybeShow(ctx);
        co_return true;
    }(page_));
    OverlayRoute* sheet = topOverlay(root_);
    ASSERT_NE(sheet, nullptr);
    findIn<QToolButton>(sheet, QStringLiteral("star_5"))->click();
    findIn<QPlainTextEdit>(sheet, QStringLiteral("testimonialBody"))->setPlainText(QStringLiteral("متجر رائع فعلاً"));
    auto* send = findIn<QPushButton>(sheet, QStringLiteral("testimonialSend"));
    send->click();
    auto* error = findIn<QLabel>(sheet, QStringLiteral("testimonialError"));
    waitUntil([&] { return error->isVisible() && send->isEnabled(); });
    EXPECT_EQ(error->text(), QStringLiteral("النص قصير جداً."));
    send->click();
    run.wait();
    waitForSnack(QStringLiteral("شكراً لك!"));
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/feedback/testimonial/later")), 0u);
}

}  // namespace
}  // namespace shell_test
