// Usage events, the setup record and service, the setup progress card and the setup
// assistant offer.

#include <limits>

#include "auth_fixture.h"
#include "core/async.h"
#include "core/prefs.h"
#include "models/decode_error.h"
#include "screens/auth/setup_guide.h"
#include "screens/home/setup_progress_card.h"
#include "services/setup_service.h"
#include "services/zovedez_service.h"

using namespace auth_test;

namespace {

// ------------------------------------------------------------------ usage events

class UsageEventsTest : public AuthScreensTest {
protected:
    // Counts the POSTs recorded for the events path, so each flush that reached the server adds
    // one.
    size_t batches() const { return requestsTo("/dashboard/events").size(); }
    // Returns the events array of the i-th recorded batch. at() throws if that batch has not been
    // sent yet.
    Json batch(size_t i) const { return requestsTo("/dashboard/events").at(i).json()["events"]; }
};

TEST_F(UsageEventsTest, QuickEventsWaitForTheTimerAndTheFortiethSendsAtOnce) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    // A 60 ms delay lets the timer's send be awaited within the test.
    VozurozOrozuv::flushDelay = std::chrono::milliseconds(60);
    for (int i = 0; i < 39; ++i) VozurozOrozuv::track(QStringLiteral("setup_view"));
    // 39 events stay below the count that sends at once, so they wait in the queue with only the
    // timer pending and nothing posted yet.
    EXPECT_TRUE(VozurozOrozuv::timerPending());
    EXPECT_EQ(batches(), 0u);
    waitUntil([&] { return batches() == 1; });
    EXPECT_EQ(batch(0).size(), 39u);
    EXPECT_EQ(batch(0)[0]["name"], "setup_view");
    // The stamp is compared exactly, so it comes from the fixture's clock and not from real time.
    EXPECT_EQ(batch(0)[0]["at"], "2026-12-14T10:00:00.000Z");
    EXPECT_FALSE(batch(0)[0].contains("props"));  // no properties given

    // A timer long enough that only the count can send.
    VozurozOrozuv::flushDelay = std::chrono::minutes(1);
    Json props = Json::object();
    props["step"] = "logo";
    for (int i = 0; i < 40; ++i) VozurozOrozuv::track(QStringLiteral("setup_quick"), props);
    // Sending on the fortieth event leaves no timer behind.
    EXPECT_FALSE(VozurozOrozuv::timerPending());
    waitUntil([&] { return batches() == 2; });
    EXPECT_EQ(batch(1).size(), 40u);
    EXPECT_EQ(batch(1)[39]["props"]["step"], "logo");
    // The first event after a send starts a new queue of one and starts the timer again.
    VozurozOrozuv::track(QStringLiteral("setup_quick"), Json::object());
    EXPECT_TRUE(VozurozOrozuv::timerPending());
    EXPECT_EQ(VozurozOrozuv::queuedCount(), 1);
}

TEST_F(UsageEventsTest, AFailedBatchIsNotSentAgain) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    int calls = 0;
    server.on("POST", api("/dashboard/events"), [&calls](const Request&) {
        // Only the first POST fails with 500. calls is captured by reference so it counts across
        // requests.
        return ++calls == 1 ? Response::json({{"message", "x"}}, 500) : Response::json({{"accepted", 1}});
    });
    VozurozOrozuv::flushDelay = std::chrono::minutes(1);
    for (int i = 0; i < 3; ++i) VozurozOrozuv::track(QStringLiteral("lesson_play"));
    // The three queued events are flushed into the failing answer.
    harness::runTask(VozurozOrozuv::flush());
    VozurozOrozuv::track(QStringLiteral("addons_view"));
    harness::runTask(VozurozOrozuv::flush());
    ASSERT_EQ(batches(), 2u);
    // The second batch holds only the new event, so the three refused ones were dropped and not
    // put back in the queue.
    EXPECT_EQ(batch(1).size(), 1u);
    EXPECT_EQ(batch(1)[0]["name"], "addons_view");
}

TEST_F(UsageEventsTest, StaffAndSignedOutAppsSendNothing) {
    struct Case {
        const char* name;
        QString role;
        std::optional<QStringList> rights;
        bool signedIn;
    };
    const std::vector<Case> cases = {
        {"cashier", QStringLiteral("cashier"), std::nullopt, true},
        {"staff with rights", QStringLiteral("staff"), QStringList{QStringLiteral("orders.view")}, true},
        {"signed out", QStringLiteral("owner"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a cleared client, so the signed-out case really has no session.
        ApiClient::resetForTest();
        if (c.signedIn) signInAs(fakestore::SeededStore::kOwnerEmail);
        // Role and rights are set after signInAs so they override whatever the sign-in gave.
        ApiClient::role = c.role;
        ApiClient::permissions = c.rights;
        VozurozOrozuv::track(QStringLiteral("setup_view"));
        EXPECT_EQ(VozurozOrozuv::queuedCount(), 0);
        EXPECT_FALSE(VozurozOrozuv::timerPending());
    }
    harness::runTask(VozurozOrozuv::flush());
    EXPECT_EQ(batches(), 0u);
}

// ------------------------------------------------------------------ records

TEST(SetupStateTest, DecodesLenientlyButRefusesWrongKinds) {
    // An empty object decodes to defaults: published, not ready, a retail store and zero counts.
    const SetupState empty = SetupState::fromJson(Json::object());
    EXPECT_TRUE(empty.published);
    EXPECT_FALSE(empty.ready);
    EXPECT_EQ(empty.storeType, QStringLiteral("retail"));
    EXPECT_TRUE(empty.storeUrl.isEmpty());
    EXPECT_TRUE(empty.steps.empty() && empty.launchSteps.empty());
    EXPECT_EQ(empty.completed + empty.total + empty.launchCompleted + empty.launchTotal, 0);
    EXPECT_FALSE(empty.codEnabled || empty.launchDismissed || empty.journey || empty.pos);

    // A null published is treated like a missing one and stays true.
    EXPECT_TRUE(SetupState::fromJson(Json::parse(R"({"published": null})")).published);
    EXPECT_FALSE(SetupState::fromJson(Json::parse(R"({"published": false})")).published);
    // Worked through: completed 3.9 becomes 3. The bare "x" step is skipped, leaving one step. The
    // string "true" is not taken as a boolean, so done stays false. current 2.7 becomes 2. A
    // digital store_type makes ships() false.
    const SetupState s = SetupState::fromJson(Json::parse(
        R"({"completed": 3.9, "steps": ["x", {"key": "logo", "done": "true", "current": 2.7}], "store_type": "digital",
            "launch": {"steps": [{"key": "share", "done": true, "goal": 5}], "dismissed": true}})"));
    EXPECT_EQ(s.completed, 3);
    ASSERT_EQ(s.steps.size(), 1u);
    EXPECT_FALSE(s.steps[0].done);
    EXPECT_EQ(s.steps[0].current, 2);
    EXPECT_FALSE(s.ships());
    ASSERT_EQ(s.launchSteps.size(), 1u);
    EXPECT_TRUE(s.launchSteps[0].done);
    EXPECT_EQ(s.launchSteps[0].goal, 5);
    EXPECT_TRUE(s.launchDismissed);

    // Container kinds and numeric fields are strict: launch as an array, steps as an object, or a
    // count or goal given as a string each throw. A string done, by contrast, decodes as false.
    for (const char* bad : {R"({"launch": []})", R"({"steps": {}})", R"({"total": "7"})",
                            R"({"steps": [{"key": "a", "goal": "5"}]})"}) {
        EXPECT_THROW(SetupState::fromJson(Json::parse(bad)), DecodeError) << bad;
    }
}

// Counts beyond the range of an int (or of any integer) are held at its ends, never cast as
// they are: casting 1.66667e96 to an int is undefined and came out negative.
TEST(SetupStateTest, HugeCountsAreHeldWithinRange) {
    constexpr int kMax = std::numeric_limits<int>::max();
    constexpr int kMin = std::numeric_limits<int>::min();
    // Each number is written into every count field: total, completed, a step's current and goal,
    // and the launch total.
    const struct {
        const char* number;
        int expected;
    } cases[] = {
        {"1.66667e96", kMax}, {"-1.66667e96", kMin}, {"1e308", kMax}, {"4294967297", kMax},
        {"18446744073709551615", kMax}, {"-9223372036854775808", kMin}, {"2147483647.9", kMax}, {"-7.9", -7},
    };
    // 4294967297 is 2^32+1 and would become 1 if the bits were narrowed, so it must come out at
    // the maximum. -7.9 gives -7, showing that fractions are cut toward zero and not floored.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        const std::string text = std::string(R"({"total": )") + c.number + R"(, "completed": )" + c.number +
                                 R"(, "steps": [{"key": "a", "current": )" + c.number + R"(, "goal": )" + c.number +
                                 R"(}], "launch": {"total": )" + c.number + "}}";
        const SetupState s = SetupState::fromJson(Json::parse(text));
        EXPECT_EQ(s.total, c.expected);
        EXPECT_EQ(s.completed, c.expected);
        EXPECT_EQ(s.launchTotal, c.expected);
        ASSERT_EQ(s.steps.size(), 1u);
        EXPECT_EQ(s.steps[0].current, c.expected);
        EXPECT_EQ(s.steps[0].goal, c.expected);
    }
}

TEST(ZovedezStateTest, ReadsQuestionsAndCardsLeniently) {
    // With neither key present, both optional parts stay empty.
    const ZovedezState none = ZovedezState::fromJson(Json::object());
    EXPECT_FALSE(none.question || none.card);
    // The numeric key 5 is read as the string "5". The bare "bare" answer is skipped, and the
    // object answer is kept with an empty second value. A card with only a title has an empty rule
    // and no action label.
    const ZovedezState s = ZovedezState::fromJson(Json::parse(
        R"({"question": {"key": 5, "answers": ["bare", {"key": "a"}]}, "card": {"title": "t"}})"));
    ASSERT_TRUE(s.question && s.card);
    EXPECT_EQ(s.question->key, QStringLiteral("5"));
    ASSERT_EQ(s.question->answers.size(), 1u);
    EXPECT_EQ(s.question->answers[0].second, QString());
    EXPECT_TRUE(s.card->rule.isEmpty());
    EXPECT_FALSE(s.card->ctaLabel.has_value());
    // A card that is not an object throws instead of being skipped.
    EXPECT_THROW(ZovedezState::fromJson(Json::parse(R"({"card": "x"})")), DecodeError);
}

class SetupServiceTest : public AuthScreensTest {};

TEST_F(SetupServiceTest, QuickAnswersAndPublishingGoThroughTheSeededStore) {
    // A freshly registered store: not published, not ready until it has a product.
    signInAs(fakestore::SeededStore::kOwnerEmail);
    SetupState before = harness::runTask(SetupService::fetch());
    // The seeded owner's fetched state reports published as true.
    EXPECT_TRUE(before.published);
    const SetupState after = harness::runTask(SetupService::confirm(QStringLiteral("logo_text")));
    // The dumped body is compared as a whole string, so key order and any extra field both matter.
    EXPECT_EQ(requestsTo("/dashboard/setup").back().json().dump(), R"({"action":"confirm","what":"logo_text"})");
    // Confirming a step may only keep or raise the completed count.
    EXPECT_GE(after.completed, before.completed);
    const QString preview = harness::runTask(SetupService::previewUrl());
    // The preview address must start with the test server's origin followed by the storefront path
    // and a preview query.
    EXPECT_TRUE(preview.startsWith(QString::fromStdString(server.origin()) + QStringLiteral("/storefront/demo?preview=")));
    (void)harness::runTask(SetupService::sharePlan(QStringLiteral("facebook"), QStringLiteral("now")));
    EXPECT_EQ(requestsTo("/dashboard/setup").back().json().dump(),
              R"({"action":"share_plan","channel":"facebook","when":"now"})");
}

// ------------------------------------------------------------------ setup progress card

class SetupCardTest : public AuthScreensTest {
protected:
    void answerSetup(const Json& state) {
        // The state is captured by value, so the handler keeps answering with it after this call
        // returns. Each call replaces the earlier GET handler.
        server.on("GET", api("/dashboard/setup"), [state](const Request&) { return Response::json(state); });
    }
    // Builds an unpublished draft with total steps that cycle through the seven keys, the first
    // `completed` of them done. For example, draft(4, 7) leaves product, shipping and payments
    // open.
    static Json draft(int completed, int total, bool ready = false) {
        Json steps = Json::array();
        const char* keys[] = {"account", "store_info", "logo", "design", "product", "shipping", "payments"};
        for (int i = 0; i < total; ++i) steps.push_back({{"key", keys[i % 7]}, {"done", i < completed}});
        return {{"published", false}, {"ready", ready}, {"store_type", "retail"}, {"store_url", "https://sara.kavrel.app"},
                {"steps", steps}, {"completed", completed}, {"total", total}, {"cod_enabled", true}};
    }
    // The card sits in a fresh host shown through the fixture. Its two callbacks append each
    // reported active and published value, so tests can check the order in which the card reported
    // them.
    SetupProgressCard* place() {
        auto* host = new QWidget;
        auto* card = new SetupProgressCard([this](bool a) { active.push_back(a); },
                                           [this](bool p) { published.push_back(p); }, host);
        card->resize(520, 900);
        show(host);
        return card;
    }
    // Returns an empty string while the button is absent, so it can be polled while the card
    // rebuilds.
    static QString textOfPublish(SetupProgressCard* card) {
        auto* b = card->findChild<QPushButton*>(QStringLiteral("publishButton"));
        return b ? b->text() : QString();
    }
    std::vector<bool> active, published;
};

TEST_F(SetupCardTest, ThePublishButtonCountsTheStepsLeft) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    struct Case {
        int completed;
        QString label;
    };
    // Open steps are 7 minus completed: 3, 1 and 2. Each count gets its own wording.
    const std::vector<Case> cases = {
        {4, QStringLiteral("انشر متجرك — بقي 3 خطوات")},
        {6, QStringLiteral("انشر متجرك — بقي خطوة واحدة")},
        {5, QStringLiteral("انشر متجرك — بقي خطوتان")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completed);
        answerSetup(draft(c.completed, 7));
        // Each case builds a new card, so the recorded reports are cleared first.
        active.clear();
        published.clear();
        SetupProgressCard* card = place();
        // The publish button exists only once the fetched state has been laid out.
        waitUntil([&] { return card->findChild<QPushButton*>(QStringLiteral("publishButton")) != nullptr; });
        auto* publish = card->findChild<QPushButton*>(QStringLiteral("publishButton"));
        EXPECT_EQ(publish->text(), c.label);
        EXPECT_FALSE(publish->isEnabled());  // not ready
        EXPECT_NE(card->findChild<QPushButton*>(QStringLiteral("assistantButton")), nullptr);
        waitUntil([&] { return active.size() >= 2; });
        // Before the load: nothing shown, published; after it: a draft checklist.
        EXPECT_EQ(active, (std::vector<bool>{false, true}));
        EXPECT_EQ(published, (std::vector<bool>{true, false}));
        // The account step is never tappable; a done step shows no quick answer.
        EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("quick_logo")), nullptr);
        EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("quick_shipping")) != nullptr, c.completed <= 5);
        // Popping removes the host, and draining lets its deletion run before the next case places
        // a new card.
        root->pop();
        harness::drainEvents(5);
    }
    // The step-count wording is also checked at zero, apart from the cases.
    EXPECT_EQ(SetupProgressCard::stepsLeft(0), QStringLiteral("0 خطوات"));
}

TEST_F(SetupCardTest, HiddenForStaffJourneyStoresAndFinishedLaunches) {
    // A finished state: all seven steps done, ready, published, and the single launch step done.
    Json finished = draft(7, 7, true);
    finished["published"] = true;
    finished["launch"] = {{"steps", Json::array({{{"key", "share"}, {"done", true}}})}, {"completed", 1}, {"total", 1}};
    Json dismissed = draft(3, 7);
    dismissed["published"] = true;
    // Published, with the launch dismissed and no launch steps left.
    dismissed["launch"] = {{"steps", Json::array()}, {"dismissed", true}};
    Json journey = draft(3, 7);
    journey["journey"] = true;
    struct Case {
        const char* name;
        Json state;
        QString role;
        bool expectPublished;
    };
    const std::vector<Case> cases = {
        {"cashier", draft(3, 7), QStringLiteral("cashier"), false},
        {"journey store", journey, QStringLiteral("owner"), false},
        {"all done", finished, QStringLiteral("owner"), true},
        {"launch dismissed", dismissed, QStringLiteral("owner"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        signInAs(fakestore::SeededStore::kOwnerEmail);
        ApiClient::role = c.role;
        answerSetup(c.state);
        active.clear();
        published.clear();
        SetupProgressCard* card = place();
        // The card must have fetched and reported published at least once. The extra drain gives
        // any late rebuild time to show a button or launch card.
        waitUntil([&] { return requestsTo("/dashboard/setup").size() > 0 && published.size() >= 1; });
        harness::drainEvents(150);
        // Only the initial false is reported, so none of these states makes the card active.
        EXPECT_EQ(active, std::vector<bool>{false});
        EXPECT_EQ(published.back(), c.expectPublished);
        EXPECT_EQ(card->findChild<QPushButton*>(QStringLiteral("publishButton")), nullptr);
        EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("setupLaunchCard")), nullptr);
        root->pop();
        // Clearing the recorded requests makes the next case's wait depend on its own fetch.
        server.clearRequests();
    }
}

TEST_F(SetupCardTest, TheLaunchCardCountsGoalsAndOpensItsDestinations) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    Json state = draft(6, 7, true);
    state["published"] = true;
    // The five_products step carries current 2 of goal 5, which its label shows as (2/5). The
    // mystery key is unknown and gets no row.
    state["launch"] = {{"steps", Json::array({{{"key", "share"}, {"done", false}},
                                              {{"key", "first_visit"}, {"done", false}},
                                              {{"key", "five_products"}, {"done", false}, {"current", 2}, {"goal", 5}},
                                              {{"key", "mystery"}, {"done", false}}})},
                       {"completed", 0},
                       {"total", 3}};
    answerSetup(state);
    SetupProgressCard* card = place();
    waitUntil([&] { return card->findChild<QWidget*>(QStringLiteral("setupLaunchCard")) != nullptr; });
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("launchLabel_five_products"))->text(),
              QStringLiteral("5 منتجات في المتجر (2/5)"));
    EXPECT_EQ(card->findChild<QWidget*>(QStringLiteral("launchRow_mystery")), nullptr);
    // The open setup step ("payments") leads to the payment methods page.
    Q_EMIT card->findChild<TapCard*>(QStringLiteral("stepRow_payments"))->tapped();
    waitUntil([&] { return top()->objectName() == QStringLiteral("paymentMethodsScreen"); });
    root->pop();
    // Returning from the pushed page triggers a second GET of the setup state.
    waitUntil([&] { return requestsTo("/dashboard/setup").size() >= 2; });  // reloaded on return
    // Sharing hands the link with its referral mark to the share facility.
    Q_EMIT card->findChild<TapCard*>(QStringLiteral("launchRow_share"))->tapped();
    // The shared text is the store_url with a ref=app query added.
    waitUntil([&] { return !fakes().share->texts.isEmpty(); });
    EXPECT_EQ(fakes().share->texts.first(),
              QStringLiteral("تفضّلوا بزيارة كافريل واطلبوا منه 🛍️\nhttps://sara.kavrel.app?ref=app"));
}

TEST_F(SetupCardTest, StorePreviewLinksThatAreNotWebLinksAreNeverOpened) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    // Every entry must be refused, including a well-formed plain http address. The two with an
    // empty host show that a web scheme alone does not get a link opened.
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x", "http://sara.kavrel.app"};
    answerSetup(draft(6, 7, true));
    SetupProgressCard* card = place();
    waitUntil([&] { return card->findChild<QPushButton*>(QStringLiteral("previewButton")) != nullptr; });
    for (const char* link : links) {
        SCOPED_TRACE(link);
        // Each round swaps in a handler that answers the preview request with the current link.
        server.on("GET", api("/dashboard/setup/preview-link"),
                  [link](const Request&) { return Response::json({{"url", link}}); });
        fakes().urlLauncher->opened.clear();
        // Snacks are cleared so the wait below sees this round's failure message.
        snacks.clear();
        card->findChild<QPushButton*>(QStringLiteral("previewButton"))->click();
        waitUntil([&] { return snacks.contains(QStringLiteral("تعذّر فتح المعاينة، حاول مرة أخرى.")); });
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
    }
}

TEST_F(SetupCardTest, AQuickAnswerTappedTwiceSendsOneRequest) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    answerSetup(draft(3, 7));
    server.on("POST", api("/dashboard/setup"), [](const Request&) {
        // The POST answer is held back 150 ms, so the card's in-flight state can be observed in
        // between.
        Response r = Response::json(draft(4, 7));
        r.delayMs = 150;
        return r;
    });
    SetupProgressCard* card = place();
    waitUntil([&] { return card->findChild<QPushButton*>(QStringLiteral("quick_shipping")) != nullptr; });
    card->findChild<QPushButton*>(QStringLiteral("quick_shipping"))->click();
    harness::drainEvents(5);
    // While it runs every quick answer is disabled.
    auto* other = card->findChild<QPushButton*>(QStringLiteral("quick_payments"));
    ASSERT_NE(other, nullptr);
    EXPECT_FALSE(other->isEnabled());
    // Three steps left matches draft(4, 7), so the POST answer has been applied by the time this
    // wait ends.
    waitUntil([&] { return textOfPublish(card) == QStringLiteral("انشر متجرك — بقي 3 خطوات"); });
    size_t posts = 0;
    for (const Request& r : requestsTo("/dashboard/setup")) posts += r.method == "POST" ? 1 : 0;
    EXPECT_EQ(posts, 1u);
}

TEST_F(SetupCardTest, PublishingAsksOncePublishesOncePerPressAndEveryButtonComesBack) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    answerSetup(draft(5, 7, true));
    // The first publishing is held, then refused; the second is accepted.
    harness::Gate gate;
    // The counter is shared and atomic because the handler is copied into the server and counts
    // its calls there.
    auto publishes = std::make_shared<std::atomic<int>>(0);
    server.on("POST", api("/dashboard/setup"), [gate, publishes](const Request&) {
        if (++*publishes == 1) {
            // The first publish is held until the gate opens, then refused with 422 and a message.
            gate.wait();
            return Response::json({{"message", "تعذّر النشر الآن"}}, 422);
        }
        Json state = draft(7, 7, true);
        state["published"] = true;
        return Response::json(state);
    });
    SetupProgressCard* card = place();
    waitUntil([&] { return card->findChild<QPushButton*>(QStringLiteral("quick_shipping")) != nullptr; });
    // Each helper looks the widget up again because the card may rebuild its buttons.
    auto publishButton = [&] { return card->findChild<kit::BusyButton*>(QStringLiteral("publishButton")); };
    auto dialogs = [&] { return window->findChildren<QWidget*>(QStringLiteral("publishDialog")).size(); };
    // Only a visible confirm button counts, since a closed dialog could still be found among the
    // window's children.
    auto publishNow = [&]() -> QPushButton* {
        for (QPushButton* b : window->findChildren<QPushButton*>(QStringLiteral("publishNow")))
            if (b->isVisible()) return b;
        return nullptr;
    };
    auto posts = [&] {
        size_t n = 0;
        for (const Request& r : requestsTo("/dashboard/setup")) n += r.method == "POST" ? 1 : 0;
        return n;
    };

    publishButton()->click();
    waitUntil([&] { return publishNow() != nullptr; });
    // The question is not the work yet: locked, no pulse; a second press asks nothing more.
    EXPECT_FALSE(publishButton()->isEnabled());
    EXPECT_FALSE(publishButton()->isBusy());
    // clicked is emitted directly because click() does nothing on a disabled button. This checks
    // that the signal itself opens no second dialog.
    Q_EMIT publishButton()->clicked();
    harness::drainEvents(20);
    EXPECT_EQ(dialogs(), 1);
    publishNow()->click();
    waitUntil([&] { return posts() == 1; });
    // Confirming starts the work: the button shows busy and the quick answers lock.
    EXPECT_TRUE(publishButton()->isBusy());
    EXPECT_FALSE(card->findChild<QPushButton*>(QStringLiteral("quick_shipping"))->isEnabled());
    Q_EMIT publishButton()->clicked();
    harness::drainEvents(20);
    // Opening the gate lets the refusal arrive. Its message becomes a snack, and the button and
    // quick answers come back.
    gate.open();
    waitUntil([&] { return snacks.contains(QStringLiteral("تعذّر النشر الآن")); });
    waitUntil([&] { return publishButton() && publishButton()->isEnabled(); });
    EXPECT_EQ(posts(), 1u);
    EXPECT_FALSE(publishButton()->isBusy());
    EXPECT_TRUE(card->findChild<QPushButton*>(QStringLiteral("quick_shipping"))->isEnabled());

    // Accepted: the card turns to the launch and the share plan is offered.
    publishButton()->click();
    waitUntil([&] { return publishNow() != nullptr; });
    publishNow()->click();
    // The accepted answer is published, so the share plan sheet is offered and the last published
    // report is true.
    waitUntil([&] { return find<QWidget>(QStringLiteral("sharePlanSheet")) != nullptr; });
    EXPECT_EQ(posts(), 2u);
    waitUntil([&] { return !published.empty() && published.back(); });
}

}  // namespace

namespace {

// ------------------------------------------------------------------ setup assistant offer

class OfferTest : public AuthScreensTest {
protected:
    QWidget* page = nullptr;
    // A plain page stands in for the screen that the offer is raised on.
    void SetUp() override {
        AuthScreensTest::SetUp();
        page = new QWidget;
        page->setObjectName(QStringLiteral("shellStandIn"));
        show(page);
    }
    bool offerShown() const { return find<QWidget>(QStringLiteral("setupAssistantOffer")) != nullptr; }
    size_t onboardingFetches() const { return requestsTo("/dashboard/onboarding").size(); }
};

TEST_F(OfferTest, AnOwnerIsOfferedOnceADayAndTheAssistantOpensInSetupMode) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    // The task is spawned where an offer is expected and then waited for. runTask is used only
    // where no offer should appear.
    async::spawn(setup_assistant::maybeOfferSetupAssistant(page));
    waitUntil([&] { return offerShown(); });
    // The demo store lacks only its logo.
    EXPECT_TRUE(textOf(QStringLiteral("setupOfferText")).startsWith(QStringLiteral("بقيت خطوة واحدة لمتجرك.")));
    // The offer time is stored as the fixture clock's epoch milliseconds, which the daily check
    // later compares against.
    EXPECT_EQ(Prefs::instance().getInt(QStringLiteral("setup_assistant_offered_at")), now.toMSecsSinceEpoch());
    click(QStringLiteral("setupOfferLater"));
    waitUntil([&] { return !offerShown(); });

    // One minute short of a day, the check returns without fetching onboarding, so the fetch count
    // stays at 1.
    advanceSeconds(24 * 3600 - 60);
    harness::runTask(setup_assistant::maybeOfferSetupAssistant(page));
    EXPECT_EQ(onboardingFetches(), 1u);

    // At exactly a day after the first offer, it is offered again.
    advanceSeconds(60);
    async::spawn(setup_assistant::maybeOfferSetupAssistant(page));
    waitUntil([&] { return offerShown(); });
    // The close count is noted so the pop below can be checked to raise it by exactly one.
    const int closed = setup_assistant::setupAssistantClosed().value();
    click(QStringLiteral("setupOfferStart"));
    waitUntil([&] { return top()->objectName() == QStringLiteral("testAssistant"); });
    // Starting from the offer opens the assistant with setupMode set.
    EXPECT_TRUE(top()->property("setupMode").toBool());
    root->pop();
    waitUntil([&] { return setup_assistant::setupAssistantClosed().value() == closed + 1; });
    // Opened in this run: no more offers, whatever the day.
    advanceSeconds(48 * 3600);
    harness::runTask(setup_assistant::maybeOfferSetupAssistant(page));
    EXPECT_EQ(onboardingFetches(), 2u);
}

TEST_F(OfferTest, TeamMembersAndRefusersAreNeverOffered) {
    signInAs(fakestore::SeededStore::kOwnerEmail);
    // A cashier, and staff even with rights, are turned away before any onboarding fetch.
    ApiClient::role = QStringLiteral("cashier");
    harness::runTask(setup_assistant::maybeOfferSetupAssistant(page));
    ApiClient::role = QStringLiteral("staff");
    ApiClient::permissions = QStringList{QStringLiteral("orders.view")};
    harness::runTask(setup_assistant::maybeOfferSetupAssistant(page));
    EXPECT_EQ(onboardingFetches(), 0u);

    ApiClient::role = QStringLiteral("owner");
    // Clearing the rights restores a plain owner, which is offered.
    ApiClient::permissions.reset();
    async::spawn(setup_assistant::maybeOfferSetupAssistant(page));
    waitUntil([&] { return offerShown(); });
    click(QStringLiteral("setupOfferNever"));
    waitUntil([&] { return !offerShown(); });
    // Choosing never stores a flag that keeps stopping offers three days later.
    EXPECT_EQ(Prefs::instance().getBool(QStringLiteral("setup_assistant_never")), true);
    advanceSeconds(72 * 3600);
    harness::runTask(setup_assistant::maybeOfferSetupAssistant(page));
    EXPECT_EQ(onboardingFetches(), 1u);
    // The assistant was never opened, so the stop comes from the stored flag and not from the
    // run's opened state.
    EXPECT_FALSE(setup_assistant::openedThisRun());
}

// ------------------------------------------------------------------ setup guide

class GuideTest : public AuthScreensTest {};

TEST_F(GuideTest, StepsLinkOnlyWhenTheyHaveAnAddressAndOpenOnlySafeOnes) {
    Guide guide;
    // A step with no address gets no link button.
    guide.steps.push_back({QStringLiteral("افتح التطبيق"), std::nullopt, std::nullopt});
    // With an address but no label, the button shows the address itself.
    guide.steps.push_back({QStringLiteral("سجّل حساب تاجر"), std::nullopt, QStringLiteral("https://shamcash.example/merchant")});
    // A labelled step shows its label, but its plain http address is refused when clicked.
    guide.steps.push_back({QStringLiteral("رابط قديم"), QStringLiteral("هنا"), QStringLiteral("http://plain.example")});
    auto* host = new QWidget;
    auto* g = new SetupGuide(guide, QStringLiteral("كيف أفتح حساب شام كاش؟"), true, host);
    g->resize(480, 300);
    show(host);
    const auto links = g->findChildren<QPushButton*>(QStringLiteral("setupGuideLink"));
    ASSERT_EQ(links.size(), 2);
    EXPECT_EQ(links[0]->text(), QStringLiteral("https://shamcash.example/merchant"));  // no label: the address
    EXPECT_EQ(links[1]->text(), QStringLiteral("هنا"));
    EXPECT_EQ(g->findChild<QLabel*>(QStringLiteral("setupGuideNote")), nullptr);
    links[0]->click();
    links[1]->click();
    harness::drainEvents(30);
    // Both buttons are clicked, but only the https address reaches the launcher.
    ASSERT_EQ(fakes().urlLauncher->opened.size(), 1u);
    EXPECT_EQ(fakes().urlLauncher->opened[0].toString(), QStringLiteral("https://shamcash.example/merchant"));
    EXPECT_TRUE(g->isExpanded());
    // Expansion can be turned off after construction.
    g->setExpanded(false);
    EXPECT_FALSE(g->isExpanded());
}

TEST_F(GuideTest, StepLinksThatAreNotWebLinksAreNeverOpened) {
    // The guide has no failure text for a link: refused quietly.
    const char* const links[] = {"javascript:alert(1)", "file:///etc/passwd", "smb://files.example/share", "http:///x",
                                 "https:///x", "http://plain.example"};
    for (const char* link : links) {
        SCOPED_TRACE(link);
        Guide guide;
        // Each link gets its own guide with a single labelled step, so exactly one link button is
        // found.
        guide.steps.push_back({QStringLiteral("افتح الرابط"), QStringLiteral("هنا"), QString::fromUtf8(link)});
        auto* host = new QWidget;
        auto* g = new SetupGuide(guide, QStringLiteral("كيف أفتح حساب شام كاش؟"), true, host);
        show(host);
        fakes().urlLauncher->opened.clear();
        auto* button = g->findChild<QPushButton*>(QStringLiteral("setupGuideLink"));
        ASSERT_NE(button, nullptr);
        button->click();
        harness::drainEvents(30);
        EXPECT_TRUE(fakes().urlLauncher->opened.empty());
        // The host is popped and drained so each round's guide is gone before the next one is
        // built.
        root->pop();
        harness::drainEvents(10);
    }
}

}  // namespace
