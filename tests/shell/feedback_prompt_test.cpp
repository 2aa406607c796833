// The testimonial prompt: once per run, only when due, "later" unless sent.

#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVariantAnimation>
#include <algorithm>

#include "fakestore/seeded_store.h"
#include "kit/controls.h"
#include "screens/home/feedback_prompt.h"
#include "screens/shell/shell_screen.h"
#include "services/auth_service.h"
#include "shell_fixture.h"
#include "ui/motion.h"

namespace shell_test {
namespace {

// Each test starts with a fresh prompt state and a short delay.
class FeedbackPromptTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        // resetForTest clears the prompt's per-run state, so each test acts as a fresh run.
        FeedbackPrompt::resetForTest();
        // The delay is cut to 20 ms so the prompt comes quickly in tests.
        FeedbackPrompt::delay = std::chrono::milliseconds(20);
        // page_ is the context from which the prompt is shown.
        page_ = show(new QWidget);
        // The later endpoint answers with an empty object; tests count its requests to see whether
        // a dismissal was reported.
        server.on("POST", api("/dashboard/feedback/testimonial/later"), [](const Request&) { return Response::json(Json::object()); });
    }
    void TearDown() override {
        // The state is reset again so it cannot leak into later tests.
        FeedbackPrompt::resetForTest();
        ShellTest::TearDown();
    }
    // Makes the server answer the feedback check with the given testimonial flag.
    void due(bool value) {
        server.on("GET", api("/dashboard/feedback"), [value](const Request&) { return Response::json({{"testimonial", value}}); });
    }
    QWidget* page_ = nullptr;
};

TEST_F(FeedbackPromptTest, AsksOncePerRunAndOnlyWhenDue) {
    due(false);
    // Two calls in one run send only one GET: the answer is not fetched again.
    harness::runTask(FeedbackPrompt::maybeShow(page_));
    harness::runTask(FeedbackPrompt::maybeShow(page_));
    EXPECT_EQ(server.requestCount("GET", api("/dashboard/feedback")), 1u);
    // When not due, no sheet opens and nothing is posted to later.
    EXPECT_FALSE(root_->hasOverlay());
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/feedback/testimonial/later")), 0u);
}

TEST_F(FeedbackPromptTest, SendRuleAndLaterOnDismissal) {
    due(true);
    // With no store name, the note falls back to a generic name in guillemets.
    ApiClient::storeName.reset();
    // Pending runs the coroutine while the test works with the sheet that maybeShow waits on.
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await FeedbackPrompt::maybeShow(ctx);
        co_return true;
    }(page_));
    OverlayRoute* sheet = topOverlay(root_);
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(findIn<QLabel>(sheet, QStringLiteral("testimonialNote"))->text().contains(QStringLiteral("«متجرك»")));
    auto* send = findIn<QPushButton>(sheet, QStringLiteral("testimonialSend"));
    auto* body = findIn<QPlainTextEdit>(sheet, QStringLiteral("testimonialBody"));
    // Sending needs a rating and at least eight characters after trimming: "  1234567  " trims to
    // seven, "  12345678  " to eight.
    body->setPlainText(QStringLiteral("  1234567  "));
    EXPECT_FALSE(send->isEnabled());  // no rating yet
    findIn<QToolButton>(sheet, QStringLiteral("star_3"))->click();
    EXPECT_FALSE(send->isEnabled());  // seven characters after trimming
    body->setPlainText(QStringLiteral("  12345678  "));
    EXPECT_TRUE(send->isEnabled());
    // Dismissing with Esc ends maybeShow and posts to later exactly once.
    QTest::keyClick(sheet, Qt::Key_Escape);
    run.wait();
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/feedback/testimonial/later")), 1u);
}

TEST_F(FeedbackPromptTest, RejectedSendKeepsTheSheetWithTheMessage) {
    due(true);
    int calls = 0;
    // The first POST is rejected with 422 and a message, and the second one is accepted.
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
    // After the rejection, the sheet stays open with the server's message and the send button is
    // enabled again for a retry.
    waitUntil([&] { return error->isVisible() && send->isEnabled(); });
    EXPECT_EQ(error->text(), QStringLiteral("النص قصير جداً."));
    send->click();
    run.wait();
    waitForSnack(QStringLiteral("شكراً لك!"));
    // A testimonial that was sent never posts to later.
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/feedback/testimonial/later")), 0u);
}

TEST_F(FeedbackPromptTest, ATestimonialGoesOncePerPressAndTypingWhileItGoesKeepsTheLock) {
    due(true);
    harness::Gate gate;
    // The gate holds the server's reply, so the request stays in flight until it is opened.
    server.on("POST", api("/dashboard/feedback/testimonial"), [gate](const Request&) {
        gate.wait();
        return Response::json({{"message", "شكراً لك!"}});
    });
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await FeedbackPrompt::maybeShow(ctx);
        co_return true;
    }(page_));
    OverlayRoute* sheet = topOverlay(root_);
    ASSERT_NE(sheet, nullptr);
    findIn<QToolButton>(sheet, QStringLiteral("star_4"))->click();
    auto* body = findIn<QPlainTextEdit>(sheet, QStringLiteral("testimonialBody"));
    body->setPlainText(QStringLiteral("متجر رائع فعلاً"));
    auto* send = findIn<kit::BusyButton>(sheet, QStringLiteral("testimonialSend"));
    ASSERT_NE(send, nullptr);
    send->click();
    // While the request is in flight, the button is busy with its busy text and Later is disabled.
    waitUntil([&] { return server.requestCount("POST", api("/dashboard/feedback/testimonial")) == 1u; });
    EXPECT_TRUE(send->isBusy());
    EXPECT_EQ(send->text(), QStringLiteral("عم نبعت…"));
    EXPECT_FALSE(findIn<QPushButton>(sheet, QStringLiteral("testimonialLater"))->isEnabled());
    // A valid text typed meanwhile would enable the button by the form's own rule.
    body->setPlainText(QStringLiteral("متجر رائع فعلاً وسريع"));
    // A valid text typed during the request must not re-enable the button.
    EXPECT_FALSE(send->isEnabled());
    // Emitting clicked directly goes past the disabled state, yet still no second POST goes out.
    Q_EMIT send->clicked();
    harness::drainEvents(20);
    // Opening the gate lets the only request finish, and the sheet closes with the thank-you
    // snack.
    gate.open();
    run.wait();
    waitForSnack(QStringLiteral("شكراً لك!"));
    EXPECT_EQ(server.requestCount("POST", api("/dashboard/feedback/testimonial")), 1u);
}

// A tapped rating grows its stars to 1.08 and shrinks the others back, each over 160 ms with
// an overshooting ease-out; the stars end at exactly their sizes.
TEST_F(FeedbackPromptTest, TheChosenStarsGrowWithAnOvershootAndSettle) {
    due(true);
    Pending<bool> run([](QWidget* ctx) -> QCoro::Task<bool> {
        co_await FeedbackPrompt::maybeShow(ctx);
        co_return true;
    }(page_));
    OverlayRoute* sheet = topOverlay(root_);
    ASSERT_NE(sheet, nullptr);
    // Each star's graphics effect is a motion::PaintEffect that holds its scale.
    const auto effectOf = [&](int i) {
        auto* star = findIn<QToolButton>(sheet, QStringLiteral("star_%1").arg(i));
        return star ? qobject_cast<motion::PaintEffect*>(star->graphicsEffect()) : nullptr;
    };
    // A star has settled when no scaleTo animation child is left and its scale is exactly 1.08 up
    // to the rating and 1.0 above it.
    const auto settledAt = [&](int rating) {
        for (int i = 1; i <= 5; ++i) {
            motion::PaintEffect* fx = effectOf(i);
            if (!fx || fx->findChild<QVariantAnimation*>(QStringLiteral("scaleTo"))) return false;
            if (!qFuzzyCompare(fx->scale(), i <= rating ? 1.08 : 1.0)) return false;
        }
        return true;
    };
    for (int i = 1; i <= 5; ++i) ASSERT_NE(effectOf(i), nullptr) << i;
    // Before any tap there is no rating, so every star is at 1.0.
    EXPECT_TRUE(settledAt(0));
    // Only stars whose size changes animate: from none, tapping 3 grows 1 to 3; tapping 1 then
    // shrinks 2 and 3; tapping 5 grows 2 to 5 while 1 stays.
    struct Step {
        int tapped;
        std::vector<int> moving;  // the stars whose size changes
    } steps[] = {{3, {1, 2, 3}}, {1, {2, 3}}, {5, {2, 3, 4, 5}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tapped);
        findIn<QToolButton>(sheet, QStringLiteral("star_%1").arg(step.tapped))->click();
        for (int i = 1; i <= 5; ++i) {
            auto* move = effectOf(i)->findChild<QVariantAnimation*>(QStringLiteral("scaleTo"));
            const bool moving = std::find(step.moving.begin(), step.moving.end(), i) != step.moving.end();
            // A star whose target size is unchanged must get no animation.
            ASSERT_EQ(move != nullptr, moving) << i;
            if (!move) continue;
            EXPECT_EQ(move->duration(), 160);
            EXPECT_EQ(move->easingCurve().type(), QEasingCurve::OutBack);
            EXPECT_DOUBLE_EQ(move->endValue().toDouble(), i <= step.tapped ? 1.08 : 1.0);
        }
        waitUntil([&] { return settledAt(step.tapped); });
    }
    // Esc closes the sheet so the pending run can finish.
    QTest::keyClick(sheet, Qt::Key_Escape);
    run.wait();
}

}  // namespace
}  // namespace shell_test

namespace shell_test {
namespace {

// The signed-in frame against the demo store: the testimonial prompt waits its turn
// behind the start-up announcements and is never the first thing a new merchant sees.
class FeedbackAtStartTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        FeedbackPrompt::resetForTest();
        FeedbackPrompt::delay = std::chrono::milliseconds(20);
        // The seeded store serves the demo data through the same fake server.
        store_ = std::make_unique<fakestore::SeededStore>(server);
        // The client is reset before the owner logs in, so the session comes only from this login.
        ApiClient::resetForTest();
        harness::runTask(AuthService::login(QString::fromUtf8(fakestore::SeededStore::kOwnerEmail),
                                            QString::fromUtf8(fakestore::SeededStore::kPassword)));
        ASSERT_TRUE(ApiClient::isSignedIn());
    }
    void TearDown() override {
        FeedbackPrompt::resetForTest();
        ShellTest::TearDown();
    }
    // Searches the whole window for a visible overlay that holds the testimonial sheet.
    static bool testimonialOpen(Navigator* nav) {
        for (OverlayRoute* route : nav->window()->findChildren<OverlayRoute*>()) {
            if (route->isVisible() && route->findChild<QWidget*>(QStringLiteral("testimonialSheet"))) return true;
        }
        return false;
    }
    // Closes the start-up run's dialogs (the announcement, then a set-up offer if one
    // comes), checking that the testimonial never stands beside one of them.
    void closeStartUpDialogs() {
        // The first overlay, the announcement, may take up to 8000 ms to appear.
        OverlayRoute* note = topOverlay(root_, 8000);
        ASSERT_NE(note, nullptr);
        // After a further drain, the testimonial must still not be open beside the announcement.
        harness::drainEvents(300);
        EXPECT_FALSE(testimonialOpen(root_));
        // On a loaded machine the announcement's content can still be loading: a click before
        // its close button stands is lost.
        waitUntil(
            [&] {
                auto* close = findIn<QWidget>(note, QStringLiteral("announcementClose"));
                return close && close->isVisible() && close->isEnabled();
            },
            8000);
        click(note, QStringLiteral("announcementClose"));
        // Closing marks announcement 101 as read; that request shows the close click took effect.
        waitUntil([&] { return server.requestCount("POST", api("/dashboard/announcements/101/read")) == 1; }, 8000);
        harness::drainEvents(400);
        // Any overlay still current after the announcement is taken as the set-up offer; it is
        // closed after checking that the testimonial is not beside it.
        if (auto* offer = qobject_cast<OverlayRoute*>(root_->currentPage())) {
            EXPECT_FALSE(testimonialOpen(root_));
            offer->close();
        }
    }
    std::unique_ptr<fakestore::SeededStore> store_;
};

TEST_F(FeedbackAtStartTest, NoTestimonialOnTheFirstSignIn) {
    show(new ShellScreen);
    closeStartUpDialogs();
    // The feedback check runs once after the start-up dialogs, yet on a first sign-in no sheet
    // follows.
    waitUntil([&] { return server.requestCount("GET", api("/dashboard/feedback")) == 1; }, 8000);
    harness::drainEvents(400);
    EXPECT_FALSE(testimonialOpen(root_));
    harness::saveScreenshot(window_.get(), QStringLiteral("first_sign_in_home"));
}

TEST_F(FeedbackAtStartTest, OnALaterRunItOpensAfterTheAnnouncementAndEscClosesIt) {
    // An earlier run of the program asked already.
    harness::runTask(ApiClient::get(QStringLiteral("/dashboard/feedback")));
    show(new ShellScreen);
    closeStartUpDialogs();
    // A set-up offer may still come after the announcement (later on a loaded machine than
    // the wait above): the testimonial waits its turn behind it, so close it when it comes.
    QPointer<OverlayRoute> closedOffer;
    waitUntil(
        [&] {
            auto* offer = qobject_cast<OverlayRoute*>(root_->currentPage());
            // Each new overlay that is not the testimonial is closed once, after checking that the
            // testimonial is not open beside it.
            if (offer && offer != closedOffer && !offer->findChild<QWidget*>(QStringLiteral("testimonialSheet"))) {
                EXPECT_FALSE(testimonialOpen(root_));
                closedOffer = offer;
                offer->close();
            }
            return testimonialOpen(root_);
        },
        8000);
    // Esc goes to the focused widget, so the sheet must hold the focus when it opens.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, Qt::Key_Escape);
    // Esc reports "later" once and closes the sheet.
    waitUntil([&] { return server.requestCount("POST", api("/dashboard/feedback/testimonial/later")) == 1; });
    waitUntil([&] { return !testimonialOpen(root_); });
}

}  // namespace
}  // namespace shell_test
