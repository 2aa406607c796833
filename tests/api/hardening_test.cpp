// Answers and files made to break the client: nesting deep enough to overflow the stack,
// answers large enough to be parsed on a worker, downloads answered with a redirect.

#include <string>
#include <sys/resource.h>
#include <zlib.h>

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

// `open`, then `megabytes` MiB of `unit` over and over, then `close`, gzipped as it is written: the
// test never holds it whole.
std::string gzipped(const std::string& open, const std::string& unit, int megabytes, const std::string& close) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out;
    char buffer[1 << 16];
    const auto feed = [&](std::string text, int flush) {
        stream.next_in = reinterpret_cast<Bytef*>(text.data());
        stream.avail_in = static_cast<uInt>(text.size());
        do {
            stream.next_out = reinterpret_cast<Bytef*>(buffer);
            stream.avail_out = sizeof buffer;
            deflate(&stream, flush);
            out.append(buffer, sizeof buffer - stream.avail_out);
        } while (stream.avail_out == 0);
    };
    feed(open, Z_NO_FLUSH);
    std::string block;
    while (block.size() < (1u << 20)) block += unit;
    for (int i = 0; i < megabytes; ++i) feed(block, Z_NO_FLUSH);
    feed(close, Z_FINISH);
    deflateEnd(&stream);
    return out;
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// An answer that would grow into more memory than the counter can spare fails as an oversized
// answer: a small compressed body that inflates past any answer of ours, and a body within
// that cap that is nothing but values, each of which costs far more parsed than written.
TEST_F(ApiTest, AnAnswerThatWouldGrowPastAnyOfOursFailsAsOversized) {
    signedIn();
    const auto compressed = [](std::string body) {
        Response r = Response::text(std::move(body), 200, "application/json");
        r.headers.emplace_back("Content-Encoding", "gzip");
        EXPECT_LT(r.body.size(), 1u << 20);
        return r;
    };
    std::string values = "{\"data\":[";
    for (int i = 0; i < 1500000; ++i) values += "0,";
    values += "0]}";
    struct Case {
        const char* name;
        Response response;
    };
    const Case cases[] = {
        {"sixty mebibytes of zeros, gzipped", compressed(gzipped("{\"data\":[", "0,", 60, "0]}"))},
        {"twenty mebibytes of one text, gzipped", compressed(gzipped("{\"data\":\"", "a", 20, "\"}"))},
        {"a million and a half values in three mebibytes", Response::text(values, 200, "application/json")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answer("/dashboard/pos/products/catalog", c.response);
        const long before = peakKiB();
        const ApiException e = apiFailure(ApiClient::get(QStringLiteral("/dashboard/pos/products/catalog")));
        EXPECT_EQ(e.message, ApiException::kClientFailure);
        EXPECT_FALSE(e.statusCode.has_value());
        // Refused at the cap: not the hundreds of megabytes the parsed values take.
        EXPECT_LT(peakKiB() - before, 160L * 1024) << "KiB";
    }
}

// A file the store exports is no JSON answer: larger than the cap of those, it still arrives.
TEST_F(ApiTest, AnExportLargerThanAnyJsonAnswerStillArrives) {
    signedIn();
    answer("/dashboard/export", Response::text(std::string(20u << 20, 'x'), 200, "text/csv"));
    const ByteDownload file = harness::runTask(ApiClient::getBytes(QStringLiteral("/dashboard/export")));
    EXPECT_EQ(file.bytes.size(), qsizetype(20) << 20);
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
