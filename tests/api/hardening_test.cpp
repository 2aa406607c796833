// Answers and files made to break the client: nesting deep enough to overflow the stack,
// answers large enough to be parsed on a worker, downloads answered with a redirect.

#include <string>

#include "api_fixture.h"
#include "core/json.h"

namespace api_test {
namespace {

std::string nested(int depth, const std::string& inner = "1") {
    return std::string(static_cast<size_t>(depth), '[') + inner + std::string(static_cast<size_t>(depth), ']');
}

TEST(JsonNesting, EveryReadRefusesTextsNestedDeeperThanTheLimit) {
    struct Case {
        const char* name;
        std::string text;
        bool readable;
    };
    const Case cases[] = {
        {"at the limit", nested(json::kMaxDepth), true},
        {"one level deeper", nested(json::kMaxDepth + 1), false},
        {"objects count too", std::string(600, '{'), false},
        {"brackets inside texts do not count", "[\"" + std::string(5000, '[') + "\\\"[\"]", true},
        {"fifty thousand arrays", nested(50000), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(json::tryParse(c.text).has_value(), c.readable);
        if (!c.readable) {
            EXPECT_THROW((void)json::parse(c.text), Json::parse_error);
        }
    }
}

TEST_F(ApiTest, ADeeplyNestedAnswerIsADecodingFailureNotACrash) {
    signedIn();
    answer("/dashboard/deep", Response::text("{\"data\":" + nested(50000) + "}", 200, "application/json"));
    // An undecodable success is a failure that keeps its status, never an empty envelope.
    const ApiException unreadable = apiFailure(ApiClient::get(QStringLiteral("/dashboard/deep")));
    EXPECT_EQ(unreadable.statusCode, 200);
    EXPECT_EQ(unreadable.message, QStringLiteral("حدث خطأ غير متوقع — حاول مرة أخرى."));
    answer("/dashboard/deep", Response::text(nested(50000), 500, "application/json"));
    EXPECT_EQ(apiFailure(ApiClient::get(QStringLiteral("/dashboard/deep"))).statusCode, 500);
}

TEST_F(ApiTest, ALargeAnswerIsDecodedWhole) {
    signedIn();
    // Well above the size that is parsed off the user-interface thread.
    Json rows = Json::array();
    for (int i = 0; i < 6000; ++i) {
        const std::string number = std::to_string(i);
        rows.push_back(Json{{"variant_id", "v" + number}, {"product_name", "منتج"}});
    }
    const Json body{{"data", rows}, {"last_page", 1}};
    ASSERT_GT(body.dump().size(), 256u * 1024u);
    answer("/dashboard/pos/products/catalog", Response::json(body));
    EXPECT_EQ(harness::runTask(ApiClient::get(QStringLiteral("/dashboard/pos/products/catalog"))), body);
    answer("/dashboard/pos/products/catalog", Response::json(Json{{"message", std::string(300 * 1024, 'x')}}, 422));
    EXPECT_EQ(apiFailure(ApiClient::get(QStringLiteral("/dashboard/pos/products/catalog"))).statusCode, 422);
}

// A header value with a line break or NUL would end the header early and send the rest as
// headers or a request of its own: such a request is refused before anything is sent, and
// not as a missed answer (nothing was sent, so nothing is queued as "no network").
TEST_F(ApiTest, AHeaderValueWithALineBreakOrNulIsNeverSent) {
    answer("/dashboard/anything", Response::json(Json::object()));
    const QString tokens[] = {QStringLiteral("tok\r\nX-Injected: 1"), QStringLiteral("tok\n\nGET /x HTTP/1.1"),
                              QString::fromUtf8("tok\0x", 5), QStringLiteral("tok\r")};
    for (const QString& token : tokens) {
        SCOPED_TRACE(token.toStdString());
        signedIn(token, QStringLiteral("demo"));
        bool refused = false;
        try {
            (void)harness::runTask(ApiClient::get(QStringLiteral("/dashboard/anything")));
        } catch (const ApiException&) {
            ADD_FAILURE() << "taken for a missed answer";
        } catch (const std::exception&) {
            refused = true;
        }
        EXPECT_TRUE(refused);
        EXPECT_TRUE(requestsTo("/dashboard/anything").empty());
        EXPECT_TRUE(ApiClient::imageAuthHeaders(QUrl(QString::fromStdString(server.origin()) + QStringLiteral("/api/v1/x.png"))).isEmpty());
    }
    signedIn(QStringLiteral("tok-1"), QStringLiteral("demo"));
    (void)harness::runTask(ApiClient::get(QStringLiteral("/dashboard/anything")));
    EXPECT_EQ(requestsTo("/dashboard/anything").size(), 1u);
    EXPECT_FALSE(ApiClient::imageAuthHeaders(QUrl(QString::fromStdString(server.origin()) + QStringLiteral("/api/v1/x.png"))).isEmpty());
}

TEST_F(ApiTest, ADownloadAnsweredWithARedirectIsAnError) {
    signedIn();
    for (const int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        Response r = Response::text("<html>moved</html>", status, "text/html");
        r.headers.push_back({"Location", "http://127.0.0.1:1/elsewhere.csv"});
        answer("/dashboard/export", r);
        EXPECT_EQ(apiFailure(ApiClient::getBytes(QStringLiteral("/dashboard/export"))).statusCode, status);
    }
    EXPECT_EQ(requestsTo("/dashboard/export").size(), 5u);  // nothing followed
}

}  // namespace
}  // namespace api_test
