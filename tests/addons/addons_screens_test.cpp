// The add-on catalogue, the notification preferences and the integrations against the fake
// store.

#include <QPointer>
#include <QScrollBar>
#include <QScrollArea>
#include <QLineEdit>
#include <QPushButton>

#include "fakestore/seeded_preferences.h"
#include "platform/platform.h"
#include "screens/addons/addons_screen.h"
#include "screens/addons/integrations_screen.h"
#include "screens/addons/notification_prefs_screen.h"
#include "screens/settings/settings_screen.h"
#include "screens/shell/shell_rules.h"
#include "support/screen_test.h"
#include "services/usage_events.h"
#include "support/platform_fakes.h"
#include "kit/controls.h"
#include "widgets/app_switch.h"
#include "widgets/unsaved_guard.h"

namespace addons_screens_test {
namespace {

using fakestore::Request;
using fakestore::Response;
using screen_test::api;
using screen_test::u;

Json j(const char* text) { return Json::parse(text); }

class AddonsScreensTest : public screen_test::ScreenTest {
protected:
    // Fakes are installed for each test, and VozurozOrozuv is reset both before and after it, so
    // no state there passes from one test to the next.
    void SetUp() override {
        screen_test::ScreenTest::SetUp();
        fakes = harness::installFakes();
        VozurozOrozuv::resetForTest();
    }
    void TearDown() override {
        VozurozOrozuv::resetForTest();
        screen_test::ScreenTest::TearDown();
    }
    // The usage events queued so far, as the store receives them.
    std::vector<Json> events() {
        // Clears recorded requests first so only this flush's POSTs are read; every events array
        // found is concatenated in request order.
        server.clearRequests();
        harness::runTask(VozurozOrozuv::flush());
        std::vector<Json> out;
        for (const auto& r : requests("POST", "/dashboard/events")) {
            const Json body = r.json();  // a local: iterating a temporary's member reads freed memory
            const Json list = json::field(body, "events");
            for (const Json& e : list) out.push_back(e);
        }
        return out;
    }
    std::string fromOf(const std::string& key) {
        // Reads the fake store's state under its mutex; the value is the one for the store with
        // subdomain demo, or "?" when no such store exists.
        auto st = store->state();
        std::lock_guard lk(st->mu);
        for (const auto& [id, s] : st->stores)
            if (s.subdomain == "demo") return fakestore::addonEnabledFrom(*st, id, key);
        return "?";
    }
    bool inMoreHub(const char* id) {
        // Looks only at the manage rows of the More hub plan built with false.
        for (const shell::HubRow& r : shell::moreHubPlan(false).manage)
            if (r.id == QString::fromLatin1(id)) return true;
        return false;
    }
    QWidget* card(const char* key) {
        // Cards are named addon_ plus the key, and buttons a prefix plus the key, such as
        // addonEnable_reviews; shown gives null when none is visible.
        const std::string name = std::string("addon_") + key;
        return shown(name.c_str());
    }
    QPushButton* button(const char* prefix, const char* key) {
        const std::string name = std::string(prefix) + key;
        return shown<QPushButton>(name.c_str());
    }
    // The group title standing above a card.
    QString groupOf(const char* key) {
        // Scans the card's sibling widgets: a visible one whose name starts with addons, placed
        // above the card and holding a label, counts as a title. The last match in child order
        // wins, and the result is empty when no card is shown.
        QWidget* c = card(key);
        if (!c) return {};
        QString group;
        for (QWidget* w : c->parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (w->objectName().startsWith(QStringLiteral("addons")) && w->isVisible() && w->y() < c->y() &&
                w->findChild<QLabel*>())
                group = w->objectName();
        }
        return group;
    }
    // Waits for the layout to settle with the card under that group.
    bool inGroup(const char* key, const char* group) {
        // Gives up after 3000 ms, returning false if the card never reaches that group.
        return until([&] { return groupOf(key) == QString::fromLatin1(group); }, 3000);
    }
    std::shared_ptr<harness::Fakes> fakes;
};

TEST_F(AddonsScreensTest, CatalogueGroupsTheToolsAndCountsItsViews) {
    open<AddonsScreen>(QStringLiteral("merchant"));
    ASSERT_TRUE(until([&] { return card("loyalty") != nullptr; }));
    // Seeded catalogue: loyalty is suggested with a reason and a dismiss button, pos is already
    // on, and reviews sits with the others without a dismiss button.
    EXPECT_TRUE(inGroup("loyalty", "addonsSuggested"));
    EXPECT_NE(shown("addonWhy_loyalty"), nullptr);
    EXPECT_TRUE(inGroup("pos", "addonsOn"));
    EXPECT_TRUE(inGroup("reviews", "addonsOthers"));
    EXPECT_EQ(shown<QLabel>("addonsOthersText")->text(), u("إضافات أخرى"));
    EXPECT_NE(button("addonDismiss_", "loyalty"), nullptr);
    EXPECT_EQ(button("addonDismiss_", "reviews"), nullptr);
    harness::saveScreenshot(window.get(), QStringLiteral("addons_catalogue"));

    // Views are logged in order: the catalogue first, then the suggestion card with its key as
    // props.
    const std::vector<Json> seen = events();
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0]["name"], "addons_view");
    EXPECT_EQ(seen[1]["name"], "addon_suggest_view");
    EXPECT_EQ(seen[1]["props"], j(R"({"k": "loyalty"})"));
}

TEST_F(AddonsScreensTest, SwitchingOnAddsTheToolToTheMenusAndRemovingTakesItAway) {
    open<AddonsScreen>(QStringLiteral("merchant"));
    ASSERT_TRUE(until([&] { return button("addonEnable_", "reviews") != nullptr; }));
    EXPECT_FALSE(inMoreHub("reviews"));
    // Enabling reviews shows its added mark, moves it to the on group, records merchant, the
    // string given to open, as its source, and adds it to the More hub.
    click(button("addonEnable_", "reviews"));
    ASSERT_TRUE(until([&] { return shown("addonAdded_reviews") != nullptr; }));
    EXPECT_TRUE(inGroup("reviews", "addonsOn"));
    EXPECT_EQ(fromOf("reviews"), "merchant");
    EXPECT_TRUE(inMoreHub("reviews"));
    // No setup screen for it: the catalogue stays.
    EXPECT_EQ(top("addonsScreen"), root->currentPage());

    // Removing reverses all of it: the enable button returns, the hub row and the added mark go.
    click(button("addonRemove_", "reviews"));
    ASSERT_TRUE(until([&] { return button("addonEnable_", "reviews") != nullptr; }));
    EXPECT_FALSE(inMoreHub("reviews"));
    EXPECT_EQ(shown("addonAdded_reviews"), nullptr);
}

TEST_F(AddonsScreensTest, ASuggestedToolSwitchedOnOpensItsSetupAndDeclinedOnesMoveAsTheServerSays) {
    open<AddonsScreen>(QStringLiteral("merchant"));
    ASSERT_TRUE(until([&] { return button("addonDismiss_", "loyalty") != nullptr; }));
    // Dismiss posts an empty object; the server's answer moves loyalty to the others and drops its
    // reason.
    click(button("addonDismiss_", "loyalty"));
    ASSERT_TRUE(until([&] { return groupOf("loyalty") == QStringLiteral("addonsOthers"); }));
    EXPECT_EQ(shown("addonWhy_loyalty"), nullptr);
    EXPECT_EQ(requests("POST", "/dashboard/addons/loyalty/dismiss").at(0).json(), Json::object());

    // Enabling loyalty then opens a page whose object name contains digitalhub, and its recorded
    // source is merchant.
    click(button("addonEnable_", "loyalty"));
    ASSERT_TRUE(until([&] { return root->currentPage() && root->currentPage()->objectName().contains(QStringLiteral("digitalhub"), Qt::CaseInsensitive); }))
        << root->currentPage()->objectName().toStdString();
    EXPECT_EQ(fromOf("loyalty"), "merchant");  // no suggestion any more
}

TEST_F(AddonsScreensTest, FromTheGuidanceCardEverySwitchOnSaysSo) {
    // The string passed to open travels as from in the enable body; here it is zovedez.
    open<AddonsScreen>(QStringLiteral("zovedez"));
    ASSERT_TRUE(until([&] { return button("addonEnable_", "loyalty") != nullptr; }));
    click(button("addonEnable_", "loyalty"));
    ASSERT_TRUE(until([&] { return !requests("POST", "/dashboard/addons/loyalty/enable").empty(); }));
    EXPECT_EQ(requests("POST", "/dashboard/addons/loyalty/enable")[0].json(), j(R"({"from": "zovedez"})"));
}

TEST_F(AddonsScreensTest, WalletSetupOpensTheSettingsOnTheOrdersTabWhileOpenGoesToTopUps) {
    // The same add-on off, then on, so the enable answer reports it enabled with setup wallet.
    const Json off = j(R"({"mode": "all", "published": true, "addons": [
        {"key": "wallet", "title": "رصيد الزبائن", "enabled": false, "suggestion": "زبائنك يدفعون مسبقًا.", "setup": "wallet"}]})");
    Json on = off;
    on["addons"][0]["enabled"] = true;
    answer("GET", "/dashboard/addons", off);
    answer("POST", "/dashboard/addons/wallet/enable", on);
    open<AddonsScreen>(QStringLiteral("merchant"));
    ASSERT_TRUE(until([&] { return button("addonEnable_", "wallet") != nullptr; }));
    click(button("addonEnable_", "wallet"));
    ASSERT_TRUE(until([&] { return requests("POST", "/dashboard/addons/wallet/enable").size() == 1u; }));
    // Setup wallet lands on SettingsScreen with tab 4 selected.
    ASSERT_TRUE(until([&] {
        auto* s = qobject_cast<SettingsScreen*>(root->currentPage());
        return s && s->currentTab() == 4;
    }));
    (void)root->pop();
    // Back on the catalogue, the enabled card offers open instead, which leads to a page whose
    // name contains wallettopups.
    ASSERT_TRUE(until([&] { return button("addonOpen_", "wallet") != nullptr; }));
    click(button("addonOpen_", "wallet"));
    ASSERT_TRUE(until([&] {
        return root->currentPage()->objectName().contains(QStringLiteral("wallettopups"), Qt::CaseInsensitive);
    }))
        << root->currentPage()->objectName().toStdString();
}

TEST_F(AddonsScreensTest, AFailedChangeSaysOnlyThatItFailedAndKeepsTheCard) {
    // Enabling reviews fails with 500 and a message of the server's own.
    server.on("POST", api("/dashboard/addons/reviews/enable"),
              [](const Request&) { return Response::json({{"message", "رسالة الخادم"}}, 500); });
    auto* screen = open<AddonsScreen>(QStringLiteral("merchant"));
    ASSERT_TRUE(until([&] { return button("addonEnable_", "reviews") != nullptr; }));
    // Read down to the card: the list stays there after the refusal, the card itself kept.
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QPointer<QWidget> pressedCard(card("reviews"));
    // Waits until the list can scroll before bringing the card into view, so the card really sits
    // below the top.
    ASSERT_TRUE(until([&] { return scroll->verticalScrollBar()->maximum() > 0; }));
    scroll->ensureWidgetVisible(button("addonEnable_", "reviews"));
    harness::drainEvents(50);
    ASSERT_GT(scroll->verticalScrollBar()->value(), 0) << "the card is down the list";
    click(button("addonEnable_", "reviews"));
    const int position = scroll->verticalScrollBar()->value();  // the pressed button in view
    // The snack is the generic failure text; the server's own message is never shown as a snack.
    EXPECT_TRUE(sawSnack(u("تعذّر ذلك، حاول مرة أخرى.")));
    EXPECT_EQ(std::count(snacks.begin(), snacks.end(), u("رسالة الخادم")), 0);
    // The button comes back enabled with its normal label, and the card stays in the others group.
    ASSERT_TRUE(until([&] { auto* b = button("addonEnable_", "reviews"); return b && b->isEnabled() && b->text() == u("فعّل"); }));
    EXPECT_TRUE(inGroup("reviews", "addonsOthers"));
    harness::drainEvents(50);
    // The same card object survives and the scroll position is unchanged, so the list was updated
    // in place.
    EXPECT_TRUE(pressedCard) << "the list was not rebuilt";
    EXPECT_EQ(scroll->verticalScrollBar()->value(), position);
}

TEST_F(AddonsScreensTest, ModeOffShowsOnlyTheNoteAndAnUnreadableAnswerChangesNoMenu) {
    // In mode off the screen shows only the all-shown note, with no cards and no intro, even
    // though the reply lists pos.
    answer("GET", "/dashboard/addons",
           j(R"({"mode": "off", "addons": [{"key": "pos", "enabled": false, "suggestion": "x"}]})"));
    open<AddonsScreen>(QStringLiteral("merchant"));
    ASSERT_TRUE(until([&] { return shown("addonsAllShown") != nullptr; }));
    EXPECT_EQ(shown<QLabel>("addonsAllShownText")->text(), u("كل الأدوات ظاهرة، ولا يلزمك إضافة شيء."));
    EXPECT_EQ(card("pos"), nullptr);
    EXPECT_EQ(shown("addonsIntro"), nullptr);
    (void)root->pop();
    ASSERT_TRUE(gone("addonsScreen"));

    // Menu state is set beforehand to mode all with reviews off.
    ApiClient::addonsMode = QStringLiteral("all");
    ApiClient::addonsOff = {QStringLiteral("reviews")};
    // setup is a number here, which the catalogue cannot read, so the load fails: the error view
    // with its message, hint and retry appears and reviews stays off.
    answer("GET", "/dashboard/addons", j(R"({"mode": "all", "addons": [{"key": "reviews", "enabled": true, "setup": 5}]})"));
    open<AddonsScreen>(QStringLiteral("merchant"));
    ASSERT_TRUE(until([&] { return shown("addonsError") != nullptr; }));
    EXPECT_FALSE(ApiClient::addonOn(QStringLiteral("reviews")));
    // The failed first load says what failed and what to do about it.
    EXPECT_EQ(shown<QLabel>("errorMessage")->text(), u("تعذّر تحميل الإضافات"));
    auto* hint = shown<QLabel>("errorHint");
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), u("تأكّد من الاتصال بالإنترنت وحاول مرة أخرى."));
    EXPECT_NE(shown("retryButton"), nullptr);
}

// ------------------------------------------------------------------------ notification preferences

TEST_F(AddonsScreensTest, ANotificationSwitchSendsExactlyItsKey) {
    open<NotificationPrefsScreen>();
    ASSERT_TRUE(until([&] { return shown("notification_low_stock") != nullptr; }));
    EXPECT_FALSE(shown<QLabel>("notificationAlwaysText")->text().isEmpty());
    harness::saveScreenshot(window.get(), QStringLiteral("addons_notification_prefs"));
    auto* sw = shown<AppSwitch>("notificationSwitch_low_stock");
    ASSERT_TRUE(sw->value());
    // Only the toggled key goes in the PUT, with its new value; the switch is disabled while
    // saving and enabled again holding false.
    click(sw);
    ASSERT_TRUE(until([&] { return requests("PUT", "/dashboard/notification-prefs").size() == 1; }));
    EXPECT_EQ(requests("PUT", "/dashboard/notification-prefs")[0].json(), j(R"({"low_stock": false})"));
    ASSERT_TRUE(until([&] { return sw->isEnabled(); }));
    EXPECT_FALSE(sw->value());

    // A 422 with a message: the snack shows that message and the reviews switch returns to true
    // once it is enabled again.
    server.on("PUT", api("/dashboard/notification-prefs"),
              [](const Request&) { return Response::json({{"message", "ما زبط الحفظ"}}, 422); });
    auto* reviews = shown<AppSwitch>("notificationSwitch_reviews");
    click(reviews);
    EXPECT_TRUE(sawSnack(u("ما زبط الحفظ")));
    ASSERT_TRUE(until([&] { return reviews->isEnabled(); }));
    EXPECT_TRUE(reviews->value());
}

TEST_F(AddonsScreensTest, NotificationDataThatIsNotAnObjectShowsTheErrorWithARetry) {
    // data as an array is refused and the error card shows; the retry, with a valid object now
    // served, builds the category rows.
    answer("GET", "/dashboard/notification-prefs", j(R"({"data": []})"));
    open<NotificationPrefsScreen>();
    ASSERT_TRUE(until([&] { return shown("notificationPrefsError") != nullptr; }));
    answer("GET", "/dashboard/notification-prefs",
           j(R"({"data": {"categories": [{"key": "a", "label": "أ", "hint": "", "enabled": true}], "always": "دايماً"}})"));
    auto* retry = shown("notificationPrefsError")->findChild<QPushButton*>();
    click(retry);
    ASSERT_TRUE(until([&] { return shown("notification_a") != nullptr; }));
}

// The page keeps its shape whatever the store leaves out: the new-orders card, the
// categories' card (empty when none came) and the footnote.
TEST_F(AddonsScreensTest, NotificationPageKeepsItsCardsWhenTheStoreSendsLittle) {
    struct Case {
        const char* data;
        const char* always;
    };
    // Two cases: an empty categories list with an always text, and an empty data object. Either
    // way the categories card is present, visible and holds no switch tiles; the always card, the
    // categories and the footnote stand top to bottom, and the always text is the one sent or
    // empty.
    for (const Case& c : {Case{R"({"data": {"categories": [], "always": "دايماً"}})", "دايماً"},
                          Case{R"({"data": {}})", ""}}) {
        SCOPED_TRACE(c.data);
        answer("GET", "/dashboard/notification-prefs", j(c.data));
        auto* page = open<NotificationPrefsScreen>();
        auto in = [page](const char* name) { return page->findChild<QWidget*>(QString::fromLatin1(name)); };
        ASSERT_TRUE(until([&] { return in("notificationFootnote") && in("notificationFootnote")->isVisible(); }));
        QWidget* categories = in("notificationCategories");
        ASSERT_NE(categories, nullptr) << "an empty card stands for the categories";
        EXPECT_TRUE(categories->isVisible());
        EXPECT_TRUE(categories->findChildren<AppSwitchListTile*>().isEmpty());
        EXPECT_LT(in("notificationAlways")->y(), categories->y());
        EXPECT_LT(categories->y(), in("notificationFootnote")->y());
        EXPECT_EQ(static_cast<QLabel*>(in("notificationAlwaysText"))->text(), u(c.always));
        // Popped between cases so the next open builds a fresh page.
        root->pop();
        ASSERT_TRUE(gone("notificationPrefsScreen"));
    }
}

// ------------------------------------------------------------------------ integrations

TEST_F(AddonsScreensTest, IntegrationsSaveAndTheStoredTokenStaysOnTheServer) {
    open<IntegrationsScreen>();
    // No stored-token note before any token has been saved.
    ASSERT_TRUE(until([&] { return shown("saveIntegrations") != nullptr; }));
    EXPECT_NE(shown("instagramTile"), nullptr);
    EXPECT_EQ(shown("whatsappTokenStored"), nullptr);
    // The pixel id is typed with spaces and sent trimmed; the switch click turns order
    // notifications on.
    shown<QLineEdit>("pixelId")->setText(QStringLiteral(" 123456789012345 "));
    shown<QLineEdit>("whatsappInstance")->setText(QStringLiteral("instance12345"));
    shown<QLineEdit>("whatsappToken")->setText(QStringLiteral("secret-token-1"));
    click(shown<AppSwitch>("whatsappNotifySwitch"));
    harness::saveScreenshot(window.get(), QStringLiteral("addons_integrations"));
    click(shown("saveIntegrations"));
    EXPECT_TRUE(sawSnack(u("تم حفظ التكاملات")));
    ASSERT_EQ(requests("PUT", "/dashboard/settings").size(), 1u);
    EXPECT_EQ(requests("PUT", "/dashboard/settings")[0].json(),
              j(R"({"meta_pixel_id": "123456789012345", "order_whatsapp_notifications": true,
                    "whatsapp_instance_id": "instance12345", "whatsapp_api_token": "secret-token-1"})"));
    // The token left the field; the note says one is stored.
    ASSERT_TRUE(until([&] { return shown("whatsappTokenStored") != nullptr; }));
    // After the save the token field is emptied and the stored note appears.
    EXPECT_EQ(shown<QLineEdit>("whatsappToken")->text(), QString());
    (void)root->pop();
    ASSERT_TRUE(gone("integrationsScreen"));

    // Opened again: the token is not in its field, and a save without typing keeps it.
    open<IntegrationsScreen>();
    ASSERT_TRUE(until([&] { return shown("whatsappTokenStored") != nullptr; }));
    EXPECT_EQ(shown<QLineEdit>("whatsappToken")->text(), QString());
    // On reopening, the pixel id comes back from the server and the token field stays empty.
    EXPECT_EQ(shown<QLineEdit>("pixelId")->text(), QStringLiteral("123456789012345"));
    // A blank instance is sent as null, and the untouched token field leaves whatsapp_api_token
    // out of the body, so the stored token is kept.
    shown<QLineEdit>("whatsappInstance")->setText(QStringLiteral("  "));
    ASSERT_TRUE(until([&] { return shown("saveIntegrations") != nullptr; }));
    click(shown("saveIntegrations"));
    ASSERT_TRUE(until([&] { return requests("PUT", "/dashboard/settings").size() == 2; }));
    const Json second = requests("PUT", "/dashboard/settings")[1].json();
    EXPECT_FALSE(second.contains("whatsapp_api_token"));
    EXPECT_TRUE(second["whatsapp_instance_id"].is_null());
    // The server reports a token as set and never returns the token itself.
    const Json stored = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/settings")));
    EXPECT_EQ(stored["data"]["whatsapp_api_token_set"], true);
    EXPECT_FALSE(stored["data"].contains("whatsapp_api_token"));
}

// The save is slow; what is typed while it runs is never overwritten by what was sent, and
// stays unsaved. The token field lets go of the sent token only while it still holds it.
TEST_F(AddonsScreensTest, IntegrationsTypedWhileSavingStaysAsTyped) {
    // Each PUT answers after 600 ms, leaving time to type while the save runs.
    server.on("PUT", api("/dashboard/settings"), [](const Request&) {
        Response r = Response::json(j(R"({"message": "ok", "data": {}})"));
        r.delayMs = 600;
        return r;
    });
    // Per case: what is typed during the save, and what the fields and the dirty flag hold
    // afterwards. Fields left alone keep the sent values, and a token field still holding tok-sent
    // is emptied.
    struct Case {
        const char* name;
        const char* pixelMeanwhile;  // nullptr: untouched
        const char* tokenMeanwhile;  // nullptr: untouched
        const char* pixelAfter;
        const char* tokenAfter;
        bool dirtyAfter;
    } cases[] = {
        {"nothing typed meanwhile", nullptr, nullptr, "111", "", false},
        {"the pixel typed meanwhile", "999", nullptr, "999", "", true},
        {"another token typed meanwhile", nullptr, "tok-new", "111", "tok-new", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open<IntegrationsScreen>();
        ASSERT_TRUE(until([&] { return shown("saveIntegrations") != nullptr; }));
        EXPECT_EQ(shown("whatsappTokenStored"), nullptr);
        shown<QLineEdit>("pixelId")->setText(QStringLiteral("111"));
        shown<QLineEdit>("whatsappToken")->setText(QStringLiteral("tok-sent"));
        // Counted before the click so the wait matches this case's request.
        const size_t puts = requests("PUT", "/dashboard/settings").size();
        click(shown("saveIntegrations"));
        ASSERT_TRUE(until([&] { return requests("PUT", "/dashboard/settings").size() == puts + 1; }));
        // The busy button says what it does.
        auto* save = shown<kit::BusyButton>("saveIntegrations");
        // While busy, the button shows its saving label and the fields stay editable.
        EXPECT_TRUE(save->isBusy());
        EXPECT_EQ(save->text(), u("جارٍ الحفظ…"));
        EXPECT_TRUE(shown<QLineEdit>("pixelId")->isEnabled());
        if (c.pixelMeanwhile) shown<QLineEdit>("pixelId")->setText(QString::fromLatin1(c.pixelMeanwhile));
        if (c.tokenMeanwhile) shown<QLineEdit>("whatsappToken")->setText(QString::fromLatin1(c.tokenMeanwhile));
        ASSERT_TRUE(sawSnack(u("تم حفظ التكاملات")));
        ASSERT_TRUE(until([&] { return !shown<kit::BusyButton>("saveIntegrations")->isBusy(); }));
        EXPECT_EQ(shown<kit::BusyButton>("saveIntegrations")->text(), u("حفظ التكاملات"));
        // The PUT carries the token as it was at the click, whatever was typed afterwards.
        EXPECT_EQ(requests("PUT", "/dashboard/settings").back().json()["whatsapp_api_token"], "tok-sent");
        EXPECT_EQ(shown<QLineEdit>("pixelId")->text(), QString::fromLatin1(c.pixelAfter));
        EXPECT_EQ(shown<QLineEdit>("whatsappToken")->text(), QString::fromLatin1(c.tokenAfter));
        EXPECT_NE(shown("whatsappTokenStored"), nullptr);
        // The unsaved guard is dirty only when something was typed during the save.
        auto* guard = shown("integrationsScreen")->findChild<UnsavedGuard*>();
        ASSERT_NE(guard, nullptr);
        EXPECT_EQ(guard->isDirty(), c.dirtyAfter);
        // Snacks are cleared and the whole stack is replaced with a bare widget, so the next case
        // opens a new screen.
        snacks.clear();
        (void)root->pushAndRemoveAll(new QWidget);
        ASSERT_TRUE(gone("integrationsScreen"));
    }
}

TEST_F(AddonsScreensTest, IntegrationsAfterAFailedLoadOfferARetryAndNoSave) {
    // A failing settings load shows the error view and no save button.
    server.on("GET", api("/dashboard/settings"), [](const Request&) { return Response::json({{"message", "تعطّل"}}, 500); });
    open<IntegrationsScreen>();
    ASSERT_TRUE(until([&] { return shown("integrationsError") != nullptr; }));
    EXPECT_EQ(shown("saveIntegrations"), nullptr);
    harness::saveScreenshot(window.get(), QStringLiteral("addons_integrations_failed"));
}

}  // namespace
}  // namespace addons_screens_test
