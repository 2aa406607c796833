#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fakestore {

using Json = nlohmann::ordered_json;

// One request as it arrived, kept whole so tests can check what the client sent.
struct Request {
  std::string method, path, query;                          // path without query; query raw
  std::multimap<std::string, std::string> params;           // decoded query params
  std::vector<std::pair<std::string, std::string>> headers; // in arrival order, names as sent
  std::string body;

  // Case-insensitive; "" when absent.
  std::string header(std::string_view name) const;
  // The parsed body, or null when it is empty or not JSON.
  Json json() const;
  // The first decoded query parameter of that name, or "".
  std::string param(std::string_view name) const;
};

struct Response {
  int status = 200;
  std::string body;
  std::string contentType = "application/json";
  std::vector<std::pair<std::string, std::string>> headers;
  int delayMs = 0;       // wait before answering (or before dropping)
  bool drop = false;     // close the connection without any answer
  bool chunked = false;  // send the body with chunked transfer encoding

  static Response json(const Json& body, int status = 200);
  static Response text(std::string body, int status, std::string contentType = "text/plain");
};

using Handler = std::function<Response(const Request&)>;
// Turns the answer a handler gave into the one the client gets.
using AnswerChange = std::function<Response(const Request&, Response answered)>;

// A programmable HTTP(S) server on 127.0.0.1 with its own listener thread and one
// thread per connection. Handlers run on those threads.
class Server {
 public:
  Server();                                                 // plain HTTP
  Server(std::string certPemPath, std::string keyPemPath);  // HTTPS
  ~Server();                                                // stops
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Listens on 127.0.0.1:port (0 = an ephemeral port). False when the socket, the
  // certificate or the key cannot be set up, or when already started.
  [[nodiscard]] bool start(int port = 0);
  int port() const;
  std::string origin() const;  // "http://127.0.0.1:PORT" or "https://..."
  // Closes the listener and every open connection, and waits for running handlers.
  void stop();

  // method "GET"/"POST"/... or "*"; pathPattern is a full-match ECMAScript regex on
  // the decoded path. Later registrations take precedence over earlier ones.
  void on(std::string method, std::string pathPattern, Handler h);
  // The answer to every matching request passes through `change` after its handler ran:
  // the store acted, and the client gets what `change` makes of the answer (a dropped
  // connection, a gateway's 504). The latest matching registration applies.
  void after(std::string method, std::string pathPattern, AnswerChange change);

  std::vector<Request> requests() const;
  void clearRequests();
  // method "*" counts every method.
  size_t requestCount(std::string_view method, std::string_view path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> d;
};

}  // namespace fakestore
