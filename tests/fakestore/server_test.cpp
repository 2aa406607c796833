// The programmable fake server: answers, precedence, failures and the request log.

#include "fakestore/fakestore.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

using fakestore::Json;
using fakestore::Request;
using fakestore::Response;

namespace {

// Sends bytes exactly as written and reads the whole answer: no client library in between
// to reorder, re-case or decode anything.
std::string rawExchange(int port, const std::string& request) {
  // Connects to the loopback port and sends the request whole; a short send counts as failure. It
  // reads until the peer closes, so the request must ask for Connection: close or the read waits
  // on. MSG_NOSIGNAL keeps a closed peer from raising SIGPIPE. If connecting or sending fails, the
  // answer is empty.
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::string answer;
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
      ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) answer.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return answer;
}

class ServerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server.start()); }

  // Splits the timeout in milliseconds into seconds and microseconds: 20000 gives 20 s and 0 µs,
  // while 300 gives 0 s and 300000 µs.
  httplib::Client client(int readTimeoutMs = 20000) {
    httplib::Client c(server.origin());
    c.set_read_timeout(readTimeoutMs / 1000, (readTimeoutMs % 1000) * 1000);
    return c;
  }

  fakestore::Server server;
};

TEST_F(ServerTest, AnswersWithTheProgrammedStatusHeadersAndBody) {
  // 1 << 20 is 1048576 bytes, the Content-Length the plain case expects.
  const std::string big(1 << 20, 'x');
  // An empty content type sends no Content-Type header, which the test reads back as an empty
  // value.
  server.on("GET", "/empty", [](const Request&) { return Response::text("", 204, ""); });
  server.on("GET", "/array", [](const Request&) { return Response::json(Json::array({1, "ب", nullptr})); });
  server.on("GET", "/invalid", [](const Request&) {
    Response r = Response::json({{"message", "The given data was invalid."}, {"errors", {{"name", {"الاسم مطلوب"}}}}}, 422);
    r.headers.push_back({"x-journey-completed", "%5B%7B%22title%22%3A%22a%22%7D%5D"});
    return r;
  });
  server.on("GET", "/file", [](const Request&) {
    Response r = Response::text("a,b\n1,2\n", 200, "text/csv");
    r.headers.push_back({"content-disposition", "attachment; filename*=UTF-8''%D9%85%D9%84%D9%81.csv"});
    return r;
  });
  server.on("GET", "/big", [&](const Request&) { return Response::text(big, 200); });
  server.on("GET", "/big-chunked", [&](const Request&) {
    Response r = Response::text(big, 200);
    // Marking the answer chunked replaces the Content-Length with Transfer-Encoding: chunked,
    // while the body stays the same.
    r.chunked = true;
    return r;
  });

  auto cli = client();
  struct Case {
    const char* path;
    int status;
    std::string body;
    const char* header;
    const char* headerValue;
  };
  const Case cases[] = {
      {"/empty", 204, "", "Content-Type", ""},
      {"/array", 200, R"([1,"ب",null])", "Content-Type", "application/json"},
      {"/invalid", 422, R"({"message":"The given data was invalid.","errors":{"name":["الاسم مطلوب"]}})",
       "Content-Type", "application/json"},
      {"/file", 200, "a,b\n1,2\n", "Content-Type", "text/csv"},
      {"/big", 200, big, "Content-Length", "1048576"},
      {"/big-chunked", 200, big, "Transfer-Encoding", "chunked"},
      {"/nowhere", 404, R"({"message":"not found"})", "Content-Type", "application/json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto res = cli.Get(c.path);
    ASSERT_TRUE(res) << httplib::to_string(res.error());
    EXPECT_EQ(res->status, c.status);
    EXPECT_EQ(res->body, c.body);
    EXPECT_EQ(res->get_header_value(c.header), c.headerValue);
  }
  // Header values go out byte for byte (the client library above would decode them).
  const std::pair<const char*, const char*> rawHeaders[] = {
      {"/invalid", "\r\nx-journey-completed: %5B%7B%22title%22%3A%22a%22%7D%5D\r\n"},
      {"/file", "\r\ncontent-disposition: attachment; filename*=UTF-8''%D9%85%D9%84%D9%81.csv\r\n"},
  };
  // Each expected line begins with the CRLF before it, so it has to match a whole header line with
  // the value exactly as sent.
  for (const auto& [path, line] : rawHeaders) {
    const std::string answer =
        rawExchange(server.port(), std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
    EXPECT_NE(answer.find(line), std::string::npos) << answer;
  }
}

TEST_F(ServerTest, LaterRoutesOverrideEarlierOnesAndMethodsMustMatch) {
  // The three routes overlap on product 7. The one registered last wins for GET, and "*" takes any
  // method left over.
  server.on("GET", "/api/v1/dashboard/products/(\\d+)", [](const Request& r) { return Response::text("seeded", 200); });
  server.on("*", "/api/v1/dashboard/products/7", [](const Request& r) { return Response::text("any " + r.method, 200); });
  server.on("GET", "/api/v1/dashboard/products/7", [](const Request&) { return Response::text("override", 200); });

  auto cli = client();
  EXPECT_EQ(cli.Get("/api/v1/dashboard/products/7")->body, "override");
  // A POST skips the GET override and falls through to the route for any method.
  EXPECT_EQ(cli.Post("/api/v1/dashboard/products/7", "{}", "application/json")->body, "any POST");
  EXPECT_EQ(cli.Get("/api/v1/dashboard/products/8")->body, "seeded");
  // The pattern must match the whole path, and GET routes do not take POSTs.
  EXPECT_EQ(cli.Get("/api/v1/dashboard/products/8/extra")->status, 404);
  EXPECT_EQ(cli.Post("/api/v1/dashboard/products/8", "{}", "application/json")->status, 404);
}

TEST_F(ServerTest, LogsEveryRequestAsSent) {
  // The handler for /fail throws, and the server turns that into a 500 while still logging the
  // request.
  server.on("POST", "/echo", [](const Request& r) { return Response::json(r.json()); });
  server.on("GET", "/fail", [](const Request&) -> Response { throw std::runtime_error("boom"); });
  auto cli = client();

  const std::string answer = rawExchange(server.port(),
                                         "GET /fail?q=%D8%A8%D8%AD%D8%AB+x&page=2&page=3&flag HTTP/1.1\r\n"
                                         "Host: 127.0.0.1\r\n"
                                         "x-TENANT-subdomain: demo\r\n"
                                         "Authorization: Bearer t1\r\n"
                                         "Connection: close\r\n\r\n");
  // rfind from position 0 works as a starts-with test on the raw reply.
  EXPECT_EQ(answer.rfind("HTTP/1.1 500 ", 0), 0u) << answer;

  // A body of unknown length travels chunked.
  const std::string payload = R"({"name":"قميص","price":1500})";
  // Sends the payload in pieces of at most 7 bytes. Each call writes from offset, and once the
  // last byte is written the sink is closed. No length is given, so the body travels chunked.
  const auto post = cli.Post(
      "/echo",
      [&](size_t offset, httplib::DataSink& sink) {
        const size_t n = std::min<size_t>(7, payload.size() - offset);
        sink.write(payload.data() + offset, n);
        if (offset + n == payload.size()) sink.done();
        return true;
      },
      "application/json");
  ASSERT_TRUE(post);

  const std::vector<Request> log = server.requests();
  // Both requests are logged, including the one whose handler threw.
  ASSERT_EQ(log.size(), 2u);
  const Request& first = log[0];
  EXPECT_EQ(first.method, "GET");
  EXPECT_EQ(first.path, "/fail");
  EXPECT_EQ(first.query, "q=%D8%A8%D8%AD%D8%AB+x&page=2&page=3&flag");
  // param decodes the percent escapes and turns + into a space. Repeated keys and keys with no
  // value are all kept in params.
  EXPECT_EQ(first.param("q"), "بحث x");
  EXPECT_EQ(first.params.count("page"), 2u);
  EXPECT_EQ(first.params.count("flag"), 1u);
  // Header lookup ignores the letter case of the name. A header that is absent reads as empty.
  EXPECT_EQ(first.header("X-Tenant-Subdomain"), "demo");
  EXPECT_EQ(first.header("Missing"), "");
  const std::vector<std::pair<std::string, std::string>> sent = {{"Host", "127.0.0.1"},
                                                                 {"x-TENANT-subdomain", "demo"},
                                                                 {"Authorization", "Bearer t1"},
                                                                 {"Connection", "close"}};
  EXPECT_EQ(first.headers, sent) << "headers keep their order and their names as sent";

  EXPECT_EQ(log[1].body, payload);
  EXPECT_EQ(log[1].json()["name"], "قميص");
  EXPECT_EQ(post->body, R"({"name":"قميص","price":1500})");
  // Counts are taken by method and path, and "*" counts requests of any method.
  EXPECT_EQ(server.requestCount("POST", "/echo"), 1u);
  EXPECT_EQ(server.requestCount("*", "/fail"), 1u);
  EXPECT_EQ(server.requestCount("GET", "/echo"), 0u);

  server.clearRequests();
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(ServerTest, DelaysAndDropsLeaveTheClientWithoutAnswer) {
  server.on("GET", "/slow", [](const Request&) {
    Response r = Response::text("late", 200);
    // The delay of 30000 ms far outlasts the 300 ms read timeout of the impatient client below,
    // while 20 ms stays well within the default 20 s.
    r.delayMs = 30000;
    return r;
  });
  server.on("GET", "/delayed", [](const Request&) {
    Response r = Response::text("in time", 200);
    r.delayMs = 20;
    return r;
  });
  server.on("POST", "/drop", [](const Request&) {
    Response r;
    r.drop = true;
    return r;
  });

  auto cli = client();
  EXPECT_EQ(cli.Get("/delayed")->body, "in time");
  const auto dropped = cli.Post("/drop", "{}", "application/json");
  // A dropped answer leaves the client with no result at all, yet the request is logged.
  EXPECT_FALSE(dropped);
  EXPECT_EQ(server.requestCount("POST", "/drop"), 1u) << "a dropped request is still logged";

  auto impatient = client(300);
  const auto slow = impatient.Get("/slow");
  ASSERT_FALSE(slow);
  // The client gives up reading after its timeout, so the error is a read error and not a
  // connection failure.
  EXPECT_EQ(slow.error(), httplib::Error::Read);
  // Stopping ends the pending delay instead of waiting it out.
  server.stop();
}

// An answer lost after the store acted: the handler runs (its effect stays), and the client
// gets what the change makes of the answer; other routes and methods answer as they did.
TEST_F(ServerTest, AnAnswerChangedAfterItsHandlerRanKeepsTheHandlersEffect) {
  // Counts the handler's runs, to show that the handler acted even when its answer never reached
  // the client.
  std::atomic<int> acted{0};
  server.on("POST", "/items", [&acted](const Request&) {
    ++acted;
    return Response::json({{"id", 7}}, 201);
  });
  server.on("GET", "/items", [](const Request&) { return Response::json({{"items", 1}}); });
  // The pattern /item.* covers /items, but only for POST. The hook receives the handler's answer
  // and returns a replacement, here a dropped one.
  server.after("POST", "/item.*", [](const Request&, Response answered) {
    EXPECT_EQ(answered.status, 201) << "the handler's own answer comes in";
    Response lost;
    lost.drop = true;
    return lost;
  });

  auto cli = client();
  EXPECT_FALSE(cli.Post("/items", "{}", "application/json"));
  EXPECT_EQ(acted.load(), 1);
  EXPECT_EQ(cli.Get("/items")->body, R"({"items":1})");

  // The latest change applies.
  server.after("POST", "/items", [](const Request&, Response) { return Response::text("<html>504</html>", 504, "text/html"); });
  // A second hook on the same route replaces the first. The client now gets a 504 page, and the
  // handler still runs a second time.
  const auto gateway = cli.Post("/items", "{}", "application/json");
  ASSERT_TRUE(gateway);
  EXPECT_EQ(gateway->status, 504);
  EXPECT_EQ(acted.load(), 2);
}

TEST(ServerTls, ServesHttpsWithAThrowawayCertificate) {
  // The process id makes the directory unique to this run, and it is removed at the end.
  const auto dir = std::filesystem::temp_directory_path() / ("fakestore-tls-" + std::to_string(::getpid()));
  const auto [cert, key] = fakestore::makeSelfSignedCert(dir.string());
  fakestore::Server server(cert, key);
  server.on("GET", "/ping", [](const Request&) { return Response::json({{"ok", true}}); });
  ASSERT_TRUE(server.start());
  EXPECT_EQ(server.origin().rfind("https://127.0.0.1:", 0), 0u);

  httplib::Client cli(server.origin());
  // The self-signed certificate is trusted as its own authority, so the check of the server's
  // certificate passes.
  cli.set_ca_cert_path(cert);
  cli.enable_server_certificate_verification(true);
  const auto res = cli.Get("/ping");
  ASSERT_TRUE(res) << httplib::to_string(res.error());
  EXPECT_EQ(res->body, R"({"ok":true})");

  // A certificate path that does not exist makes start fail instead of serving.
  fakestore::Server broken(dir.string() + "/missing.pem", key);
  EXPECT_FALSE(broken.start());
  std::filesystem::remove_all(dir);
}

}  // namespace
