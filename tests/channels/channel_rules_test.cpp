// The pure rules of the channel pages: the payment methods' save body, the gateway status
// and credentials, the domain's words, and the store links' addresses, codes, bodies and
// detail lines.

#include <gtest/gtest.h>

#include "models/channel_rules.h"
#include "models/traffic_records.h"
#include "screens/analytics/store_links_list.h"

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }
Json j(const char* s) { return Json::parse(s); }

// Builds one full set of values and checks that body(false) writes all fourteen keys in a fixed
// order, trims every text and sends a text that is blank after trimming as JSON null.
TEST(PaymentMethodsBody, KeysInOrderWithTrimmedTextsAndNulls) {
    PaymentMethodsValues v;
    v.cod = false;
    v.deposit = true;  // left on while cash on delivery is off: sent off
    v.depositType = QStringLiteral("fixed");
    v.depositValue = QStringLiteral(" 10 ");
    v.shamCash = true;
    v.shamCashAccount = QStringLiteral("   ");
    v.syriatelCashNumber = QStringLiteral(" 0912345678 ");
    v.moneyTransfer = true;
    v.transferName = u(" سامر ");
    v.transferCompanies = u("الهرم، الفؤاد,  ,\nX");
    // false is the non-digital case, so the cash-on-delivery and deposit keys are written.
    const Json body = v.body(false);
    std::vector<std::string> keys;
    // The expected list below is not in alphabetical order, so this check only passes when Json
    // keeps keys in the order body wrote them.
    for (auto it = body.begin(); it != body.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"cod_enabled", "cod_deposit_enabled", "cod_deposit_type", "cod_deposit_value",
                                              "sham_cash_enabled", "sham_cash_account", "syriatel_cash_enabled",
                                              "syriatel_cash_number", "mtn_cash_enabled", "mtn_cash_number",
                                              "money_transfer_enabled", "money_transfer_name", "money_transfer_phone",
                                              "money_transfer_companies"}));
    // The deposit switch was left on, but with cash on delivery off the deposit goes as false.
    EXPECT_EQ(body["cod_deposit_enabled"], false);
    EXPECT_EQ(body["cod_deposit_type"], "fixed");
    // " 10 " is trimmed and sent as an integer. Comparing with 10 alone would also accept 10.0, so
    // the integer type is checked on its own.
    EXPECT_TRUE(body["cod_deposit_value"].is_number_integer());
    EXPECT_EQ(body["cod_deposit_value"], 10);
    EXPECT_EQ(body["sham_cash_enabled"], true);  // switched on without an account: sent as set
    // The account was only spaces, so nothing is left after trimming and null is sent in its
    // place.
    EXPECT_TRUE(body["sham_cash_account"].is_null());
    EXPECT_EQ(body["syriatel_cash_number"], "0912345678");
    // mtnCashNumber was never set, so its default empty text also goes as null.
    EXPECT_TRUE(body["mtn_cash_number"].is_null());
    EXPECT_EQ(body["money_transfer_name"], u("سامر").toStdString());
    // The Arabic comma, the Latin comma and the newline all split the list. Pieces that are blank
    // after trimming are dropped, so the five raw pieces give three names in typed order.
    EXPECT_EQ(body["money_transfer_companies"], Json::parse(u(R"(["الهرم", "الفؤاد", "X"])").toStdString()));
}

// body(true) is the digital-store case. cod_enabled goes false whatever the switch holds, and the
// three deposit keys are left out entirely rather than sent as null.
TEST(PaymentMethodsBody, ADigitalStoreSendsCashOnDeliveryOffAndNoDeposit) {
    PaymentMethodsValues v;
    v.cod = true;
    v.deposit = true;
    v.depositValue = QStringLiteral("25");
    const Json body = v.body(true);
    EXPECT_EQ(body["cod_enabled"], false);
    // contains checks that the key is absent; a key holding null would still count as present and
    // fail.
    for (const char* key : {"cod_deposit_enabled", "cod_deposit_type", "cod_deposit_value"}) EXPECT_FALSE(body.contains(key)) << key;
}

TEST(PaymentMethodsBody, DepositValuesAndCompanyLists) {
    // Each typed deposit maps to the JSON it sends. "10" gives integer 10, while "2.5" and "10.0"
    // give floats. Arabic-Indic "١٥" gives 15. Text that is not a number, empty or only spaces
    // gives null.
    const std::pair<const char*, Json> deposits[] = {
        {"10", 10}, {"2.5", 2.5}, {"abc", nullptr}, {"", nullptr}, {"  ", nullptr}, {"١٥", 15}, {"10.0", 10.0}};
    for (const auto& [typed, sent] : deposits) {
        const Json got = payment_rules::typedNumber(u(typed));
        EXPECT_EQ(got, sent) << typed;
        // 10.0 and 10 compare equal as JSON numbers, so float-ness is compared separately to keep
        // "10.0" a float.
        EXPECT_EQ(got.is_number_float(), sent.is_number_float()) << typed;
    }
    // The same splitting the body uses: three names survive from the mixed separators and the
    // blank piece.
    EXPECT_EQ(payment_rules::splitCompanies(u("الهرم، الفؤاد,  ,\nX")), QStringList({u("الهرم"), u("الفؤاد"), u("X")}));
    // A text made only of separators and spaces yields an empty list.
    EXPECT_TRUE(payment_rules::splitCompanies(u(" ،, \n ")).isEmpty());
    // With default values the companies key still goes as an array (empty), never null.
    EXPECT_TRUE(PaymentMethodsValues().body(false)["money_transfer_companies"].is_array());
    // Read back: a list joins, anything else is an empty field.
    EXPECT_EQ(payment_rules::joinCompanies(Json::parse(u(R"(["الهرم", "الفؤاد"])").toStdString())), u("الهرم، الفؤاد"));
    // A plain string rather than an array reads back as an empty field, not as a one-company list.
    EXPECT_EQ(payment_rules::joinCompanies(Json("الهرم")), QString());
}

// fromSettings reads a stored settings object back into the form's values, filling in defaults for
// missing or null keys.
TEST(PaymentMethodsBody, StoredValuesRead) {
    const PaymentMethodsValues v = PaymentMethodsValues::fromSettings(
        j(R"({"cod_enabled": "true", "cod_deposit_type": null, "cod_deposit_value": 15, "sham_cash_enabled": true,
              "mtn_cash_number": null})"));
    EXPECT_FALSE(v.cod);  // only the JSON value true
    // A null deposit type falls back to "percent".
    EXPECT_EQ(v.depositType, QStringLiteral("percent"));
    // A numeric stored value comes back as its text, "15", ready for the line edit.
    EXPECT_EQ(v.depositValue, QStringLiteral("15"));
    EXPECT_TRUE(v.shamCash);
    // A null number reads as an empty QString.
    EXPECT_EQ(v.mtnCashNumber, QString());
}

// Each account record maps to a status and then to its label, and the cases show the precedence.
// Null or a non-object means not linked. A last_error wins over enabled and is_test. enabled must
// be the boolean true, so the string "true" reads as paused. A working account is labelled as a
// test only when is_test is true.
TEST(GatewayRules, StatusMatrix) {
    const std::pair<Json, const char*> cases[] = {
        {nullptr, "غير مربوط"},
        {Json::array(), "غير مربوط"},
        {j(R"({"enabled": true, "is_test": true, "last_error": "bad"})"), "المفاتيح مرفوضة"},
        {j(R"({"enabled": "true", "last_error": null})"), "مربوط · متوقف"},
        {j(R"({"enabled": false, "is_test": true})"), "مربوط · متوقف"},
        {j(R"({"enabled": true, "is_test": true, "last_error": null})"), "يعمل · تجربة"},
        {j(R"({"enabled": true, "is_test": false})"), "شغّال"},
    };
    for (const auto& [account, label] : cases)
        EXPECT_EQ(gateway_rules::statusLabel(gateway_rules::status(account)), u(label)) << account.dump();
}

// credentials builds the request body from the descriptor's fields, its stored account values, the
// typed texts and the picked options.
TEST(GatewayRules, CredentialsSendEveryFieldInOrder) {
    const Json descriptor = j(R"({"key": "paypal", "fields": [
        {"key": "client_id", "label": "Client ID"},
        "skipped",
        {"key": "client_secret", "label": "Secret", "secret": true},
        {"key": "mode", "label": "Mode", "options": {"live": "Live", "sandbox": "Sandbox"}},
        {"key": "region", "label": "Region", "options": {"eu": "EU", "us": "US"}},
        {"key": "extra", "label": "Extra", "options": {"a": "A", "b": "B"}}],
        "account": {"values": {"client_id": "abc", "client_secret": "sk_••••1234", "region": "us"}}})");
    // Worked result: client_id takes the typed " abc2 " trimmed, over the stored "abc". The
    // non-object "skipped" entry is dropped. The secret goes as "" although a masked value is
    // stored. mode has neither a stored nor a picked value and takes its first option, "live".
    // region keeps the stored "us". extra takes the picked "b".
    const Json sent = gateway_rules::credentials(
        descriptor, {{QStringLiteral("client_id"), QStringLiteral(" abc2 ")}}, {{QStringLiteral("extra"), QStringLiteral("b")}});
    // Comparing dumps checks key order too, so the keys must follow the descriptor's field order.
    EXPECT_EQ(sent.dump(),
              j(R"({"client_id": "abc2", "client_secret": "", "mode": "live", "region": "us", "extra": "b"})").dump());
}

TEST(DomainRules, StatusWordsAddressesAndSupportMessage) {
    const std::pair<std::optional<QString>, const char*> words[] = {
        {QStringLiteral("pending_dns"), "بانتظار سجلّات النطاق"},
        {QStringLiteral("verified"), "السجلّات صحيحة — بانتظار الشهادة"},
        {QStringLiteral("live"), "يعمل"},
        {QStringLiteral("failed"), "تعذّر الإكمال"},
        {QStringLiteral("paused"), "لا يوجد نطاق مربوط"},
        {std::nullopt, "لا يوجد نطاق مربوط"}};
    // A status outside the four known ones, such as "paused", reads the same as no status: no
    // domain linked.
    for (const auto& [status, label] : words) EXPECT_EQ(domain_rules::statusLabel(status), u(label));

    const std::pair<const char*, const char*> addresses[] = {{"https://demo.kavrel.test/", "demo.kavrel.test"},
                                                             {"http://demo.kavrel.test//", "demo.kavrel.test/"},
                                                             {"HTTPS://demo.test", "HTTPS://demo.test"},
                                                             {"demo.test", "demo.test"}};
    for (const auto& [in, out] : addresses) EXPECT_EQ(domain_rules::pretty(QString::fromLatin1(in)), QString::fromLatin1(out));

    // Starts with no domain and no status. The message shows a dash for the domain and the
    // no-domain status word, and without a storefront address it has no closing address line.
    domain_rules::SupportContext c{u("سامر"), u("متجر التجربة"), QString(), std::nullopt, std::nullopt, std::nullopt, true};
    EXPECT_EQ(domain_rules::supportMessage(c, false),
              u("مرحباً، أنا سامر من متجر «متجر التجربة».\nبحاجة مساعدة بربط نطاقي بالمتجر.\nالنطاق: —\nالحالة: لا يوجد نطاق مربوط"));
    c.domain = QStringLiteral("shop.example");
    c.status = QStringLiteral("pending_dns");
    c.error = u("لا سجل");
    c.storefrontUrl = QStringLiteral("https://demo.kavrel.test");
    // With domain, status, error and storefront set, the message gains the domain, the status
    // word, a last-message line and the storefront address as its closing line.
    EXPECT_EQ(domain_rules::supportMessage(c, false),
              u("مرحباً، أنا سامر من متجر «متجر التجربة».\nبحاجة مساعدة بربط نطاقي بالمتجر.\nالنطاق: shop.example\n"
                "الحالة: بانتظار سجلّات النطاق\nآخر رسالة: لا سجل\nكافريل: https://demo.kavrel.test"));
    // With true, the message asks for a new domain instead. It leaves out the domain, status and
    // error lines and keeps only the storefront line.
    EXPECT_EQ(domain_rules::supportMessage(c, true),
              u("مرحباً، أنا سامر من متجر «متجر التجربة».\nما عندي نطاق خاص وبدّي أحصل على واحد — كم التكلفة وشو الخطوات؟\n"
                "كافريل: https://demo.kavrel.test"));
}

TEST(LinkRules, Addresses) {
    struct Case {
        const char* store;
        Json link;
        const char* expected;
    };
    // Trailing slashes on the store address are stripped before "/?l=" is added. A target_path
    // that starts with "/" is kept with its own query, and the code is joined to it with "&". A
    // path without the leading slash is ignored. An empty store gives a root-relative address. The
    // code is form-encoded, so a space becomes "+" and "&" becomes "%26".
    const Case cases[] = {
        {"https://shop.test//", {{"code", "abc"}}, "https://shop.test/?l=abc"},
        {"https://shop.test/", {{"code", "abc"}, {"target_path", "/products?sort=new"}}, "https://shop.test/products?sort=new&l=abc"},
        {"https://shop.test", {{"code", "abc"}, {"target_path", "products/x"}}, "https://shop.test/?l=abc"},
        {"", {{"code", "abc"}}, "/?l=abc"},
        {"https://shop.test", {{"code", "a b&c"}}, "https://shop.test/?l=a+b%26c"},
    };
    for (const Case& c : cases) EXPECT_EQ(StoreLink(c.link).url(QString::fromLatin1(c.store)), QString::fromLatin1(c.expected));
}

TEST(LinkRules, CodeFilterStatusAndDetailLine) {
    // filterCode lowercases and keeps only Latin letters, digits and hyphens, so "Abc_2024!"
    // becomes "abc2024".
    EXPECT_EQ(link_rules::filterCode(QStringLiteral("Abc_2024!")), QStringLiteral("abc2024"));
    // The Arabic letters and the space are dropped and the hyphen kept, giving "-sara1".
    EXPECT_EQ(link_rules::filterCode(u("سارة-Sara 1")), QStringLiteral("-sara1"));
    const std::pair<const char*, const char*> pills[] = {
        {"paused", "متوقف"}, {"expired", "انتهت صلاحيته"}, {"full", "بلغ حدّه"}, {"active", "شغّال"}, {"", "شغّال"}};
    for (const auto& [status, text] : pills) EXPECT_EQ(link_rules::statusLabel(QString::fromLatin1(status)), u(text));

    // detailLine joins the channel name, the expiry and the usage with " · ", leaving out any part
    // it cannot build. The wording for orders follows the cap: 1 and 2 have their own phrasing, 5
    // and 0 share one form and 100 another. The string "7" counts as 7, and a count above its cap
    // is shown as is. "twitter" gets a display name while "podcast" stays raw. "soon" is not a
    // date and is dropped. Dates lose leading zeros, and with a null cap and nothing else the line
    // is empty.
    const std::pair<Json, const char*> lines[] = {
        {j(R"({"max_uses": 100, "stats": {"orders": 4}})"), "4 من 100 طلبًا"},
        {j(R"({"max_uses": 1})"), "0 من طلب واحد"},
        {j(R"({"max_uses": 5, "stats": {"orders": "7"}})"), "7 من 5 طلبات"},
        {j(R"({"max_uses": 0})"), "0 من 0 طلبات"},
        {j(R"({"channel": "twitter", "expires_at": "2026-03-05T00:00:00Z", "max_uses": 2})"),
         "إكس (تويتر) · حتى 2026/3/5 · 0 من طلبين"},
        {j(R"({"channel": "podcast", "expires_at": "soon"})"), "podcast"},
        {j(R"({"expires_at": "2026-12-01"})"), "حتى 2026/12/1"},
        {j(R"({"name": "x", "max_uses": null})"), ""},
    };
    for (const auto& [link, line] : lines) EXPECT_EQ(link_rules::detailLine(link), u(line)) << link.dump();
}

TEST(LinkRules, BodyPerKind) {
    // The fields are positional: name, code, channel, target path, expiry and cap, as the expected
    // bodies below confirm.
    const StoreLinksList::Draft draft{u(" سارة "), QStringLiteral(" sara "), QStringLiteral("instagram"),
                                      QStringLiteral("products/x"), QStringLiteral("2026-03-05"), QStringLiteral("0")};
    // A referral carries the expiry and the cap, with "0" still sent as the number 0, and leaves
    // out target_path.
    EXPECT_EQ(StoreLinksList::createBody(QStringLiteral("referral"), draft)->dump(),
              Json::parse(u(R"({"kind": "referral", "name": "سارة", "code": "sara", "channel": "instagram",
                                 "expires_at": "2026-03-05", "max_uses": 0})").toStdString()).dump());
    // Any kind but "referral" is a tracked link: its path is sent as typed, no expiry or cap.
    EXPECT_EQ(StoreLinksList::createBody(QStringLiteral("story"), draft)->dump(),
              Json::parse(u(R"({"kind": "story", "name": "سارة", "code": "sara", "channel": "instagram",
                                 "target_path": "products/x"})").toStdString()).dump());
    // A cap pasted in Arabic-Indic digits is read as the number it is.
    StoreLinksList::Draft arabic = draft;
    arabic.maxUses = u(" ٢٥ ");
    // The cap is trimmed and its Arabic-Indic digits are read, so " ٢٥ " is sent as 25.
    EXPECT_EQ(StoreLinksList::createBody(QStringLiteral("referral"), arabic)->at("max_uses"), 25);
    StoreLinksList::Draft spaces = draft;
    spaces.maxUses = QStringLiteral("   ");
    // A cap of only spaces leaves the key out rather than sending null or 0.
    EXPECT_FALSE(StoreLinksList::createBody(QStringLiteral("referral"), spaces)->contains("max_uses"));
    StoreLinksList::Draft blank;
    blank.name = QStringLiteral("   ");
    // A name that is blank after trimming yields no body at all, an empty optional.
    EXPECT_FALSE(StoreLinksList::createBody(QStringLiteral("referral"), blank).has_value());
}

}  // namespace
