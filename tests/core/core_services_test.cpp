/*
 * Checks the app's small services inside the shared AppTest fixture, with a clock the test sets, a
 * launcher, secure store and share sink that record calls, and a support folder of its own. Each
 * test sets up the state it needs, runs a service task to completion through harness::runTask, and
 * then inspects files, fakes or return values. Shared state is reset by hand wherever a later test
 * could see it: the fake launcher's record before each case, the API origin variable and the
 * static storefront URL at the end.
 */
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "core/api_client.h"
#include "ui/back_handlers.h"
#include "core/clock.h"
#include "core/desktop_log.h"
#include "core/platform_env.h"
#include "core/saved_login.h"
#include "core/share_store.h"
#include "core/swr_cache.h"
#include "support/harness.h"

namespace {

using CoreServicesTest = harness::AppTest;

// An unopenable or missing file reads as an empty array, so a comparison fails on content rather
// than stopping the test.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Half a mebibyte is 524288 bytes; the cases sit on both sides of it and exactly on it.
TEST_F(CoreServicesTest, LogRotatesOnlyAboveHalfAMebibyte) {
    const QString logs = supportDir() + "/logs";
    ASSERT_TRUE(QDir().mkpath(logs));
    struct Case {
        qint64 size;
        bool rotated;
    };
    // 600000 > 524288 rotates, 500000 does not, and 524288 itself does not, so only a size
    // strictly above the limit rotates.
    for (const Case c : {Case{600000, true}, Case{500000, false}, Case{524288, false}}) {
        // Clears any rotated file from the previous case, so the exists check sees only this
        // case's rotation.
        QFile::remove(logs + "/app.log.1");
        {
            QFile f(logs + "/app.log");
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write(QByteArray(c.size, 'x'));
        }
        harness::runTask(DesktopLog::init());
        DesktopLog::write("hello");
        EXPECT_EQ(QFile::exists(logs + "/app.log.1"), c.rotated) << c.size;
        const qint64 now = QFileInfo(logs + "/app.log").size();
        // After rotation the live log holds just the new line, so it is smaller than what was
        // written; without rotation the line is appended and the file grows.
        EXPECT_EQ(now < c.size, c.rotated) << c.size;
    }
}

TEST_F(CoreServicesTest, LogLineFormatIsLocalIsoTimeTwoBlanksMessage) {
    // A fixed clock makes the time stamp predictable, including the milliseconds written as
    // ".123".
    app_clock::setNowForTest([] { return QDateTime(QDate(2024, 3, 5), QTime(15, 7, 9, 123)); });
    harness::runTask(DesktopLog::init());
    DesktopLog::write(QString::fromUtf8("start · logged-in=false"));
    // The embedded line break is neither escaped nor stamped again: only the start of the entry
    // carries the time.
    DesktopLog::write("trace\nline two");
    const QString text = QString::fromUtf8(readAll(DesktopLog::filePath()));
    EXPECT_EQ(text, QString::fromUtf8("2024-03-05T15:07:09.123  start · logged-in=false\n"
                                      "2024-03-05T15:07:09.123  trace\nline two\n"));
}

TEST_F(CoreServicesTest, LogStaysOffWhenTheFolderCannotBeUsed) {
    // A file where the folder should be.
    QFile blocker(supportDir() + "/logs");
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    harness::runTask(DesktopLog::init());
    EXPECT_FALSE(DesktopLog::isOn());
    DesktopLog::write("lost");  // no crash, no file
}

TEST_F(CoreServicesTest, SwrCacheFreshForThirtyMinutesAndTyped) {
    QDateTime now(QDate(2024, 1, 1), QTime(12, 0));
    // The lambda captures now by reference, so reassigning it inside the loop moves the cache's
    // clock.
    app_clock::setNowForTest([&] { return now; });
    SwrCache::keep("orders|", QStringList{"a"});
    struct Case {
        int minutes;
        bool fresh;
    };
    // Thirty minutes exactly still counts as fresh; only 31 is stale.
    for (const Case c : {Case{29, true}, Case{30, true}, Case{31, false}}) {
        now = QDateTime(QDate(2024, 1, 1), QTime(12, 0)).addSecs(c.minutes * 60);
        EXPECT_EQ(SwrCache::peek<QStringList>("orders|").has_value(), c.fresh) << c.minutes;
    }
    // A stale value stays until replaced; asking for another type gives none.
    EXPECT_TRUE(SwrCache::holds("orders|"));
    // Back at the stored time the value is fresh again, so the empty result comes from asking for
    // the wrong type and not from its age.
    now = QDateTime(QDate(2024, 1, 1), QTime(12, 0));
    EXPECT_FALSE(SwrCache::peek<int>("orders|").has_value());
    SwrCache::clear();
    EXPECT_FALSE(SwrCache::holds("orders|"));
}

TEST_F(CoreServicesTest, LaunchExternalSafeOpensOnlyHttpsWithHost) {
    struct Case {
        std::optional<QString> url;
        bool opens;
    };
    const std::vector<Case> cases = {
        {QString("https://kavrel.example/help"), true},
        {QString("  https://kavrel.example/x  "), true},
        {QString("HTTPS://kavrel.example"), true},
        {QString("http://kavrel.example"), false},
        {QString("mailto:a@b.c"), false},
        {QString("https://"), false},
        {QString("https:///path"), false},
        {QString("javascript:alert(1)"), false},
        {QString(""), false},
        {std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Cleared each pass so the size check counts only this case's launch.
        fakes().urlLauncher->opened.clear();
        const bool result = harness::runTask(platform_env::launchExternalSafe(c.url));
        EXPECT_EQ(result, c.opens) << c.url.value_or("<none>").toStdString();
        EXPECT_EQ(fakes().urlLauncher->opened.size(), c.opens ? 1u : 0u);
    }
    // The fake launcher now reports failure, so even a well-formed https URL yields false: the
    // result follows the launcher's answer.
    fakes().urlLauncher->answer = false;
    EXPECT_FALSE(harness::runTask(platform_env::launchExternalSafe(QString("https://a.b"))));
}

// A development build's store serves its storefront over plain http on the loopback: that
// host alone opens without TLS, and only while a loopback development origin is set.
TEST_F(CoreServicesTest, PlainHttpOpensOnlyOnTheLoopbackOfADevelopmentOrigin) {
    const QByteArray kept = qgetenv("KAVREL_API_ORIGIN");
    // Keeps both the value and whether it was set, since unset and empty differ; the loop uses
    // only EXPECTs, so the restore below is always reached.
    const bool had = qEnvironmentVariableIsSet("KAVREL_API_ORIGIN");
    struct Case {
        const char* origin;  // nullptr: production
        const char* url;
        bool opens;
    };
    // Refused despite a loopback origin: another host, a host that merely begins with the loopback
    // address, one with user information, a non-http scheme, and a private-network origin that is
    // not loopback. A trailing slash on the origin still matches, and https opens as in
    // production.
    const Case cases[] = {
        {nullptr, "http://127.0.0.1:8805/storefront/demo", false},
        {"http://127.0.0.1:8805", "http://127.0.0.1:8805/storefront/demo", true},
        {"http://127.0.0.1:8805/", "http://127.0.0.1:8805/storefront/demo?preview_theme=nova", true},
        {"http://localhost:8805", "http://localhost:8805/storefront/demo", true},
        {"http://127.0.0.1:8805", "http://kavrel.example/storefront/demo", false},
        {"http://127.0.0.1:8805", "http://127.0.0.1.evil.example/", false},
        {"http://127.0.0.1:8805", "http://user@127.0.0.1:8805/", false},
        {"http://127.0.0.1:8805", "ftp://127.0.0.1:8805/", false},
        {"http://192.168.1.5:8000", "http://192.168.1.5:8000/storefront/demo", false},
        {"http://127.0.0.1:8805", "https://kavrel.example/help", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.origin ? c.origin : "production") + " " + c.url);
        if (c.origin) qputenv("KAVREL_API_ORIGIN", c.origin);
        else qunsetenv("KAVREL_API_ORIGIN");
        fakes().urlLauncher->opened.clear();
        // The pure check and the launch must agree on every case.
        EXPECT_EQ(platform_env::safeExternalUrl(QString::fromLatin1(c.url)).has_value(), c.opens);
        EXPECT_EQ(harness::runTask(platform_env::launchExternalSafe(QString::fromLatin1(c.url))), c.opens);
        EXPECT_EQ(fakes().urlLauncher->opened.size(), c.opens ? 1u : 0u);
    }
    if (had) qputenv("KAVREL_API_ORIGIN", kept);
    else qunsetenv("KAVREL_API_ORIGIN");
}

TEST_F(CoreServicesTest, BackHandlersAskNewestFirstOnACopy) {
    QStringList asked;
    BackHandlers::Token b;
    auto a = BackHandlers::push([&] {
        asked << "A";
        return true;
    });
    b = BackHandlers::push([&] {
        asked << "B";
        BackHandlers::remove(b);  // removing itself mid-pass is safe
        return false;
    });
    // B, pushed last, is asked first; it returns false, so the pass goes on to A, whose true makes
    // handle return true.
    EXPECT_TRUE(BackHandlers::handle());
    EXPECT_EQ(asked, QStringList({"B", "A"}));
    asked.clear();
    BackHandlers::remove(a);
    // With both handlers gone no handler runs and handle reports the back press as unhandled.
    EXPECT_FALSE(BackHandlers::handle());
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(CoreServicesTest, SavedLoginNeedsBothEntries) {
    // Surrounding blanks in the identifier are trimmed before saving.
    harness::runTask(SavedLogin::save("  owner@demo.test ", "pw"));
    auto saved = harness::runTask(SavedLogin::read());
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->identifier, "owner@demo.test");
    fakes().secureStore->entries.remove("saved_login_password");
    // With the password entry gone the login reads as absent, not as an identifier alone.
    EXPECT_FALSE(harness::runTask(SavedLogin::read()).has_value());
    fakes().secureStore->failing = true;
    EXPECT_FALSE(harness::runTask(SavedLogin::read()).has_value());
    harness::runTask(SavedLogin::clear());  // a failing store is ignored
}

TEST_F(CoreServicesTest, ShareStoreLinkAddsTheChannel) {
    // With no storefront URL the share sink receives nothing.
    ApiClient::storefrontUrl.reset();
    harness::runTask(share_store::shareStoreLink("orders_empty"));
    EXPECT_TRUE(fakes().share->texts.isEmpty());
    ApiClient::storefrontUrl = QString("https://demo.kavrel.example");
    harness::runTask(share_store::shareStoreLink("orders_empty"));
    ASSERT_EQ(fakes().share->texts.size(), 1);
    // The shared text ends with a line break, the storefront URL and a ref parameter naming the
    // channel.
    EXPECT_TRUE(fakes().share->texts[0].endsWith("\nhttps://demo.kavrel.example?ref=orders_empty"));
    // The URL is static, so it is reset for later tests.
    ApiClient::storefrontUrl.reset();
}

}  // namespace
