// The session: restore, save, clear, account details, rights and add-ons.

#include <QFile>
#include <QCoroTimer>
#include <QSignalSpy>

#include "api_fixture.h"
#include "core/api_client_notifier.h"
#include "core/first_frame.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "core/saved_login.h"
#include "core/swr_cache.h"

using namespace api_test;

namespace {

// Fixture for the session tests: thin helpers over the Prefs singleton and the fake secure store
// that ApiTest provides, so each test can seed disk and secret state before calling ApiClient.
class Session : public ApiTest {
protected:
    // Asks Prefs::instance() on every call instead of caching a reference, so calls made after
    // reloadPrefs reach whatever Prefs::install put in place.
    Prefs& prefs() { return Prefs::instance(); }
    // Tests seed this fake directly through its entries map and set its failing flag to make reads
    // and writes fail.
    harness::FakeSecureStore& secure() { return *fakes().secureStore; }

    // Runs the write to completion and expects it to report success, so a failed seed shows up as
    // a test failure rather than as a silently missing key.
    void setText(const char* key, const QString& value) {
        EXPECT_TRUE(harness::runTask(prefs().setString(QString::fromLatin1(key), value)));
    }
    // Preferences as a fresh process would find them on disk.
    void reloadPrefs() { Prefs::install(std::make_shared<SafePrefsStore>()); }
    // Writing install_marker makes the following restore treat the start as a later one, so it
    // keeps the secure store; without it, restore wipes the store (see
    // FirstStartAfterInstallationWipesTheSecureStore).
    void installed() { EXPECT_TRUE(harness::runTask(prefs().setBool(QStringLiteral("install_marker"), true))); }
};

// Truth table for the rights helpers, which read only the static role and permissions, plus the
// storeType check for digital or service stores.
TEST_F(Session, RightsFollowRoleAndPermissions) {
    // permissions is optional: nullopt means there is no list at all, which differs from an empty
    // list (compare the cashier case with the empty permission list case).
    struct Case {
        const char* name;
        QString role;
        std::optional<QStringList> permissions;
        bool cashier, staffOnly, owner;
        std::vector<std::pair<QString, bool>> view, manage;
    };
    // Worked cases: "products.manage" alone gives canManage("products") true and
    // canView("products") false. A cashier without a list is cashier, staff-only and in owner
    // areas at once. An admin with an empty list is staff-only and gets neither right on orders.
    const std::vector<Case> cases = {
        {"owner", QStringLiteral("owner"), std::nullopt, false, false, true,
         {{QStringLiteral("orders"), true}, {QStringLiteral("accounting"), true}},
         {{QStringLiteral("settings"), true}}},
        {"staff with orders.view", QStringLiteral("staff"), QStringList{QStringLiteral("orders.view")}, false, true, false,
         {{QStringLiteral("orders"), true}, {QStringLiteral("products"), false}},
         {{QStringLiteral("orders"), false}}},
        {"manage does not imply view", QStringLiteral("staff"), QStringList{QStringLiteral("products.manage")}, false, true,
         false, {{QStringLiteral("products"), false}}, {{QStringLiteral("products"), true}}},
        {"cashier without permissions", QStringLiteral("cashier"), std::nullopt, true, true, true,
         {{QStringLiteral("reports"), true}}, {{QStringLiteral("pos"), true}, {QStringLiteral("settings"), true}}},
        {"empty permission list", QStringLiteral("admin"), QStringList{}, false, true, false,
         {{QStringLiteral("orders"), false}}, {{QStringLiteral("orders"), false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case sets both role and permissions, so nothing from the previous case carries
        // over.
        ApiClient::role = c.role;
        ApiClient::permissions = c.permissions;
        EXPECT_EQ(ApiClient::isCashier(), c.cashier);
        EXPECT_EQ(ApiClient::isStaffOnly(), c.staffOnly);
        EXPECT_EQ(ApiClient::ownerAreas(), c.owner);
        // The area is streamed into the failure message so a failing row names the area as well as
        // the case.
        for (const auto& [area, expected] : c.view) EXPECT_EQ(ApiClient::canView(area), expected) << area.toStdString();
        for (const auto& [area, expected] : c.manage) EXPECT_EQ(ApiClient::canManage(area), expected) << area.toStdString();
    }
    // Of these three store types, only "retail" is neither digital nor service.
    for (const auto& [type, expected] : std::vector<std::pair<QString, bool>>{
             {QStringLiteral("retail"), false}, {QStringLiteral("digital"), true}, {QStringLiteral("game_topup"), true}}) {
        ApiClient::storeType = type;
        EXPECT_EQ(ApiClient::isDigitalOrService(), expected) << type.toStdString();
    }
}

// applyAddons turns a server answer into mode, switched-off keys, suggested count and wallet flag.
// It also stores a compact copy and bumps featuresTick only when something counts as changed.
TEST_F(Session, AddonsAnswersSetModeSwitchedOffKeysAndTheWallet) {
    // Created before the first applyAddons so that every featuresTickChanged emission is counted.
    QSignalSpy ticks(&ApiClient::notifier(), &ApiClientNotifier::featuresTickChanged);
    struct Case {
        const char* name;
        std::string answer;
        QString mode;
        QStringList off;
        int suggested;
        bool wallet;
        // Whether this answer should raise featuresTick by one compared with the state the
        // previous case left.
        bool notifies;
    };
    // First answer: entries without a "key" (the bare 5 and {"enabled":false}) are skipped, while
    // "loyalty" with enabled false and "reviews" with no enabled both count as off. Second: 0 and
    // the string "true" also count as off, and the same two keys in another order are not a
    // change. An unknown mode is stored as "off" and notifies each time. A non-array addons field
    // and the string "2" give an empty list and 0. A missing wallet_enabled gives true. 1.9
    // suggested becomes 1.
    const std::vector<Case> cases = {
        {"simple with two off", R"({"mode":"simple","addons":[{"key":"loyalty","enabled":false},{"key":"pos","enabled":true},{"key":"reviews"},5,{"enabled":false}],"suggested":3,"wallet_enabled":false})",
         QStringLiteral("simple"), {QStringLiteral("loyalty"), QStringLiteral("reviews")}, 3, false, true},
        {"the same again", R"({"mode":"simple","addons":[{"key":"reviews","enabled":0},{"key":"loyalty","enabled":"true"}],"suggested":3,"wallet_enabled":false})",
         QStringLiteral("simple"), {QStringLiteral("reviews"), QStringLiteral("loyalty")}, 3, false, false},
        {"unknown mode stores off", R"({"mode":"everything","addons":"none","suggested":"2"})", QStringLiteral("off"), {}, 0,
         false, true},
        {"unknown mode counts as a change every time", R"({"mode":"everything","addons":"none","suggested":"2"})",
         QStringLiteral("off"), {}, 0, false, true},
        {"missing mode is off", R"({"wallet_enabled":true})", QStringLiteral("off"), {}, 0, true, true},
        {"all", R"({"mode":"all","addons":[],"suggested":1.9})", QStringLiteral("all"), {}, 1, true, true},
    };
    // Running total of expected notifications. Both featuresTick() and the spy must match it after
    // each case, because the cases build on each other's state.
    int expectedTicks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The return value of applyAddons is ignored. Only its effect on the statics and on prefs
        // is checked.
        harness::runTask(ApiClient::applyAddons(Json::parse(c.answer)));
        EXPECT_EQ(ApiClient::addonsMode, c.mode);
        EXPECT_EQ(ApiClient::addonsOff, c.off);
        EXPECT_EQ(ApiClient::addonsSuggested, c.suggested);
        EXPECT_EQ(ApiClient::walletEnabled, c.wallet);
        expectedTicks += c.notifies;
        EXPECT_EQ(ApiClient::featuresTick(), expectedTicks);
        EXPECT_EQ(ticks.count(), expectedTicks);
        // A missing addons_json reads as an empty object, which would then fail the size check
        // below.
        const Json stored = Json::parse(prefs().getString(QStringLiteral("addons_json")).value_or("{}").toStdString());
        EXPECT_EQ(stored["mode"], c.mode.toStdString());
        EXPECT_EQ(stored["wallet"], c.wallet);
        // The stored copy has exactly four keys: mode, off, suggested and wallet, the form that
        // restore reads back in RestoresEveryStoredKey.
        EXPECT_EQ(stored.size(), 4u);
    }
}

// addonOn consults the off list only while addons are active, that is while the mode is anything
// but "off".
TEST_F(Session, AddonOnDependsOnWhetherAddonsAreActive) {
    struct Case {
        QString mode;
        QStringList off;
        QString key;
        bool on;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("off"), {QStringLiteral("loyalty")}, QStringLiteral("loyalty"), true},
        {QStringLiteral("off"), {}, QStringLiteral("pos"), true},
        {QStringLiteral("simple"), {QStringLiteral("loyalty")}, QStringLiteral("loyalty"), false},
        {QStringLiteral("simple"), {QStringLiteral("loyalty")}, QStringLiteral("pos"), true},
        {QStringLiteral("all"), {QStringLiteral("pos")}, QStringLiteral("pos"), false},
    };
    // With mode "off" every key reads on, even one listed in off. Under "simple" or "all" a listed
    // key reads off and any other key reads on.
    for (const Case& c : cases) {
        ApiClient::addonsMode = c.mode;
        ApiClient::addonsOff = c.off;
        EXPECT_EQ(ApiClient::addonsActive(), c.mode != QStringLiteral("off"));
        EXPECT_EQ(ApiClient::addonOn(c.key), c.on) << c.mode.toStdString() << " " << c.key.toStdString();
    }
}

// Every key restore reads, seeded with non-default values so each assertion proves the value came
// from storage and not from a default.
TEST_F(Session, RestoresEveryStoredKey) {
    installed();
    // The token is seeded only in the secure store, not in prefs, where restore is expected to
    // find it.
    secure().entries[QStringLiteral("auth_token")] = QStringLiteral("secret-1");
    setText("store_subdomain", QStringLiteral("demo"));
    setText("store_name", QStringLiteral("متجر التجربة"));
    setText("store_logo_url", QStringLiteral("https://cdn.example.test/logo.png"));
    setText("user_name", QStringLiteral("سارة"));
    setText("store_currency", QStringLiteral("USD"));
    setText("store_type", QStringLiteral("digital"));
    setText("account_kind", QStringLiteral("pos"));
    setText("user_role", QStringLiteral("staff"));
    setText("user_store_role", QStringLiteral("محاسب"));
    EXPECT_TRUE(harness::runTask(prefs().setStringList(QStringLiteral("user_permissions"), {QStringLiteral("orders.view")})));
    setText("store_storefront_url", QStringLiteral("https://demo.kavrel.app"));
    setText("store_dashboard_url", QStringLiteral("https://demo.kavrel.app/admin"));
    // The stored addons form uses "off" and "wallet", not the server's "addons" and
    // "wallet_enabled".
    setText("addons_json", QStringLiteral(R"({"mode":"simple","off":["loyalty","pos"],"suggested":2,"wallet":false})"));
    // Reloading makes restore read what the writes above put in the file, not values still held in
    // memory.
    reloadPrefs();

    harness::runTask(ApiClient::restore());
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_EQ(ApiClient::token, QStringLiteral("secret-1"));
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("demo"));
    EXPECT_EQ(ApiClient::storeName, QStringLiteral("متجر التجربة"));
    EXPECT_EQ(ApiClient::storeLogo(), QStringLiteral("https://cdn.example.test/logo.png"));
    EXPECT_EQ(ApiClient::userName, QStringLiteral("سارة"));
    EXPECT_EQ(ApiClient::currency, QStringLiteral("USD"));
    EXPECT_EQ(ApiClient::storeType, QStringLiteral("digital"));
    EXPECT_EQ(ApiClient::accountKind, QStringLiteral("pos"));
    EXPECT_EQ(ApiClient::role, QStringLiteral("staff"));
    EXPECT_EQ(ApiClient::storeRole, QStringLiteral("محاسب"));
    EXPECT_EQ(ApiClient::permissions, QStringList{QStringLiteral("orders.view")});
    EXPECT_EQ(ApiClient::storefrontUrl, QStringLiteral("https://demo.kavrel.app"));
    EXPECT_EQ(ApiClient::dashboardUrl, QStringLiteral("https://demo.kavrel.app/admin"));
    EXPECT_EQ(ApiClient::addonsMode, QStringLiteral("simple"));
    EXPECT_EQ(ApiClient::addonsOff, (QStringList{QStringLiteral("loyalty"), QStringLiteral("pos")}));
    EXPECT_EQ(ApiClient::addonsSuggested, 2);
    EXPECT_FALSE(ApiClient::walletEnabled);
    // appVersion is not among the seeded keys. restore also fills it from the platform's app
    // version facility, which RestoreGivesUpOnASlowVersionQuery replaces.
    EXPECT_EQ(ApiClient::appVersion, QStringLiteral("4.3.23"));
}

// Defaults with an install marker and nothing else: signed out, SYP, retail, store, owner, no
// permission list, addons off, wallet on.
TEST_F(Session, RestoreWithNothingStoredGivesTheDefaults) {
    installed();
    harness::runTask(ApiClient::restore());
    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_EQ(ApiClient::currency, QStringLiteral("SYP"));
    EXPECT_EQ(ApiClient::storeType, QStringLiteral("retail"));
    EXPECT_EQ(ApiClient::accountKind, QStringLiteral("store"));
    EXPECT_EQ(ApiClient::role, QStringLiteral("owner"));
    EXPECT_FALSE(ApiClient::permissions);
    EXPECT_EQ(ApiClient::addonsMode, QStringLiteral("off"));
    EXPECT_TRUE(ApiClient::walletEnabled);
}

// Without installed() there is no marker, so restore treats this as the first start after an
// install. It wipes every secure entry, the saved login included, even though a subdomain is
// stored.
TEST_F(Session, FirstStartAfterInstallationWipesTheSecureStore) {
    secure().entries[QStringLiteral("auth_token")] = QStringLiteral("old-install");
    secure().entries[QStringLiteral("saved_login_identifier")] = QStringLiteral("owner@demo.test");
    secure().entries[QStringLiteral("saved_login_password")] = QStringLiteral("demo1234");
    setText("store_subdomain", QStringLiteral("demo"));

    harness::runTask(ApiClient::restore());
    EXPECT_TRUE(secure().entries.isEmpty());
    EXPECT_FALSE(ApiClient::token);
    EXPECT_FALSE(ApiClient::isSignedIn());
    // restore writes the marker itself, which is what lets the next start keep the secure store.
    EXPECT_EQ(prefs().getBool(QStringLiteral("install_marker")), true);

    // The second start keeps what the first one stored.
    secure().entries[QStringLiteral("auth_token")] = QStringLiteral("new");
    // The reload makes the second restore find the marker on disk, so the freshly seeded token
    // survives.
    reloadPrefs();
    harness::runTask(ApiClient::restore());
    EXPECT_EQ(ApiClient::token, QStringLiteral("new"));
}

// A start writes nothing before its first frame, the secure store included: the wipe of
// what an earlier installation left and then the install marker follow the frame. Until the
// marker is on disk nothing reads the secure store (the sign-in page would show the earlier
// installation's saved login) and a sign-in puts its secrets there only after the wipe and
// the marker (a start that still found no marker would wipe them).
TEST_F(Session, TheInstallMarkerIsWrittenAfterTheFirstFrameAndBeforeAnyNewSecret) {
    secure().entries[QStringLiteral("auth_token")] = QStringLiteral("old-install");
    secure().entries[QStringLiteral("saved_login_identifier")] = QStringLiteral("old@demo.test");
    secure().entries[QStringLiteral("saved_login_password")] = QStringLiteral("old-password");
    // The path is taken before any write. While the file does not exist, no preference write has
    // happened.
    const QString file = Prefs::store()->path();
    // Holds the first frame. The local Release object releases it in its destructor, so it is also
    // released when a call throws and the stack unwinds, and later tests do not start with the
    // frame still held.
    first_frame::hold();
    struct Release {
        ~Release() { first_frame::release(); }
    } releaseWhateverHappens;
    // restore finishes without a token and without touching the secure store or the prefs file.
    harness::runTask(ApiClient::restore());
    EXPECT_FALSE(ApiClient::token);
    EXPECT_FALSE(QFile::exists(file));
    EXPECT_EQ(secure().entries.size(), 3);  // not wiped before the first frame

    // These three tasks are started but not awaited. Each must wait for the wipe and the marker,
    // which wait for the first frame.
    auto prefill = SavedLogin::read();
    auto signing = ApiClient::saveSession(QStringLiteral("متجر"), QStringLiteral("demo"), QStringLiteral("tok"),
                                          QStringLiteral("مالك"));
    auto remembering = SavedLogin::save(QStringLiteral("owner@demo.test"), QStringLiteral("demo1234"));
    // Lets the pending tasks run as far as they can. None may finish or write, which the next
    // three checks confirm.
    harness::drainEvents();
    EXPECT_FALSE(prefill.isReady());
    EXPECT_EQ(secure().entries.value(QStringLiteral("auth_token")), QStringLiteral("old-install"));  // all wait
    EXPECT_FALSE(QFile::exists(file));
    // Releasing the frame lets the wipe and the marker go first, then the read and the two writes.
    first_frame::release();
    // The prefill finds nothing because the wipe removed the earlier installation's saved login
    // before the read ran.
    EXPECT_FALSE(harness::runTask(std::move(prefill)).has_value());
    harness::runTask(std::move(signing));
    harness::runTask(std::move(remembering));
    // The new token and login survive, so they were written after the wipe, not before it.
    EXPECT_EQ(secure().entries.value(QStringLiteral("auth_token")), QStringLiteral("tok"));
    EXPECT_EQ(secure().entries.value(QStringLiteral("saved_login_identifier")), QStringLiteral("owner@demo.test"));
    EXPECT_EQ(secure().entries.value(QStringLiteral("saved_login_password")), QStringLiteral("demo1234"));

    // A fresh load proves that both the marker and the subdomain from saveSession reached the
    // file.
    reloadPrefs();
    harness::runTask(prefs().load());
    EXPECT_EQ(prefs().getBool(QStringLiteral("install_marker")), true);
    EXPECT_EQ(prefs().getString(QStringLiteral("store_subdomain")), QStringLiteral("demo"));
}

// A token kept as a plain preference is moved to the secure store on restore and removed from the
// prefs file and its backup.
TEST_F(Session, MovesAPlainTokenIntoTheSecureStore) {
    installed();
    // The token is seeded as a plain preference, where restore must not leave it.
    setText("auth_token", QStringLiteral("plain-tok"));
    setText("store_subdomain", QStringLiteral("demo"));
    reloadPrefs();

    harness::runTask(ApiClient::restore());
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_EQ(ApiClient::token, QStringLiteral("plain-tok"));
    EXPECT_EQ(secure().entries.value(QStringLiteral("auth_token")), QStringLiteral("plain-tok"));
    EXPECT_FALSE(prefs().contains(QStringLiteral("auth_token")));
    reloadPrefs();
    harness::runTask(prefs().load());
    EXPECT_FALSE(prefs().contains(QStringLiteral("auth_token")));  // gone from the file too
    // ... and from its backup copy, which a damaged main file would be restored from.
    QFile bak(Prefs::store()->path() + QStringLiteral(".bak"));
    // ASSERT stops the test here, because checking the contents of a backup that cannot be opened
    // would prove nothing.
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    EXPECT_FALSE(bak.readAll().contains("plain-tok"));
}

// The move is two writes, so it follows the first frame; a session that changed before then
// (the user signed out) is not brought back by it.
TEST_F(Session, APlainTokenMovesAfterTheFirstFrameUnlessTheSessionChangedMeanwhile) {
    // Runs once without and once with a sign-out before the frame. The secure store is emptied and
    // prefs are reseeded each round, so the first round's move leaves nothing behind for the
    // second.
    for (const bool signedOut : {false, true}) {
        SCOPED_TRACE(signedOut ? "signed out before the first frame" : "still signed in");
        secure().entries.clear();
        installed();
        setText("auth_token", QStringLiteral("plain-tok"));
        setText("store_subdomain", QStringLiteral("demo"));
        reloadPrefs();
        first_frame::hold();
        struct Release {
            ~Release() { first_frame::release(); }
        } releaseWhateverHappens;
        harness::runTask(ApiClient::restore());
        // Before the frame, restore already uses the plain token in memory but has not written it
        // to the secure store.
        EXPECT_TRUE(ApiClient::isSignedIn());
        EXPECT_EQ(ApiClient::token, QStringLiteral("plain-tok"));
        EXPECT_TRUE(secure().entries.isEmpty());
        // The sign-out's own write waits for the frame too.
        std::optional<QCoro::Task<>> signingOut;
        // The sign-out is started but not awaited, so it is queued behind the held frame just like
        // the move.
        if (signedOut) signingOut.emplace(ApiClient::clearSession());

        first_frame::release();
        if (signingOut) harness::runTask(std::move(*signingOut));
        // Polls up to 500 rounds of drainEvents(10), stopping as soon as the plain token has left
        // prefs, so the pending move has a chance to complete.
        for (int i = 0; i < 500 && prefs().contains(QStringLiteral("auth_token")); ++i) harness::drainEvents(10);
        // Writes land in the order asked: this one lands after the move's.
        EXPECT_TRUE(harness::runTask(prefs().setString(QStringLiteral("later"), QStringLiteral("x"))));
        // After a sign-out the move must not bring the token back. value() returns an empty
        // QString for a missing entry.
        EXPECT_EQ(secure().entries.value(QStringLiteral("auth_token")), signedOut ? QString() : QStringLiteral("plain-tok"));
        reloadPrefs();
        harness::runTask(prefs().load());
        // In both rounds the plain token is gone from the file.
        EXPECT_FALSE(prefs().contains(QStringLiteral("auth_token")));
    }
}

// With a failing secure store, the plain token is still used for this run, but the plain copy is
// removed all the same.
TEST_F(Session, APlainTokenIsUsedButNotKeptInClearWhenTheSecureStoreFails) {
    installed();
    setText("auth_token", QStringLiteral("plain-tok"));
    setText("store_subdomain", QStringLiteral("demo"));
    secure().failing = true;
    reloadPrefs();

    harness::runTask(ApiClient::restore());
    EXPECT_EQ(ApiClient::token, QStringLiteral("plain-tok"));
    EXPECT_FALSE(prefs().contains(QStringLiteral("auth_token")));
}

// A failing secure read leaves no token and a signed-out state, while the other keys, such as the
// subdomain, are still restored.
TEST_F(Session, AnUnreadableSecureStoreLeavesTheUserSignedOut) {
    installed();
    setText("store_subdomain", QStringLiteral("demo"));
    secure().failing = true;
    harness::runTask(ApiClient::restore());
    EXPECT_FALSE(ApiClient::token);
    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("demo"));
}

// Each bad value is rejected on restore: a dot or hash, upper case, a slash, or empty. The
// subdomain is left unset, and a token alone does not make the user signed in.
TEST_F(Session, AStoredSubdomainThatIsNotOneLabelIsNeverUsed) {
    installed();
    secure().entries[QStringLiteral("auth_token")] = QStringLiteral("tok");
    for (const QString& bad : {QStringLiteral("evil.example#"), QStringLiteral("Demo"), QStringLiteral("a/b"),
                              QStringLiteral("")}) {
        SCOPED_TRACE(bad.toStdString());
        setText("store_subdomain", bad);
        harness::runTask(ApiClient::restore());
        EXPECT_FALSE(ApiClient::subdomain);
        EXPECT_FALSE(ApiClient::isSignedIn());
    }
}

// restore reads keys in a fixed order and throws runtime_error at the first value of the wrong
// type.
TEST_F(Session, AStoredValueOfTheWrongTypeStopsRestoreAtThatKey) {
    installed();
    secure().entries[QStringLiteral("auth_token")] = QStringLiteral("tok");
    setText("store_subdomain", QStringLiteral("demo"));
    // user_name is stored as an int, so reading it as text fails.
    EXPECT_TRUE(harness::runTask(prefs().setInt(QStringLiteral("user_name"), 5)));
    setText("store_currency", QStringLiteral("USD"));

    EXPECT_THROW(harness::runTask(ApiClient::restore()), std::runtime_error);
    EXPECT_EQ(ApiClient::token, QStringLiteral("tok"));   // read before the bad key
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("demo"));
    EXPECT_EQ(ApiClient::currency, QStringLiteral("SYP"));  // after it: not reached
}

// For stored addons, each field read before damage is kept and the rest keep their defaults. "all"
// is read, then the string "off" stops the read, so the stored suggested 4 and wallet false are
// not applied. Unlike applyAddons, restore keeps an unknown mode as it was stored. In ["a",1], the
// 1 becomes "1".
TEST_F(Session, DamagedAddonsKeepWhatWasReadBeforeTheDamage) {
    installed();
    struct Case {
        QString stored;
        QString mode;
        QStringList off;
        int suggested;
        bool wallet;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("not json"), QStringLiteral("off"), {}, 0, true},
        {QStringLiteral("[1]"), QStringLiteral("off"), {}, 0, true},
        {QStringLiteral(R"({"mode":"all","off":"loyalty","suggested":4,"wallet":false})"), QStringLiteral("all"), {}, 0, true},
        {QStringLiteral(R"({"mode":"whatever","suggested":"4"})"), QStringLiteral("whatever"), {}, 0, true},
        {QStringLiteral(R"({"off":["a",1],"wallet":"no"})"), QStringLiteral("off"), {QStringLiteral("a"), QStringLiteral("1")}, 0,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        // Each round starts from reset statics, so a field kept from the previous case cannot pass
        // for a default.
        ApiClient::resetForTest();
        setText("addons_json", c.stored);
        harness::runTask(ApiClient::restore());
        EXPECT_EQ(ApiClient::addonsMode, c.mode);
        EXPECT_EQ(ApiClient::addonsOff, c.off);
        EXPECT_EQ(ApiClient::addonsSuggested, c.suggested);
        EXPECT_EQ(ApiClient::walletEnabled, c.wallet);
    }
}

TEST_F(Session, SaveSessionStoresTheTokenOnlyInTheSecureStore) {
    // saveSession takes no currency argument, so the stored currency comes from the current
    // static.
    ApiClient::currency = QStringLiteral("EUR");
    // saveSession must clear this latch. clearSession leaves it alone (see
    // ClearSessionForgetsTheStoreButKeepsCurrencyTypeAndKind).
    ApiClient::unauthorizedFired = true;
    harness::runTask(ApiClient::saveSession(QStringLiteral("متجر"), QStringLiteral("demo"), QStringLiteral("tok-9"),
                                            QStringLiteral("سارة")));
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_FALSE(ApiClient::unauthorizedFired);
    EXPECT_EQ(secure().entries.value(QStringLiteral("auth_token")), QStringLiteral("tok-9"));
    EXPECT_EQ(prefs().getString(QStringLiteral("store_subdomain")), QStringLiteral("demo"));
    EXPECT_EQ(prefs().getString(QStringLiteral("store_name")), QStringLiteral("متجر"));
    EXPECT_EQ(prefs().getString(QStringLiteral("user_name")), QStringLiteral("سارة"));
    EXPECT_EQ(prefs().getString(QStringLiteral("store_currency")), QStringLiteral("EUR"));

    // The raw prefs file is searched as bytes, so the token cannot hide under any key or encoding
    // of the JSON.
    QFile file(supportPath(QStringLiteral("shared_preferences.json")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("tok-9"));

    // Without a secure store the token lives for this run only.
    secure().failing = true;
    harness::runTask(ApiClient::saveSession(QStringLiteral("متجر"), QStringLiteral("demo"), QStringLiteral("tok-10"),
                                            QStringLiteral("سارة")));
    EXPECT_EQ(ApiClient::token, QStringLiteral("tok-10"));
    // The failed secure write does not fall back to storing the token in prefs.
    EXPECT_FALSE(prefs().contains(QStringLiteral("auth_token")));
}

// Builds a full session through saveSession, applyMeta and applyAddons, then checks exactly what
// clearSession drops and what it keeps.
TEST_F(Session, ClearSessionForgetsTheStoreButKeepsCurrencyTypeAndKind) {
    harness::runTask(ApiClient::saveSession(QStringLiteral("متجر"), QStringLiteral("demo"), QStringLiteral("tok"),
                                            QStringLiteral("سارة")));
    Json user = Json::parse(R"({"role":"staff","permissions":["orders.view"],"store_role":"بائع"})");
    Json store = Json::parse(R"({"logo_url":"https://x.test/l.png","storefront_url":"https://demo.kavrel.app","dashboard_url":"https://d","currency":"USD","store_type":"digital","account_kind":"pos"})");
    harness::runTask(ApiClient::applyMeta(user, store));
    harness::runTask(ApiClient::applyAddons(Json::parse(R"({"mode":"all","addons":[{"key":"pos"}],"suggested":2,"wallet_enabled":false})")));
    // A cached "orders" entry that clearSession must drop.
    SwrCache::keep(QStringLiteral("orders"), 1);
    ApiClient::unauthorizedFired = true;
    // Tick and logo spy are captured after setup, so only clearSession's own notifications are
    // counted.
    const int ticks = ApiClient::featuresTick();
    QSignalSpy logo(&ApiClient::notifier(), &ApiClientNotifier::storeLogoChanged);

    harness::runTask(ApiClient::clearSession());
    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_FALSE(ApiClient::token || ApiClient::subdomain || ApiClient::storeName || ApiClient::userName);
    EXPECT_FALSE(ApiClient::storeRole || ApiClient::permissions || ApiClient::storefrontUrl || ApiClient::dashboardUrl);
    EXPECT_FALSE(ApiClient::storeLogo());
    // Exactly one logo change and one features tick come from the clear.
    EXPECT_EQ(logo.count(), 1);
    EXPECT_EQ(ApiClient::role, QStringLiteral("owner"));
    EXPECT_EQ(ApiClient::addonsMode, QStringLiteral("off"));
    EXPECT_TRUE(ApiClient::addonsOff.isEmpty());
    EXPECT_EQ(ApiClient::addonsSuggested, 0);
    EXPECT_TRUE(ApiClient::walletEnabled);
    EXPECT_EQ(ApiClient::featuresTick(), ticks + 1);
    EXPECT_FALSE(SwrCache::holds(QStringLiteral("orders")));
    EXPECT_TRUE(ApiClient::unauthorizedFired);  // the latch belongs to sign-in alone

    EXPECT_EQ(ApiClient::currency, QStringLiteral("USD"));
    EXPECT_EQ(ApiClient::storeType, QStringLiteral("digital"));
    EXPECT_EQ(ApiClient::accountKind, QStringLiteral("pos"));
    EXPECT_FALSE(secure().entries.contains(QStringLiteral("auth_token")));
    // Every store- and user-bound key leaves prefs. Currency, store type and account kind below
    // stay for the next sign-in.
    for (const char* gone : {"store_subdomain", "store_name", "store_logo_url", "user_name", "user_role", "user_store_role",
                             "user_permissions", "addons_json", "store_storefront_url", "store_dashboard_url"}) {
        EXPECT_FALSE(prefs().contains(QString::fromLatin1(gone))) << gone;
    }
    for (const char* kept : {"store_currency", "store_type", "account_kind"}) {
        EXPECT_TRUE(prefs().contains(QString::fromLatin1(kept))) << kept;
    }
}

// applyMeta reads the user before the store. A user without "role" is ignored as a whole, and
// empty store texts never overwrite values already held.
TEST_F(Session, ApplyMetaTakesUserThenStoreAndNeverClearsWithEmptyTexts) {
    ApiClient::role = QStringLiteral("admin");
    ApiClient::permissions = QStringList{QStringLiteral("orders.view")};
    ApiClient::storeRole = QStringLiteral("مدير");
    ApiClient::currency = QStringLiteral("USD");
    ApiClient::storefrontUrl = QStringLiteral("https://keep.kavrel.app");
    ApiClient::accountKind = QStringLiteral("pos");

    // A user without "role" changes nothing; empty texts keep links, currency and type.
    harness::runTask(ApiClient::applyMeta(Json::parse(R"({"name":"x","permissions":[]})"),
                                          Json::parse(R"({"currency":"","storefront_url":"","store_type":""})")));
    EXPECT_EQ(ApiClient::role, QStringLiteral("admin"));
    EXPECT_EQ(ApiClient::permissions, QStringList{QStringLiteral("orders.view")});
    EXPECT_EQ(ApiClient::storeRole, QStringLiteral("مدير"));
    EXPECT_EQ(ApiClient::currency, QStringLiteral("USD"));
    EXPECT_EQ(ApiClient::storefrontUrl, QStringLiteral("https://keep.kavrel.app"));
    // No store type was preset and the empty text is ignored, so the retail default stays.
    EXPECT_EQ(ApiClient::storeType, QStringLiteral("retail"));
    EXPECT_EQ(ApiClient::accountKind, QStringLiteral("store"));  // absent kind means a store
    EXPECT_EQ(prefs().getString(QStringLiteral("account_kind")), QStringLiteral("store"));

    // A role with permissions stores both; without them both keys go.
    harness::runTask(ApiClient::applyMeta(Json::parse(R"({"role":"staff","permissions":["orders.view",7]})"), std::nullopt));
    EXPECT_EQ(ApiClient::permissions, (QStringList{QStringLiteral("orders.view"), QStringLiteral("7")}));
    EXPECT_EQ(ApiClient::storeRole, QString());
    EXPECT_EQ(prefs().getStringList(QStringLiteral("user_permissions")), ApiClient::permissions);
    EXPECT_EQ(prefs().getString(QStringLiteral("user_store_role")), QString());
    // A role without a list unsets permissions and storeRole and removes both keys, while the new
    // role is still stored.
    harness::runTask(ApiClient::applyMeta(Json::parse(R"({"role":"cashier"})"), std::nullopt));
    EXPECT_TRUE(ApiClient::isCashier());
    EXPECT_FALSE(ApiClient::permissions);
    EXPECT_FALSE(ApiClient::storeRole);
    EXPECT_FALSE(prefs().contains(QStringLiteral("user_permissions")));
    EXPECT_FALSE(prefs().contains(QStringLiteral("user_store_role")));
    EXPECT_EQ(prefs().getString(QStringLiteral("user_role")), QStringLiteral("cashier"));

    // A logo present as null removes it; an absent one leaves it.
    harness::runTask(ApiClient::setStoreLogo(QStringLiteral("https://x.test/l.png")));
    // A store without logo_url leaves the logo and still applies the currency.
    harness::runTask(ApiClient::applyMeta(std::nullopt, Json::parse(R"({"currency":"TRY"})")));
    EXPECT_EQ(ApiClient::storeLogo(), QStringLiteral("https://x.test/l.png"));
    // logo_url present as null removes the logo and its key.
    harness::runTask(ApiClient::applyMeta(std::nullopt, Json::parse(R"({"logo_url":null,"account_kind":"pos"})")));
    EXPECT_FALSE(ApiClient::storeLogo());
    EXPECT_FALSE(prefs().contains(QStringLiteral("store_logo_url")));
    EXPECT_EQ(ApiClient::currency, QStringLiteral("TRY"));
    EXPECT_EQ(ApiClient::accountKind, QStringLiteral("pos"));
}

// updateSubdomain rejects anything but one lower-case label with kInvalidSubdomain. It changes
// neither the subdomain nor the storefront URL, even when a new URL is given.
TEST_F(Session, UpdateSubdomainTakesOnlyOneLabel) {
    signedIn(QStringLiteral("tok"), QStringLiteral("old"));
    ApiClient::storefrontUrl = QStringLiteral("https://old.kavrel.app");
    // Rejected values: a dot or hash, a slash, empty, a leading hyphen, and upper case.
    for (const QString& bad : {QStringLiteral("evil.example#"), QStringLiteral("a/b"), QStringLiteral(""), QStringLiteral("-x"),
                              QStringLiteral("UPPER")}) {
        SCOPED_TRACE(bad.toStdString());
        // apiFailure returns the ApiException the task failed with, so its message can be
        // compared.
        const ApiException e = apiFailure(ApiClient::updateSubdomain(bad, QStringLiteral("https://evil.example")));
        EXPECT_EQ(e.message, ApiException::kInvalidSubdomain);
        EXPECT_EQ(ApiClient::subdomain, QStringLiteral("old"));
        EXPECT_EQ(ApiClient::storefrontUrl, QStringLiteral("https://old.kavrel.app"));
    }
    // An empty storefront URL keeps the stored one. Only the subdomain changes.
    harness::runTask(ApiClient::updateSubdomain(QStringLiteral("new-shop"), QString()));
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("new-shop"));
    EXPECT_EQ(prefs().getString(QStringLiteral("store_subdomain")), QStringLiteral("new-shop"));
    EXPECT_EQ(prefs().getString(QStringLiteral("store_storefront_url")), QStringLiteral("https://old.kavrel.app"));
    harness::runTask(ApiClient::updateSubdomain(QStringLiteral("newer"), QStringLiteral("https://newer.kavrel.app")));
    EXPECT_EQ(prefs().getString(QStringLiteral("store_storefront_url")), QStringLiteral("https://newer.kavrel.app"));
}

// restore waits for the app version no longer than limits.appVersion and then carries on with an
// empty version.
TEST_F(Session, RestoreGivesUpOnASlowVersionQuery) {
    // A version that never comes must not hold start-up for longer than the limit.
    class NeverVersion : public platform::AppVersion {
    public:
        QCoro::Task<QString> version() override {
            // Sleeps for an hour, so only the time limit can end the wait.
            co_await QCoro::sleepFor(std::chrono::hours(1));
            co_return QString::fromUtf8("9.9.9");
        }
        QCoro::Task<QString> buildNumber() override { co_return QString(); }
    };
    // Copies the installed facilities, replaces only appVersion and installs the copy, so the
    // other facilities stay as the fixture set them.
    auto facilities = platform::get();
    facilities.appVersion = std::make_shared<NeverVersion>();
    platform::install(facilities);
    // With a 50 ms limit, restore should finish long before the 5 second bound given to runTask
    // below.
    ApiClient::limits.appVersion = std::chrono::milliseconds(50);
    installed();

    // The outer bound makes a hang fail the test instead of blocking the run.
    harness::runTask(ApiClient::restore(), std::chrono::seconds(5));
    // On timeout the version stays empty, and the late "9.9.9" is never applied.
    EXPECT_EQ(ApiClient::appVersion, QString());
}

}  // namespace
