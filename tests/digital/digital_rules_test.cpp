// What the digital set-up and the hub send and read, apart from the screens: the set-up's
// save body per kind, the supplier secret, file sizes, the hub's readers and bodies, the
// loyalty rules' rounding and limits, and typed numbers with Arabic-Indic digits.

#include <QRandomGenerator>
#include <QRegularExpression>

#include "core/bidi_text.h"
#include "api/api_fixture.h"
#include "core/api_client.h"
#include "models/decode_error.h"
#include "services/digital_hub_service.h"
#include "services/digital_service.h"
#include "support/harness.h"

namespace digital_test {
namespace {

using api_test::api;
using fakestore::Request;
using fakestore::Response;

// Reads a UTF-8 literal into a QString, so Arabic text and Arabic-Indic digits in the cases arrive
// intact.
QString u(const char* s) { return QString::fromUtf8(s); }

// Each case sets one number field for a kind and checks the key that saveBody writes. Zero,
// negative or letters give null for download_limit, Arabic-Indic digits are read, an empty
// discount is null, and empty days fall back to 30.
TEST(DigitalSetupBody, NumberFieldsPerKind) {
    struct Case {
        const char* kind;
        const char* downloadLimit;
        const char* discount;
        const char* days;
        const char* key;
        Json expected;
    };
    // The discount ١٢٫٥ uses the Arabic decimal separator and must read the same as 12.5.
    const Case cases[] = {
        {"file", "0", "", "30", "download_limit", nullptr},
        {"file", "-3", "", "30", "download_limit", nullptr},
        {"file", "abc", "", "30", "download_limit", nullptr},
        {"file", "5", "", "30", "download_limit", 5},
        {"file", "١٥", "", "30", "download_limit", 15},
        {"membership", "", "", "30", "membership_discount", nullptr},
        {"membership", "", "12.5", "30", "membership_discount", 12.5},
        {"membership", "", "١٢٫٥", "30", "membership_discount", 12.5},
        {"membership", "", "", "", "membership_days", 30},
        {"membership", "", "", "90", "membership_days", 90},
    };
    for (const Case& c : cases) {
        digital_setup::SetupForm form;
        form.kind = QString::fromLatin1(c.kind);
        form.downloadLimit = u(c.downloadLimit);
        form.membershipDiscount = u(c.discount);
        form.membershipDays = u(c.days);
        const Json body = digital_setup::saveBody(form);
        EXPECT_EQ(body.at(c.key), c.expected) << c.kind << " " << c.downloadLimit << c.discount << c.days;
        // Every case also checks that digital_kind repeats the kind.
        EXPECT_EQ(body.at("digital_kind"), c.kind);
    }
}

TEST(DigitalSetupBody, KeysOfEachKindAndTheSupplierSecret) {
    digital_setup::SetupForm form;
    form.kind = QStringLiteral("manual");
    // The note, the ETA and the URL are padded with spaces to show that saveBody trims them.
    form.deliveryNote = QStringLiteral("  بعد الدفع  ");
    form.deliveryEta = QStringLiteral(" خلال ساعة ");
    form.supplierEnabled = true;
    form.supplierUrl = QStringLiteral(" https://supplier.test/hook ");
    // A blank secret means no new secret: the supplier object is sent without a secret key.
    form.secret = QStringLiteral("   ");
    Json body = digital_setup::saveBody(form);
    EXPECT_EQ(body.at("delivery_note"), "بعد الدفع");
    EXPECT_EQ(body.at("delivery_eta"), "خلال ساعة");
    EXPECT_EQ(body.at("supplier"), Json({{"enabled", true}, {"url", "https://supplier.test/hook"}}));  // no "secret": the stored one stays
    // A padded secret is sent trimmed.
    form.secret = QStringLiteral(" abc_00112233445566778899aabb ");
    body = digital_setup::saveBody(form);
    EXPECT_EQ(body.at("supplier").at("secret"), "abc_00112233445566778899aabb");

    // The form still holds the manual and supplier fields, and switching the kind to codes has to
    // drop them from the body.
    form.kind = QStringLiteral("codes");
    body = digital_setup::saveBody(form);
    EXPECT_EQ(body.size(), 2u) << body.dump();  // the kind and the note only
}

TEST(DigitalSetupBody, UnreadableNumbersAreNamedNotSentAsNone) {
    digital_setup::SetupForm form;
    form.kind = QStringLiteral("file");
    // Letters in the download limit and a fraction in the page limit are named by their labels, in
    // that order. The Arabic-Indic access days are readable.
    form.downloadLimit = QStringLiteral("خمسة");
    form.accessDays = QStringLiteral("١٥٠٠");
    form.pageLimit = QStringLiteral("2.5");
    EXPECT_EQ(digital_setup::unreadableFields(form), QStringList({u("مرّات التنزيل"), u("عدد الصفحات")}));
    // A cleared limit and zero pages are accepted, and the access days are sent as 1500.
    form.downloadLimit.clear();
    form.pageLimit = QStringLiteral("0");
    EXPECT_TRUE(digital_setup::unreadableFields(form).isEmpty());
    EXPECT_EQ(digital_setup::saveBody(form).at("access_days"), 1500);

    // For a membership, only the discount field is checked, so the earlier file fields no longer
    // count.
    form.kind = QStringLiteral("membership");
    form.membershipDiscount = QStringLiteral("نصف");
    EXPECT_EQ(digital_setup::unreadableFields(form), QStringList{u("خصم للأعضاء")});
}

TEST(DigitalSetupSecret, ThreeLettersUnderscoreAndTwentyFourHexDigits) {
    // Three lowercase letters, an underscore, then 24 lowercase hex digits.
    const QRegularExpression form(QStringLiteral("^[a-z]{3}_[0-9a-f]{24}$"));
    quint32 next = 0;
    // The counting source yields 0, 17, 34 and so on. Its twelve bytes 0 to 187 print as 00, 11,
    // 22 up to bb, each padded to two digits.
    const QString counted = digital_setup::signingSecret([&next] { return next++ * 17u; });
    EXPECT_TRUE(form.match(counted).hasMatch()) << counted.toStdString();
    EXPECT_TRUE(counted.endsWith(QStringLiteral("00112233445566778899aabb"))) << counted.toStdString();  // leading zeros kept
    // With the system generator, the secret is 28 characters long (3 + 1 + 24), and two draws
    // differ.
    const QString secure = digital_setup::signingSecret([] { return QRandomGenerator::system()->bounded(256u); });
    EXPECT_EQ(secure.size(), 28);
    EXPECT_TRUE(form.match(secure).hasMatch()) << secure.toStdString();
    EXPECT_NE(secure, digital_setup::signingSecret([] { return QRandomGenerator::system()->bounded(256u); }));
}

TEST(DigitalSetupRecord, ReadsOnDemand) {
    // 2500000 / 1048576 ≈ 2.38 shows as 2.4 megabytes, and 30000 / 1024 ≈ 29.3 shows as 30
    // kilobytes.
    EXPECT_EQ(digital_setup::sizeText(2500000), u("2.4 م.ب"));
    EXPECT_EQ(digital_setup::sizeText(30000), u("30 ك.ب"));
    // 1048575 is one byte below 1024 × 1024, so it still reads in kilobytes.
    EXPECT_EQ(digital_setup::sizeText(1048575), u("1024 ك.ب"));
    EXPECT_EQ(digital_setup::sizeText(0), u("0 ك.ب"));
    // An empty object gives the defaults: no kind, download access, 30 days, all-members scope and
    // no codes.
    const ProductDigitalSetup none = ProductDigitalSetup::fromJson(Json::object());
    EXPECT_FALSE(none.kind());
    EXPECT_EQ(none.accessMode(), QStringLiteral("download"));
    EXPECT_EQ(none.membershipDays(), 30);
    EXPECT_TRUE(none.membershipAll());
    EXPECT_FALSE(none.codes());
    // The values are loosely typed: the string yes is not read as true, a string size is read as a
    // number, the non-object file entry is skipped, and the numeric warning becomes text.
    const ProductDigitalSetup limited = ProductDigitalSetup::fromJson(json::parse(R"({
        "digital_kind": "membership", "membership_scope": {"all": false}, "download_limit": 0,
        "supplier": {"enabled": "yes", "has_secret": true}, "codes": {"available": "7"},
        "files": [{"id": 3, "name": "a.pdf", "size": "2500000", "is_sample": true}, "x"], "warnings": ["w", 4]})"));
    EXPECT_FALSE(limited.membershipAll());
    EXPECT_EQ(limited.downloadLimit(), 0);
    EXPECT_FALSE(limited.supplierEnabled());
    EXPECT_TRUE(limited.supplierHasSecret());
    // The available count is kept as the text given.
    EXPECT_EQ(limited.codes()->available, QStringLiteral("7"));
    // A missing voided count reads as the text 0.
    EXPECT_EQ(limited.codes()->voided, QStringLiteral("0"));
    ASSERT_EQ(limited.files().size(), 1u);
    EXPECT_TRUE(limited.files()[0].isSample);
    EXPECT_EQ(limited.files()[0].size, 2500000);
    EXPECT_EQ(limited.warnings(), QStringList({QStringLiteral("w"), QStringLiteral("4")}));
    // A limited scope counts only for a membership product.
    const ProductDigitalSetup file = ProductDigitalSetup::fromJson(json::parse(R"({"digital_kind": "file", "membership_scope": {"all": false}})"));
    EXPECT_TRUE(file.membershipAll());
}

TEST(HubReaders, FlagsNumbersAndTexts) {
    // An empty object leaves every optional field absent and the payment list empty.
    const AutoConfirm empty = AutoConfirm::fromJson(Json::object());
    EXPECT_FALSE(empty.configured);
    EXPECT_FALSE(empty.enabled);
    EXPECT_FALSE(empty.maxAutoAmount);
    EXPECT_FALSE(empty.lastSeenAt);
    EXPECT_FALSE(empty.hookUrl);
    EXPECT_TRUE(empty.payments.empty());
    // The cap given as the text 250 is read as 250.0.
    const AutoConfirm capped = AutoConfirm::fromJson(json::parse(R"({"max_auto_amount": "250", "enabled": "true"})"));
    EXPECT_EQ(capped.maxAutoAmount, 250.0);
    EXPECT_FALSE(capped.enabled);  // only JSON true
    // A null cap is absent, not zero.
    EXPECT_FALSE(AutoConfirm::fromJson(json::parse(R"({"max_auto_amount": null})")).maxAutoAmount);
    // A wrong type for hook_url or payments throws DecodeError instead of falling back to a
    // default.
    EXPECT_THROW(AutoConfirm::fromJson(json::parse(R"({"hook_url": 5})")), DecodeError);
    EXPECT_THROW(AutoConfirm::fromJson(json::parse(R"({"payments": {}})")), DecodeError);

    // enabled defaults to false, while the two stacking flags default to true.
    const LoyaltySettings loyalty = LoyaltySettings::fromJson(json::parse(R"({"earn_per": "1000", "customers_with_points": 3})"));
    EXPECT_FALSE(loyalty.enabled);
    EXPECT_TRUE(loyalty.stackCoupon);  // false only when JSON false
    EXPECT_TRUE(loyalty.withDiscounts);
    EXPECT_EQ(loyalty.earnPer, 1000.0);
    // Iterating the sent object yields these eleven keys in this order. customers_with_points,
    // which was read on input, is not among them.
    const Json sent = loyalty.toJson();
    std::vector<std::string> keys;
    for (auto it = sent.begin(); it != sent.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"enabled", "earn_per", "point_value", "min_redeem", "max_redeem_percent",
                                              "signup_bonus", "expiry_days", "earn_min_order", "redeem_min_order",
                                              "stack_coupon", "with_discounts"}));
    // min_redeem is written as an integer and earn_per as a floating number.
    EXPECT_TRUE(sent.at("min_redeem").is_number_integer());
    EXPECT_TRUE(sent.at("earn_per").is_number_float());

    // A numeric event and a numeric id become text, the failure count given as text reads as 3,
    // and there is no last status.
    const WebhookRow hook = WebhookRow::fromJson(json::parse(R"({"id": 4, "events": [1, "order.created"], "failure_count": "3"})"));
    EXPECT_EQ(hook.events, QStringList({QStringLiteral("1"), QStringLiteral("order.created")}));
    EXPECT_EQ(hook.failureCount, 3);
    EXPECT_FALSE(hook.lastStatus);
    EXPECT_EQ(hook.id, QStringLiteral("4"));

    // An answer without a plans key gives empty plans, and its rows are still read.
    const Memberships m = DigitalHubService::readMemberships(json::parse(R"({"data": [{"id": 1, "status": "active"}]})"));
    EXPECT_TRUE(m.plans.empty());
    ASSERT_EQ(m.rows.size(), 1u);
    // The balance given as text reads as 40. An empty membership object is described with a dash
    // in place of its end date.
    const CustomerLoyalty c = DigitalHubService::readCustomerLoyalty(json::parse(R"({"balance": "40", "memberships": [{}]})"));
    EXPECT_EQ(c.balance, 40);
    EXPECT_EQ(c.memberships, QStringList{u("عضوية (حتى —)")});
}

TEST(HubRules, RoundingLimitsAndTypedDigits) {
    struct Case {
        const char* key;
        const char* typed;
        double expected;
    };
    // max_redeem_percent is clamped to 1..100 and 37.5 becomes 38. min_redeem rounds 2.5 to 3 and
    // 2.4 to 2, and empty becomes 0. earn_per keeps its fraction and reads past the separator.
    // Arabic-Indic digits and the Arabic decimal sign are read.
    const Case cases[] = {
        {"max_redeem_percent", "0", 1},      {"max_redeem_percent", "150", 100}, {"max_redeem_percent", "37.5", 38},
        {"min_redeem", "2.5", 3},            {"min_redeem", "2.4", 2},           {"min_redeem", "", 0},
        {"earn_per", "1,000", 1000},         {"earn_per", "0.5", 0.5},           {"signup_bonus", "١٥٠٠", 1500},
        {"point_value", "٢٫٥", 2.5},
    };
    for (const Case& c : cases) {
        LoyaltySettings s;
        std::map<QString, QString> texts;
        // Every rule key is first filled with 1, so only the case's own key varies.
        for (const QString& key : digital_hub::ruleKeys()) texts[key] = QStringLiteral("1");
        texts[QString::fromLatin1(c.key)] = u(c.typed);
        // applyRules gives nothing on success; a message means a field was refused.
        ASSERT_FALSE(digital_hub::applyRules(s, texts)) << c.key << " " << c.typed;
        const Json sent = s.toJson();
        EXPECT_DOUBLE_EQ(sent.at(c.key).get<double>(), c.expected) << c.key << " " << c.typed;
    }
    LoyaltySettings s;
    s.earnPer = 7;
    // An unreadable earn_per returns that field's label and leaves the settings untouched.
    std::map<QString, QString> texts{{QStringLiteral("earn_per"), QStringLiteral("كثير")}};
    EXPECT_EQ(digital_hub::applyRules(s, texts), u("كل كم = نقطة"));
    EXPECT_EQ(s.earnPer, 7);  // nothing written
    LoyaltySettings shown;
    shown.earnPer = 1000.0;
    shown.pointValue = 0.5;
    // ruleText prints 1000.0 without decimals and 0.5 as it is.
    EXPECT_EQ(digital_hub::ruleText(shown, QStringLiteral("earn_per")), QStringLiteral("1000"));
    EXPECT_EQ(digital_hub::ruleText(shown, QStringLiteral("point_value")), QStringLiteral("0.5"));
}

TEST(HubRules, AdjustmentsDaysAndCaps) {
    struct Case {
        const char* typed;
        std::optional<int64_t> expected;
    };
    // adjustment accepts signed integers and Arabic-Indic digits with spaces around them. Zero,
    // letters, fractions, empty text or a lone sign give nullopt.
    const Case adjustments[] = {{"+50", 50}, {"-20", -20}, {" ١٥ ", 15}, {"0", std::nullopt},
                                {"abc", std::nullopt}, {"5.5", std::nullopt}, {"", std::nullopt}, {"+", std::nullopt}};
    for (const Case& c : adjustments) EXPECT_EQ(digital_hub::adjustment(u(c.typed)), c.expected) << c.typed;
    // typedDays accepts -3, so no sign check happens here. Empty text, fractions and letters give
    // nullopt.
    const Case days[] = {{"45", 45}, {"٩٠", 90}, {"-3", -3}, {"", std::nullopt}, {"4.5", std::nullopt}, {"abc", std::nullopt}};
    for (const Case& c : days) EXPECT_EQ(digital_hub::typedDays(u(c.typed)), c.expected) << c.typed;
    // readTyped tells empty, unreadable and a value apart. Both grouped forms give 1500, blanks
    // are empty, and 1,5 is unreadable instead of being read as 15 or 1.5.
    EXPECT_EQ(digital_hub::readTyped(QStringLiteral("1,500")).value, 1500);
    EXPECT_EQ(digital_hub::readTyped(u("١٬٥٠٠")).value, 1500);
    EXPECT_TRUE(digital_hub::readTyped(QStringLiteral("  ")).empty);
    EXPECT_TRUE(digital_hub::readTyped(QStringLiteral("1,5")).unreadable);
}

// Signs in with a token and the demo subdomain before each test, so the service calls are built
// for that store.
class DigitalCallsTest : public api_test::ApiTest {
protected:
    void SetUp() override {
        api_test::ApiTest::SetUp();
        ApiClient::token = QStringLiteral("t");
        ApiClient::subdomain = QStringLiteral("demo");
    }
    // Scans from the newest request backwards for this method and exact path, and gives null when
    // none matches.
    Json lastBody(const std::string& method, const std::string& path) const {
        const std::vector<Request> all = server.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method == method && it->path == api(path)) return it->json();
        return nullptr;
    }
};

TEST_F(DigitalCallsTest, OrderDigitalDataMustBeAnObjectOrNull) {
    struct Case {
        const char* answer;
        bool fails;
    };
    // data as an array or a string throws DecodeError. Null or an absent data gives an empty
    // result.
    const Case cases[] = {{R"({"data": [1]})", true}, {R"({"data": "x"})", true}, {R"({"data": null})", false}, {R"({})", false}};
    for (const Case& c : cases) {
        const Json answer = json::parse(c.answer);
        // Each case registers its own answer for order 7 before the call is made.
        server.on("GET", api("/dashboard/orders/7/digital"), [answer](const Request&) { return Response::json(answer); });
        if (c.fails) {
            EXPECT_THROW(harness::runTask(DigitalService::forOrder(QStringLiteral("7"))), DecodeError) << c.answer;
        } else {
            EXPECT_TRUE(harness::runTask(DigitalService::forOrder(QStringLiteral("7"))).isEmpty()) << c.answer;
        }
    }
}

// An id from outside is one path segment of the hub's calls: a "../" or a "?" in it stays
// inside the segment instead of climbing to another endpoint or starting a query.
// The line under a waiting delivery reads in its order inside the Arabic row: the order
// number first (at the right), the name, the field's key, its value last.
TEST(HubQueue, TheSubtitleReadsInItsOrder) {
    // Each piece has to appear in reading order. A key containing a space is checked word by word,
    // a numeric order number also gets the # prefix, and a null customer name is left out.
    struct Case {
        const char* entry;
        QStringList pieces;
    } cases[] = {
        {R"({"order_number": "ORD-1045", "customer_name": "سامر خليل", "checkout_values": {"ID اللاعب": "5188204471"}})",
         {u("#ORD-1045"), u("سامر خليل"), u("ID"), u("اللاعب"), u("5188204471")}},
        {R"({"order_number": 77, "customer_name": "John Smith", "checkout_values": {"البريد": "a@b.co", "Server": "EU-2"}})",
         {u("#77"), u("John Smith"), u("البريد"), u("a@b.co"), u("Server"), u("EU-2")}},
        {R"({"order_number": "ORD-9", "customer_name": null, "checkout_values": {"الرصيد": "-3"}})",
         {u("#ORD-9"), u("الرصيد"), u("-3")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        // SCOPED_TRACE names the entry in any failure, since the three cases share one loop.
        const QString line = digital_hub::queueSubtitle(Json::parse(c.entry));
        EXPECT_TRUE(harness::readsInOrder(line, c.pieces)) << bidi_text::plain(line).toStdString();
    }
    // The plain form joins the order number, the name and key: value with dashes.
    EXPECT_EQ(bidi_text::plain(digital_hub::queueSubtitle(Json::parse(R"({"order_number": "ORD-1045",
        "customer_name": "سامر خليل", "checkout_values": {"ID اللاعب": "5188204471"}})"))),
              u("#ORD-1045 — سامر خليل — ID اللاعب: 5188204471"));
}

// The phrases the hub builds around a count take the singular, dual and plural forms, and
// a point move's kind is said in words.
TEST(HubPhrases, CountsAndKindsInWords) {
    // The counts 1, 2, 3 and 11 each take a different word form, and the point totals follow the
    // same rules, with 1500 grouped.
    const struct {
        int64_t customers, points;
        const char* line;
    } holders[] = {
        {1, 90, "زبون واحد لديه نقاط · المجموع 90 نقطة."},
        {2, 1, "زبونان لديهما نقاط · المجموع نقطة واحدة."},
        {3, 2, "3 زبائن لديهم نقاط · المجموع نقطتان."},
        {11, 1500, "11 زبونًا لديهم نقاط · المجموع 1,500 نقطة."},
    };
    for (const auto& h : holders) EXPECT_EQ(digital_hub::pointHolders(h.customers, h.points), u(h.line));

    // The currency is set so the revenue is formatted. The raw 12000 must not appear.
    ApiClient::currency = QStringLiteral("SYP");
    const QString sales = digital_hub::salesLine(
        Json::parse(R"({"revenue": 12000, "orders": 1, "codes_sold": 2, "auto_confirmed": 5})"));
    // Orders 1, codes 2 and auto-confirmed 5 pick the singular, dual and plural forms.
    EXPECT_TRUE(sales.contains(u(" · منتج واحد سُلّم · كودان · 5 طلبات تأكّدت تلقائيًا"))) << sales.toStdString();
    EXPECT_FALSE(sales.contains(u("12000"))) << sales.toStdString();
    // Without revenue the counts are still written. 14 takes the same form as 11 above, and 0
    // codes take the plural.
    EXPECT_TRUE(digital_hub::salesLine(Json::parse(R"({"orders": 14, "codes_sold": 0, "auto_confirmed": 1})"))
                    .endsWith(u("14 منتجًا سُلّم · 0 أكواد · طلب واحد تأكّد تلقائيًا")));

    // Known types map to fixed titles, a non-blank note replaces the type's title, a blank note is
    // ignored, and an unknown type is shown as it stands.
    const struct {
        const char* type;
        std::optional<QString> note;
        const char* title;
    } moves[] = {
        {"earn", std::nullopt, "نقاط من طلب"},
        {"redeem", std::nullopt, "صرف نقاط على طلب"},
        {"manual", std::nullopt, "تعديل يدوي"},
        {"earn", u("هدية"), "هدية"},
        {"earn", u("  "), "نقاط من طلب"},
        {"bonus_x", std::nullopt, "bonus_x"},
    };
    for (const auto& m : moves) EXPECT_EQ(digital_hub::moveTitle(LoyaltyMove{u(m.type), 5, m.note, std::nullopt}), u(m.title));
}

TEST_F(DigitalCallsTest, HubIdsTravelAsOnePathSegment) {
    // One catch-all handler answers every dashboard route, so each call gets a reply.
    server.on("*", api("/dashboard/.*"), [](const Request&) {
        return Response::json({{"message", "ok"}, {"data", Json::object()}});
    });
    // The id holds .. and ?. The recorded paths show them inside one segment, with no query.
    const QString id = QStringLiteral("../orders?x=1");
    struct Case {
        const char* method;
        std::function<QCoro::Task<>()> call;
        std::string path;  // as the server decodes it
    };
    // ignore wraps a task that returns a value into a Task<>, so all the cases share one
    // signature.
    const auto ignore = [](auto task) -> QCoro::Task<> { (void)co_await std::move(task); };
    const Case cases[] = {
        {"POST", [&] { return ignore(DigitalHubService::extendMembership(id, 30)); }, "/dashboard/memberships/../orders?x=1/extend"},
        {"POST", [&] { return ignore(DigitalHubService::cancelMembership(id)); }, "/dashboard/memberships/../orders?x=1/cancel"},
        {"GET", [&] { return ignore(DigitalHubService::customerLoyalty(id)); }, "/dashboard/customers/../orders?x=1/loyalty"},
        {"POST", [&] { return ignore(DigitalHubService::adjustLoyalty(id, 5, QString())); }, "/dashboard/customers/../orders?x=1/loyalty"},
        {"DELETE", [&] { return DigitalHubService::deleteApiKey(id); }, "/dashboard/integrations/api-keys/../orders?x=1"},
        {"PUT", [&] { return DigitalHubService::setWebhookActive(id, false); }, "/dashboard/integrations/webhooks/../orders?x=1"},
        {"DELETE", [&] { return DigitalHubService::deleteWebhook(id); }, "/dashboard/integrations/webhooks/../orders?x=1"},
        {"POST", [&] { return ignore(DigitalHubService::testWebhook(id)); }, "/dashboard/integrations/webhooks/../orders?x=1/test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Counting before and after each call shows that each call sends exactly one request.
        const size_t before = server.requests().size();
        try {
            harness::runTask(c.call());
        } catch (...) {
            // An answer the call cannot read is not what this test looks at.
        }
        const std::vector<Request> all = server.requests();
        ASSERT_EQ(all.size(), before + 1);
        EXPECT_EQ(all.back().method, c.method);
        EXPECT_EQ(all.back().path, api(c.path));
        // An empty parameter list shows that the ? did not start a query string.
        EXPECT_TRUE(all.back().params.empty());
    }
}

TEST_F(DigitalCallsTest, HubBodiesAndQueries) {
    server.on("PUT", api("/dashboard/payments/auto-confirm"), [](const Request&) { return Response::json(Json::object()); });
    // An empty answer gives the default saved message.
    EXPECT_EQ(harness::runTask(DigitalHubService::saveAutoConfirm(true, 1500.0)), u("حُفظ."));
    EXPECT_EQ(lastBody("PUT", "/dashboard/payments/auto-confirm"), Json({{"enabled", true}, {"max_auto_amount", 1500.0}}));
    (void)harness::runTask(DigitalHubService::saveAutoConfirm(false, std::nullopt));
    EXPECT_EQ(lastBody("PUT", "/dashboard/payments/auto-confirm"), Json({{"enabled", false}, {"max_auto_amount", nullptr}}));

    server.on("POST", api("/dashboard/memberships"), [](const Request&) { return Response::json({{"message", "ok"}}); });
    // No days means the body has no days key at all.
    EXPECT_EQ(harness::runTask(DigitalHubService::grantMembership(QStringLiteral("c1"), QStringLiteral("p1"), std::nullopt)),
              QStringLiteral("ok"));
    EXPECT_EQ(lastBody("POST", "/dashboard/memberships"), Json({{"customer_id", "c1"}, {"product_id", "p1"}}));

    server.on("POST", api("/dashboard/integrations/webhooks"), [](const Request&) { return Response::json({{"data", Json::object()}}); });
    // An answer without a message gives an empty string.
    EXPECT_EQ(harness::runTask(DigitalHubService::createWebhook(QStringLiteral("https://x.test"), {QStringLiteral("*")})), QString());
    EXPECT_EQ(lastBody("POST", "/dashboard/integrations/webhooks"), Json({{"url", "https://x.test"}, {"events", {"*"}}}));

    server.on("GET", api("/dashboard/memberships"), [](const Request&) { return Response::json({{"data", Json::array()}}); });
    (void)harness::runTask(DigitalHubService::memberships(QStringLiteral("active")));
    // The status filter travels as a query parameter. The loop checks every memberships GET and
    // keeps the result of the last one.
    bool sawQuery = false;
    const std::vector<Request> all = server.requests();
    for (const auto& r : all)
        if (r.path == api("/dashboard/memberships") && r.method == "GET") sawQuery = r.param("status") == "active";
    EXPECT_TRUE(sawQuery);

    server.on("PUT", api("/dashboard/loyalty/settings"), [](const Request&) { return Response::json(Json::object()); });
    // customersWithPoints is only read, never saved: setting it adds no key to the 11 that are
    // saved.
    LoyaltySettings s;
    s.customersWithPoints = 9;
    EXPECT_EQ(harness::runTask(DigitalHubService::saveLoyalty(s)), u("حُفظت إعدادات النقاط."));
    const Json saved = lastBody("PUT", "/dashboard/loyalty/settings");
    EXPECT_EQ(saved.size(), 11u);
    EXPECT_FALSE(saved.contains("customers_with_points"));
}

}  // namespace
}  // namespace digital_test
