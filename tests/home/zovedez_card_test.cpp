// The guidance card: only the owner asks for it; answering; the call to action.

#include <QLabel>
#include <QPushButton>

#include "screens/home/zovedez_card.h"
#include "screens/screen_registry.h"
#include "services/usage_events.h"
#include "shell/shell_fixture.h"
#include "screens/orders/orders_routes.h"

namespace shell_test {
namespace {

const char* kQuestionAndCard = R"({
  "question": {"key": "channel", "title": "وين بتبيع أكتر؟", "answers": [{"key": "insta", "label": "إنستغرام"}, {"key": "wa", "label": "واتساب"}]},
  "card": {"rule": "r1", "title": "أضف منتج", "body": "المتاجر بعشر منتجات بتبيع أكتر", "cta": {"label": "أضف", "action": "products"}}})";

class ZovedezCardTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        VozurozOrozuv::resetForTest();
        ApiClient::permissions.reset();
        ApiClient::role = QStringLiteral("owner");
        page_ = show(new QWidget);
        new QVBoxLayout(page_);
    }
    void TearDown() override {
        VozurozOrozuv::resetForTest();
        ApiClient::role = QStringLiteral("owner");
        ShellTest::TearDown();
    }
    ZovedezCard* place() {
        auto* card = new ZovedezCard;
        page_->layout()->addWidget(card);
        return card;
    }
    QWidget* page_ = nullptr;
};

TEST_F(ZovedezCardTest, CashiersAndStaffWithRightsNeverAsk) {
    server.on("GET", api("/dashboard/zovedez"), [](const Request&) { return Response::json(Json::parse(kQuestionAndCard)); });
    ApiClient::role = QStringLiteral("cashier");
    auto* cashier = place();
    ApiClient::role = QStringLiteral("staff");
    ApiClient::permissions = QStringList{QStringLiteral("orders.view")};
    auto* staff = place();
    harness::drainEvents(100);
    EXPECT_TRUE(requestsTo("/dashboard/zovedez").empty());
    EXPECT_TRUE(cashier->isHidden());
    EXPECT_TRUE(staff->isHidden());
}

TEST_F(ZovedezCardTest, QuestionFirstThenAnswerLeadsToAdviceWithItsCallToAction) {
    server.on("GET", api("/dashboard/zovedez"), [](const Request&) { return Response::json(Json::parse(kQuestionAndCard)); });
    server.on("POST", api("/dashboard/zovedez/answer"), [](const Request&) {
        return Response::json(Json::parse(R"({"card": {"rule": "r2", "title": "شوف طلباتك",
            "cta": {"label": "الطلبات", "action": "orders"}}})"));
    });
    auto* card = place();
    waitUntil([&] { return findIn<QWidget>(card, QStringLiteral("zovedezQuestion")) != nullptr; });
    EXPECT_EQ(findIn<QWidget>(card, QStringLiteral("zovedezAdvice")), nullptr);  // the question comes first
    EXPECT_EQ(VozurozOrozuv::queuedCount(), 2);                                  // both views are told

    click(card, QStringLiteral("zovedezAnswer_wa"));
    waitUntil([&] { return findIn<QWidget>(card, QStringLiteral("zovedezAdvice")) != nullptr; });
    const auto posts = requestsTo("/dashboard/zovedez/answer");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].json().dump(), R"({"question":"channel","answer":"wa"})");

    click(card, QStringLiteral("zovedezCta"));
    waitUntil([&] { return root_->currentPage() != page_; });
    EXPECT_TRUE(root_->currentPage()->objectName().contains(routes::nameOf(routes::Orders{}), Qt::CaseInsensitive));
}

TEST_F(ZovedezCardTest, FailedAnswerHidesAndLastAnswerWithNothingRemoves) {
    server.on("GET", api("/dashboard/zovedez"), [](const Request&) { return Response::json(Json::parse(kQuestionAndCard)); });
    server.on("POST", api("/dashboard/zovedez/answer"),
              [](const Request&) { return Response::json({{"message", "خطأ"}}, 500); });
    auto* failing = place();
    waitUntil([&] { return findIn<QWidget>(failing, QStringLiteral("zovedezQuestion")) != nullptr; });
    click(failing, QStringLiteral("zovedezSkip"));
    waitUntil([&] { return failing->isHidden(); });
    EXPECT_EQ(requestsTo("/dashboard/zovedez/answer").back().json().dump(), R"({"question":"channel","answer":"skip"})");

    server.on("POST", api("/dashboard/zovedez/answer"), [](const Request&) { return Response::json(Json::object()); });
    auto* done = place();
    waitUntil([&] { return findIn<QWidget>(done, QStringLiteral("zovedezQuestion")) != nullptr; });
    click(done, QStringLiteral("zovedezAnswer_insta"));
    waitUntil([&] { return done->isHidden(); });
}

TEST_F(ZovedezCardTest, AdviceWithoutActionHasNoButtonAndCloseHidesWithoutSending) {
    server.on("GET", api("/dashboard/zovedez"), [](const Request&) {
        return Response::json(Json::parse(R"({"card": {"rule": "r3", "title": "نصيحة", "cta": {"label": "افتح"}}})"));
    });
    auto* card = place();
    waitUntil([&] { return findIn<QWidget>(card, QStringLiteral("zovedezAdvice")) != nullptr; });
    EXPECT_EQ(findIn<QPushButton>(card, QStringLiteral("zovedezCta")), nullptr);
    const size_t before = server.requests().size();
    click(card, QStringLiteral("zovedezClose"));
    EXPECT_TRUE(card->isHidden());
    EXPECT_EQ(server.requests().size(), before);
}

}  // namespace
}  // namespace shell_test
