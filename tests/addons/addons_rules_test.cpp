// The add-on records and service rules, the follow prompts over several starts, the QR file
// name and picture, and the integrations save body.

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <map>

#include "api/api_fixture.h"
#include "models/integration_keys.h"
#include "models/store_qr_name.h"
#include "screens/home/store_qr.h"
#include "services/addons_service.h"
#include "services/instagram_follow.h"
#include "ui/barcode_decoder.h"

namespace addons_rules_test {
namespace {

using api_test::api;
using fakestore::Request;
using fakestore::Response;

// Parses a JSON literal for the case tables below.
Json j(const char* text) { return Json::parse(text); }
QString u(const char* s) { return QString::fromUtf8(s); }

// ------------------------------------------------------------------------ add-on records

class AddonServiceTest : public api_test::ApiTest {};

// Only a JSON boolean true turns an add-on on; the string "true", the number 1 and a missing key
// all read as off.
TEST_F(AddonServiceTest, EnabledOnlyForTheBooleanTrueInTheCatalogueAndTheMenus) {
    struct Case {
        const char* addon;
        bool enabled;
    };
    const Case cases[] = {
        {R"({"key": "pos", "enabled": true})", true},
        {R"({"key": "pos", "enabled": "true"})", false},
        {R"({"key": "pos", "enabled": 1})", false},
        {R"({"key": "pos"})", false},
    };
    for (const Case& c : cases) {
        // The same document goes to both readers, AddonsState::fromJson for the catalogue and
        // ApiClient::applyAddons for the menus, so each case checks that they agree.
        const Json doc = {{"mode", "all"}, {"addons", Json::array({j(c.addon)})}};
        const AddonsState s = AddonsState::fromJson(doc);
        ASSERT_EQ(s.addons.size(), 1u) << c.addon;
        EXPECT_EQ(s.addons[0].enabled, c.enabled) << c.addon;
        // The menus read the same document the same way.
        harness::runTask(ApiClient::applyAddons(doc));
        EXPECT_EQ(ApiClient::addonOn(QStringLiteral("pos")), c.enabled) << c.addon;
    }
}


// refresh sends no request when the role is cashier or the account kind is pos; owner or staff on
// a store account ask once.
TEST_F(AddonServiceTest, RefreshAsksNothingForACashierOrACounterOnlyAccount) {
    signedIn();
    server.on("GET", api("/dashboard/addons"),
              [](const Request&) { return Response::json({{"mode", "all"}, {"addons", Json::array()}}); });
    struct Case {
        const char* role;
        const char* kind;
        size_t requests;
    };
    const Case cases[] = {{"cashier", "store", 0}, {"owner", "pos", 0}, {"cashier", "pos", 0}, {"owner", "store", 1},
                          {"staff", "store", 1}};
    for (const Case& c : cases) {
        // Cleared for each case so the count covers a single refresh.
        server.clearRequests();
        ApiClient::role = QString::fromLatin1(c.role);
        ApiClient::accountKind = QString::fromLatin1(c.kind);
        harness::runTask(AddonsService::refresh());
        EXPECT_EQ(server.requestCount("GET", api("/dashboard/addons")), c.requests) << c.role << " " << c.kind;
    }
}

// The first answer decodes and sets mode simple with pos on; the second cannot be decoded, fetch
// throws, and both values stay as the first answer left them.
TEST_F(AddonServiceTest, AnAnswerThatDoesNotDecodeLeavesTheMenusAsTheyWere) {
    signedIn();
    server.on("GET", api("/dashboard/addons"), [](const Request&) {
        return Response::json({{"mode", "simple"}, {"addons", Json::array({{{"key", "pos"}, {"enabled", true}}})}});
    });
    (void)harness::runTask(AddonsService::fetch());
    ASSERT_EQ(ApiClient::addonsMode, QStringLiteral("simple"));
    // "points" of the wrong type: the catalogue cannot read it, so the menus must not move.
    server.on("GET", api("/dashboard/addons"), [](const Request&) {
        return Response::json(
            {{"mode", "all"}, {"addons", Json::array({{{"key", "pos"}, {"enabled", false}, {"points", "x"}}})}});
    });
    EXPECT_THROW((void)harness::runTask(AddonsService::fetch()), std::exception);
    EXPECT_EQ(ApiClient::addonsMode, QStringLiteral("simple"));
    EXPECT_TRUE(ApiClient::addonOn(QStringLiteral("pos")));
}

// ------------------------------------------------------------------------ follow prompts

class MapPrefs : public FollowPrefs {
public:
    // Preferences held in memory by key. Each getter returns nullopt when the key is missing or
    // holds another JSON type, so a string stored where an integer is read counts as unset.
    std::map<QString, Json> values;
    // Nothing to load: the map is the whole store.
    QCoro::Task<> load() override { co_return; }
    std::optional<bool> getBool(const QString& k) const override {
        const auto it = values.find(k);
        if (it == values.end() || !it->second.is_boolean()) return std::nullopt;
        return it->second.get<bool>();
    }
    std::optional<qint64> getInt(const QString& k) const override {
        const auto it = values.find(k);
        if (it == values.end() || !it->second.is_number_integer()) return std::nullopt;
        return it->second.get<qint64>();
    }
    std::optional<QString> getString(const QString& k) const override {
        const auto it = values.find(k);
        if (it == values.end() || !it->second.is_string()) return std::nullopt;
        return QString::fromStdString(it->second.get<std::string>());
    }
    QCoro::Task<> setBool(QString k, bool v) override {
        values[k] = v;
        co_return;
    }
    QCoro::Task<> setInt(QString k, qint64 v) override {
        values[k] = v;
        co_return;
    }
    QCoro::Task<> setString(QString k, QString v) override {
        // Stored as a JSON string so getString reads it back; tests may also write raw values into
        // the map directly, as the damaged-cache test does.
        values[k] = v.toStdString();
        co_return;
    }
};

class FollowPromptTest : public api_test::ApiTest {
protected:
    // Each test gets new empty prefs, so open counts start from zero, and a default follow-card
    // reply pointing at a page on another platform.
    void SetUp() override {
        api_test::ApiTest::SetUp();
        signedIn();
        prefs = std::make_shared<MapPrefs>();
        InstagramFollow::setPrefs(prefs);
        reply(j(R"({"platform": "tiktok", "url": "https://tiktok.example/@shop", "handle": "@shop"})"));
    }
    void TearDown() override {
        // Drops the prefs and the run state so nothing carries into the next test.
        InstagramFollow::setPrefs(nullptr);
        InstagramFollow::resetRun();
        api_test::ApiTest::TearDown();
    }
    void reply(Json body) {
        // Replaces the current handler; the body is captured by value, so later changes to the
        // caller's JSON do not reach it.
        server.on("GET", api("/dashboard/follow-card"), [body](const Request&) { return Response::json(body); });
    }
    struct Seen {
        bool card = false;
        bool popup = false;
        bool operator==(const Seen&) const = default;
    };
    // One app start with the dashboard opened: the count, the configuration, the card drawn
    // when it is due, then the pop-up's turn.
    Seen start(bool hideCard = false) {
        // resetRun makes each call a fresh app start; the open is counted and saved, the
        // configuration fetched, then the card is asked for and the pop-up last.
        InstagramFollow::resetRun();
        harness::runTask(InstagramFollow::countOpen());
        harness::runTask(InstagramFollow::saveOpens());
        harness::runTask(InstagramFollow::refresh());
        Seen seen;
        seen.card = InstagramFollow::cardVisible().visible();
        // cardShown is recorded, and the card dismissed, only when it was drawn, so a start
        // without a card changes neither.
        if (seen.card) harness::runTask(InstagramFollow::cardShown());
        if (seen.card && hideCard) harness::runTask(InstagramFollow::dismissCard());
        seen.popup = harness::runTask(InstagramFollow::takePopup());
        return seen;
    }
    std::shared_ptr<MapPrefs> prefs;
};

TEST_F(FollowPromptTest, FiveStartsShowTheCardAtTheThirdAndThePopupAtTheFourth) {
    // With the default reply: nothing on starts 1 and 2, the card on 3, the pop-up on 4, nothing
    // on 5.
    const Seen expected[] = {{false, false}, {false, false}, {true, false}, {false, true}, {false, false}};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(start(), expected[i]) << "start " << i + 1;
}

TEST_F(FollowPromptTest, HidingTheCardStillLeavesThePopupForALaterStart) {
    (void)start();
    (void)start();
    // Dismissing the card on the third start hides it at once but leaves the pop-up due on the
    // fourth.
    EXPECT_EQ(start(true), (Seen{true, false}));
    EXPECT_FALSE(InstagramFollow::cardVisible().visible());
    EXPECT_EQ(start(), (Seen{false, true}));
    EXPECT_EQ(start(), (Seen{false, false}));
}

TEST_F(FollowPromptTest, FollowingEndsBothPromptsAndOpensThePageSafely) {
    // The fakes record URLs given to the launcher, so follow can be checked without leaving the
    // test.
    auto fakes = harness::installFakes();
    (void)start();
    (void)start();
    ASSERT_TRUE(start().card);
    // follow hides the card, opens the configured url once, and afterwards no start shows either
    // prompt.
    harness::runTask(InstagramFollow::follow());
    EXPECT_FALSE(InstagramFollow::cardVisible().visible());
    ASSERT_EQ(fakes->urlLauncher->opened.size(), 1u);
    EXPECT_EQ(fakes->urlLauncher->opened[0], QUrl(QStringLiteral("https://tiktok.example/@shop")));
    EXPECT_EQ(start(), (Seen{false, false}));
}

TEST_F(FollowPromptTest, WhatDisablesThePromptsAndWhatDoesNot) {
    struct Case {
        const char* reply;
        bool enabled;
    };
    // Only a JSON boolean false disables; the string "false" leaves prompts on. A url that is
    // empty, blank or missing disables whatever enabled says.
    const Case cases[] = {
        {R"({"url": "https://x.example/p", "enabled": "false"})", true},  // a text is no switch
        {R"({"url": "https://x.example/p", "enabled": true})", true},
        {R"({"url": "https://x.example/p", "enabled": false})", false},
        {R"({"url": ""})", false},
        {R"({"url": "   "})", false},
        {R"({"enabled": true})", false},
    };
    for (const Case& c : cases) EXPECT_EQ(FollowConfig::fromJson(j(c.reply)).enabled, c.enabled) << c.reply;

    // Over the starts: an empty address never shows anything.
    reply(j(R"({"url": "  ", "handle": "@shop"})"));
    // With a blank url, none of five starts shows the card or the pop-up.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(start(), (Seen{false, false})) << "start " << i + 1;
}

TEST_F(FollowPromptTest, KeysCarryTheVersionAndTheCycle) {
    struct Case {
        const char* reply;
        const char* done;
        const char* cardAt;
    };
    // The built-in url is spliced into a reply so the last case names that same page together with
    // a version.
    const QString own = FollowConfig::builtIn().url;
    const std::string ownReply = R"({"platform": "instagram", "version": "summer", "cycle": "3", "url": ")" +
                                 own.toStdString() + R"("})";
    // key appends _version to both names; with true it also appends _c and the cycle, so done
    // never carries the cycle. Case two, version summer and cycle 3, gives ig_follow_done_summer
    // and ig_follow_card_at_summer_c3. A reply naming the built-in page drops the version but
    // keeps the cycle suffix.
    const Case cases[] = {
        {R"({"url": "https://x.example/p"})", "ig_follow_done", "ig_follow_card_at"},
        {R"({"url": "https://x.example/p", "version": "summer", "cycle": "3"})", "ig_follow_done_summer",
         "ig_follow_card_at_summer_c3"},
        {R"({"platform": "tiktok", "url": "https://x.example/p", "version": "summer"})", "ig_follow_done_summer",
         "ig_follow_card_at_summer"},
        // Our own Instagram page keeps the plain keys whatever version the reply names.
        {ownReply.c_str(), "ig_follow_done", "ig_follow_card_at_c3"},
    };
    for (const Case& c : cases) {
        reply(j(c.reply));
        // refresh loads the reply first because key is read from the current configuration.
        harness::runTask(InstagramFollow::refresh());
        EXPECT_EQ(InstagramFollow::key(QStringLiteral("ig_follow_done")), QString::fromLatin1(c.done)) << c.reply;
        EXPECT_EQ(InstagramFollow::key(QStringLiteral("ig_follow_card_at"), true), QString::fromLatin1(c.cardAt))
            << c.reply;
    }
}

TEST_F(FollowPromptTest, ANewCycleShowsTheCardAgainAndADamagedCacheKeepsItHidden) {
    // Five starts use up the first cycle's card and pop-up; a reply with cycle 2 brings new card
    // keys, so the card returns on the next start and the pop-up on the one after.
    for (int i = 0; i < 5; ++i) (void)start();
    reply(j(R"({"platform": "tiktok", "url": "https://tiktok.example/@shop", "cycle": "2"})"));
    EXPECT_EQ(start(), (Seen{true, false}));
    EXPECT_EQ(start(), (Seen{false, true}));

    // A damaged cached configuration and a server that does not answer: no card, no message.
    prefs->values[QStringLiteral("follow_card_config")] = "{not json";
    // An unparsable cached configuration and a server answering 500 leave nothing to show: the
    // card stays hidden and the run does not fail.
    server.on("GET", api("/dashboard/follow-card"), [](const Request&) { return Response::json({{"message", "x"}}, 500); });
    InstagramFollow::resetRun();
    harness::runTask(InstagramFollow::countOpen());
    harness::runTask(InstagramFollow::refresh());
    EXPECT_FALSE(InstagramFollow::cardVisible().visible());
}

TEST(FollowConfigTable, FallbacksOfTheTexts) {
    // Platform x keeps its own brand, but the heading falls back to the default heading.
    const FollowConfig x = FollowConfig::fromJson(j(R"({"platform": "x", "url": "https://x.example"})"));
    EXPECT_EQ(x.heading(), u("تابعنا على إنستغرام"));
    EXPECT_EQ(x.brand(), QStringLiteral("x"));
    EXPECT_EQ(x.accent(), 0xFF111111u);
    // An unknown platform's brand falls back to instagram, while its label, trimmed, is put into
    // the heading; colors holds three entries.
    const FollowConfig other = FollowConfig::fromJson(j(R"({"platform": "myspace", "label": " Space ", "url": "https://s"})"));
    EXPECT_EQ(other.brand(), QStringLiteral("instagram"));
    EXPECT_EQ(other.heading(), u("تابعنا على Space"));
    EXPECT_EQ(other.colors().size(), 3u);
    // A title replaces the built heading entirely.
    EXPECT_EQ(FollowConfig::fromJson(j(R"({"title": "عنوان", "url": "https://s"})")).heading(), u("عنوان"));
}

// ------------------------------------------------------------------------ the QR code

TEST(StoreQrName, SlugAndFileName) {
    struct Case {
        const char* address;
        const char* file;
    };
    const Case cases[] = {
        {"https://shop.example.com", "shop-qr.png"},
        {"http://www.shop.example.com", "www-qr.png"},
        {"https://", "store-qr.png"},
        {"", "store-qr.png"},
        {"   ", "store-qr.png"},
        {"HTTPS://Shop.example.com", "HTTPS---Shop-qr.png"},  // a capital scheme stays in the name
        {"https://localhost:8080/s", "localhost-8080-s-qr.png"},
        {"https://متجري.example", "------qr.png"},
        {"https://../../etc/passwd", "store-qr.png"},
        {"https://a/..%2f..", "a--qr.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store_qr_name::fileName(QString::fromUtf8(c.address)), QString::fromUtf8(c.file)) << c.address;
}

TEST(StoreQrPicture, TheFileDecodesToTheAddressLaidOnWhite) {
    for (const QString& address : {QStringLiteral("https://demo.kavrel.app"),
                                  QStringLiteral("https://a-much-longer-store-name.kavrel.app/ar?ref=qr&x=1")}) {
        // png returns an empty optional when no picture could be made; both addresses, short and
        // long, must produce one.
        const std::optional<QByteArray> bytes = store_qr::png(address);
        ASSERT_TRUE(bytes) << address.toStdString();
        QImage file;
        ASSERT_TRUE(file.loadFromData(*bytes, "PNG"));
        // The PNG is 1024 pixels square and keeps an alpha channel.
        EXPECT_EQ(file.size(), QSize(1024, 1024));
        EXPECT_TRUE(file.hasAlphaChannel());
        // Nothing is painted behind the modules: the light ones stay transparent.
        qint64 clear = 0;
        // Every fourth pixel on each axis: 256 by 256, that is 65536 samples; more than a quarter
        // of them, 16384, must be fully transparent.
        for (int y = 0; y < file.height(); y += 4)
            for (int x = 0; x < file.width(); x += 4) clear += qAlpha(file.pixel(x, y)) == 0 ? 1 : 0;
        EXPECT_GT(clear, 256 * 256 / 4) << "light modules are transparent";
        // The modules reach the edges: without a quiet zone a reader needs the white around it.
        QImage paper(1024 + 160, 1024 + 160, QImage::Format_RGB32);
        paper.fill(Qt::white);
        {
            QPainter p(&paper);
            p.drawImage(80, 80, file);
        }
        const auto found = barcode_decoder::decode(paper);
        // Exactly one code is found, decoding to the full address and reported as QRCode.
        ASSERT_EQ(found.size(), 1u) << address.toStdString();
        EXPECT_EQ(found[0].text, address);
        EXPECT_EQ(found[0].format, QStringLiteral("QRCode"));
    }
}

TEST(StoreQrPicture, WrittenUnderItsSafeNameThroughATemporaryFile) {
    const QByteArray bytes = QByteArrayLiteral("png bytes");
    // writeTemp names the file with store_qr_name::fileName inside the system temp directory; the
    // bytes read back unchanged and no .part file is left beside it.
    const QString path = store_qr::writeTemp(QStringLiteral("https://shop.example.com"), bytes);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral("shop-qr.png"));
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), bytes);
    EXPECT_FALSE(QFile::exists(path + QStringLiteral(".part")));
    // Removes the file so later runs start without it.
    QFile::remove(path);
}

// ------------------------------------------------------------------------ integrations

TEST(IntegrationKeys, ReadAndSaveBody) {
    // A numeric pixel id is read as its digits; the string "true" does not turn notifications on;
    // a null instance reads as empty; token_set true marks a token as stored while the token field
    // stays empty.
    const auto v = integration_keys::fromSettings(
        j(R"({"meta_pixel_id": 123456789012345, "order_whatsapp_notifications": "true",
              "whatsapp_instance_id": null, "whatsapp_api_token_set": true})"));
    EXPECT_EQ(v.pixelId, QStringLiteral("123456789012345"));
    EXPECT_FALSE(v.whatsappNotifications);
    EXPECT_EQ(v.instanceId, QString());
    EXPECT_TRUE(v.tokenStored);
    EXPECT_EQ(v.token, QString());
    // A store that hands the token itself back holds one too; a blank one is none.
    const struct {
        const char* settings;
        bool stored;
    } tokens[] = {
        {R"({"whatsapp_api_token": "secret-token"})", true},
        {R"({"whatsapp_api_token": "  ", "whatsapp_api_token_set": false})", false},
        {R"({"whatsapp_api_token": null})", false},
        {R"({"whatsapp_api_token_set": "true"})", false},
    };
    for (const auto& t : tokens) {
        const auto read = integration_keys::fromSettings(j(t.settings));
        EXPECT_EQ(read.tokenStored, t.stored) << t.settings;
        EXPECT_EQ(read.token, QString()) << t.settings;
    }

    struct Case {
        integration_keys::Values values;
        const char* body;
    };
    // Text is sent trimmed and blanks go as null; the token key appears only when the token is
    // non-blank after trimming, so " tok-9 " becomes "tok-9" and "  " leaves the key out.
    const Case cases[] = {
        {{QStringLiteral("  "), true, QStringLiteral(" instance1 "), QString(), true},
         R"({"meta_pixel_id": null, "order_whatsapp_notifications": true, "whatsapp_instance_id": "instance1"})"},
        {{QStringLiteral("42"), false, QString(), QStringLiteral("  "), false},
         R"({"meta_pixel_id": "42", "order_whatsapp_notifications": false, "whatsapp_instance_id": null})"},
        {{QString(), false, QString(), QStringLiteral(" tok-9 "), true},
         R"({"meta_pixel_id": null, "order_whatsapp_notifications": false, "whatsapp_instance_id": null,
             "whatsapp_api_token": "tok-9"})"},
    };
    for (const Case& c : cases) {
        const Json body = integration_keys::body(c.values);
        EXPECT_EQ(body, j(c.body));
        // The keys in the screen's order.
        std::vector<std::string> keys;
        // Walks the body's keys in the order the Json keeps them, to check that the pixel id comes
        // first.
        for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
        EXPECT_EQ(keys.front(), "meta_pixel_id");
    }
}

}  // namespace
}  // namespace addons_rules_test
