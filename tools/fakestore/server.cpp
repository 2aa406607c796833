/*
 * Runs a loopback HTTP/1.1 server, plain or over TLS, whose answers tests program. An acceptor
 * thread polls the listening socket together with a wake pipe and starts one thread per accepted
 * connection. Each connection thread reads a head and a body from a Stream, logs the Request, and
 * answers through dispatch. dispatch runs the newest matching route in handle, then passes the
 * answer through the newest matching change, and serialize writes the result. The mutex mu guards
 * routes, changes, the log, the connection list and the started/stopping flags, and stop only acts
 * after a successful start.
 */
#include "fakestore/server.h"

#include "fakestore/http_wire.h"

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <list>
#include <mutex>
#include <regex>
#include <thread>

namespace fakestore {

namespace {

// Limit on head bytes. A request still lacking its blank line past this gets 431. It is checked
// only between reads, so the buffer can exceed it by up to one 64 KiB read.
constexpr size_t kMaxHead = 64 * 1024;
// Limit on a declared Content-Length, and on the raw buffered bytes of a chunked body; anything
// over it gets 413.
constexpr size_t kMaxBody = 64 * 1024 * 1024;
// Payload size of each chunk in a chunked answer. A 40000-byte body goes out as chunks of 4000,
// 4000 and 1c40 hex bytes (16384 + 16384 + 7232).
constexpr size_t kChunkSize = 16 * 1024;
// Used as both the receive and the send time-out of every accepted socket, so a silent peer makes
// readSome or writeAll fail after 30 s.
constexpr int kIdleSeconds = 30;

// Registered methods are stored upper-cased, so a route registered as "get" compares equal to a
// request method sent as "GET"; the request's own method is compared as it arrived.
std::string upper(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
  return s;
}

// Returns true when any comma-separated piece, trimmed, equals token under wire::iequals. For
// "gzip, chunked" and "chunked", the first piece fails, the prefix through the comma is dropped,
// and " chunked" then matches. An empty value gives false.
bool containsToken(std::string_view value, std::string_view token) {
  // Comma-separated header values such as "gzip, chunked" or "keep-alive, Upgrade".
  while (!value.empty()) {
    const size_t comma = value.find(',');
    if (wire::iequals(wire::trim(value.substr(0, comma)), token)) return true;
    // No comma left means the piece just compared was the last one.
    if (comma == std::string_view::npos) break;
    value.remove_prefix(comma + 1);
  }
  return false;
}

// A connection's byte stream, plain or TLS.
class Stream {
 public:
  // Stream frees the SSL object but never closes fd. The socket is closed by whoever joins the
  // connection thread (acceptLoop or stop).
  Stream(int fd, SSL* ssl) : fd_(fd), ssl_(ssl) {}
  ~Stream() {
    if (ssl_) SSL_free(ssl_);
  }
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Appends what arrives next; false on end of stream, error or idle time-out.
  bool readSome(std::string& buf) {
    // Each call appends at most one read, up to 64 KiB. Callers loop until they have what they
    // need.
    char tmp[64 * 1024];
    for (;;) {
      long n = 0;
      if (ssl_) {
        n = SSL_read(ssl_, tmp, sizeof tmp);
      } else {
        n = ::recv(fd_, tmp, sizeof tmp, 0);
        // Only the plain path retries on EINTR. Any other failure, a time-out from SO_RCVTIMEO, or
        // a zero read ends the stream.
        if (n < 0 && errno == EINTR) continue;
      }
      if (n <= 0) return false;
      buf.append(tmp, static_cast<size_t>(n));
      return true;
    }
  }

  bool writeAll(std::string_view data) {
    while (!data.empty()) {
      long n = 0;
      if (ssl_) {
        // SSL_write takes an int length, so each call sends at most 1 MiB and the loop sends the
        // rest.
        n = SSL_write(ssl_, data.data(), static_cast<int>(std::min<size_t>(data.size(), 1 << 20)));
      } else {
        // MSG_NOSIGNAL keeps a peer that went away from raising SIGPIPE on the plain path.
        n = ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
      }
      if (n <= 0) return false;
      data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
  }

  // Sends the TLS close_notify. Plain streams need nothing here, because serve shuts the socket
  // down afterwards.
  void closeGracefully() {
    if (ssl_) SSL_shutdown(ssl_);
  }

 private:
  int fd_;
  SSL* ssl_;
};

// Builds the whole answer as one string. Statuses 1xx, 204 and 304 get no Content-Type, no framing
// header and no body. For HEAD, the headers keep the length of the body the handler returned, but
// the body bytes are left out.
std::string serialize(const Request& req, const Response& res, bool keepAlive) {
  const bool noBody = res.status < 200 || res.status == 204 || res.status == 304;
  std::string out = "HTTP/1.1 " + std::to_string(res.status) + " " + wire::reasonPhrase(res.status) + "\r\n";
  const bool ownType = std::any_of(res.headers.begin(), res.headers.end(),
                                   [](const auto& h) { return wire::iequals(h.first, "content-type"); });
  // A Content-Type set by the handler in headers wins over contentType, so the two never both
  // appear.
  if (!noBody && !ownType && !res.contentType.empty()) out += "Content-Type: " + res.contentType + "\r\n";
  for (const auto& [name, value] : res.headers) {
    // Framing stays ours, so a test header cannot desynchronise the connection.
    if (wire::iequals(name, "content-length") || wire::iequals(name, "transfer-encoding") ||
        wire::iequals(name, "connection"))
      continue;
    out += name + ": " + value + "\r\n";
  }
  if (!noBody) {
    out += res.chunked ? std::string("Transfer-Encoding: chunked\r\n")
                       : "Content-Length: " + std::to_string(res.body.size()) + "\r\n";
  }
  out += keepAlive ? "Connection: keep-alive\r\n\r\n" : "Connection: close\r\n\r\n";
  // refuse passes a Request with an empty method, so its JSON body is always sent.
  if (noBody || req.method == "HEAD") return out;
  if (!res.chunked) return out + res.body;
  char size[32];
  for (size_t pos = 0; pos < res.body.size(); pos += kChunkSize) {
    const size_t n = std::min(kChunkSize, res.body.size() - pos);
    // Writes the size in lowercase hex with no prefix; 32 bytes hold any size_t. An empty chunked
    // body yields only the final "0" chunk.
    const auto end = std::to_chars(size, size + sizeof size, n, 16).ptr;
    out.append(size, end).append("\r\n").append(res.body, pos, n).append("\r\n");
  }
  return out + "0\r\n\r\n";
}

}  // namespace

// ---- Request / Response ----

std::string Request::header(std::string_view name) const {
  // Returns the first header of that name; later duplicates are ignored.
  for (const auto& [k, v] : headers) {
    if (wire::iequals(k, name)) return v;
  }
  return {};
}

Json Request::json() const {
  if (body.empty()) return nullptr;
  // With exceptions off, invalid JSON gives a discarded value instead of throwing, and it maps to
  // null.
  Json j = Json::parse(body, nullptr, false);
  if (j.is_discarded()) return nullptr;
  return j;
}

std::string Request::param(std::string_view name) const {
  const auto it = params.find(std::string(name));
  return it == params.end() ? std::string{} : it->second;
}

Response Response::json(const Json& body, int status) {
  Response r;
  r.status = status;
  // The dump is compact (-1 indent). Invalid UTF-8 in strings is replaced rather than throwing, so
  // a handler's bad bytes cannot fail the answer.
  r.body = body.dump(-1, ' ', false, Json::error_handler_t::replace);
  return r;
}

Response Response::text(std::string body, int status, std::string contentType) {
  Response r;
  r.status = status;
  r.body = std::move(body);
  r.contentType = std::move(contentType);
  return r;
}

// ---- Server ----

struct Server::Impl {
  // The regex is compiled once at registration. The handler sits in a shared_ptr so handle can
  // copy it under mu and call it after unlocking, while on() may grow the vector.
  struct Route {
    std::string method;
    std::regex pattern;
    std::shared_ptr<const Handler> handler;
  };
  struct Change {
    std::string method;
    std::regex pattern;
    std::shared_ptr<const AnswerChange> change;
  };
  // The thread sets finished as its last step, so acceptLoop can reap it with a join that returns
  // at once. The fd is closed only after the join, so its number is not reused while the thread
  // may still touch it.
  struct Conn {
    int fd = -1;
    std::thread thread;
    std::atomic<bool> finished{false};
  };

  bool tls = false;
  std::string certPath, keyPath;
  SSL_CTX* ctx = nullptr;
  int listenFd = -1;
  // stop writes one byte to the write end, which makes poll in acceptLoop return.
  int wakePipe[2] = {-1, -1};
  // Atomic so that port() and origin() can read it without taking mu.
  std::atomic<int> port{0};
  std::thread acceptor;

  mutable std::mutex mu;
  std::condition_variable stopCv;
  bool started = false;
  bool stopping = false;
  std::vector<Route> routes;
  std::vector<Change> changes;
  std::vector<Request> log;
  std::list<std::unique_ptr<Conn>> conns;

  ~Impl() {
    if (ctx) SSL_CTX_free(ctx);
  }

  // Loads the certificate chain and the key from their files and checks that they belong together.
  // On failure it clears the OpenSSL error queue; ctx is freed by ~Impl.
  bool setUpTls() {
    ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return false;
    if (SSL_CTX_use_certificate_chain_file(ctx, certPath.c_str()) != 1 ||
        SSL_CTX_use_PrivateKey_file(ctx, keyPath.c_str(), SSL_FILETYPE_PEM) != 1 ||
        SSL_CTX_check_private_key(ctx) != 1) {
      ERR_clear_error();
      return false;
    }
    return true;
  }

  bool listenOn(int wanted) {
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) return false;
    const int one = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<uint16_t>(wanted));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(listenFd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(listenFd, 128) != 0 ||
        ::getsockname(listenFd, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(wakePipe, O_CLOEXEC) != 0) {
      closeListener();
      return false;
    }
    port = ntohs(addr.sin_port);
    return true;
  }

  // Idempotent: each descriptor is set to -1 after closing, so stop may call it after a failed
  // listenOn.
  void closeListener() {
    for (int* fd : {&listenFd, &wakePipe[0], &wakePipe[1]}) {
      if (*fd >= 0) ::close(*fd);
      *fd = -1;
    }
  }

  // Polls with no time-out; any event on the pipe ends the loop, and accept failures are skipped.
  // Each pass moves finished connections out under mu, then joins and closes them after unlocking,
  // so connection threads waiting for mu are not held up.
  void acceptLoop() {
    for (;;) {
      pollfd fds[2] = {{listenFd, POLLIN, 0}, {wakePipe[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return;
      }
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) continue;
      const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
      if (fd < 0) continue;
      const timeval idle{kIdleSeconds, 0};
      ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &idle, sizeof idle);
      ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &idle, sizeof idle);
      const int one = 1;
      ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

      std::list<std::unique_ptr<Conn>> done;
      {
        std::lock_guard lk(mu);
        // stop is already under way, so the new socket is closed without a thread and the loop
        // ends.
        if (stopping) {
          ::close(fd);
          return;
        }
        for (auto it = conns.begin(); it != conns.end();) {
          auto next = std::next(it);
          if ((*it)->finished) done.splice(done.end(), conns, it);
          it = next;
        }
        auto conn = std::make_unique<Conn>();
        Conn* raw = conn.get();
        raw->fd = fd;
        // The raw pointer stays valid for the thread's life, because a Conn is destroyed only
        // after its thread is joined.
        raw->thread = std::thread([this, raw] {
          serve(raw->fd);
          raw->finished = true;
        });
        conns.push_back(std::move(conn));
      }
      for (auto& c : done) {
        c->thread.join();
        ::close(c->fd);
      }
    }
  }

  // False when the server is stopping, so the answer is dropped instead.
  bool waitDelay(int ms) {
    std::unique_lock lk(mu);
    return !stopCv.wait_for(lk, std::chrono::milliseconds(ms), [this] { return stopping; });
  }

  // The change is looked up from the back, so the newest registration wins. The handler runs
  // outside the lock, and the change then receives its answer by value.
  Response dispatch(const Request& req) {
    std::shared_ptr<const AnswerChange> change;
    {
      std::lock_guard lk(mu);
      for (auto it = changes.rbegin(); it != changes.rend() && !change; ++it) {
        if ((it->method == "*" || it->method == req.method) && std::regex_match(req.path, it->pattern))
          change = it->change;
      }
    }
    Response answered = handle(req);
    if (!change) return answered;
    return (*change)(req, std::move(answered));
  }

  Response handle(const Request& req) {
    std::shared_ptr<const Handler> handler;
    {
      std::lock_guard lk(mu);
      // A HEAD request first tries HEAD routes, then GET routes. For any other method the second
      // entry is "" and is skipped. For example, HEAD /x with only a GET route finds it on the
      // second pass, and serialize then sends headers only.
      for (const std::string& method : {req.method, std::string(req.method == "HEAD" ? "GET" : "")}) {
        if (method.empty()) continue;
        // Routes are searched newest first, and a "*" route matches on either pass.
        for (auto it = routes.rbegin(); it != routes.rend() && !handler; ++it) {
          if ((it->method == "*" || it->method == method) && std::regex_match(req.path, it->pattern))
            handler = it->handler;
        }
        if (handler) break;
      }
    }
    if (!handler) return Response::json({{"message", "not found"}}, 404);
    // Exceptions thrown by the handler become a 500 JSON answer.
    try {
      return (*handler)(req);
    } catch (const std::exception& e) {
      return Response::json({{"message", std::string("handler failed: ") + e.what()}}, 500);
    } catch (...) {
      return Response::json({{"message", "handler failed"}}, 500);
    }
  }

  // Blocks SIGPIPE for this thread only, so that writes inside OpenSSL to a closed peer return
  // errors instead of raising the signal. The OpenSSL error queue is per thread, so it is cleared
  // here before the thread ends.
  void serve(int fd) {
    // A peer that went away must not kill the process with SIGPIPE from inside OpenSSL.
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeOnly, nullptr);

    SSL* ssl = nullptr;
    if (tls) {
      ssl = SSL_new(ctx);
      if (!ssl) return;
      SSL_set_fd(ssl, fd);
      // A failed handshake shuts the socket down; the fd itself is closed later by the joiner.
      if (SSL_accept(ssl) <= 0) {
        SSL_free(ssl);
        ERR_clear_error();
        ::shutdown(fd, SHUT_RDWR);
        return;
      }
    }
    Stream stream(fd, ssl);
    // close_notify is sent only when the exchange ended normally (a close after an answer, or a
    // refusal), not after drops or read failures.
    const bool graceful = serveRequests(stream);
    if (graceful) stream.closeGracefully();
    ERR_clear_error();
    ::shutdown(fd, SHUT_RDWR);
  }

  // Answers requests on one connection until it closes; false when it ends abruptly.
  bool serveRequests(Stream& stream) {
    // buf keeps the bytes read past the current request, so pipelined requests are served from it
    // before reading again.
    std::string buf;
    for (;;) {
      size_t headEnd;
      while ((headEnd = buf.find("\r\n\r\n")) == std::string::npos) {
        if (buf.size() > kMaxHead) return refuse(stream, 431);
        if (!stream.readSome(buf)) return false;
      }
      const auto head = wire::parseHead(std::string_view(buf).substr(0, headEnd));
      if (!head) return refuse(stream, 400);
      // Removes the head and its four-byte blank line, leaving the body at the front.
      buf.erase(0, headEnd + 4);

      Request req;
      req.method = head->method;
      const size_t q = head->target.find('?');
      // The path is percent-decoded, while the query stays raw in query and is parsed separately
      // into params.
      req.path = wire::percentDecode(std::string_view(head->target).substr(0, q), false);
      if (q != std::string::npos) req.query = head->target.substr(q + 1);
      req.params = wire::parseQuery(req.query);
      req.headers = head->headers;

      // The interim 100 Continue goes out before the body is read, because a client waiting for it
      // would otherwise not send the body.
      if (wire::iequals(req.header("Expect"), "100-continue") && !stream.writeAll("HTTP/1.1 100 Continue\r\n\r\n"))
        return false;

      // Chunked framing is checked first, so it wins when Content-Length is also present.
      if (containsToken(req.header("Transfer-Encoding"), "chunked")) {
        for (;;) {
          size_t consumed = 0;
          const auto state = wire::decodeChunked(buf, req.body, consumed);
          if (state == wire::ChunkState::Bad) return refuse(stream, 400);
          if (state == wire::ChunkState::Done) {
            // Only the bytes consumed by the chunked body are erased; what follows stays for the
            // next request.
            buf.erase(0, consumed);
            break;
          }
          if (buf.size() > kMaxBody) return refuse(stream, 413);
          if (!stream.readSome(buf)) return false;
        }
      } else if (const std::string lengthText = req.header("Content-Length"); !lengthText.empty()) {
        size_t length = 0;
        const auto [ptr, ec] = std::from_chars(lengthText.data(), lengthText.data() + lengthText.size(), length);
        // from_chars takes no sign, space or trailing text, and reports overflow. "12 ", "+5" and
        // a value past size_t all give 400.
        if (ec != std::errc{} || ptr != lengthText.data() + lengthText.size()) return refuse(stream, 400);
        if (length > kMaxBody) return refuse(stream, 413);
        // With neither header, the body stays empty and nothing more is read.
        while (buf.size() < length) {
          if (!stream.readSome(buf)) return false;
        }
        req.body = buf.substr(0, length);
        buf.erase(0, length);
      }

      const std::string connection = req.header("Connection");
      // HTTP/1.1 keeps the connection unless "close" is listed; other versions close it unless
      // "keep-alive" is listed. An HTTP/1.0 request with no Connection header is answered and then
      // closed.
      const bool keepAlive = head->version == "HTTP/1.1" ? !containsToken(connection, "close")
                                                         : containsToken(connection, "keep-alive");
      {
        std::lock_guard lk(mu);
        // Logged before dispatch, so requests() shows it even when the answer is delayed or
        // dropped.
        log.push_back(req);
      }
      const Response res = dispatch(req);
      // A delay cut short by stop ends the connection without an answer.
      if (res.delayMs > 0 && !waitDelay(res.delayMs)) return false;
      // A dropped answer ends the connection abruptly, without close_notify.
      if (res.drop) return false;
      if (!stream.writeAll(serialize(req, res, keepAlive))) return false;
      if (!keepAlive) return true;
    }
  }

  // Writes a JSON error with Connection: close and ignores whether the write worked. It returns
  // true so that serve closes gracefully.
  bool refuse(Stream& stream, int status) {
    Request none;
    stream.writeAll(serialize(none, Response::json({{"message", wire::reasonPhrase(status)}}, status), false));
    return true;
  }
};

Server::Server() : d(std::make_unique<Impl>()) {}

// The TLS context is built on the first start, not here.
Server::Server(std::string certPemPath, std::string keyPemPath) : d(std::make_unique<Impl>()) {
  d->tls = true;
  d->certPath = std::move(certPemPath);
  d->keyPath = std::move(keyPemPath);
}

Server::~Server() { stop(); }

// Runs under mu. stop never clears started, so a server that was stopped cannot be started again,
// and start returns false.
bool Server::start(int port) {
  std::lock_guard lk(d->mu);
  if (d->started) return false;
  if (d->tls && !d->ctx && !d->setUpTls()) return false;
  if (!d->listenOn(port)) return false;
  d->started = true;
  // The acceptor captures this; d stays alive until ~Server's stop has joined it.
  d->acceptor = std::thread([this] { d->acceptLoop(); });
  return true;
}

int Server::port() const { return d->port; }

std::string Server::origin() const {
  return std::string(d->tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(d->port.load());
}

// Returns at once if the server never started or is already stopping, so the destructor after an
// explicit stop does nothing. The order matters: flag stopping, wake pending delays and the
// acceptor, and join the acceptor so no new connections arrive. Only then are the connections shut
// down and joined; a handler already running finishes first.
void Server::stop() {
  {
    std::lock_guard lk(d->mu);
    if (!d->started || d->stopping) return;
    d->stopping = true;
  }
  d->stopCv.notify_all();
  const char wake = 1;
  [[maybe_unused]] const auto written = ::write(d->wakePipe[1], &wake, 1);
  d->acceptor.join();
  d->closeListener();

  std::list<std::unique_ptr<Impl::Conn>> conns;
  {
    std::lock_guard lk(d->mu);
    // Wakes every connection thread blocked in a read; their fds stay open until joined.
    for (auto& c : d->conns) ::shutdown(c->fd, SHUT_RDWR);
    // The threads are joined after unlocking, since connection threads take mu to log and
    // dispatch.
    conns.swap(d->conns);
  }
  for (auto& c : conns) {
    c->thread.join();
    ::close(c->fd);
  }
}

// The regex is compiled before locking, so a malformed pattern throws std::regex_error from here.
// A newer route shadows older ones that match the same requests.
void Server::on(std::string method, std::string pathPattern, Handler h) {
  Impl::Route route{upper(std::move(method)), std::regex(pathPattern, std::regex::ECMAScript),
                    std::make_shared<const Handler>(std::move(h))};
  std::lock_guard lk(d->mu);
  d->routes.push_back(std::move(route));
}

void Server::after(std::string method, std::string pathPattern, AnswerChange change) {
  Impl::Change entry{upper(std::move(method)), std::regex(pathPattern, std::regex::ECMAScript),
                     std::make_shared<const AnswerChange>(std::move(change))};
  std::lock_guard lk(d->mu);
  d->changes.push_back(std::move(entry));
}

// Returns a copy, so the caller can read it while connections keep logging.
std::vector<Request> Server::requests() const {
  std::lock_guard lk(d->mu);
  return d->log;
}

void Server::clearRequests() {
  std::lock_guard lk(d->mu);
  d->log.clear();
}

size_t Server::requestCount(std::string_view method, std::string_view path) const {
  std::lock_guard lk(d->mu);
  return static_cast<size_t>(std::count_if(d->log.begin(), d->log.end(), [&](const Request& r) {
    // Compares the decoded path exactly and the method as it was sent.
    return (method == "*" || r.method == method) && r.path == path;
  }));
}

}  // namespace fakestore
