// The printer settings as saved, and the store header with its fallbacks and its owner
// stamp: a receipt never carries another store's header.

#include <QFile>
#include <gtest/gtest.h>

#include "api/api_fixture.h"
#include "core/prefs.h"
#include "core/safe_prefs_store.h"
#include "services/printer_prefs.h"
#include "pos/printing/text_util.h"

namespace {

using api_test::api;
using harness::runTask;


// Both SetUp and TearDown drop the header's memory copy, so each test starts from what preferences
// hold and none leaks into the next.
class PrinterPrefsTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        StoreHeader::dropMemoryForTest();
        runTask(Prefs::instance().load());
    }
    void TearDown() override {
        StoreHeader::dropMemoryForTest();
        api_test::ApiTest::TearDown();
    }
    static void saveList(const QString& key, const QStringList& list) {
        // ASSERT inside a void helper stops only this helper; the calling test carries on.
        ASSERT_TRUE(runTask(Prefs::instance().setStringList(key, list)));
    }
    void settingsAre(const std::string& data) {
        // The store name "$sub" is replaced by the request's X-Tenant-Subdomain header, so a test
        // can see which store a fetch was made for.
        server.on("GET", api("/dashboard/settings"), [data](const fakestore::Request& r) {
            const std::string sub = r.header("X-Tenant-Subdomain");
            Json d = Json::parse(data);
            if (d.contains("store_name") && d["store_name"] == "$sub") d["store_name"] = sub;
            return fakestore::Response::json(Json{{"data", d}});
        });
    }
    // Counts settings fetches since the test began.
    int settingsCalls() const { return int(requestsTo("/dashboard/settings").size()); }
};

// Read rules shown by the cases: fewer than six items give all defaults, and more than six ignore
// the extras. An empty url means no printer. Paper outside 58, 80 and a4 falls back to 80. Only
// "1" turns auto-print on. Copies are kept within 1 to 3, so "0", "-4" and "two" give 1 and "7"
// gives 3.
TEST_F(PrinterPrefsTest, SavedListsReadFieldByField) {
    struct Case {
        QStringList saved;
        std::optional<QString> url;
        QString paper;
        bool autoPrint;
        int copies;
        QString footer;
    };
    const QString thanks = t("شكراً لزيارتكم");
    const std::vector<Case> cases = {
        {{}, std::nullopt, "80", false, 1, thanks},
        {{"ipp://p", "P", "58", "1", "2"}, std::nullopt, "80", false, 1, thanks},  // five items: defaults
        {{"ipp://p", "P", "58", "1", "2", "bye"}, QString("ipp://p"), "58", true, 2, "bye"},
        {{"", "", "a4", "0", "7", ""}, std::nullopt, "a4", false, 3, ""},  // empty footer stays empty
        {{"u", "", "57", "yes", "0", "x"}, QString("u"), "80", false, 1, "x"},
        {{"u", "n", "80", "1", "two", "x", "extra"}, QString("u"), "80", true, 1, "x"},
        {{"u", "n", "80", "1", "-4", "x"}, QString("u"), "80", true, 1, "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.saved.join('|').toStdString());
        const PrinterPrefs p = PrinterPrefs::fromList(c.saved);
        EXPECT_EQ(p.url, c.url);
        // hasPrinter follows exactly whether a url was read.
        EXPECT_EQ(p.hasPrinter(), c.url.has_value());
        EXPECT_EQ(p.paper, c.paper);
        EXPECT_EQ(p.autoPrint, c.autoPrint);
        EXPECT_EQ(p.copies, c.copies);
        EXPECT_EQ(p.footer, c.footer);
    }
}

TEST_F(PrinterPrefsTest, SaveWritesSixTextsAndLoadReadsThemBack) {
    // With nothing saved, load returns the default footer.
    EXPECT_EQ(runTask(PrinterPrefs::load()).footer, t("شكراً لزيارتكم"));
    PrinterPrefs p;
    p.url = "KavrelPDF";
    p.paper = "58";
    p.autoPrint = true;
    p.copies = 3;
    p.footer = "";
    ASSERT_TRUE(runTask(p.save()));
    // Six texts in the order url, name, paper, auto-print, copies, footer. An unset name is
    // written as "" and auto-print as "1".
    EXPECT_EQ(Prefs::instance().getStringList(PrinterPrefs::kKey),
              (QStringList{"KavrelPDF", "", "58", "1", "3", ""}));
    const PrinterPrefs back = runTask(PrinterPrefs::load());
    EXPECT_EQ(back.url, "KavrelPDF");
    // An empty saved name reads back as no name.
    EXPECT_FALSE(back.name.has_value());
    EXPECT_EQ(back.copies, 3);
    EXPECT_TRUE(back.footer.isEmpty());
}

TEST_F(PrinterPrefsTest, HeaderFromStoreSettings) {
    struct Case {
        const char* settings;
        StoreHeader expected;
    };
    // The session's store name, used when the settings give none.
    ApiClient::storeName = t("متجر الجلسة");
    // Fields are trimmed. A blank store name falls back to the session name. Address line and city
    // are joined when both are present, and a city alone stands by itself. A null phone becomes
    // empty.
    const std::vector<Case> cases = {
        {R"({"store_name": " Samer ", "contact_phone": " 0999 ", "address_line1": "Main St", "city": "",
             "tax_number": " 77 "})",
         {"Samer", "0999", "Main St", "77"}},
        {R"({"store_name": "", "address_line1": " Main St ", "city": " Homs "})",
         {t("متجر الجلسة"), "", t("Main St، Homs"), ""}},
        {R"({"city": "Homs", "contact_phone": null})", {t("متجر الجلسة"), "", "Homs", ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(StoreHeader::fromSettings(Json::parse(c.settings)), c.expected) << c.settings;
    }
    ApiClient::storeName.reset();
    // With no session name and empty settings the header is all defaults.
    EXPECT_EQ(StoreHeader::fromSettings(Json::object()), StoreHeader{});
}

TEST_F(PrinterPrefsTest, HeaderIsFetchedOnceThenServedFromMemoryAndPreference) {
    signedIn("tok", "alpha");
    settingsAre(R"({"store_name": "Alpha", "contact_phone": "011", "tax_number": "T1"})");
    // The first load fetches the settings and saves both the header list and the owner stamp,
    // which is the signed-in store's subdomain.
    const StoreHeader first = runTask(StoreHeader::load());
    EXPECT_EQ(first, (StoreHeader{"Alpha", "011", "", "T1"}));
    EXPECT_EQ(Prefs::instance().getStringList(StoreHeader::kKey), (QStringList{"Alpha", "011", "", "T1"}));
    EXPECT_EQ(Prefs::instance().getString(StoreHeader::kOwnerKey), "alpha");
    EXPECT_EQ(runTask(StoreHeader::load()), first);
    EXPECT_EQ(runTask(StoreHeader::load()), first);  // serving the memory copy keeps it
    // Three loads made one fetch: the later ones came from memory.
    EXPECT_EQ(settingsCalls(), 1);

    StoreHeader::dropMemoryForTest();  // a new run of the app: the saved copy serves
    EXPECT_EQ(runTask(StoreHeader::load()), first);
    EXPECT_EQ(settingsCalls(), 1);
    (void)runTask(StoreHeader::load(true));
    EXPECT_EQ(settingsCalls(), 2);
}

TEST_F(PrinterPrefsTest, WithoutNetworkTheSessionNameStandsInAndTheNextLoadAsksAgain) {
    signedIn("tok", "alpha");
    ApiClient::storeName = "Alpha shop";
    server.on("GET", api("/dashboard/settings"), [](const fakestore::Request&) {
        fakestore::Response r;
        r.drop = true;
        return r;
    });
    // With the settings unreachable, the header carries only the session name, and nothing is
    // saved.
    EXPECT_EQ(runTask(StoreHeader::load()), (StoreHeader{"Alpha shop", "", "", ""}));
    EXPECT_FALSE(Prefs::instance().getStringList(StoreHeader::kKey).has_value());
    const size_t asked = server.requests().size();
    (void)runTask(StoreHeader::load());
    // Because nothing was saved or kept, the next load asks the server again.
    EXPECT_GT(server.requests().size(), asked);
}

TEST_F(PrinterPrefsTest, FailedRefreshKeepsTheMemoryCopy) {
    signedIn("tok", "alpha");
    settingsAre(R"({"store_name": "Alpha"})");
    (void)runTask(StoreHeader::load());
    server.on("GET", api("/dashboard/settings"), [](const fakestore::Request&) {
        return fakestore::Response::json(Json{{"message", "boom"}}, 500);
    });
    // A forced refresh that fails with 500 keeps the header in memory and the saved list.
    EXPECT_EQ(runTask(StoreHeader::load(true)).name, "Alpha");
    EXPECT_EQ(Prefs::instance().getStringList(StoreHeader::kKey)->value(0), "Alpha");
}

TEST_F(PrinterPrefsTest, AHeaderStampedForAnotherStoreIsNeverUsed) {
    saveList(StoreHeader::kKey, {"Alpha", "011", "Alpha street", "T1"});
    ASSERT_TRUE(runTask(Prefs::instance().setString(StoreHeader::kOwnerKey, "alpha")));
    signedIn("tok", "beta");
    settingsAre(R"({"store_name": "Beta", "contact_phone": "022", "address_line1": "Beta road", "tax_number": "T2"})");
    // The saved copy is stamped for alpha, so signing in as beta makes the load fetch and restamp.
    EXPECT_EQ(runTask(StoreHeader::load()), (StoreHeader{"Beta", "022", "Beta road", "T2"}));
    EXPECT_EQ(Prefs::instance().getString(StoreHeader::kOwnerKey), "beta");
    // Header and stamp went to the file in one write: the backup, read when the main file is
    // found damaged, holds the file as it was before it, alpha's header under alpha's stamp,
    // never beta's header under alpha's stamp.
    QFile bak(Prefs::store()->path() + ".bak");
    ASSERT_TRUE(bak.open(QIODevice::ReadOnly));
    const Json before = Json::parse(bak.readAll().toStdString());
    const std::string prefix = SafePrefsStore::kKeyPrefix.toStdString();
    // Keys in the file carry SafePrefsStore's prefix.
    EXPECT_EQ(before.value(prefix + StoreHeader::kOwnerKey.toStdString(), Json()), "alpha");
    EXPECT_EQ(before.value(prefix + StoreHeader::kKey.toStdString(), Json()),
              Json::parse(R"(["Alpha", "011", "Alpha street", "T1"])"));

    // An unstamped copy (saved before stamps existed) is not trusted either.
    ASSERT_TRUE(runTask(Prefs::instance().remove(StoreHeader::kOwnerKey)));
    StoreHeader::dropMemoryForTest();
    (void)runTask(StoreHeader::load());
    // The count includes the earlier beta fetch, so 2 means the unstamped copy was not served.
    EXPECT_EQ(settingsCalls(), 2);
}

TEST_F(PrinterPrefsTest, SignOutClearsTheHeaderAndTheNextStoreGetsItsOwnAtOnce) {
    signedIn("tok", "alpha");
    settingsAre(R"({"store_name": "$sub", "contact_phone": "011", "tax_number": "T1"})");
    // The name equals the subdomain the fetch was made for.
    EXPECT_EQ(runTask(StoreHeader::load()).name, "alpha");

    runTask(ApiClient::clearSession());
    // Events are drained so whatever the sign-out triggers has run before the keys are checked.
    harness::drainEvents();
    EXPECT_FALSE(Prefs::instance().getStringList(StoreHeader::kKey).has_value());
    EXPECT_FALSE(Prefs::instance().getString(StoreHeader::kOwnerKey).has_value());

    signedIn("tok2", "beta");
    // The next store's header is fetched at once and not taken from the previous store's copy.
    EXPECT_EQ(runTask(StoreHeader::load()).name, "beta");
}

TEST_F(PrinterPrefsTest, AnAnswerForTheStoreSignedOutMeanwhileIsDropped) {
    signedIn("tok", "alpha");
    server.on("GET", api("/dashboard/settings"), [](const fakestore::Request&) {
        fakestore::Response r = fakestore::Response::json(Json{{"data", {{"store_name", "Alpha"}}}});
        // The answer is held back 300 ms so the sign-out can happen while it is in flight.
        r.delayMs = 300;
        return r;
    });
    auto pending = StoreHeader::load(true);
    // 50 ms lets the request go out before the session is cleared.
    harness::drainEvents(50);
    runTask(ApiClient::clearSession());
    signedIn("tok2", "beta");
    ApiClient::storeName = "Beta";
    EXPECT_NE(runTask(std::move(pending)).name, "Alpha");
    // The late answer for alpha is neither returned nor saved.
    EXPECT_FALSE(Prefs::instance().getStringList(StoreHeader::kKey).has_value());
}

}  // namespace
