// Requests to the store API: headers, envelope, error texts, transport failures, the
// lost-session latch, journey announcements, the observer, downloads and uploads.

#include <QFile>
#include <QTemporaryDir>
#include <QUrl>

#include "api_fixture.h"
#include "core/attempt.h"
#include "core/http_transport.h"

using namespace api_test;
using namespace std::chrono_literals;

namespace {

// Only these six names are compared, so any other header the request carries, such as Host or
// Content-Length, never enters the expected lists below.
const std::vector<std::string> kOurHeaders = {"Accept",        "Content-Type",   "X-Tenant-Subdomain",
                                              "Authorization", "X-App-Platform", "X-App-Version"};

// Our headers as they arrived, in order, as "Name: value".
std::vector<std::string> ourHeaders(const Request& r) {
    // The outer loop walks the headers as they arrived, so the result follows wire order, not the
    // order of kOurHeaders. A header sent twice is listed twice.
    std::vector<std::string> out;
    for (const auto& [name, value] : r.headers) {
        for (const std::string& ours : kOurHeaders) {
            // Header names are matched without regard to case, and the spelling from kOurHeaders
            // is used in the output, so the expected strings do not depend on how the wire spelled
            // a name.
            if (strcasecmp(name.c_str(), ours.c_str()) == 0) out.push_back(ours + ": " + value);
        }
    }
    return out;
}

using ApiRequests = ApiTest;

// An absent optional leaves its header out. In the first case the version is an empty QString
// rather than nullopt, and X-App-Version is still expected to be missing, so an empty version
// counts as none.
TEST_F(ApiRequests, SendsTheStandardHeadersInOrderForTheSessionAtHand) {
    answer("/dashboard/ping", Response::json({{"ok", true}}));
    // token, subdomain and version are written to the client's static fields before each case's
    // three calls; expected lists the headers in the order they must arrive.
    struct Case {
        const char* name;
        std::optional<QString> token, subdomain, version;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"signed out, no version", {}, {}, QString(),
         {"Accept: application/json", "Content-Type: application/json", "X-App-Platform: windows"}},
        {"signed in with version", QStringLiteral("t0k"), QStringLiteral("demo"), QStringLiteral("4.3.23"),
         {"Accept: application/json", "Content-Type: application/json", "X-Tenant-Subdomain: demo",
          "Authorization: Bearer t0k", "X-App-Platform: windows", "X-App-Version: 4.3.23"}},
        {"subdomain without token", {}, QStringLiteral("shop-2"), QStringLiteral("4.3.23"),
         {"Accept: application/json", "Content-Type: application/json", "X-Tenant-Subdomain: shop-2",
          "X-App-Platform: windows", "X-App-Version: 4.3.23"}},
        {"token without subdomain", QStringLiteral("abc"), {}, {},
         {"Accept: application/json", "Content-Type: application/json", "Authorization: Bearer abc",
          "X-App-Platform: windows"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // These are static fields shared by every call. Each case sets all three, so no case's
        // session leaks into the next.
        ApiClient::token = c.token;
        ApiClient::subdomain = c.subdomain;
        ApiClient::appVersion = c.version;
        // Cleared per case so requestsTo sees exactly this case's GET, POST and DELETE.
        server.clearRequests();
        harness::runTask(ApiClient::get(QStringLiteral("/dashboard/ping")));
        Json body = Json::object();
        body["a"] = 1;
        // Only the POST has a body, yet every expected list holds Content-Type: application/json,
        // so that header is sent on the bodiless GET and DELETE too.
        harness::runTask(ApiClient::post(QStringLiteral("/dashboard/ping"), body));
        harness::runTask(ApiClient::del(QStringLiteral("/dashboard/ping")));
        const auto sent = requestsTo("/dashboard/ping");
        // ASSERT_EQ inside the loop ends the whole test on a mismatch, not just this case.
        ASSERT_EQ(sent.size(), 3u);
        for (const Request& r : sent) EXPECT_EQ(ourHeaders(r), c.expected) << r.method;
    }
}

// The echo route answers with the method and the raw body text it received. Keys are inserted "b"
// before "a", so matching `text` byte for byte also checks that key order and the non-ASCII value
// survive serialization.
TEST_F(ApiRequests, SendsEachVerbWithItsBody) {
    server.on("*", api("/dashboard/echo"), [](const Request& r) {
        return Response::json({{"method", r.method}, {"body", r.body}});
    });
    Json body = Json::object();
    body["b"] = "ب";
    body["a"] = 2;
    // Computed once from the same object the calls send; every body-carrying case must arrive as
    // exactly this string.
    const std::string text = body.dump();
    struct Case {
        const char* method;
        std::function<QCoro::Task<Json>()> call;
        std::string sentBody;
    };
    const QString path = QStringLiteral("/dashboard/echo");
    // A GET and a bodiless DELETE send an empty body, DELETE with a body sends it, and an empty
    // object is sent as "{}" rather than as nothing.
    const std::vector<Case> cases = {
        {"GET", [&] { return ApiClient::get(path); }, ""},
        {"POST", [&] { return ApiClient::post(path, body); }, text},
        {"PUT", [&] { return ApiClient::put(path, body); }, text},
        {"PATCH", [&] { return ApiClient::patch(path, body); }, text},
        {"DELETE", [&] { return ApiClient::del(path); }, ""},
        {"DELETE", [&] { return ApiClient::del(path, body); }, text},
        {"POST", [&] { return ApiClient::post(path, Json::object()); }, "{}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.sentBody);
        // runTask drives the coroutine to its end and returns the Json it produced, here the
        // echo's object.
        const Json result = harness::runTask(c.call());
        EXPECT_EQ(result["method"], c.method);
        EXPECT_EQ(result["body"], c.sentBody);
    }
}

TEST_F(ApiRequests, WrapsEveryAnswerInAnObject) {
    struct Case {
        const char* name;
        Response response;
        Json expected;
    };
    // Objects come back as they are, arrays and bare values are wrapped under "data", and an empty
    // body gives an empty object whether the status is 204 or 200.
    const std::vector<Case> cases = {
        {"204 without body", Response::text("", 204, ""), Json::object()},
        {"object", Response::json({{"data", {{"id", 7}}}, {"z", 1}, {"a", 2}}), Json::parse(R"({"data":{"id":7},"z":1,"a":2})")},
        {"array", Response::json(Json::array({1, "ب"})), Json::parse(R"({"data":[1,"ب"]})")},
        {"bare text", Response::json(Json("نص")), Json::parse(R"({"data":"نص"})")},
        {"empty 200", Response::text("", 200), Json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("/dashboard/envelope", c.response);
        const Json result = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/envelope")));
        EXPECT_EQ(result, c.expected);
        // The dump comparison adds the key order ("z" before "a") that the equality above may not
        // cover.
        EXPECT_EQ(result.dump(), c.expected.dump());  // document order kept
    }
}

// A success that cannot be read is no empty answer: a login page of a café's network, a
// broken body or one nested past the parser's limit fails with the general text and keeps
// the status, so no caller takes it for "no network" or for "nothing there".
TEST_F(ApiRequests, AnUnreadableSuccessIsAFailureNeverAnEmptyObject) {
    // 600 opening and 600 closing brackets, 1200 characters. Inside the outer object the nesting
    // is 601 deep.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    struct Case {
        const char* name;
        Response response;
    };
    const std::vector<Case> cases = {
        {"html login page", Response::text("<html><form>تسجيل الدخول</form></html>", 200, "text/html")},
        {"not utf-8", Response::text("{\"a\":\"\xff\xfe\"}", 200)},
        {"cut short", Response::text("{\"data\": [", 200)},
        {"too deep", Response::text("{\"data\":" + deep + "}", 200)},
        {"too deep, large", Response::text("{\"data\":" + deep + ",\"pad\":\"" + std::string(300 * 1024, 'x') + "\"}", 200)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("/dashboard/envelope", c.response);
        // apiFailure runs the call and returns the ApiException it must throw.
        const ApiException e = apiFailure(ApiClient::get(QStringLiteral("/dashboard/envelope")));
        EXPECT_EQ(e.message, QStringLiteral("حدث خطأ غير متوقع — حاول مرة أخرى."));
        EXPECT_EQ(e.statusCode, 200);
        // Only the status is checked for the POST. For a write, the lost-answer test below expects
        // the outcome-unknown text in place of the general one.
        const ApiException posted = apiFailure(ApiClient::post(QStringLiteral("/dashboard/envelope"), Json::object()));
        EXPECT_EQ(posted.statusCode, 200);
    }
    // An error status keeps its own text whatever its body.
    answer("/dashboard/envelope", Response::text("<html>bad gateway</html>", 502, "text/html"));
    // A 502 with an HTML body fails with its own status rather than the 200 path's general text.
    EXPECT_EQ(apiFailure(ApiClient::get(QStringLiteral("/dashboard/envelope"))).statusCode, 502);
}

// Going by the table: an empty body gives a fixed text for 401, 403, 404 and 422. A known English
// server message is replaced by a per-status text. A message in Arabic is passed through. Any
// other status without a usable message gives a text carrying its number, e.g. 409 becomes
// "(409)".
TEST_F(ApiRequests, TurnsEveryErrorStatusIntoItsArabicText) {
    const Json english = {{"message", "The given data was invalid."}};
    struct Case {
        int status;
        std::string body;
        QString expected;
    };
    const std::vector<Case> cases = {
        {401, "", "انتهت الجلسة — سجّل الدخول مجدداً."},
        {401, english.dump(), "انتهت الجلسة — سجّل الدخول مجدداً."},
        {403, "", "ليست لديك صلاحية لهذه العملية."},
        {403, english.dump(), "ليست لديك صلاحية لهذه العملية."},
        {404, "", "العنصر غير موجود."},
        {404, english.dump(), "لم نعثر على المطلوب — حاول تحديث الصفحة."},
        {404, R"({"message":"المنتج محذوف."})", "المنتج محذوف."},
        {422, "", "بيانات غير صالحة."},
        {422, english.dump(), "توجد بيانات ناقصة أو غير صحيحة — راجعها وحاول مرة أخرى."},
        {422, R"({"message":"The given data was invalid.","errors":{"name":["الاسم مطلوب"],"price":["السعر مطلوب"]}})",
         "الاسم مطلوب"},
        {422, R"({"message":"invalid","errors":{"zeta":["الأول"],"alpha":["الثاني"]}})", "الأول"},
        {422, R"({"message":"رسالة الخادم","errors":{"name":[]}})", "رسالة الخادم"},
        {422, R"({"message":"رسالة الخادم","errors":{"name":["name is required"]}})",
         "توجد بيانات ناقصة أو غير صحيحة — راجعها وحاول مرة أخرى."},
        {422, R"({"message":"رسالة","errors":[]})", "رسالة"},
        {429, "", "خطأ غير متوقع (429)."},
        {429, R"({"message":"Too Many Attempts."})", "طلبات كثيرة متتالية — انتظر قليلًا ثم حاول مجددًا."},
        {409, "", "خطأ غير متوقع (409)."},
        {409, english.dump(), "حدث خطأ غير متوقع — حاول بعد قليل."},
        {400, "not json at all", "خطأ غير متوقع (400)."},
        {500, "", "خطأ غير متوقع (500)."},
        {500, R"({"message":"Server Error"})", "حدث عطل لدينا — حاول بعد قليل."},
        {503, R"({"message":"الصيانة جارية"})", "الصيانة جارية"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " " + c.body);
        // Every case is labelled application/json, even the empty and "not json at all" bodies, so
        // the fallbacks are driven by what the body holds, not by its header.
        answer("/dashboard/fail", Response::text(c.body, c.status, "application/json"));
        const ApiException e = apiFailure(ApiClient::get(QStringLiteral("/dashboard/fail")));
        EXPECT_EQ(e.message, c.expected);
        EXPECT_EQ(e.statusCode, c.status);
    }
}

// A second server answers anything with "stolen". The 302 points there, and the call must fail
// with status 302 while that server logs no request.
TEST_F(ApiRequests, DoesNotFollowRedirectsAnywhere) {
    fakestore::Server elsewhere;
    ASSERT_TRUE(elsewhere.start());
    elsewhere.on("*", ".*", [](const Request&) { return Response::json({{"stolen", true}}); });
    Response redirect = Response::text("", 302);
    redirect.headers.push_back({"Location", elsewhere.origin() + "/collect"});
    answer("/dashboard/moved", redirect);
    // Signed in before the call, so the request carries Authorization; the empty log on the other
    // server shows the token never went there.
    signedIn();

    const ApiException e = apiFailure(ApiClient::get(QStringLiteral("/dashboard/moved")));
    EXPECT_EQ(e.statusCode, 302);
    EXPECT_TRUE(elsewhere.requests().empty());
}

// Each way a transport can fail gets its own fixed text and no status: a refused connection or a
// dropped one gives kNoConnection, slowness gives kTimeout, and an unusable scheme gives
// kClientFailure.
TEST_F(ApiRequests, TellsTransportFailuresApartWithoutAStatus) {
    answer("/dashboard/slow", [] {
        Response r = Response::json({{"late", true}});
        r.delayMs = 5000;
        return r;
    }());
    answer("/dashboard/drop", [] {
        Response r;
        r.drop = true;
        return r;
    }());
    // Both origins are fixed before the loop; useOrigin switches the base address per case.
    const std::string live = server.origin();
    const std::string closed = closedOrigin();

    struct Case {
        const char* name;
        std::string origin;
        std::function<QCoro::Task<Json>()> call;
        QString expected;
        // The 5000 ms answer beats the 200 ms global limit. In the per-call case the 150 ms
        // argument beats the 30 s global, which shows a call's own limit takes precedence.
        std::chrono::milliseconds limit;  // short only where the time limit is the point
    };
    const std::vector<Case> cases = {
        {"refused", closed, [] { return ApiClient::get(QStringLiteral("/dashboard/x")); }, ApiException::kNoConnection,
         30s},
        {"dropped", live, [] { return ApiClient::get(QStringLiteral("/dashboard/drop")); }, ApiException::kNoConnection,
         30s},
        {"too slow", live, [] { return ApiClient::get(QStringLiteral("/dashboard/slow")); }, ApiException::kTimeout,
         200ms},
        {"too slow for its own limit", live,
         [] { return ApiClient::post(QStringLiteral("/dashboard/slow"), Json{{"client_reference", "r-1"}}, 150ms); },
         ApiException::kTimeout, 30s},
        {"unknown scheme", "nope://127.0.0.1:1", [] { return ApiClient::get(QStringLiteral("/dashboard/x")); },
         ApiException::kClientFailure, 30s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useOrigin(c.origin);
        // limits.request is static and persists between cases, so every case sets it, not just the
        // timeout one.
        ApiClient::limits.request = c.limit;
        const ApiException e = apiFailure(c.call());
        EXPECT_EQ(e.message, c.expected);
        EXPECT_FALSE(e.statusCode.has_value());
    }
}

// How a failed call ended: its text, its status, and whether it says the store may have acted.
struct Failure {
    QString message;
    std::optional<int> status;
    bool outcomeUnknown = false;
};

// The first matching catch clause wins. OutcomeUnknownError is listed first so it is recorded with
// outcomeUnknown set; a clause for a base class placed before it would catch it instead.
Failure failureOf(QCoro::Task<Json> call) {
    try {
        (void)harness::runTask(std::move(call));
    } catch (const OutcomeUnknownError& e) {
        return Failure{e.message, e.statusCode, true};
    } catch (const ApiException& e) {
        return Failure{e.message, e.statusCode, false};
    }
    // Reached only if the call answered. It records the failure and returns an empty message, no
    // status and outcomeUnknown false, so the case's other checks fail too.
    ADD_FAILURE() << "answered";
    return Failure{};
}

// A write the store acted on and whose answer was then lost may be done already: the user is
// told so, never "no connection" nor a bare status, which invite doing it a second time. It is
// sent once. A read of the same keeps its old text.
TEST_F(ApiRequests, AWriteWhoseAnswerIsLostSaysTheStoreMayHaveDoneIt) {
    signedIn();
    answer("/dashboard/ok", Response::json({{"ok", true}}));
    Response dropped;
    dropped.drop = true;
    Response late = Response::json({{"ok", true}});
    // 2000 ms against the 500 ms limit set below, so this way always ends in a timeout.
    late.delayMs = 2000;
    struct Way {
        const char* name;
        Response response;
        // Such a way first makes a GET to /dashboard/ok so the write goes out on a connection left
        // idle by an earlier answer.
        bool kept;  // sent on the connection an earlier answer left open
        std::optional<int> status;
        QString read;  // what a read of the same fails with
    };
    // The same answer gives a read its usual text but a write the outcome-unknown text. For
    // example, an HTML page with status 200 fails a GET with async::kGeneralFailure and a POST
    // with kOutcomeUnknown, both keeping status 200.
    const std::vector<Way> ways = {
        {"the kept connection closed with no byte", dropped, true, std::nullopt, ApiException::kNoConnection},
        {"a new connection closed after sending", dropped, false, std::nullopt, ApiException::kNoConnection},
        {"a gateway's 502", Response::text("<html><body>Bad Gateway</body></html>", 502, "text/html"), false, 502,
         QStringLiteral("خطأ غير متوقع (502).")},
        {"a gateway's 504 in its own words", Response::json({{"message", "Gateway Timeout"}}, 504), false, 504,
         QStringLiteral("حدث عطل لدينا — حاول بعد قليل.")},
        {"a page in place of the answer", Response::text("<html>سجّل دخولك إلى الشبكة</html>", 200, "text/html"), false,
         200, async::kGeneralFailure},
        {"no answer within the limit", late, false, std::nullopt, ApiException::kTimeout},
    };
    const QString path = QStringLiteral("/dashboard/lost");
    const std::vector<std::pair<std::string, std::function<QCoro::Task<Json>()>>> calls = {
        {"POST", [path] { return ApiClient::post(path, Json{{"amount", 5}}); }},
        {"PUT", [path] { return ApiClient::put(path, Json{{"amount", 5}}); }},
        {"PATCH", [path] { return ApiClient::patch(path, Json{{"amount", 5}}); }},
        {"DELETE", [path] { return ApiClient::del(path); }},
        {"GET", [path] { return ApiClient::get(path); }},
    };
    // 500 ms is well under the late answer's 2000 ms yet long enough for the other ways to answer.
    ApiClient::limits.request = 500ms;
    for (const Way& w : ways) {
        answer("/dashboard/lost", w.response);
        for (const auto& [method, call] : calls) {
            SCOPED_TRACE(std::string(w.name) + ", " + method);
            // Starting each call with no idle connection makes the "new connection" ways really
            // use a fresh one; the kept ways then have exactly the one the ok GET leaves, which
            // the ASSERT checks.
            http::closeIdleConnections();
            if (w.kept) {
                (void)harness::runTask(ApiClient::get(QStringLiteral("/dashboard/ok")));
                ASSERT_EQ(http::idleConnectionCount(), 1);
            }
            // Cleared after the preparing GET, so requestCount below counts only the write itself.
            server.clearRequests();
            const Failure f = failureOf(call());
            EXPECT_EQ(f.status, w.status);
            if (method == "GET") {
                EXPECT_FALSE(f.outcomeUnknown);
                EXPECT_EQ(f.message, w.read);
            } else {
                EXPECT_TRUE(f.outcomeUnknown);
                EXPECT_EQ(f.message, OutcomeUnknownError::kOutcomeUnknown);
                // Exactly one request, even when the kept connection closed with no byte, so the
                // write is never sent again.
                EXPECT_EQ(server.requestCount(method, api("/dashboard/lost")), 1u);
            }
        }
    }
}

// What is no lost answer keeps its text: a write that never reached the store, the store's
// own refusal or words, and a write carrying its client reference, which the counter sends
// again by itself.
TEST_F(ApiRequests, AWriteThatNeverArrivedOrWasAnsweredKeepsItsText) {
    // Each case is a write that ends without the outcome-unknown mark, with the text the case
    // expects.
    signedIn();
    Response dropped;
    dropped.drop = true;
    struct Case {
        const char* name;
        std::string origin;  // empty: the live server
        Response response;
        Json body;
        QString expected;
        std::optional<int> status;
    };
    // In "refused" the answer registered on the live server is never reached, since the call goes
    // to the closed origin.
    const std::vector<Case> cases = {
        {"refused", closedOrigin(), Response::json({}), Json{{"amount", 5}}, ApiException::kNoConnection, std::nullopt},
        {"a refusal as a page", "", Response::text("<html>no</html>", 422, "text/html"), Json{{"amount", 5}},
         QStringLiteral("بيانات غير صالحة."), 422},
        {"the store's own words on a 503", "", Response::json({{"message", "المتجر في صيانة"}}, 503),
         Json{{"amount", 5}}, QStringLiteral("المتجر في صيانة"), 503},
        {"a payment with its client reference, dropped", "", dropped, Json{{"amount", 5}, {"client_reference", "r-1"}},
         ApiException::kNoConnection, std::nullopt},
        {"a payment with its client reference, a gateway's 502", "",
         Response::text("<html>Bad Gateway</html>", 502, "text/html"), Json{{"amount", 5}, {"client_reference", "r-2"}},
         QStringLiteral("خطأ غير متوقع (502)."), 502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty origin means the live server.
        useOrigin(c.origin.empty() ? server.origin() : c.origin);
        answer("/dashboard/pay", c.response);
        const Failure f = failureOf(ApiClient::post(QStringLiteral("/dashboard/pay"), c.body));
        EXPECT_FALSE(f.outcomeUnknown);
        EXPECT_EQ(f.message, c.expected);
        EXPECT_EQ(f.status, c.status);
    }
}

// A self-signed certificate made in a temporary directory, which the client does not trust, serves
// every path.
TEST_F(ApiRequests, RefusesAServerWhoseCertificateItDoesNotTrust) {
    QTemporaryDir dir;
    const auto [cert, key] = fakestore::makeSelfSignedCert(dir.path().toStdString());
    fakestore::Server tls(cert, key);
    ASSERT_TRUE(tls.start());
    tls.on("*", ".*", [](const Request&) { return Response::json({{"ok", true}}); });
    useOrigin(tls.origin());
    signedIn();

    // Said as what it is: not a missing network but a connection that is not safe.
    const ApiException e = apiFailure(ApiClient::get(QStringLiteral("/dashboard/me")));
    EXPECT_EQ(e.message, http::kUnsafeConnection);
    EXPECT_FALSE(e.statusCode.has_value());
    // The log is the server's view: no request arrived after the failed handshake.
    EXPECT_TRUE(tls.requests().empty());  // nothing, the token least of all, crossed the handshake
}

// Three 401s in one signed-in period fire the hook once and set unauthorizedFired, a fourth does
// not fire it, and saveSession clears the latch so the next 401 fires it again (2).
TEST_F(ApiRequests, RunsTheLostSessionHookOncePerSignedInPeriod) {
    answer("/dashboard/orders", Response::json({{"message", "Unauthenticated."}}, 401));
    int fired = 0;
    ApiClient::onUnauthorized = [&] { ++fired; };
    signedIn();

    auto three = []() -> QCoro::Task<int> {
        // All three calls are created before any is awaited, so they are in flight together rather
        // than one after another.
        auto a = ApiClient::get(QString::fromUtf8("/dashboard/orders"));
        auto b = ApiClient::get(QString::fromUtf8("/dashboard/orders"));
        auto c = ApiClient::get(QString::fromUtf8("/dashboard/orders"));
        int failures = 0;
        try {
            (void)co_await std::move(a);
        } catch (const ApiException& e) {
            // Adds 1 per 401 failure by bool-to-int conversion; all three are expected to count.
            failures += e.statusCode == 401;
        }
        try {
            (void)co_await std::move(b);
        } catch (const ApiException& e) {
            failures += e.statusCode == 401;
        }
        try {
            (void)co_await std::move(c);
        } catch (const ApiException& e) {
            failures += e.statusCode == 401;
        }
        co_return failures;
    };
    EXPECT_EQ(harness::runTask(three()), 3);
    EXPECT_EQ(fired, 1);
    EXPECT_TRUE(ApiClient::unauthorizedFired);

    (void)apiFailure(ApiClient::get(QStringLiteral("/dashboard/orders")));
    EXPECT_EQ(fired, 1);

    harness::runTask(ApiClient::saveSession(QStringLiteral("متجر"), QStringLiteral("demo"), QStringLiteral("tok-2"),
                                            QStringLiteral("سارة")));
    EXPECT_FALSE(ApiClient::unauthorizedFired);
    (void)apiFailure(ApiClient::get(QStringLiteral("/dashboard/orders")));
    EXPECT_EQ(fired, 2);
}

// The exception thrown by the hook does not replace the 401 failure or its session text.
TEST_F(ApiRequests, AHookThatThrowsDoesNotChangeTheFailure) {
    answer("/dashboard/orders", Response::json(Json::object(), 401));
    ApiClient::onUnauthorized = [] { throw std::runtime_error("hook broke"); };
    const ApiException e = apiFailure(ApiClient::get(QStringLiteral("/dashboard/orders")));
    EXPECT_EQ(e.statusCode, 401);
    EXPECT_EQ(e.message, QStringLiteral("انتهت الجلسة — سجّل الدخول مجدداً."));
}

TEST_F(ApiRequests, AnnouncesCompletedJourneyTasksOnSuccessOnly) {
    // The header value is percent-encoded JSON. Of its three elements only the two objects reach
    // the hook, and the number 7 is dropped.
    const std::string twoObjectsAndANumber = QUrl::toPercentEncoding(
        QString::fromUtf8(R"([{"title":"أضف منتجًا","key":"product"},7,{"title":"افتح الوردية"}])")).toStdString();
    struct Case {
        const char* name;
        int status;
        std::string header;
        std::vector<std::string> titles;  // empty: the hook is not called
    };
    // The hook is called only on success and only with a non-empty list of objects. Broken JSON, a
    // lone object, an array with no objects, or any failed status gives no call.
    const std::vector<Case> cases = {
        {"two objects and a number", 200, twoObjectsAndANumber, {"أضف منتجًا", "افتح الوردية"}},
        {"not json", 200, "%7Bbroken", {}},
        {"not an array", 200, QUrl::toPercentEncoding(R"({"title":"x"})").toStdString(), {}},
        {"only numbers", 200, "%5B1%2C2%5D", {}},
        {"on a failure", 422, twoObjectsAndANumber, {}},
    };
    std::vector<std::vector<std::string>> calls;
    ApiClient::onTasksCompleted = [&](const std::vector<Json>& tasks) {
        std::vector<std::string> titles;
        // A task with no "title" would give an empty string.
        for (const Json& t : tasks) titles.push_back(t.value("title", ""));
        calls.push_back(titles);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        calls.clear();
        Response r = Response::json({{"message", "تم"}, {"ok", true}}, c.status);
        r.headers.push_back({"X-Journey-Completed", c.header});
        answer("/dashboard/journey", r);
        // The 422 case throws. The catch checks its status, then the hook check below still runs.
        try {
            const Json result = harness::runTask(ApiClient::post(QStringLiteral("/dashboard/journey"), Json::object()));
            EXPECT_EQ(result["ok"], true);
        } catch (const ApiException& e) {
            EXPECT_EQ(e.statusCode, c.status);
        }
        if (c.titles.empty()) {
            EXPECT_TRUE(calls.empty());
        } else {
            ASSERT_EQ(calls.size(), 1u);
            EXPECT_EQ(calls[0], c.titles);
        }
    }
}

// The observer gets the method, the full path with its /api/v1 prefix and no query string (page=2
// is missing), and the status. Its throwing changes neither the result nor the failure text.
TEST_F(ApiRequests, TheObserverSeesEveryStoreAnswerAndCannotSpoilIt) {
    answer("/dashboard/products", Response::json({{"data", Json::array()}}));
    answer("/dashboard/products/9", Response::json({{"message", "بيانات ناقصة"}}, 422));
    std::vector<std::tuple<QString, QString, int>> seen;
    ApiClient::onResponse = [&](const QString& method, const QString& path, int status) {
        seen.emplace_back(method, path, status);
        throw std::runtime_error("observer broke");
    };

    TextFields query{{QStringLiteral("page"), QStringLiteral("2")}};
    const Json ok = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/products"), query));
    EXPECT_EQ(ok, Json::parse(R"({"data":[]})"));
    const ApiException e = apiFailure(ApiClient::put(QStringLiteral("/dashboard/products/9"), Json::object()));
    EXPECT_EQ(e.message, QStringLiteral("بيانات ناقصة"));
    (void)harness::runTask(ApiClient::getBytes(QStringLiteral("/dashboard/products")));  // downloads are not observed

    const std::vector<std::tuple<QString, QString, int>> expected = {
        {QStringLiteral("GET"), QStringLiteral("/api/v1/dashboard/products"), 200},
        {QStringLiteral("PUT"), QStringLiteral("/api/v1/dashboard/products/9"), 422},
    };
    EXPECT_EQ(seen, expected);
}

// The catch-all answers any other path with 404, and the PATCH route accepts one segment of any
// characters but '/'. Each id must arrive decoded to exactly itself, with "?" and "#" staying in
// the path so the query stays empty.
TEST_F(ApiRequests, PutsIdsIntoPathsAsOneSegment) {
    server.on("*", ".*", [](const Request&) { return Response::json({{"message", "wrong endpoint"}}, 404); });
    server.on("PATCH", api("/dashboard/orders/[^/]+/status"), [](const Request& r) {
        return Response::json({{"path", r.path}, {"query", r.query}});
    });
    struct Case {
        QString id;
        std::string arrives;  // the decoded id segment as the server sees it
    };
    const std::vector<Case> cases = {
        {QStringLiteral("1042"), "1042"},
        {QStringLiteral("a b"), "a b"},
        {QStringLiteral("طلب-٧"), "طلب-٧"},
        {QStringLiteral("7?force=1"), "7?force=1"},
        {QStringLiteral("7#frag"), "7#frag"},
        {QStringLiteral("100%"), "100%"},
        {QStringLiteral("1+1"), "1+1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id.toStdString());
        const QString path = QStringLiteral("/dashboard/orders/") + ApiClient::pathSegment(c.id) + QStringLiteral("/status");
        const Json result = harness::runTask(ApiClient::patch(path, Json::object()));
        // api() prefixes the path, so the comparison covers the whole path the server decoded.
        EXPECT_EQ(result["path"], api("/dashboard/orders/" + c.arrives + "/status"));
        EXPECT_EQ(result["query"], "");
    }
    // Ids that would leave the orders endpoint if they went in unchanged.
    for (const QString& id : {QStringLiteral("../../account"), QStringLiteral("a/b"), QStringLiteral(".."),
                             QStringLiteral(".")}) {
        SCOPED_TRACE(id.toStdString());
        server.clearRequests();
        const QString path = QStringLiteral("/dashboard/orders/") + ApiClient::pathSegment(id) + QStringLiteral("/status");
        try {
            (void)harness::runTask(ApiClient::patch(path, Json::object()));
        } catch (const ApiException&) {
        }
        const auto sent = server.requests();
        ASSERT_EQ(sent.size(), 1u);
        // rfind(prefix, 0) == 0 is a starts-with test.
        EXPECT_EQ(sent[0].path.rfind(api("/dashboard/orders/"), 0), 0u) << sent[0].path;
        // Seven is the length of "/status".
        EXPECT_EQ(sent[0].path.substr(sent[0].path.size() - 7), "/status") << sent[0].path;
    }
}

// A query map drops the path's own query (old=1) and carries values with '+', '&', '=', a space
// and Arabic intact. Without a map the path's query is sent as written.
TEST_F(ApiRequests, AQueryMapReplacesTheQueryOfThePath) {
    server.on("GET", api("/dashboard/products"), [](const Request& r) {
        Json params = Json::object();
        for (const auto& [k, v] : r.params) params[k] = v;
        return Response::json({{"query", r.query}, {"params", params}});
    });
    TextFields query{{QStringLiteral("search"), QStringLiteral("a+b&c=d ع")}, {QStringLiteral("page"), QStringLiteral("2")}};
    const Json withMap = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/products?old=1"), query));
    EXPECT_EQ(withMap["params"], Json::parse(R"({"page":"2","search":"a+b&c=d ع"})"));

    const Json withoutMap = harness::runTask(ApiClient::get(QStringLiteral("/dashboard/products?old=1&x=y")));
    EXPECT_EQ(withoutMap["params"], Json::parse(R"({"old":"1","x":"y"})"));
}

// Going by the table: the filename* form is decoded, quotes are removed, the key's case is
// ignored, and everything before the last '/' or '\' is dropped. Characters such as <>|?* are
// removed, a reserved device name gains a leading '_', and a trailing dot is dropped. "..", a bare
// "attachment" and no header give no name. The bytes are always kept unchanged.
TEST_F(ApiRequests, DownloadsGiveThemselvesAPlainFileName) {
    struct Case {
        const char* disposition;  // nullptr: no header
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {"attachment; filename*=UTF-8''%D9%81%D9%88%D8%A7%D8%AA%D9%8A%D8%B1%20%D9%85%D8%A7%D9%8A%D9%88.xlsx",
         QStringLiteral("فواتير مايو.xlsx")},
        {"attachment; filename=\"orders 2024.csv\"", QStringLiteral("orders 2024.csv")},
        {"attachment; filename=plain.csv", QStringLiteral("plain.csv")},
        {"attachment; FILENAME=\"upper.csv\"", QStringLiteral("upper.csv")},
        {"attachment; filename=\"../../.config/autostart/x.desktop\"", QStringLiteral("x.desktop")},
        {"attachment; filename*=UTF-8''..%2F..%2Fevil.csv", QStringLiteral("evil.csv")},
        {"attachment; filename=\"..\\\\..\\\\Windows\\\\evil.exe\"", QStringLiteral("evil.exe")},
        {"attachment; filename=\"C:\\\\x\\\\report.pdf\"", QStringLiteral("report.pdf")},
        {"attachment; filename=\"a<b>|c?*.txt\"", QStringLiteral("abc.txt")},
        {"attachment; filename=\"CON.txt\"", QStringLiteral("_CON.txt")},
        {"attachment; filename=\"..\"", std::nullopt},
        {"attachment; filename=\"report.\"", QStringLiteral("report")},
        {"attachment", std::nullopt},
        {nullptr, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.disposition ? c.disposition : "(none)");
        Response r = Response::text("a,b\n1,2\n", 200, "text/csv");
        if (c.disposition) r.headers.push_back({"Content-Disposition", c.disposition});
        answer("/dashboard/export", r);
        const ByteDownload file = harness::runTask(ApiClient::getBytes(QStringLiteral("/dashboard/export")));
        EXPECT_EQ(file.bytes, QByteArray("a,b\n1,2\n"));
        EXPECT_EQ(file.filename, c.expected);
    }
}

// Downloads fail like JSON calls: the 403's own message is used, and a 401 keeps its status and
// fires the lost-session hook once.
TEST_F(ApiRequests, ADownloadThatFailsRaisesTheEnvelopeError) {
    int fired = 0;
    ApiClient::onUnauthorized = [&] { ++fired; };
    answer("/dashboard/export", Response::json({{"message", "التصدير غير متاح"}}, 403));
    EXPECT_EQ(apiFailure(ApiClient::getBytes(QStringLiteral("/dashboard/export"))).message,
              QStringLiteral("التصدير غير متاح"));
    answer("/dashboard/export", Response::json(Json::object(), 401));
    EXPECT_EQ(apiFailure(ApiClient::getBytes(QStringLiteral("/dashboard/export"))).statusCode, 401);
    EXPECT_EQ(fired, 1);
}

// One form part as parseMultipart reads it; filename stays empty for plain fields.
struct Part {
    std::string name;
    std::optional<std::string> filename;
    std::string contentType;
    std::string body;
};

// Splits a multipart/form-data body into its parts, in order.
std::vector<Part> parseMultipart(const Request& r) {
    const std::string type = r.header("Content-Type");
    std::string boundary = type.substr(type.find("boundary=") + 9);
    // A quoted boundary loses its quotes, then gains the "--" each delimiter starts with.
    if (!boundary.empty() && boundary.front() == '"') boundary = boundary.substr(1, boundary.size() - 2);
    boundary = "--" + boundary;
    std::vector<Part> parts;
    size_t pos = r.body.find(boundary);
    while (pos != std::string::npos) {
        pos += boundary.size();
        if (r.body.compare(pos, 2, "--") == 0) break;
        const size_t headEnd = r.body.find("\r\n\r\n", pos);
        const size_t next = r.body.find("\r\n" + boundary, headEnd);
        const std::string head = r.body.substr(pos, headEnd - pos);
        Part part;
        // 4 is the length of "\r\n\r\n", skipped at the start and subtracted from the length.
        part.body = r.body.substr(headEnd + 4, next - headEnd - 4);
        // Takes the first key="…" in the part's headers; for name this relies on name= coming
        // before filename= in the header.
        auto quoted = [&](const std::string& key) -> std::optional<std::string> {
            const size_t at = head.find(key + "=\"");
            if (at == std::string::npos) return std::nullopt;
            const size_t start = at + key.size() + 2;
            return head.substr(start, head.find('"', start) - start);
        };
        part.name = quoted("name").value_or("");
        part.filename = quoted("filename");
        const size_t ct = head.find("Content-Type: ");
        // 14 is the length of "Content-Type: ".
        if (ct != std::string::npos) part.contentType = head.substr(ct + 14, head.find("\r\n", ct) - ct - 14);
        parts.push_back(part);
        // Steps past the CRLF before the delimiter, then finds the delimiter itself.
        pos = next + 2;
        pos = r.body.find(boundary, pos);
    }
    return parts;
}

// Fields are sent first, in the order given, then one part per file path. The field name defaults
// to "images[]" or is the one given, so 3 fields plus 2 files make 5 parts, and each file part has
// the file's own name and application/octet-stream.
TEST_F(ApiRequests, UploadsFieldsInOrderThenOneFilePartPerPath) {
    server.on("POST", api("/dashboard/products/5/images"), [](const Request&) { return Response::json({{"ok", true}}); });
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("صورة 1.jpg"));
    const QString second = dir.filePath(QStringLiteral("back.png"));
    // The explicit length 8 keeps the NUL and the bytes after it; the char* constructor alone
    // would stop at the NUL.
    for (const auto& [path, bytes] : {std::pair{first, QByteArray("\xff\xd8jpeg")}, std::pair{second, QByteArray("png\0data", 8)}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    signedIn();
    TextFields fields{{QStringLiteral("name"), QStringLiteral("قميص")},
                      {QStringLiteral("variants[0][name]"), QStringLiteral("A")},
                      {QStringLiteral("track_inventory"), QStringLiteral("1")}};

    struct Case {
        std::optional<QString> fileField;
        std::string expectedField;
    };
    // One pass with the default file field and one with "logo"; the expected field name is all
    // that differs.
    for (const Case& c : {Case{std::nullopt, "images[]"}, Case{QStringLiteral("logo"), "logo"}}) {
        SCOPED_TRACE(c.expectedField);
        server.clearRequests();
        const QString path = QStringLiteral("/dashboard/products/5/images");
        const Json result = harness::runTask(
            c.fileField ? ApiClient::postMultipart(path, fields, {first, second}, *c.fileField)
                        : ApiClient::postMultipart(path, fields, {first, second}));
        EXPECT_EQ(result["ok"], true);

        const auto sent = requestsTo("/dashboard/products/5/images");
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].header("Content-Type").rfind("multipart/form-data; boundary=", 0), 0u);
        EXPECT_EQ(sent[0].header("Authorization"), "Bearer tok-1");
        EXPECT_EQ(sent[0].header("Accept"), "application/json");
        const auto parts = parseMultipart(sent[0]);
        ASSERT_EQ(parts.size(), 5u);
        EXPECT_EQ(parts[0].name, "name");
        EXPECT_EQ(parts[0].body, "قميص");
        EXPECT_FALSE(parts[0].filename);
        EXPECT_EQ(parts[1].name, "variants[0][name]");
        EXPECT_EQ(parts[2].name, "track_inventory");
        EXPECT_EQ(parts[2].body, "1");
        EXPECT_EQ(parts[3].name, c.expectedField);
        EXPECT_EQ(parts[3].filename, "صورة 1.jpg");
        EXPECT_EQ(parts[3].contentType, "application/octet-stream");
        EXPECT_EQ(parts[3].body, "\xff\xd8jpeg");
        EXPECT_EQ(parts[4].name, c.expectedField);
        EXPECT_EQ(parts[4].filename, "back.png");
        EXPECT_EQ(parts[4].body, std::string("png\0data", 8));
    }
}

// A missing file throws a plain std::exception naming the file, not an ApiException, and the empty
// request log shows nothing was sent.
TEST_F(ApiRequests, AnUnreadableFileFailsTheUploadBeforeAnythingIsSent) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.jpg"));
    try {
        (void)harness::runTask(ApiClient::postMultipart(QStringLiteral("/dashboard/products/5/images"), TextFields{}, {missing}));
        ADD_FAILURE() << "expected a file error";
    } catch (const ApiException&) {
        ADD_FAILURE() << "a file error is not a server error";
    } catch (const std::exception& e) {
        EXPECT_NE(std::string(e.what()).find("gone.jpg"), std::string::npos);
    }
    EXPECT_TRUE(server.requests().empty());
}

// multipartHead of 200 ms against a 5000 ms answer: the upload is sent, so no answer in time gives
// the outcome-unknown text with no status.
TEST_F(ApiRequests, AnUploadMayTakeItsTimeOnlyUntilTheAnswerStarts) {
    answer("/dashboard/upload", [] {
        Response r = Response::json({{"ok", true}});
        r.delayMs = 5000;
        return r;
    }());
    ApiClient::limits.multipartHead = 200ms;
    // Sent, and no answer within its limit: the store may have taken the upload.
    const ApiException e = apiFailure(ApiClient::postMultipart(QStringLiteral("/dashboard/upload"), TextFields{}, {}));
    EXPECT_EQ(e.message, OutcomeUnknownError::kOutcomeUnknown);
    EXPECT_FALSE(e.statusCode.has_value());
}

}  // namespace
