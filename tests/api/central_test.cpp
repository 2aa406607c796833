// Calls to the central API, the endpoint rules, and the checks that keep the token and
// request bodies on the service's own hosts.

#include <QUrl>

#include "api_fixture.h"

using namespace api_test;

namespace {

using Central = ApiTest;

// Keeps, in the order the request carries them, the headers that match one of six names ignoring
// case, written in the spelling given here; any other header is dropped, so each case's expected
// list only has to name these six.
std::vector<std::string> headerNames(const Request& r) {
    std::vector<std::string> names;
    for (const auto& [name, value] : r.headers) {
        // A header sent as "content-type" still counts and is recorded as "Content-Type", so the
        // comparison does not depend on how the client spells names.
        for (const char* ours : {"Accept", "Content-Type", "X-Tenant-Subdomain", "Authorization", "X-App-Platform",
                                 "X-App-Version"}) {
            if (strcasecmp(name.c_str(), ours) == 0) names.push_back(ours);
        }
    }
    return names;
}

// Each central call must send exactly the listed headers, in that order, and never Authorization,
// even though the session below holds the token "secret"; X-App-Version is expected in no case.
TEST_F(Central, SendsOnlyItsFewHeadersAndNeverTheToken) {
    // One stub answers every path under /auth/ with {"ok": true}, so every case's result can be
    // checked the same way.
    server.on("POST", api("/auth/.*"), [](const Request&) { return Response::json({{"ok", true}}); });
    signedIn(QStringLiteral("secret"), QStringLiteral("demo"));
    // A version is set so that a central call that attached X-App-Version would show up in
    // headerNames and fail the comparison.
    ApiClient::appVersion = QStringLiteral("4.3.23");
    int observed = 0;
    // Counts the responses reported to the observer; only the two register cases expect exactly
    // one, and the other cases expect none.
    ApiClient::onResponse = [&](const QString&, const QString&, int) { ++observed; };

    struct Case {
        const char* name;
        std::function<QCoro::Task<Json>()> call;
        std::string path;
        std::vector<std::string> headers;
        bool observed;
        // Cases that name no store expect the X-Tenant-Subdomain lookup to compare equal to this
        // empty value, never the session's "demo".
        std::string tenant = "";
    };
    const std::vector<Case> cases = {
        {"login", [] { return ApiClient::loginCentral(QStringLiteral("a@b.test"), QStringLiteral("pw")); }, "/auth/login",
         {"Accept", "Content-Type"}, false},
        {"login to a store", [] { return ApiClient::loginCentral(QStringLiteral("a@b.test"), QStringLiteral("pw"), QStringLiteral("beta")); },
         "/auth/login", {"Accept", "Content-Type", "X-Tenant-Subdomain"}, false, "beta"},
        {"central post", [] { return ApiClient::centralPost(QStringLiteral("/auth/password/forgot"), Json::object()); },
         "/auth/password/forgot", {"Accept", "Content-Type"}, false},
        {"otp send", [] { return ApiClient::otpSend(QStringLiteral("email"), QStringLiteral("a@b.test")); }, "/auth/otp/send",
         {"Accept", "Content-Type"}, false},
        {"otp verify", [] { return ApiClient::otpVerify(QStringLiteral("whatsapp"), QStringLiteral("123456"), QStringLiteral("0933")); },
         "/auth/otp/verify", {"Accept", "Content-Type"}, false},
        {"register without subdomain", [] { return ApiClient::registerStore(QString(), Json::object()); }, "/auth/register",
         {"Accept", "Content-Type", "X-App-Platform"}, true},
        {"register with subdomain", [] { return ApiClient::registerStore(QStringLiteral("new-shop"), Json::object()); },
         "/auth/register", {"Accept", "Content-Type", "X-Tenant-Subdomain", "X-App-Platform"}, true, "new-shop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the recorded requests and the counter each time keeps requestsTo and observed
        // about this case's call alone.
        server.clearRequests();
        observed = 0;
        EXPECT_EQ(harness::runTask(c.call())["ok"], true);
        const auto sent = requestsTo(c.path);
        // ASSERT, not EXPECT, so sent[0] is never read when the call reached the path zero or
        // several times.
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(headerNames(sent[0]), c.headers);
        EXPECT_EQ(sent[0].header("X-Tenant-Subdomain"), c.tenant);  // the named store, never the session's
        EXPECT_EQ(observed, c.observed ? 1 : 0);
    }
}

// The expected texts fix the key order as well as the values: "code" follows "purpose", and both
// code calls send "register" as the purpose; the password keeps its spaces.
TEST_F(Central, SendsTheBodiesOfTheCodeCalls) {
    server.on("POST", api("/auth/.*"), [](const Request& r) { return Response::json({{"body", r.json()}}); });
    const Json sent = harness::runTask(ApiClient::otpSend(QStringLiteral("whatsapp"), QStringLiteral("0933000001")))["body"];
    EXPECT_EQ(sent.dump(), R"({"channel":"whatsapp","destination":"0933000001","purpose":"register"})");
    const Json verified = harness::runTask(
        ApiClient::otpVerify(QStringLiteral("email"), QStringLiteral("123456"), QStringLiteral("a@b.test")))["body"];
    EXPECT_EQ(verified.dump(), R"({"channel":"email","destination":"a@b.test","purpose":"register","code":"123456"})");
    const Json login = harness::runTask(ApiClient::loginCentral(QStringLiteral("a@b.test"), QStringLiteral(" pw ")))["body"];
    EXPECT_EQ(login.dump(), R"({"identifier":"a@b.test","password":" pw "})");
}

// Only a 409 whose JSON object holds choose_store as the boolean true comes back as a result; the
// text "true", a missing key, a non-JSON body or an array all fail with status 409.
TEST_F(Central, ASignInMatchingSeveralStoresIsAnAnswerNotAFailure) {
    struct Case {
        const char* name;
        Response response;
        std::optional<int> failsWith;
    };
    const std::vector<Case> cases = {
        {"choose_store true", Response::json({{"choose_store", true}, {"stores", Json::array()}}, 409), std::nullopt},
        {"choose_store as text", Response::json({{"choose_store", "true"}, {"message", "اختر"}}, 409), 409},
        {"no choose_store", Response::json({{"message", "conflict"}}, 409), 409},
        {"not json", Response::text("conflict", 409), 409},
        {"an array", Response::json(Json::array({1}), 409), 409},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("/auth/login", c.response);
        auto call = ApiClient::loginCentral(QStringLiteral("multi@demo.test"), QStringLiteral("pw"));
        // A case with failsWith expects an ApiException carrying that status; otherwise the call
        // returns the body itself.
        if (c.failsWith) {
            EXPECT_EQ(apiFailure(std::move(call)).statusCode, c.failsWith);
        } else {
            EXPECT_EQ(harness::runTask(std::move(call))["choose_store"], true);
        }
    }
}

// A sign-in whose answer is lost is simply tried again; a registration whose answer is lost
// may have made the store, and says so.
TEST_F(Central, ALostSignInIsTheNetworksFailureButALostRegistrationMayHaveMadeTheStore) {
    // Both sign-in and registration get a response marked drop, so no answer reaches the client.
    Response dropped;
    dropped.drop = true;
    answer("/auth/login", dropped);
    answer("/auth/register", dropped);
    const ApiException signIn = apiFailure(ApiClient::loginCentral(QStringLiteral("a@demo.test"), QStringLiteral("pw")));
    EXPECT_EQ(signIn.message, ApiException::kNoConnection);
    try {
        (void)harness::runTask(ApiClient::registerStore(QString(), Json{{"name", "متجري"}}));
        ADD_FAILURE() << "answered";
    } catch (const OutcomeUnknownError& e) {
        EXPECT_FALSE(e.statusCode.has_value());
    }
    // Exactly one registration request: the lost one is not sent again.
    EXPECT_EQ(requestsTo("/auth/register").size(), 1u);
}

// The same 429 body is read by two calls. For example 45.7 becomes 45 for both, and -5 becomes 0;
// without a usable retry_after, centralPost fails as a plain 429 while otpSend gives a cooldown of
// 60, or 12 when the value is the text "12".
TEST_F(Central, ACodeAskedForTooSoonGivesTheWaitingTime) {
    struct Case {
        const char* name;
        Response response;
        // centralPost, then otpSend: seconds for a cooldown, or nullopt for an ApiException 429
        std::optional<int> centralWait, otpWait;
        // An empty or absent message gives the default text, and server text is trimmed, as in the
        // second case.
        QString message;  // of the cooldown; of the ApiException otherwise
    };
    const QString defaultText = OtpCooldownException::kDefaultMessage;
    const std::vector<Case> cases = {
        {"45.7 seconds, empty message", Response::json({{"message", ""}, {"retry_after", 45.7}}, 429), 45, 45, defaultText},
        {"server text", Response::json({{"message", " انتظر ٣٠ ثانية "}, {"retry_after", 30}}, 429), 30, 30,
         QStringLiteral("انتظر ٣٠ ثانية")},
        {"no retry_after", Response::json({{"message", "انتظر"}}, 429), std::nullopt, 60, QStringLiteral("انتظر")},
        {"null retry_after", Response::json({{"retry_after", nullptr}}, 429), std::nullopt, 60, defaultText},
        {"text retry_after", Response::json({{"retry_after", "12"}}, 429), std::nullopt, 12, defaultText},
        {"negative", Response::json({{"retry_after", -5}}, 429), 0, 0, defaultText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("/auth/password/forgot", c.response);
        answer("/auth/otp/send", c.response);
        // Both calls run against each case, and SCOPED_TRACE names which one failed.
        for (const bool otp : {false, true}) {
            SCOPED_TRACE(otp ? "otpSend" : "centralPost");
            const std::optional<int> wait = otp ? c.otpWait : c.centralWait;
            auto call = otp ? ApiClient::otpSend(QStringLiteral("email"), QStringLiteral("a@b.test"))
                            : ApiClient::centralPost(QStringLiteral("/auth/password/forgot"), Json::object());
            try {
                (void)harness::runTask(std::move(call));
                ADD_FAILURE() << "expected a failure";
            } catch (const OtpCooldownException& e) {
                ASSERT_TRUE(wait.has_value());
                EXPECT_EQ(e.retryAfter, *wait);
                EXPECT_EQ(e.message, c.message);
            } catch (const ApiException& e) {
                EXPECT_FALSE(wait.has_value());
                EXPECT_EQ(e.statusCode, 429);
            }
        }
    }
    // A body that is no JSON object is an ordinary 429 for both.
    answer("/auth/otp/send", Response::text("slow down", 429));
    // A body that is not JSON gives the generic message that includes the status.
    EXPECT_EQ(apiFailure(ApiClient::otpSend(QStringLiteral("email"), QStringLiteral("a@b.test"))).message,
              QStringLiteral("خطأ غير متوقع (429)."));
}

// A 401 from a central call fails with that status and also calls onUnauthorized exactly once.
TEST_F(Central, A401FromTheCentralApiArmsTheLatchToo) {
    int fired = 0;
    ApiClient::onUnauthorized = [&] { ++fired; };
    answer("/auth/password/reset", Response::json(Json::object(), 401));
    EXPECT_EQ(apiFailure(ApiClient::centralPost(QStringLiteral("/auth/password/reset"), Json::object())).statusCode, 401);
    EXPECT_EQ(fired, 1);
}

// Every address that is not a single lowercase label, including a plain uppercase one, is refused
// by both calls; the empty request log at the end shows that none of the ten calls reached the
// server.
TEST_F(Central, RefusesAStoreAddressThatIsNotOneLabelBeforeSending) {
    for (const QString& bad : {QStringLiteral("evil.example#"), QStringLiteral("evil.example"), QStringLiteral("a/b"),
                              QStringLiteral("x@y"), QStringLiteral("Shop")}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_EQ(apiFailure(ApiClient::loginCentral(QStringLiteral("a@b.test"), QStringLiteral("pw"), bad)).message,
                  ApiException::kInvalidSubdomain);
        EXPECT_EQ(apiFailure(ApiClient::registerStore(bad, Json::object())).message, ApiException::kInvalidSubdomain);
    }
    EXPECT_TRUE(server.requests().empty());
}

// With no session nothing is sent and the result is nullopt; once signed in, the code is
// percent-encoded into the callback link, so "ab+/c=d" becomes ab%2B%2Fc%3Dd. An empty code or a
// 500 also gives nullopt, not an exception.
TEST_F(Central, WebHandoffLinkCarriesTheCodeEncoded) {
    std::string code = "ab+/c=d";
    // The lambda captures code by reference, so clearing it below changes the next answer without
    // re-registering the route.
    server.on("POST", api("/dashboard/web-handoff"), [&code](const Request&) { return Response::json({{"code", code}}); });

    EXPECT_EQ(harness::runTask(ApiClient::webHandoffUrl()), std::nullopt);  // signed out: nothing sent
    EXPECT_TRUE(server.requests().empty());

    signedIn();
    EXPECT_EQ(harness::runTask(ApiClient::webHandoffUrl()),
              q(server.origin()) + QStringLiteral("/auth/callback?code=ab%2B%2Fc%3Dd"));
    code.clear();
    EXPECT_EQ(harness::runTask(ApiClient::webHandoffUrl()), std::nullopt);

    answer("/dashboard/web-handoff", Response::json({{"message", "Server Error"}}, 500));
    EXPECT_EQ(harness::runTask(ApiClient::webHandoffUrl()), std::nullopt);
}

// ---- endpoint rules, without any network

TEST_F(Central, BuildsProductionAddressesFromTheServiceDomain) {
    useProduction();
    struct Case {
        const char* name;
        const char* domainOverride;
        std::optional<QString> subdomain;
        QString base, central;
    };
    // An overridden domain is lowercased; the store's label is put before the domain, and a
    // subdomain that fails the label check falls back to the central host instead.
    const std::vector<Case> cases = {
        {"store", nullptr, QStringLiteral("demo"), "https://demo.kavrel.app/api/v1", "https://kavrel.app/api/v1"},
        {"no store yet", nullptr, std::nullopt, "https://kavrel.app/api/v1", "https://kavrel.app/api/v1"},
        {"overridden domain", "Staging.Example.test", QStringLiteral("shop-1"), "https://shop-1.staging.example.test/api/v1",
         "https://staging.example.test/api/v1"},
        {"a subdomain that is not a label never becomes a host", nullptr, QStringLiteral("evil.example#"),
         "https://kavrel.app/api/v1", "https://kavrel.app/api/v1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The variable is set or cleared for every case, then cleared after the loop, so no later
        // case or test sees an override.
        if (c.domainOverride) qputenv("KAVREL_SERVICE_DOMAIN", c.domainOverride);
        else qunsetenv("KAVREL_SERVICE_DOMAIN");
        ApiClient::subdomain = c.subdomain;
        EXPECT_EQ(ApiClient::baseUrl(), c.base);
        EXPECT_EQ(ApiClient::centralBaseUrl(), c.central);
    }
    qunsetenv("KAVREL_SERVICE_DOMAIN");
    // Requests refuse such a subdomain instead of sending anything.
    signedIn(QStringLiteral("tok"), QStringLiteral("evil.example#"));
    EXPECT_EQ(apiFailure(ApiClient::get(QStringLiteral("/dashboard/me"))).message, ApiException::kInvalidSubdomain);

    // Against a plain origin both bases are the origin plus /api/v1, with no store label and no
    // doubled slash.
    useOrigin("http://127.0.0.1:4567/");
    EXPECT_EQ(ApiClient::baseUrl(), QStringLiteral("http://127.0.0.1:4567/api/v1"));
    EXPECT_EQ(ApiClient::centralBaseUrl(), QStringLiteral("http://127.0.0.1:4567/api/v1"));
}

TEST_F(Central, ChecksSubdomainsAsOneDnsLabel) {
    // 63 characters is the longest label accepted; 64 is refused.
    const QString longest(63, QLatin1Char('a'));
    struct Case {
        QString text;
        bool valid;
    };
    // Accepted labels use only lowercase letters, digits and inner hyphens, with a length from 1
    // to 63; a hyphen at either end, an uppercase letter, a dot, an underscore, a space, a slash,
    // non-ASCII text and line breaks are all refused.
    const std::vector<Case> cases = {
        {"demo", true},         {"a", true},           {"shop-2", true},         {"0x", true},
        {longest, true},        {longest + "a", false}, {"", false},             {"-shop", false},
        {"shop-", false},       {"Shop", false},       {"shop.evil", false},     {"evil.example#", false},
        {"a_b", false},         {"a b", false},        {"a/b", false},           {QStringLiteral("مت"), false},
        {"shop\r\nX-Evil: 1", false}, {"shop\n", false},     {"-", false},            {"a-", false},
        {"a-b", true},          {"0", true},
    };
    for (const Case& c : cases) EXPECT_EQ(ApiClient::isValidSubdomain(c.text), c.valid) << c.text.toStdString();
}

TEST_F(Central, GivesTheTokenToImagesOnTheApiHostOnly) {
    const std::string origin = server.origin();
    const int port = server.port();
    struct Case {
        std::string url;
        bool carriesToken;
    };
    const std::vector<Case> devCases = {
        {origin + "/storage/receipts/1.jpg", true},
        {"HTTP://127.0.0.1:" + std::to_string(port) + "/x.png", true},
        {"http://127.0.0.1:" + std::to_string(port + 1) + "/x.png", false},
        {"https://127.0.0.1:" + std::to_string(port) + "/x.png", false},
        {"http://localhost:" + std::to_string(port) + "/x.png", false},
        {"/storage/receipts/1.jpg", false},
        {"", false},
    };
    signedIn(QStringLiteral("tok"), QStringLiteral("demo"));
    for (const Case& c : devCases) {
        const auto headers = ApiClient::imageAuthHeaders(QUrl(q(c.url)));
        EXPECT_EQ(headers.contains(QStringLiteral("Authorization")), c.carriesToken) << c.url;
        if (c.carriesToken) {
            EXPECT_EQ(headers.value(QStringLiteral("Authorization")), QStringLiteral("Bearer tok"));
        }
    }

    // In production an explicit :443 equals the default https port; another store, plain http, a
    // host that only starts with the API host, and the host appearing inside a query are all
    // refused.
    useProduction();
    const std::vector<Case> productionCases = {
        {"https://demo.kavrel.app/storage/r.png", true},
        {"https://demo.kavrel.app:443/storage/r.png", true},
        {"https://demo.kavrel.app:8443/storage/r.png", false},
        {"http://demo.kavrel.app/storage/r.png", false},
        {"https://other.kavrel.app/storage/r.png", false},
        {"https://demo.kavrel.app.evil.test/r.png", false},
        {"https://evil.test/?u=https://demo.kavrel.app/", false},
        {"https://cdn.example.test/r.png", false},
    };
    for (const Case& c : productionCases) {
        EXPECT_EQ(ApiClient::isApiUrl(QUrl(q(c.url))), c.carriesToken) << c.url;
        EXPECT_EQ(ApiClient::imageAuthHeaders(QUrl(q(c.url))).isEmpty(), !c.carriesToken) << c.url;
    }

    // With no token nothing is attached, even for a URL on the API host.
    ApiClient::token.reset();
    EXPECT_TRUE(ApiClient::imageAuthHeaders(QUrl(QStringLiteral("https://demo.kavrel.app/storage/r.png"))).isEmpty());
}

}  // namespace
