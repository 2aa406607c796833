// The authentication service and the conventions every service shares.

#include "api_fixture.h"
#include "services/change_notices.h"
#include "services/offline_store.h"
#include "core/prefs.h"
#include "services/auth_service.h"
#include "services/service_common.h"

using namespace api_test;

namespace {

using Auth = ApiTest;

// ---- registration and deletion bodies

TEST(AuthBodies, RegistrationBodyFollowsTheKeyTable) {
    // Nearly every field is padded. The expected body shows which are trimmed (store name, owner
    // name, email, phone, note), that the password keeps its spaces, and that the subdomain is cut
    // down from a whole address to its lowercase first label.
    RegistrationFields full;
    full.storeName = QStringLiteral("  متجر سارة ");
    full.subdomain = QStringLiteral(" HTTPS://Sara-Shop.kavrel.app/admin ");
    full.ownerName = QStringLiteral(" سارة ");
    full.email = QStringLiteral(" sara@example.test ");
    full.phone = QStringLiteral(" 0933000002 ");
    full.password = QStringLiteral(" pass word ");
    full.emailVerificationToken = QStringLiteral("ev");
    full.phoneVerificationToken = QStringLiteral("pv");
    full.storeType = QStringLiteral("digital");
    full.accountKind = QStringLiteral("pos");
    full.acceptTerms = true;
    full.heardFrom = QStringLiteral("instagram");
    full.heardFromNote = QStringLiteral("  من صديقة ");

    // A copy with a Google ID token. Its expected body carries google_id_token in place of
    // owner_password.
    RegistrationFields google = full;
    google.googleIdToken = QStringLiteral("gid");

    // Fields left empty, and a note of only spaces, are left out of the body. Store type falls
    // back to "retail", and account kind "store" is not sent at all.
    RegistrationFields minimal;
    minimal.storeName = QStringLiteral("م");
    minimal.ownerName = QStringLiteral("س");
    minimal.password = QStringLiteral("pw");
    minimal.heardFromNote = QStringLiteral("   ");
    minimal.accountKind = QStringLiteral("store");

    struct Case {
        const char* name;
        RegistrationFields fields;
        std::string body;
    };
    // Each expected body is compared with dump(), so key order must match as well as content.
    const std::vector<Case> cases = {
        {"everything", full,
         R"({"store_name":"متجر سارة","subdomain":"sara-shop","owner_name":"سارة","owner_email":"sara@example.test","owner_phone":"0933000002","owner_password":" pass word ","email_verification_token":"ev","phone_verification_token":"pv","store_type":"digital","account_kind":"pos","accept_terms":true,"terms_version":"1.0","heard_from":"instagram","heard_from_note":"من صديقة"})"},
        {"google sign-in sends no password", google,
         R"({"store_name":"متجر سارة","subdomain":"sara-shop","owner_name":"سارة","owner_email":"sara@example.test","owner_phone":"0933000002","google_id_token":"gid","email_verification_token":"ev","phone_verification_token":"pv","store_type":"digital","account_kind":"pos","accept_terms":true,"terms_version":"1.0","heard_from":"instagram","heard_from_note":"من صديقة"})"},
        {"only what is always sent", minimal,
         R"({"store_name":"م","owner_name":"س","owner_password":"pw","store_type":"retail","accept_terms":false,"terms_version":"1.0"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AuthService::registrationBody(c.fields).dump(), c.body);
    }
}

// An empty password and empty reason details are left out of the body; the reason is always sent.
TEST(AuthBodies, DeleteAccountBodyLeavesOutEmptyOptionalKeys) {
    EXPECT_EQ(AuthService::deleteAccountBody(QStringLiteral("pw"), QStringLiteral("closing"), QStringLiteral("بعت المحل")).dump(),
              R"({"password":"pw","reason":"closing","reason_details":"بعت المحل"})");
    EXPECT_EQ(AuthService::deleteAccountBody(QString(), QStringLiteral("other"), QString()).dump(), R"({"reason":"other"})");
}

TEST(AuthBodies, NormalizeSubdomainReducesAnAddressToItsFirstLabel) {
    // With no service-domain override in the environment, the default domain applies.
    qunsetenv("KAVREL_SERVICE_DOMAIN");
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("  https://My-Shop.Kavrel.App/products?x=1 "), QStringLiteral("my-shop")},
        {QStringLiteral("http://shop.kavrel.app"), QStringLiteral("shop")},
        {QStringLiteral("Shop"), QStringLiteral("shop")},
        {QStringLiteral("shop.kavrel.app.evil.test"), QStringLiteral("shop.kavrel.app.evil.test")},
        {QStringLiteral("a.kavrel.app-x/y"), QStringLiteral("a.kavrel.app-x")},
        {QStringLiteral("ftp://shop"), QStringLiteral("ftp:")},
        {QStringLiteral(""), QStringLiteral("")},
        {QStringLiteral("   "), QStringLiteral("")},
    };
    for (const auto& [input, expected] : cases) EXPECT_EQ(AuthService::normalizeSubdomain(input), expected) << input.toStdString();
}

// ---- shared conventions

TEST(ServiceConventions, FlattensStructuredValuesForMultipart) {
    // Nested keys become bracketed paths and booleans become 1 and 0. Nulls and empty lists or
    // objects add no field, and doubles keep their ".0".
    struct Case {
        const char* name;
        std::string value;
        std::vector<std::pair<std::string, std::string>> fields;
    };
    const std::vector<Case> cases = {
        {"example", R"({"variants":[{"name":"A","stock":3}],"track_inventory":true})",
         {{"p[variants][0][name]", "A"}, {"p[variants][0][stock]", "3"}, {"p[track_inventory]", "1"}}},
        {"scalars", R"({"t":"نص","i":-7,"r":1500.0,"f":12.5,"no":false,"nothing":null})",
         {{"p[t]", "نص"}, {"p[i]", "-7"}, {"p[r]", "1500.0"}, {"p[f]", "12.5"}, {"p[no]", "0"}}},
        {"nested lists", R"({"m":[[1,2],[]],"e":{},"l":[]})", {{"p[m][0][0]", "1"}, {"p[m][0][1]", "2"}}},
        {"null", "null", {}},
        {"empty map", "{}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TextFields out;
        services::flattenForMultipart(out, QStringLiteral("p"), Json::parse(c.value));
        std::vector<std::pair<std::string, std::string>> got;
        for (const auto& [k, v] : out.items()) got.emplace_back(k.toStdString(), v.toStdString());
        EXPECT_EQ(got, c.fields);
    }
    // A later write to a key replaces the earlier value where it stands.
    TextFields out{{QStringLiteral("name"), QStringLiteral("old")}, {QStringLiteral("x"), QStringLiteral("1")}};
    // Writing a key that already exists replaces its value where it stands, so the order of the
    // fields is kept.
    services::flattenForMultipart(out, QStringLiteral("name"), Json("new"));
    EXPECT_EQ(out, (TextFields{{QStringLiteral("name"), QStringLiteral("new")}, {QStringLiteral("x"), QStringLiteral("1")}}));
}

// Three readers of last_page. lastPageByMeta reads meta.last_page, accepting a string, and gives 0
// when it is absent or 0 inside a meta object, and 1 when meta is missing or not an object. The
// floor variant raises that result to at least 1. lastPageAtTop reads only the top-level key,
// giving 0 when it is absent.
TEST(ServiceConventions, ReadsLastPageByEachRule) {
    struct Case {
        std::string answer;
        int meta, metaFloor, top;
    };
    const std::vector<Case> cases = {
        {R"({"meta":{"last_page":4},"last_page":9})", 4, 4, 9},
        {R"({"meta":{"last_page":"3"}})", 3, 3, 0},
        {R"({"meta":{}})", 0, 1, 0},
        {R"({"meta":{"last_page":0}})", 0, 1, 0},
        {R"({"meta":[1]})", 1, 1, 0},
        {R"({"data":[]})", 1, 1, 0},
        {R"({"last_page":"2"})", 1, 1, 2},
    };
    for (const Case& c : cases) {
        const Json answer = Json::parse(c.answer);
        EXPECT_EQ(services::lastPageByMeta(answer), c.meta) << c.answer;
        EXPECT_EQ(services::lastPageByMetaWithFloor(answer), c.metaFloor) << c.answer;
        EXPECT_EQ(services::lastPageAtTop(answer), c.top) << c.answer;
    }
}

TEST(ServiceConventions, ReadsAnswersInTheirNamedForms) {
    EXPECT_EQ(services::dataObject(Json::parse(R"({"data":{"id":1}})")), Json::parse(R"({"id":1})"));
    // dataObject throws DecodeError when data is not an object or is missing; dataObjectOrEmpty
    // gives an empty object in those cases.
    EXPECT_THROW(services::dataObject(Json::parse(R"({"data":[1]})")), services::DecodeError);
    EXPECT_THROW(services::dataObject(Json::object()), services::DecodeError);
    EXPECT_EQ(services::dataObjectOrEmpty(Json::parse(R"({"data":"x"})")), Json::object());

    // dataList keeps only the object items: 2 of the 4 here.
    EXPECT_EQ(services::dataList(Json::parse(R"({"data":[{"a":1},2,null,{"b":2}]})")).size(), 2u);
    EXPECT_TRUE(services::dataList(Json::parse(R"({"data":null})")).empty());
    EXPECT_TRUE(services::dataList(Json::object()).empty());
    // Null or missing data gives an empty list, but data of any other non-list type throws.
    EXPECT_THROW(services::dataList(Json::parse(R"({"data":"oops"})")), services::DecodeError);

    EXPECT_EQ(services::messageOr(Json::parse(R"({"message":"تم"})"), QStringLiteral("x")), QStringLiteral("تم"));
    // A message key that is present but null gives an empty string, not the fallback. Only a
    // missing key gives the fallback.
    EXPECT_EQ(services::messageOr(Json::parse(R"({"message":null})"), QStringLiteral("x")), QString());
    EXPECT_EQ(services::messageOr(Json::object(), QStringLiteral("x")), QStringLiteral("x"));

    // pageQuery gives page and per_page. addFilter skips both an empty string and nullopt.
    TextFields query = services::pageQuery(3, services::kPageSize20);
    services::addFilter(query, QStringLiteral("search"), QString());
    services::addFilter(query, QStringLiteral("status"), std::nullopt);
    services::addFilter(query, QStringLiteral("category_id"), QStringLiteral("12"));
    EXPECT_EQ(query, (TextFields{{QStringLiteral("page"), QStringLiteral("3")},
                                 {QStringLiteral("per_page"), QStringLiteral("20")},
                                 {QStringLiteral("category_id"), QStringLiteral("12")}}));

    Json body = Json::object();
    // putIfPresent writes an empty string but skips nullopt. putIfNotEmpty skips empty strings.
    // putTrimmedIfNotEmpty skips blank text and writes the rest trimmed.
    services::putIfPresent(body, "a", std::nullopt);
    services::putIfPresent(body, "b", QString());
    services::putIfNotEmpty(body, "c", QString());
    services::putTrimmedIfNotEmpty(body, "d", QStringLiteral("  "));
    services::putTrimmedIfNotEmpty(body, "e", QStringLiteral(" x "));
    EXPECT_EQ(body.dump(), R"({"b":"","e":"x"})");
}

TEST(ServiceConventions, TheSalesCounterOnlyMovesForward) {
    int heard = 0;
    QObject context;
    QObject::connect(&services::changes::sales(), &services::ChangeCounter::changed, &context, [&](int) { ++heard; });
    // The counter is process-wide and shared across tests, so the check is relative to the value
    // read here. Each bump adds one and emits changed once.
    const int before = services::changes::sales().value();
    services::changes::sales().bump();
    services::changes::sales().bump();
    EXPECT_EQ(services::changes::sales().value(), before + 2);
    EXPECT_EQ(heard, 2);
}

// ---- sign-in answers

TEST_F(Auth, ASignInAnswerBecomesTheSession) {
    answer("/auth/login", Response::json(Json::parse(R"({
        "token":"tok-7","user":{"name":"سارة","role":"staff","permissions":["orders.view"],"store_role":"بائعة"},
        "store":{"name":"متجر سارة","subdomain":"sara","currency":"USD","account_kind":"pos","storefront_url":"https://sara.kavrel.app"}})")));
    // The expected body shows the identifier trimmed and the password sent as typed.
    harness::runTask(AuthService::login(QStringLiteral("  sara@example.test "), QStringLiteral(" pw ")));

    EXPECT_EQ(requestsTo("/auth/login")[0].json().dump(), R"({"identifier":"sara@example.test","password":" pw "})");
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_EQ(ApiClient::token, QStringLiteral("tok-7"));
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("sara"));
    EXPECT_EQ(ApiClient::storeName, QStringLiteral("متجر سارة"));
    EXPECT_EQ(ApiClient::userName, QStringLiteral("سارة"));
    EXPECT_EQ(ApiClient::role, QStringLiteral("staff"));
    EXPECT_EQ(ApiClient::currency, QStringLiteral("USD"));
    EXPECT_EQ(ApiClient::accountKind, QStringLiteral("pos"));
    // The store's currency is also saved in Prefs under store_currency.
    EXPECT_EQ(Prefs::instance().getString(QStringLiteral("store_currency")), QStringLiteral("USD"));
}

TEST_F(Auth, SignInAnswersThatCannotBecomeASessionSaveNothing) {
    struct Case {
        const char* name;
        std::string answer;
        QString message;
    };
    const std::vector<Case> cases = {
        {"choose_store as text", R"({"choose_store":"true","stores":[{"subdomain":"a"}]})", "فشل تسجيل الدخول — حاول مرة أخرى."},
        {"no token", R"({"user":{},"store":{"subdomain":"a"}})", "فشل تسجيل الدخول — حاول مرة أخرى."},
        {"no store", R"({"token":"t"})", "تعذّر تحديد متجرك — حاول مرة أخرى."},
        {"store without subdomain", R"({"token":"t","store":{"name":"x","subdomain":""}})", "تعذّر تحديد متجرك — حاول مرة أخرى."},
        {"subdomain that is not a label", R"({"token":"t","store":{"subdomain":"evil.example#"}})", ApiException::kInvalidSubdomain},
        // A token goes into a header of every request: a line break in it would smuggle in others.
        {"token with CR LF", R"({"token":"t\r\nX-Injected: 1","store":{"subdomain":"a"}})", "فشل تسجيل الدخول — حاول مرة أخرى."},
        {"token with LF", R"({"token":"t\n\nGET /api/v1/x HTTP/1.1","store":{"subdomain":"a"}})", "فشل تسجيل الدخول — حاول مرة أخرى."},
        {"token with NUL", R"({"token":"t\u0000x","store":{"subdomain":"a"}})", "فشل تسجيل الدخول — حاول مرة أخرى."},
    };
    // A session already in place must come through every failing case unchanged.
    signedIn(QStringLiteral("previous"), QStringLiteral("before"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("/auth/login", Response::json(Json::parse(c.answer)));
        const ApiException e = apiFailure(AuthService::login(QStringLiteral("a@b.test"), QStringLiteral("pw")));
        EXPECT_EQ(e.message, c.message);
        // No status code: these answers arrive as HTTP success and are refused by the client
        // itself.
        EXPECT_FALSE(e.statusCode);
        EXPECT_EQ(ApiClient::token, QStringLiteral("previous"));
        EXPECT_EQ(ApiClient::subdomain, QStringLiteral("before"));
        // Nothing was written to the secure store for any refused answer.
        EXPECT_TRUE(fakes().secureStore->entries.isEmpty());
    }
}

TEST_F(Auth, SeveralStoresRaiseTheChoiceOfThoseThatHaveAnAddress) {
    struct Case {
        const char* name;
        std::string stores;
        std::vector<StoreOption> options;
    };
    const std::vector<Case> cases = {
        {"two stores and one without address",
         R"([{"subdomain":"alpha","name":"ألفا"},{"subdomain":"","name":"بلا عنوان"},{"subdomain":"beta","name":"بيتا"}])",
         {{QStringLiteral("alpha"), QStringLiteral("ألفا")}, {QStringLiteral("beta"), QStringLiteral("بيتا")}}},
        {"all without address", R"([{"name":"x"},{"subdomain":null}])", {}},
        {"non-objects and a bad address skipped", R"([1,"beta",{"subdomain":"evil.example#"},{"subdomain":"ok","name":7}])",
         {{QStringLiteral("ok"), QStringLiteral("7")}}},
        {"no list", R"(null)", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json body = Json::object();
        body["choose_store"] = true;
        body["stores"] = Json::parse(c.stores);
        // A 409 carrying choose_store raises ChooseStoreException. Only object entries with a
        // non-empty, valid subdomain become options, and a numeric name is turned into text ("7").
        answer("/auth/login", Response::json(body, 409));
        try {
            harness::runTask(AuthService::login(QStringLiteral("multi@demo.test"), QStringLiteral("pw")));
            ADD_FAILURE() << "expected a store choice";
        } catch (const ChooseStoreException& e) {
            EXPECT_EQ(e.stores, c.options);
        }
        // Being offered a store choice signs nobody in.
        EXPECT_FALSE(ApiClient::isSignedIn());
    }
}

TEST_F(Auth, RegistrationChoosesItsHostOnlyFromAValidAddress) {
    // The server names a store subdomain only when the request sent "answered"; otherwise its
    // store object has a name alone.
    server.on("POST", api("/auth/register"), [](const Request& r) {
        Json store = Json::object();
        store["name"] = "جديد";
        if (r.json().value("subdomain", "") == "answered") store["subdomain"] = "from-server";
        return Response::json({{"token", "reg-tok"}, {"user", {{"name", "سارة"}}}, {"store", store}}, 201);
    });
    RegistrationFields fields;
    fields.storeName = QStringLiteral("جديد");
    fields.ownerName = QStringLiteral("سارة");
    fields.password = QStringLiteral("password1");
    fields.acceptTerms = true;

    // A typed address that is not one label never reaches any host.
    fields.subdomain = QStringLiteral("evil.example#");
    // A subdomain that is not one label is refused before any request is sent.
    EXPECT_EQ(apiFailure(AuthService::registerStore(fields)).message, ApiException::kInvalidSubdomain);
    EXPECT_TRUE(server.requests().empty());

    // The answer names no store address: the one that was sent stays.
    fields.subdomain = QStringLiteral(" My-Shop ");
    harness::runTask(AuthService::registerStore(fields));
    // " My-Shop " is normalized to "my-shop". That value is sent as the tenant header and kept as
    // the session's subdomain.
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("my-shop"));
    EXPECT_EQ(requestsTo("/auth/register").back().header("X-Tenant-Subdomain"), "my-shop");

    fields.subdomain = QStringLiteral("answered");
    harness::runTask(AuthService::registerStore(fields));
    // When the answer names a subdomain, it replaces the one that was sent.
    EXPECT_EQ(ApiClient::subdomain, QStringLiteral("from-server"));
    EXPECT_EQ(ApiClient::token, QStringLiteral("reg-tok"));

    // Neither side names an address: there is no store to sign in to.
    fields.subdomain.clear();
    // Clears the session left by the previous step, so no tenant header can carry over from it.
    ApiClient::resetForTest();
    EXPECT_EQ(apiFailure(AuthService::registerStore(fields)).message, QStringLiteral("تعذّر تحديد متجرك — حاول مرة أخرى."));
    EXPECT_EQ(requestsTo("/auth/register").back().header("X-Tenant-Subdomain"), "");
    EXPECT_FALSE(ApiClient::isSignedIn());

    // A registration answer with no token or store fails with its own fixed text.
    answer("/auth/register", Response::json({{"message", "ok"}}, 201));
    EXPECT_EQ(apiFailure(AuthService::registerStore(fields)).message, QStringLiteral("تعذّر إنشاء المتجر — حاول مرة أخرى."));
}

TEST_F(Auth, CodeCallsGiveTheirValuesOrTheirFixedTexts) {
    // expires_in comes as the string "600" and is read as the number 600.
    server.on("POST", api("/auth/otp/send"), [](const Request&) { return Response::json({{"expires_in", "600"}}); });
    server.on("POST", api("/auth/otp/verify"), [](const Request& r) {
        // Only the email channel gets a token. An empty token makes the WhatsApp verify fail with
        // a fixed text.
        return Response::json({{"token", r.json().value("channel", "") == "email" ? "ev-token" : ""}});
    });
    server.on("POST", api("/auth/password/forgot"), [](const Request&) { return Response::json({{"channel", "whatsapp"}}); });
    // The reset-code answer carries no token, so verifyResetCode fails with its fixed text.
    server.on("POST", api("/auth/password/verify"), [](const Request&) { return Response::json(Json::object()); });
    server.on("POST", api("/auth/password/reset"), [](const Request&) { return Response::json({{"message", "تم"}}); });

    EXPECT_EQ(harness::runTask(AuthService::sendEmailCode(QStringLiteral(" a@b.test "))), 600);
    EXPECT_EQ(requestsTo("/auth/otp/send").back().json()["destination"], "a@b.test");
    EXPECT_EQ(harness::runTask(AuthService::sendWhatsappCode(QStringLiteral(" 0933 "))), 600);
    EXPECT_EQ(requestsTo("/auth/otp/send").back().json()["channel"], "whatsapp");
    EXPECT_EQ(harness::runTask(AuthService::verifyEmailCode(QStringLiteral("a@b.test"), QStringLiteral(" 123456 "))),
              QStringLiteral("ev-token"));
    EXPECT_EQ(requestsTo("/auth/otp/verify").back().json()["code"], "123456");
    EXPECT_EQ(apiFailure(AuthService::verifyWhatsappCode(QStringLiteral("0933"), QStringLiteral("1"))).message,
              QStringLiteral("تعذّر تأكيد الرقم — حاول مرة أخرى."));
    EXPECT_EQ(harness::runTask(AuthService::forgotPassword(QStringLiteral(" 0933 "))), QStringLiteral("whatsapp"));
    EXPECT_EQ(requestsTo("/auth/password/forgot").back().json().dump(), R"({"identifier":"0933"})");
    EXPECT_EQ(apiFailure(AuthService::verifyResetCode(QStringLiteral("0933"), QStringLiteral("1"))).message,
              QStringLiteral("تعذّر تأكيد الرمز — حاول مرة أخرى."));
    // The identifier is trimmed while the new password keeps its spaces.
    harness::runTask(AuthService::resetPassword(QStringLiteral(" 0933 "), QStringLiteral("rt"), QStringLiteral(" new pw ")));
    EXPECT_EQ(requestsTo("/auth/password/reset").back().json().dump(),
              R"({"identifier":"0933","token":"rt","password":" new pw "})");
}

TEST_F(Auth, RefreshMeSwallowsServerFailuresOnly) {
    signedIn();
    ApiClient::role = QStringLiteral("admin");
    // A connection refused at a closed origin is swallowed, and the role already held stays.
    useOrigin(closedOrigin());
    harness::runTask(AuthService::refreshMe());
    EXPECT_EQ(ApiClient::role, QStringLiteral("admin"));

    useOrigin(server.origin());
    // A 500 from /dashboard/me is also swallowed without touching the role.
    answer("/dashboard/me", Response::json({{"message", "Server Error"}}, 500));
    harness::runTask(AuthService::refreshMe());
    EXPECT_EQ(ApiClient::role, QStringLiteral("admin"));

    // A store that is not an object is tolerated; the user's role is still applied, making the
    // session a cashier.
    answer("/dashboard/me", Response::json(Json::parse(R"({"user":{"role":"cashier"},"store":"not an object"})")));
    harness::runTask(AuthService::refreshMe());
    EXPECT_TRUE(ApiClient::isCashier());
}

TEST_F(Auth, DeletingTheAccountClearsLocalDataOnlyWhenTheServerAgrees) {
    auto& prefs = Prefs::instance();
    harness::runTask(ApiClient::saveSession(QStringLiteral("م"), QStringLiteral("demo"), QStringLiteral("tok"), QStringLiteral("س")));
    // A queued offline entry, used to see whether local data is cleared.
    EXPECT_TRUE(harness::runTask(prefs.setString(OfflineStore::kQueue, QStringLiteral("[{\"op\":1}]"))));

    // A 422 refusal gives the server's message and leaves both the session and the queue in place.
    answer("/dashboard/account", Response::json({{"message", "كلمة السر غير صحيحة."}}, 422));
    EXPECT_EQ(apiFailure(AuthService::deleteAccount(QString(), QStringLiteral("other"), QString())).message,
              QStringLiteral("كلمة السر غير صحيحة."));
    EXPECT_EQ(requestsTo("/dashboard/account").back().method, "DELETE");
    // With an empty password, the body carries only the reason.
    EXPECT_EQ(requestsTo("/dashboard/account").back().json().dump(), R"({"reason":"other"})");
    EXPECT_TRUE(ApiClient::isSignedIn());
    EXPECT_TRUE(prefs.contains(OfflineStore::kQueue));

    // Once the server agrees, the session and the offline queue are both cleared and a fixed
    // confirmation is returned.
    answer("/dashboard/account", Response::json({{"ok", true}}));
    EXPECT_EQ(harness::runTask(AuthService::deleteAccount(QStringLiteral("pw"), QStringLiteral("other"), QString())),
              QStringLiteral("تم حذف حسابك."));
    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_FALSE(prefs.contains(OfflineStore::kQueue));
}

TEST_F(Auth, LogoutSendsNothingAndDropsTheQueue) {
    auto& prefs = Prefs::instance();
    harness::runTask(ApiClient::saveSession(QStringLiteral("م"), QStringLiteral("demo"), QStringLiteral("tok"), QStringLiteral("س")));
    EXPECT_TRUE(harness::runTask(prefs.setString(OfflineStore::kQueue, QStringLiteral("[]"))));
    // Logout sends no request but still signs out and drops the offline queue.
    harness::runTask(AuthService::logout());
    EXPECT_FALSE(ApiClient::isSignedIn());
    EXPECT_FALSE(prefs.contains(OfflineStore::kQueue));
    EXPECT_TRUE(server.requests().empty());
}

TEST_F(Auth, SubdomainOfReadsTheStoresLabelOnTheServiceDomain) {
    struct Case {
        const char* name;
        std::optional<QString> token, subdomain, storefront;
        QString expected;
    };
    // Signed out or with no subdomain, the result is empty. A storefront host on the service
    // domain gives its first label; a host on another domain, a missing storefront, or a
    // differently-cased host falls back to the session's subdomain.
    const std::vector<Case> cases = {
        {"signed out", std::nullopt, QStringLiteral("demo"), std::nullopt, ""},
        {"no subdomain", QStringLiteral("t"), std::nullopt, QStringLiteral("https://x.kavrel.app"), ""},
        {"storefront on the service domain wins", QStringLiteral("t"), QStringLiteral("demo"),
         QStringLiteral("https://renamed.kavrel.app/"), "renamed"},
        {"own domain falls back to the session", QStringLiteral("t"), QStringLiteral("demo"),
         QStringLiteral("https://www.my-shop.com"), "demo"},
        {"no storefront", QStringLiteral("t"), QStringLiteral("demo"), std::nullopt, "demo"},
        {"case-sensitive match", QStringLiteral("t"), QStringLiteral("demo"), QStringLiteral("https://Shop.KAVREL.APP"), "demo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ApiClient::token = c.token;
        ApiClient::subdomain = c.subdomain;
        ApiClient::storefrontUrl = c.storefront;
        EXPECT_EQ(AuthServiceInfo::subdomainOf(), c.expected);
    }
}

}  // namespace
