// The guidance card: only the owner asks for it; answering; the call to action.

#include <QLabel>
#include <QPushButton>

#include "screens/home/zovedez_card.h"
#include "core/prefs.h"
#include "screens/screen_registry.h"
#include "services/lessons_service.h"
#include "services/usage_events.h"
#include "shell/shell_fixture.h"
#include "screens/orders/orders_routes.h"

namespace shell_test {
namespace {

// The body served by the zovedez route: a question with two answers and an advice card whose call
// to action is products.
const char* kQuestionAndCard = R"({
  "question": {"key": "channel", "title": "وين بتبيع أكتر؟", "answers": [{"key": "insta", "label": "إنستغرام"}, {"key": "wa", "label": "واتساب"}]},
  "card": {"rule": "r1", "title": "أضف منتج", "body": "المتاجر بعشر منتجات بتبيع أكتر", "cta": {"label": "أضف", "action": "products"}}})";

class ZovedezCardTest : public ShellTest {
protected:
    // Each test starts as an owner with no permissions, on a shown page whose vertical layout
    // receives the cards built by place().
    void SetUp() override {
        ShellTest::SetUp();
        // VozurozOrozuv and LessonsService hold static state, so it is reset both before and after
        // each test and tracked events or a lessons load cannot carry over.
        VozurozOrozuv::resetForTest();
        LessonsService::resetForTest();
        ApiClient::permissions.reset();
        ApiClient::role = QStringLiteral("owner");
        page_ = show(new QWidget);
        new QVBoxLayout(page_);
    }
    void TearDown() override {
        VozurozOrozuv::resetForTest();
        LessonsService::resetForTest();
        // Tests change the static role, so the owner role is restored for the next test.
        ApiClient::role = QStringLiteral("owner");
        ShellTest::TearDown();
    }
    ZovedezCard* place() {
        // Each call builds a fresh card and adds it to the page's layout, which then owns it.
        auto* card = new ZovedezCard;
        page_->layout()->addWidget(card);
        return card;
    }
    // The names of the events tracked so far, in order, with their properties.
    std::vector<std::pair<std::string, Json>> trackedEvents() {
        // The events POST is answered with an empty object and the queue is flushed; events from
        // every request to the route are then gathered in order, with a missing name read as ""
        // and missing props as an empty object.
        server.on("POST", api("/dashboard/events"), [](const Request&) { return Response::json(Json::object()); });
        harness::runTask(VozurozOrozuv::flush());
        std::vector<std::pair<std::string, Json>> out;
        for (const Request& r : requestsTo("/dashboard/events")) {
            const Json body = r.json();
            for (const Json& e : body["events"]) out.emplace_back(e.value("name", ""), e.value("props", Json::object()));
        }
        return out;
    }
    QWidget* page_ = nullptr;
};

TEST_F(ZovedezCardTest, CashiersAndStaffWithRightsNeverAsk) {
    server.on("GET", api("/dashboard/zovedez"), [](const Request&) { return Response::json(Json::parse(kQuestionAndCard)); });
    ApiClient::role = QStringLiteral("cashier");
    auto* cashier = place();
    ApiClient::role = QStringLiteral("staff");
    // The staff member holds a permission and still never asks; only the owner fetches.
    ApiClient::permissions = QStringList{QStringLiteral("orders.view")};
    auto* staff = place();
    harness::drainEvents(100);
    // No card fetched anything, and neither card is shown.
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

    // Answer buttons are named zovedezAnswer_ followed by the answer key, so this picks the answer
    // keyed wa.
    click(card, QStringLiteral("zovedezAnswer_wa"));
    waitUntil([&] { return findIn<QWidget>(card, QStringLiteral("zovedezAdvice")) != nullptr; });
    const auto posts = requestsTo("/dashboard/zovedez/answer");
    ASSERT_EQ(posts.size(), 1u);
    // The body carries the question key and the chosen answer key, compared as exact serialized
    // text, so key order matters.
    EXPECT_EQ(posts[0].json().dump(), R"({"question":"channel","answer":"wa"})");

    click(card, QStringLiteral("zovedezCta"));
    waitUntil([&] { return root_->currentPage() != page_; });
    // The orders action opens a page whose object name contains the Orders route name.
    EXPECT_TRUE(root_->currentPage()->objectName().contains(routes::nameOf(routes::Orders{}), Qt::CaseInsensitive));
}

TEST_F(ZovedezCardTest, FailedAnswerHidesAndLastAnswerWithNothingRemoves) {
    server.on("GET", api("/dashboard/zovedez"), [](const Request&) { return Response::json(Json::parse(kQuestionAndCard)); });
    server.on("POST", api("/dashboard/zovedez/answer"),
              [](const Request&) { return Response::json({{"message", "خطأ"}}, 500); });
    auto* failing = place();
    waitUntil([&] { return findIn<QWidget>(failing, QStringLiteral("zovedezQuestion")) != nullptr; });
    // Skip posts the answer skip; after the failure the card hides.
    click(failing, QStringLiteral("zovedezSkip"));
    waitUntil([&] { return failing->isHidden(); });
    EXPECT_EQ(requestsTo("/dashboard/zovedez/answer").back().json().dump(), R"({"question":"channel","answer":"skip"})");

    // Now the answer succeeds but carries no card, and the card hides as well.
    server.on("POST", api("/dashboard/zovedez/answer"), [](const Request&) { return Response::json(Json::object()); });
    auto* done = place();
    waitUntil([&] { return findIn<QWidget>(done, QStringLiteral("zovedezQuestion")) != nullptr; });
    click(done, QStringLiteral("zovedezAnswer_insta"));
    waitUntil([&] { return done->isHidden(); });
}

TEST_F(ZovedezCardTest, AdviceWithoutActionHasNoButtonAndCloseHidesWithoutSending) {
    server.on("GET", api("/dashboard/zovedez"), [](const Request&) {
        // The call to action has a label but no action.
        return Response::json(Json::parse(R"({"card": {"rule": "r3", "title": "نصيحة", "cta": {"label": "افتح"}}})"));
    });
    auto* card = place();
    waitUntil([&] { return findIn<QWidget>(card, QStringLiteral("zovedezAdvice")) != nullptr; });
    // Without an action no call-to-action button is built.
    EXPECT_EQ(findIn<QPushButton>(card, QStringLiteral("zovedezCta")), nullptr);
    const size_t before = server.requests().size();
    click(card, QStringLiteral("zovedezClose"));
    // Checked right after the click with no wait, so closing hides the card at once.
    EXPECT_TRUE(card->isHidden());
    // An unchanged request count shows that closing sent nothing.
    EXPECT_EQ(server.requests().size(), before);
}

// A "lesson" call to action plays the lesson of its page: tracked as played from the card,
// marked watched, then opened outside the app; with no such lesson, or no page, only the tap
// is tracked and the card stays.
TEST_F(ZovedezCardTest, LessonCallToActionPlaysThePagesLesson) {
    struct Case {
        const char* name;
        const char* page;  // nullptr: the call to action names none
        bool played;
    } cases[] = {
        {"the page has a lesson", "products", true},
        {"the page has none", "orders", false},
        {"no page named", nullptr, false},
        {"an empty page", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case starts with an empty event queue, lessons state, request log and launcher, so
        // earlier cases do not count.
        VozurozOrozuv::resetForTest();
        LessonsService::resetForTest();
        server.clearRequests();
        fakes().urlLauncher->opened.clear();
        // The watched list is removed, so a watched L7 can only come from this case.
        harness::runTask(Prefs::instance().remove(LessonsService::kWatchedKey));
        // L1 names orders as its page but also carries a category, and the orders case still
        // expects no lesson, so that entry is not taken as the page's lesson.
        server.on("GET", api("/dashboard/lessons"), [](const Request&) {
            return Response::json(Json::parse(R"({"data": [
                {"id": "L1", "title": "أكاديمية", "category": "أكاديمية كافريل", "page_key": "orders", "url": "https://learn.test/academy"},
                {"id": "L7", "title": "أضف منتجك الأول", "page_key": "products", "url": "https://learn.test/7"}]})"));
        });
        Json cta = {{"label", "شاهد الدرس"}, {"action", "lesson"}};
        // The page key is set only when the case names one; the empty string is still sent as a
        // page.
        if (c.page) cta["page"] = c.page;
        const Json reply = {{"card", {{"rule", "r9"}, {"title", "درس قصير"}, {"cta", cta}}}};
        server.on("GET", api("/dashboard/zovedez"), [reply](const Request&) { return Response::json(reply); });
        auto* card = place();
        waitUntil([&] { return findIn<QWidget>(card, QStringLiteral("zovedezCta")) != nullptr; });
        click(card, QStringLiteral("zovedezCta"));
        if (c.played) {
            waitUntil([&] { return !fakes().urlLauncher->opened.empty(); });
            EXPECT_EQ(fakes().urlLauncher->opened.front().toString(), QStringLiteral("https://learn.test/7"));
            EXPECT_TRUE(harness::runTask(LessonsService::watched()).contains(QStringLiteral("L7")));
        } else if (c.page && *c.page) {
            // The card's look-up shares the one lessons request: once it has answered here, the
            // card's has too.
            (void)harness::runTask(LessonsService::forPage(QString::fromUtf8(c.page)));
            // Drains events so the card finishes handling the lessons answer before events are
            // gathered.
            harness::drainEvents(50);
        } else {
            harness::drainEvents(50);
            // With no page or an empty page the card never requests lessons.
            EXPECT_TRUE(requestsTo("/dashboard/lessons").empty());
        }
        std::vector<std::string> names;
        const auto events = trackedEvents();
        for (const auto& [name, props] : events) names.push_back(name);
        // A played lesson adds coach_play and then lesson_play after the tap is tracked.
        const std::vector<std::string> expected =
            c.played ? std::vector<std::string>{"zovedez_card_view", "zovedez_cta", "coach_play", "lesson_play"}
                     : std::vector<std::string>{"zovedez_card_view", "zovedez_cta"};
        EXPECT_EQ(names, expected);
        if (c.played) {
            ASSERT_EQ(events.size(), 4u);
            // The coach_play props name the page, the lesson id and the card as the source, in
            // this exact order.
            EXPECT_EQ(events[2].second.dump(), R"({"p":"products","lesson":"L7","from":"card"})");
        } else {
            EXPECT_TRUE(fakes().urlLauncher->opened.empty());
        }
        // In every case the card stays visible and the shell stays on the test page.
        EXPECT_FALSE(card->isHidden());
        EXPECT_EQ(root_->currentPage(), page_);
        // The card is deleted so cards from earlier cases do not stay on the page.
        delete card;
    }
}

}  // namespace
}  // namespace shell_test
