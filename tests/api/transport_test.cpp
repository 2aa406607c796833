// The program's HTTP client against a server that writes raw bytes: how answers are framed and
// decoded, when a connection is kept, reused, retried or given up, and how many are opened.

#include <QFile>
#include <QHostAddress>
#include <QPointer>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <sys/resource.h>
#include <zlib.h>
#include <QCoroTimer>

#include "core/api_exception.h"
#include "core/desktop_log.h"
#include "core/http_transport.h"
#include "fakestore/fakestore.h"
#include "support/harness.h"

using namespace std::chrono_literals;

namespace {

// What the server does with one request.
struct Reply {
    // Pieces are written on timers, so the client receives them in separate reads and has to
    // reassemble an answer that is split at any point.
    std::vector<QByteArray> pieces;  // written one after another, gapMs apart
    bool close = false;              // close the connection after the last piece
    int delayMs = 0;                 // before the first piece
    int gapMs = 5;

    // With no pieces, the close timer is set at delayMs, here 0, so the connection drops as soon
    // as the request has been read.
    static Reply hangUp() { return Reply{{}, true, 0}; }  // closes with no answer at all
    // Builds a complete answer with a Content-Length that matches the body (for example, "ok"
    // gives Content-Length: 2) and leaves the connection open, so the client may keep it.
    static Reply ok(const QByteArray& body, int delayMs = 0) {
        return Reply{{"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body},
                     false, delayMs};
    }
};

// A server on 127.0.0.1 on the window's thread that answers each request by its script.
class RawServer {
public:
    // request: the index of the request over all connections; connection: of its connection.
    std::function<Reply(int request, int connection)> script;
    // connections and requests keep counting for the server's whole life; open goes up and down as
    // clients connect and leave, and mostOpen records its peak.
    int connections = 0;
    int requests = 0;
    int open = 0;
    int mostOpen = 0;

    RawServer() {
        // Listens on an ephemeral port on the loopback address; url() reads the port back.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
        });
    }

    // Defaults to "/x"; the server's answers do not depend on the path.
    QUrl url(const QString& path = QStringLiteral("/x")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    void accept(QTcpSocket* socket) {
        // The connection's index is fixed when it is accepted and captured by the read handler, so
        // the script learns which connection each request arrived on.
        const int index = connections++;
        mostOpen = std::max(mostOpen, ++open);
        // The buffer is shared by the handler's copies of the lambda and holds a partial request
        // between reads.
        auto buffer = std::make_shared<QByteArray>();
        // The socket is the lambda's context, so the handler goes away with it; deleteLater runs
        // after the signal has been delivered.
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --open;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, index] {
            *buffer += socket->readAll();
            // Loops because a single read can contain more than one complete request.
            for (;;) {
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                qsizetype length = 0;
                for (const QByteArray& line : buffer->left(end).split('\n')) {
                    // mid(15) skips the 15 characters of "content-length:"; the check is
                    // case-insensitive because the line is lowered first.
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                }
                // Waits until the whole body is in: a head that ends at offset 100 with
                // Content-Length 7 needs 100 + 4 + 7 = 111 bytes.
                if (buffer->size() < end + 4 + length) return;
                buffer->remove(0, end + 4 + length);
                // The script receives the request's number before the increment, so the first
                // request is numbered 0.
                answer(socket, script(requests++, index));
            }
        });
    }

    void answer(QTcpSocket* socket, const Reply& reply) {
        // The QPointer becomes null once the socket has been deleted, so timers that fire after a
        // disconnect write nothing.
        QPointer<QTcpSocket> guard(socket);
        // Pieces go out at delayMs, delayMs+gapMs, and so on: with three pieces, no delay and a 5
        // ms gap, they go at 0, 5 and 10 ms, and a close at 15 ms.
        int at = reply.delayMs;
        for (const QByteArray& piece : reply.pieces) {
            QTimer::singleShot(at, socket, [guard, piece] {
                if (guard) guard->write(piece), guard->flush();
            });
            at += reply.gapMs;
        }
        if (reply.close) {
            QTimer::singleShot(at, socket, [guard] {
                if (guard) guard->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
};

// In zlib's convention, windowBits above MAX_WBITS (plus 16) writes a gzip wrapper, MAX_WBITS
// writes a zlib wrapper, and a negative value writes raw deflate.
QByteArray compressed(const QByteArray& data, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // The buffer is sized by deflateBound, so one Z_FINISH call has enough room to end the stream,
    // as the check below requires.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down from the bound to the bytes actually written.
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// Reads a certificate file so that a request can trust it through extraCaPem.
QByteArray pem(const std::string& path) {
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

http::Request get(const QUrl& url, std::chrono::milliseconds limit = 5s) {
    http::Request request;
    request.method = "GET";
    request.url = url;
    request.limit = limit;
    return request;
}

// The failure's text, or "" when the exchange succeeded.
QString failureOf(http::Request request) {
    // Catches only ApiException; this includes the outcome-unknown texts that several tests
    // compare against. Any other exception escapes and fails the test.
    try {
        (void)harness::runTask(http::exchange(std::move(request)));
    } catch (const ApiException& e) {
        return e.message;
    }
    return QString();
}

// Closing idle connections on both sides of each test stops a connection pooled by one test from
// serving the next, and starts idleConnectionCount at zero.
class Transport : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        http::closeIdleConnections();
    }
    void TearDown() override {
        http::closeIdleConnections();
        harness::AppTest::TearDown();
    }
};

// An exchange that ends on its own (its caller went) hands its end over on the next turn of
// the event loop. The idle connections closed before that turn must not take the hand-over
// with them, or the one waiting on it waits forever: a map's last picture ending on the turn
// a save's answer came left the save's button busy.
TEST_F(Transport, AnExchangeEndedJustBeforeTheIdleConnectionsCloseStillReturns) {
    QTcpServer silent;  // takes the connection and never answers
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Deleted by hand below, which makes the exchange's caller go away.
    auto* caller = new QObject;
    auto exchanging = [&] {
        // The scope ties the exchange it creates to the caller.
        http::CallerScope scope(caller);
        return http::exchange(get(QUrl(QStringLiteral("http://127.0.0.1:%1/x").arg(silent.serverPort()))));
    }();
    // Lets the connection open and the request go out before the caller is deleted.
    harness::drainEvents(50);  // under way
    delete caller;
    // Closing the idle connections straight after the delete, before the next event-loop turn, is
    // the order this test checks.
    http::closeIdleConnections();
    bool ended = false;
    try {
        (void)harness::runTask(std::move(exchanging), 5s);
        ended = true;
    } catch (const http::Abandoned&) {
        ended = true;  // its caller went: the end it is owed
    } catch (const harness::Timeout&) {
    }
    EXPECT_TRUE(ended) << "the exchange never returned";
}

TEST_F(Transport, ReadsEveryFramingOfAnAnswer) {
    // About 6 KB of repeated text, which compresses well.
    const QByteArray text = QByteArray("{\"rows\":[") + QByteArray("1,").repeated(3000) + "2]}";
    const QByteArray gzip = compressed(text, MAX_WBITS + 16);
    const QByteArray zlib = compressed(text, MAX_WBITS);
    const QByteArray raw = compressed(text, -MAX_WBITS);
    // Does not shrink: inflated on a worker, as large answers are.
    QByteArray noise;
    // Fills 200 KiB (204800 bytes) with the top byte of each step of a recurrence, so the gzip
    // stays large.
    for (quint32 x = 1; noise.size() < 200 * 1024;) noise += char((x = x * 1103515245u + 12345u) >> 24);
    const QByteArray bigGzip = compressed(noise, MAX_WBITS + 16);
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
        bool close;
        int status;
        QByteArray body;
    };
    // Only the case without a length closes the connection, because that body ends at the close.
    const std::vector<Case> cases = {
        {"length, head and body cut anywhere",
         {"HTTP/1.1 201 Created\r\nContent-Le", "ngth: 11\r\n\r\nhello", " world"}, false, 201, "hello world"},
        {"chunks with extensions and trailers, cut inside the sizes",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5;x=1\r\nhel", "lo\r\n6\r", "\n world\r\n0\r\nX-T: 1\r\n\r\n"},
         false, 200, "hello world"},
        {"an interim answer first", {"HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok"}, false,
         200, "ok"},
        {"no length: the body runs until the close", {"HTTP/1.1 200 OK\r\n\r\nall of ", "it"}, true, 200, "all of it"},
        {"no content", {"HTTP/1.1 204 No Content\r\n\r\n"}, false, 204, ""},
        {"an error status is an answer", {"HTTP/1.1 422 Unprocessable\r\ncontent-length: 2\r\n\r\n{}"}, false, 422, "{}"},
        {"gzip", {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(gzip.size()) +
                      "\r\n\r\n" + gzip},
         false, 200, text},
        {"deflate as zlib", {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nContent-Length: " +
                                 QByteArray::number(zlib.size()) + "\r\n\r\n" + zlib},
         false, 200, text},
        {"deflate raw, chunked", {"HTTP/1.1 200 OK\r\nContent-Encoding: deflate\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                      QByteArray::number(raw.size(), 16) + "\r\n" + raw + "\r\n0\r\n\r\n"},
         false, 200, text},
        {"gzip inflated on a worker", {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                           QByteArray::number(bigGzip.size()) + "\r\n\r\n" + bigGzip},
         false, 200, noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh server for each case, so each case starts on a new connection.
        RawServer server;
        server.script = [&c](int, int) { return Reply{c.pieces, c.close}; };
        const http::Response answer = harness::runTask(http::exchange(get(server.url())));
        EXPECT_EQ(answer.status, c.status);
        EXPECT_EQ(answer.body, c.body);
    }
}

TEST_F(Transport, AnAnswerCutShortOrMalformedIsAFailureNeverAShortSuccess) {
    const QByteArray gzip = compressed("{\"ok\":true}", MAX_WBITS + 16);
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
        QString expected;
    };
    // A cut-off answer reads as a lost connection (kNoConnection), while an answer that arrived
    // but cannot be parsed reads as kClientFailure.
    const std::vector<Case> cases = {
        {"body cut after the head", {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"}, ApiException::kNoConnection},
        {"chunks cut before the last", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n"},
         ApiException::kNoConnection},
        {"head cut", {"HTTP/1.1 200 OK\r\nContent-"}, ApiException::kNoConnection},
        {"not HTTP", {"<html>welcome to the hotel</html>\r\n\r\n"}, ApiException::kClientFailure},
        {"two lengths", {"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc"},
         ApiException::kClientFailure},
        {"a length that is no number", {"HTTP/1.1 200 OK\r\nContent-Length: 1x\r\n\r\na"}, ApiException::kClientFailure},
        {"a chunk size that is no number", {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\nab\r\n0\r\n\r\n"},
         ApiException::kClientFailure},
        {"gzip cut short", {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: 8\r\n\r\n" + gzip.left(8)},
         ApiException::kClientFailure},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server;
        server.script = [&c](int, int) { return Reply{c.pieces, true}; };
        EXPECT_EQ(failureOf(get(server.url())), c.expected);
        // No broken or cut connection is kept for reuse.
        EXPECT_EQ(http::idleConnectionCount(), 0);
    }
}

TEST_F(Transport, KeepsAConnectionAliveOnlyWhenTheAnswerAllowsIt) {
    struct Case {
        const char* name;
        QByteArray head;
        // One connection means the client kept it and reused it for all three requests; three
        // means it opened a fresh one each time.
        int connections;  // for three requests one after another
    };
    const std::vector<Case> cases = {
        {"HTTP/1.1", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\n", 1},
        {"closed by the server", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\n", 3},
        {"HTTP/1.0", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\n", 3},
        {"HTTP/1.0 kept alive", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 2\r\n\r\n", 1},
        {"more bytes than the length", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\n\r\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server;
        // Appends "ok" to each head; with Content-Length: 1 the body is "o" and the "k" is an
        // extra byte left on the connection.
        server.script = [&c](int, int) { return Reply{{c.head + "ok"}}; };
        for (int i = 0; i < 3; ++i) {
            const http::Response answer = harness::runTask(http::exchange(get(server.url())));
            // Picks "o" for the one case whose head announces a single byte.
            EXPECT_EQ(answer.body, c.head.endsWith("1\r\n\r\n") ? QByteArray("o") : QByteArray("ok"));
        }
        EXPECT_EQ(server.requests, 3);
        EXPECT_EQ(server.connections, c.connections);
    }
}

TEST_F(Transport, ResendsOnceOnlyWhereAKeptConnectionWasFoundClosed) {
    // The server hangs up on the second request of every connection, as a server does on a
    // connection it timed out just as the request arrived.
    RawServer server;
    // Counts requests per connection, so the second request on any connection can be singled out.
    std::map<int, int> perConnection;
    server.script = [&](int, int connection) {
        return ++perConnection[connection] == 2 ? Reply::hangUp() : Reply::ok("ok");
    };
    // Request 1 is answered on connection 0. Request 2 hits connection 0 a second time, is hung up
    // on and is resent on connection 1. Request 3 is hung up on connection 1 and resent on
    // connection 2. That makes 3 connections and 5 requests.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(harness::runTask(http::exchange(get(server.url()))).body, "ok");
    // First on a new connection; then, each time, the kept one fails silently and a new one serves.
    EXPECT_EQ(server.connections, 3);
    EXPECT_EQ(server.requests, 5);

    // A new connection that ends with no answer: the server may have acted on the request.
    RawServer hangsUp;
    hangsUp.script = [](int, int) { return Reply::hangUp(); };
    http::Request sale = get(hangsUp.url());
    sale.method = "POST";
    sale.body = QByteArray("{\"reference\":\"r-1\"}");
    // A POST hung up on a fresh connection is not resent, and its outcome is reported as unknown.
    EXPECT_EQ(failureOf(sale), OutcomeUnknownError::kOutcomeUnknown);
    EXPECT_EQ(hangsUp.requests, 1);

    // A kept connection that fails after part of the answer arrived is not resent either.
    RawServer cuts;
    cuts.script = [](int request, int) {
        // Request 0 succeeds and leaves the connection kept; request 1 on that connection gets 4
        // of 9 body bytes and then a close.
        return request == 0 ? Reply::ok("ok") : Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\npart"}, true};
    };
    EXPECT_EQ(harness::runTask(http::exchange(get(cuts.url()))).body, "ok");
    EXPECT_EQ(failureOf(get(cuts.url())), ApiException::kNoConnection);
    EXPECT_EQ(cuts.requests, 2);
}

TEST_F(Transport, OpensAtMostSixConnectionsToAnOriginAndTimesOutTheWaiting) {
    RawServer server;
    server.script = [](int, int) { return Reply::ok("ok", 100); };
    std::vector<QCoro::Task<http::Response>> running;
    // All fourteen are created before any is awaited, so they compete for connections to the same
    // origin.
    for (int i = 0; i < 14; ++i) running.push_back(http::exchange(get(server.url())));
    for (auto& task : running) EXPECT_EQ(harness::runTask(std::move(task)).body, "ok");
    // The peak is exactly six connections open at once.
    EXPECT_EQ(server.mostOpen, 6);
    EXPECT_EQ(server.requests, 14);

    // Behind six slow answers, a request whose limit runs out while it waits is a time-out.
    server.script = [](int, int) { return Reply::ok("ok", 1000); };
    std::vector<QCoro::Task<http::Response>> slow;
    for (int i = 0; i < 6; ++i) slow.push_back(http::exchange(get(server.url())));
    // A seventh request waits behind six answers that each take 1 s; its 100 ms limit runs out
    // while it waits, which gives kTimeout.
    EXPECT_EQ(failureOf(get(server.url(), 100ms)), ApiException::kTimeout);
    for (auto& task : slow) EXPECT_EQ(harness::runTask(std::move(task)).body, "ok");
}

TEST_F(Transport, SendsTheRequestAsGiven) {
    QByteArray seen;
    QTcpServer echo;
    ASSERT_TRUE(echo.listen(QHostAddress::LocalHost));
    QObject::connect(&echo, &QTcpServer::newConnection, &echo, [&] {
        QTcpSocket* socket = echo.nextPendingConnection();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [&seen, socket] {
            seen += socket->readAll();
            // Answers only once the head and the whole JSON body have arrived, which the body's
            // closing brace marks.
            if (!seen.contains("\r\n\r\n") || !seen.endsWith("}")) return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        });
    });
    http::Request request;
    request.method = "PATCH";
    // The percent escapes are expected on the wire exactly as written here: %252E is not decoded,
    // and %D8%A7 is not re-encoded.
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/a%252Eb?q=%D8%A7&x=1").arg(echo.serverPort()));
    request.headers = {{"Accept", "application/json"}, {"X-Tenant-Subdomain", "demo"}};
    request.body = QByteArray("{\"a\":1}");
    EXPECT_EQ(harness::runTask(http::exchange(request)).status, 200);
    // Splitting on '\n' leaves each line's '\r' at its end, which is why the expected lines end in
    // "\r".
    const QList<QByteArray> lines = seen.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "PATCH /api/v1/a%252Eb?q=%D8%A7&x=1 HTTP/1.1\r");
    EXPECT_EQ(lines[1], "Host: 127.0.0.1:" + QByteArray::number(echo.serverPort()) + "\r");
    EXPECT_EQ(lines[2], "Accept: application/json\r");
    EXPECT_EQ(lines[3], "X-Tenant-Subdomain: demo\r");
    // Seven bytes for {"a":1}.
    EXPECT_TRUE(seen.contains("\r\nContent-Length: 7\r\n"));
    EXPECT_TRUE(seen.endsWith("\r\n\r\n{\"a\":1}"));
}

TEST_F(Transport, SpeaksTlsToAServerItTrustsAndKeepsTheConnection) {
    QTemporaryDir dir;
    const auto [cert, key] = fakestore::makeSelfSignedCert(dir.path().toStdString());
    fakestore::Server tls(cert, key);
    ASSERT_TRUE(tls.start());
    tls.on("*", ".*", [](const fakestore::Request& r) { return fakestore::Response::json({{"got", r.body}}); });

    http::Request request = get(QUrl(QString::fromStdString(tls.origin() + "/x")));
    request.method = "POST";
    request.body = QByteArray("sale");
    // The self-signed certificate is trusted only through extraCaPem.
    request.extraCaPem = {pem(cert)};
    for (int i = 0; i < 3; ++i) {
        const http::Response answer = harness::runTask(http::exchange(request));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "{\"got\":\"sale\"}");
    }
    EXPECT_EQ(tls.requests().size(), 3u);
    // All three POSTs used one TLS connection, which is left idle afterwards.
    EXPECT_EQ(http::idleConnectionCount(), 1);
}

}  // namespace

namespace {

// A server's answer that the counter must survive: each ends as a failure of the request and
// never as memory the program cannot get.
TEST_F(Transport, RefusesAnswersTooLargeToHold) {
    // 1 GiB of zeros, compressed to about a megabyte.
    QByteArray bomb;
    {
        // 1024 blocks of 1 MiB of zeros make 1 GiB of input, deflated through a 64 KiB output
        // buffer.
        z_stream stream{};
        ASSERT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, MAX_WBITS + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
        QByteArray zeros(1 << 20, '\0');
        char out[1 << 16];
        for (int block = 0; block < 1024; ++block) {
            stream.next_in = reinterpret_cast<Bytef*>(zeros.data());
            stream.avail_in = static_cast<uInt>(zeros.size());
            // Only the last block finishes the stream.
            const int flush = block == 1023 ? Z_FINISH : Z_NO_FLUSH;
            do {
                stream.next_out = reinterpret_cast<Bytef*>(out);
                stream.avail_out = sizeof out;
                deflate(&stream, flush);
                bomb.append(out, static_cast<qsizetype>(sizeof out - stream.avail_out));
            } while (stream.avail_out == 0);
        }
        deflateEnd(&stream);
    }
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
    };
    const std::vector<Case> cases = {
        {"a gzip bomb", {"HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " + QByteArray::number(bomb.size()) +
                             "\r\n\r\n" + bomb}},
        {"a body announced as 2^63-1 bytes and streamed",
         {"HTTP/1.1 200 OK\r\nContent-Length: 9223372036854775807\r\n\r\n", QByteArray(64 * 1024, 'x'),
          QByteArray(64 * 1024, 'x')}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server;
        // The connection stays open, so the client has to stop on the size alone.
        server.script = [&c](int, int) { return Reply{c.pieces, false}; };
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        // A 20 s limit gives the client enough time to reach its size cap before the request's
        // time limit.
        EXPECT_EQ(failureOf(get(server.url(), 20s)), ApiException::kClientFailure);
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        // Refused at the cap: not a gigabyte held.
        EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 300L * 1024) << "KiB";
    }
}

TEST_F(Transport, AnAnswerThatStopsComingEndsAtItsLimit) {
    // A body a byte at a time, each far inside the stall limit, for far longer than the limit.
    std::vector<QByteArray> trickle = {"HTTP/1.1 200 OK\r\nContent-Length: 120\r\n\r\n"};
    // 120 single bytes, which matches the announced Content-Length of 120.
    for (int i = 0; i < 120; ++i) trickle.push_back("x");
    struct Case {
        const char* name;
        bool untilHead;
        std::vector<QByteArray> pieces;  // then nothing, and the connection stays open
        int gapMs = 5;
        // 300 ms by default, which is shorter than the 400 ms request limit set below.
        std::chrono::milliseconds stallLimit = 300ms;
    };
    const std::vector<Case> cases = {
        {"no head", false, {}},
        {"a head and part of the body", false, {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"}},
        {"an upload's answer stalled after its head", true, {"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"}},
        {"an upload's endless chunks stalled", true, {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nab\r\n"}},
        {"an upload's answer trickled after its head", true, trickle, 50, 3s},
    };
    for (const Case& c : cases) {
        // A read says it ran out of time; a write that went out says the store may have done it.
        for (const QByteArray method : {"GET", "POST"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + method.toStdString());
            RawServer server;
            // Bytes come every 50 ms, well inside the 3 s stall limit, and take about 6 s in all,
            // yet the exchange is expected to fail.
            server.script = [&c](int, int) { return Reply{c.pieces, false, 0, c.gapMs}; };
            http::Request upload = get(server.url(), 400ms);
            upload.method = method;
            if (method == "POST") upload.body = QByteArray("{}");
            upload.limitUntilHead = c.untilHead;
            upload.stallLimit = c.stallLimit;
            // The same stall reads as kTimeout for a GET and as an unknown outcome for a POST.
            EXPECT_EQ(failureOf(upload), method == "GET" ? ApiException::kTimeout : OutcomeUnknownError::kOutcomeUnknown);
        }
    }
}

TEST_F(Transport, ResendsOnAKeptConnectionFoundClosedOnlyWhatIsSafeToRepeat) {
    struct Case {
        const char* name;
        QByteArray method;
        bool repeatable;
        bool resent;
    };
    const std::vector<Case> cases = {
        {"a read", "GET", false, true},
        {"a sale with its client reference", "POST", true, true},
        {"a change without one", "POST", false, false},
        {"a deletion", "DELETE", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawServer server;
        std::map<int, int> perConnection;
        server.script = [&](int, int connection) {
            return ++perConnection[connection] == 2 ? Reply::hangUp() : Reply::ok("ok");
        };
        // The first request opens the connection and leaves it kept; the server hangs up on the
        // connection's second request.
        EXPECT_EQ(harness::runTask(http::exchange(get(server.url()))).body, "ok");
        http::Request request = get(server.url());
        request.method = c.method;
        request.repeatable = c.repeatable;
        if (c.method == "POST") request.body = QByteArray("{\"client_reference\":\"r-1\"}");
        EXPECT_EQ(failureOf(request), c.resent ? QString() : OutcomeUnknownError::kOutcomeUnknown);
        // A resend adds a third request on a new connection.
        EXPECT_EQ(server.requests, c.resent ? 3 : 2);
    }
}

// Sent, and then no answer to read: a write the store may do twice says the store may have done
// it, whatever ended the exchange. A read and a write with its own client reference keep their
// texts, and a write that never went out is no unknown outcome.
TEST_F(Transport, AWriteSentAndThenUnansweredIsToldAsAnUnknownOutcome) {
    struct Case {
        const char* name;
        Reply reply;
        QString read;  // what a read, or a write carrying its client reference, fails with
    };
    const std::vector<Case> cases = {
        {"the connection closed after sending", Reply::hangUp(), ApiException::kNoConnection},
        {"no answer within the limit", Reply{{}, false}, ApiException::kTimeout},
        {"the answer cut short", Reply{{"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhalf"}, true},
         ApiException::kNoConnection},
        {"a page that is no HTTP", Reply{{"<html>welcome to the hotel</html>\r\n\r\n"}, true},
         ApiException::kClientFailure},
    };
    struct Kind {
        QByteArray method;
        bool repeatable;
        bool atStake;
    };
    // atStake is true exactly for the writes that are not marked repeatable.
    const std::vector<Kind> kinds = {{"GET", false, false},  {"POST", true, false},  {"POST", false, true},
                                     {"PUT", false, true},   {"PATCH", false, true}, {"DELETE", false, true}};
    for (const Case& c : cases) {
        for (const Kind& k : kinds) {
            SCOPED_TRACE(std::string(c.name) + ", " + k.method.toStdString() + (k.repeatable ? " with a reference" : ""));
            RawServer server;
            server.script = [&c](int, int) { return c.reply; };
            http::Request request = get(server.url(), 400ms);
            request.method = k.method;
            request.repeatable = k.repeatable;
            if (k.method != "GET") request.body = QByteArray("{\"amount\":5}");
            try {
                (void)harness::runTask(http::exchange(std::move(request)));
                ADD_FAILURE() << "answered";
            } catch (const OutcomeUnknownError& e) {
                EXPECT_TRUE(k.atStake);
                // An unknown outcome carries no status code.
                EXPECT_FALSE(e.statusCode.has_value());
            } catch (const ApiException& e) {
                EXPECT_FALSE(k.atStake);
                EXPECT_EQ(e.message, c.read);
            }
            // No kind of request is resent after a fresh connection fails, so the server sees
            // exactly one request.
            EXPECT_EQ(server.requests, 1);  // the server had it, once
        }
    }

    // Never sent: refused, or given up while it waited for a connection.
    QUrl refused;
    {
        RawServer gone;
        // When gone goes out of scope its listener closes, so this address refuses connections.
        refused = gone.url();
    }
    http::Request write = get(refused);
    write.method = "POST";
    write.body = QByteArray("{}");
    // A write that was never sent is reported as a lost connection, not as an unknown outcome.
    EXPECT_EQ(failureOf(write), ApiException::kNoConnection);

    RawServer busy;
    busy.script = [](int, int) { return Reply::ok("ok", 1000); };
    std::vector<QCoro::Task<http::Response>> slow;
    // Six slow reads occupy every connection slot to the origin.
    for (int i = 0; i < 6; ++i) slow.push_back(http::exchange(get(busy.url())));
    write = get(busy.url(), 100ms);
    write.method = "POST";
    write.body = QByteArray("{}");
    // The POST runs out of time while it waits for a slot, which gives kTimeout.
    EXPECT_EQ(failureOf(write), ApiException::kTimeout);
    for (auto& task : slow) EXPECT_EQ(harness::runTask(std::move(task)).body, "ok");
    // Six requests shows that the POST never reached the server.
    EXPECT_EQ(busy.requests, 6);
}

// A server that breaks the protocol is a broken server, not a broken network: it is never
// told as "check the internet".
TEST_F(Transport, AHeadNoServerSendsIsABrokenServerNotABrokenNetwork) {
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
    };
    const std::vector<Case> cases = {
        {"a header line of a mebibyte",
         {"HTTP/1.1 200 OK\r\nX-Filler: " + QByteArray(1 << 20, 'a') + "\r\nContent-Length: 2\r\n\r\nok"}},
        {"a head of a hundred kibibytes in short lines",
         {"HTTP/1.1 200 OK\r\n" + QByteArray("X-A: b\r\n").repeated(12000) + "Content-Length: 2\r\n\r\nok"}},
        {"interim answers without end", {QByteArray("HTTP/1.1 100 Continue\r\n\r\n").repeated(1000)}},
        {"a switch of protocols no one asked for",
         {"HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n\r\n\x81\x02ok"}},
    };
    for (const Case& c : cases) {
        for (const QByteArray method : {"GET", "POST"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + method.toStdString());
            RawServer server;
            server.script = [&c](int, int) { return Reply{c.pieces, true}; };
            http::Request request = get(server.url());
            request.method = method;
            if (method == "POST") request.body = QByteArray("{}");
            // As with the stalls, a GET fails as a client failure and a POST as an unknown
            // outcome.
            EXPECT_EQ(failureOf(request),
                      method == "GET" ? ApiException::kClientFailure : OutcomeUnknownError::kOutcomeUnknown);
            EXPECT_EQ(http::idleConnectionCount(), 0);
        }
    }
}

TEST_F(Transport, AKeptConnectionDroppedSilentlyIsNotUsedPastItsIdleAge) {
    // The first connection answers once and then nothing, as one a router forgot without a
    // word; a new connection answers.
    qputenv("KAVREL_HTTP_IDLE_AGE_MS", "1000");
    RawServer server;
    int served = 0;
    server.script = [&served](int, int connection) {
        // Connection 0 answers its first request; any later request on it gets nothing, and the
        // connection stays open.
        if (connection == 0 && served++ > 0) return Reply{{}, false, 0};
        return Reply::ok("ok");
    };
    EXPECT_EQ(harness::runTask(http::exchange(get(server.url()))).body, "ok");
    // Waits 2.5 s, well past the 1 s idle age.
    harness::runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(2500ms); }());
    // On the forgotten connection it would wait its whole limit.
    EXPECT_EQ(failureOf(get(server.url(), 2s)), QString());
    EXPECT_EQ(server.connections, 2);
    qunsetenv("KAVREL_HTTP_IDLE_AGE_MS");
}

TEST_F(Transport, ARedirectIsAnAnswerNotFollowed) {
    RawServer server;
    server.script = [](int, int) {
        return Reply{{"HTTP/1.1 302 Found\r\nLocation: /elsewhere\r\nContent-Length: 0\r\n\r\n"}};
    };
    http::Request sale = get(server.url(QStringLiteral("/api/v1/dashboard/pos/transactions")));
    sale.method = "POST";
    sale.repeatable = true;
    sale.body = QByteArray("{\"client_reference\":\"r-1\"}");
    const http::Response answer = harness::runTask(http::exchange(sale));
    // The 302 comes back as the response, with its Location header, and is not followed.
    EXPECT_EQ(answer.status, 302);
    EXPECT_EQ(answer.header("location"), "/elsewhere");
    EXPECT_EQ(server.requests, 1);
}

TEST_F(Transport, AbandonsTheRequestOfACallerThatWent) {
    RawServer server;
    server.script = [](int, int) { return Reply::ok("ok", 500); };
    auto* page = new QObject();
    // The caller is deleted at 50 ms, well before the answer due at 500 ms.
    QTimer::singleShot(50, page, [page] { delete page; });
    http::Request request = get(server.url());
    request.caller = page;
    // The request abandoned for its caller fails as a lost connection.
    EXPECT_EQ(failureOf(request), ApiException::kNoConnection);
    // The connection it was on is closed, not left with an answer on its way.
    EXPECT_EQ(http::idleConnectionCount(), 0);
}

// A proxy for "CONNECT host:port": it opens the tunnel and then passes bytes both ways.
class ConnectProxy {
public:
    // The first line of each head the proxy received, in order.
    QList<QByteArray> asked;

    ConnectProxy() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* client = server_.nextPendingConnection()) tunnel(client);
        });
    }
    QByteArray url() const { return "http://127.0.0.1:" + QByteArray::number(server_.serverPort()); }

private:
    void tunnel(QTcpSocket* client) {
        auto head = std::make_shared<QByteArray>();
        // upstream is a child of client, so it is deleted along with the client.
        auto* upstream = new QTcpSocket(client);
        QObject::connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
        // When the target closes, the client's connection to the proxy is closed too.
        QObject::connect(upstream, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        QObject::connect(upstream, &QTcpSocket::readyRead, client, [client, upstream] { client->write(upstream->readAll()); });
        // The tunnel is confirmed to the client only after the target connection is up.
        QObject::connect(upstream, &QTcpSocket::connected, client, [client] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        });
        QObject::connect(client, &QTcpSocket::readyRead, client, [this, client, upstream, head] {
            // Once upstream has started connecting, client bytes are passed straight through;
            // before that, they build up the CONNECT head.
            if (upstream->state() != QAbstractSocket::UnconnectedState) {
                upstream->write(client->readAll());
                return;
            }
            *head += client->readAll();
            const qsizetype end = head->indexOf("\r\n\r\n");
            if (end < 0) return;
            const QByteArray line = head->left(head->indexOf("\r\n"));
            asked << line;
            const QList<QByteArray> parts = line.split(' ');
            const QList<QByteArray> hostPort = parts.value(1).split(':');
            // Anything other than "CONNECT host:port" gets the connection closed.
            if (parts.value(0) != "CONNECT" || hostPort.size() != 2) {
                client->disconnectFromHost();
                return;
            }
            upstream->connectToHost(QString::fromLatin1(hostPort[0]), hostPort[1].toUShort());
        });
    }

    QTcpServer server_;
};

TEST_F(Transport, GoesThroughTheProxyTheEnvironmentNames) {
    QTemporaryDir dir;
    const auto [cert, key] = fakestore::makeSelfSignedCert(dir.path().toStdString());
    fakestore::Server tls(cert, key);
    ASSERT_TRUE(tls.start());
    tls.on("*", ".*", [](const fakestore::Request&) { return fakestore::Response::json({{"ok", true}}); });
    ConnectProxy proxy;
    // Saves and clears no_proxy in both spellings, so they cannot exempt the loopback address from
    // the proxy; they are restored below if they were set.
    const QByteArray noProxy = qgetenv("no_proxy"), noProxyUpper = qgetenv("NO_PROXY");
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    qputenv("https_proxy", proxy.url());

    http::Request request = get(QUrl(QString::fromStdString(tls.origin() + "/x")));
    request.extraCaPem = {pem(cert)};
    EXPECT_EQ(failureOf(request), QString());
    // Closes the tunnel connection before the proxy variable is removed, so no later exchange
    // reuses it.
    http::closeIdleConnections();

    qunsetenv("https_proxy");
    if (!noProxy.isEmpty()) qputenv("no_proxy", noProxy);
    if (!noProxyUpper.isEmpty()) qputenv("NO_PROXY", noProxyUpper);
    ASSERT_EQ(proxy.asked.size(), 1);
    // The proxy was asked for a tunnel to the loopback address.
    EXPECT_TRUE(proxy.asked[0].startsWith("CONNECT 127.0.0.1:")) << proxy.asked[0].toStdString();
    EXPECT_EQ(tls.requests().size(), 1u);
}

TEST_F(Transport, RefusesACertificateOfAnotherHostWithItsOwnTextAndLogsWhy) {
    // The log must be initialised here, because this test reads the log file afterwards.
    harness::runTask(DesktopLog::init());
    QTemporaryDir dir;
    const auto [cert, key] = fakestore::makeSelfSignedCert(dir.path().toStdString(), "DNS:other.example");
    fakestore::Server tls(cert, key);
    ASSERT_TRUE(tls.start());
    tls.on("*", ".*", [](const fakestore::Request&) { return fakestore::Response::json({{"ok", true}}); });

    http::Request sale = get(QUrl(QString::fromStdString(tls.origin() + "/api/v1/sales?q=secret-term")));
    sale.method = "POST";
    sale.headers = {{"Authorization", "Bearer token-123"}};
    sale.body = QByteArray("{\"total\":\"body-456\"}");
    sale.extraCaPem = {pem(cert)};  // trusted, yet for another name
    EXPECT_EQ(failureOf(sale), http::kUnsafeConnection);
    // The request never reached the server.
    EXPECT_TRUE(tls.requests().empty());

    QFile log(DesktopLog::filePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    const QByteArray text = log.readAll();
    EXPECT_TRUE(text.contains("POST https://127.0.0.1:")) << text.toStdString();
    // The log names the host that the certificate does not cover.
    EXPECT_TRUE(text.contains("127.0.0.1'")) << text.toStdString();  // the name the certificate lacks
    // The log never contains the token, the body or the query string.
    for (const char* secret : {"token-123", "body-456", "secret-term"}) EXPECT_FALSE(text.contains(secret)) << secret;
}

}  // namespace

namespace {

// Downloads from elsewhere (pictures, the news feed, a reply's picture) go through the same
// facility, with their own rules: redirects followed but never from https to http, and only
// where the caller allows; a cap on the size; progress; nothing delivered to a caller gone.
class Downloads : public Transport {
protected:
    void SetUp() override {
        Transport::SetUp();
        const auto paths = fakestore::makeSelfSignedCert(dir.path().toStdString());
        cert = paths.first;
        tls = std::make_unique<fakestore::Server>(paths.first, paths.second);
        ASSERT_TRUE(tls->start());
        ASSERT_TRUE(plain.start());
        // The plain server answers any GET; it serves as a trap for an https-to-http redirect.
        plain.on("GET", "/.*", [](const fakestore::Request&) { return fakestore::Response::text("plain", 200); });
        tls->on("GET", "/picture", [](const fakestore::Request&) { return fakestore::Response::text("picture", 200); });
        // 300000 bytes with a Content-Length, and the same body as chunks with no length.
        tls->on("GET", "/big", [](const fakestore::Request&) { return fakestore::Response::text(std::string(300000, 'x'), 200); });
        tls->on("GET", "/stream", [](const fakestore::Request&) {
            fakestore::Response r = fakestore::Response::text(std::string(300000, 'x'), 200);
            r.chunked = true;  // no length announced
            return r;
        });
        tls->on("GET", "/slow", [](const fakestore::Request&) {
            fakestore::Response r = fakestore::Response::text("late", 200);
            // The answer comes after 2 s.
            r.delayMs = 2000;
            return r;
        });
        tls->on("GET", "/to-http", [this](const fakestore::Request&) { return redirect(plain.origin() + "/x"); });
        tls->on("GET", "/to-https", [this](const fakestore::Request&) { return redirect(tls->origin() + "/picture"); });
    }
    // Builds a 302 with an empty body and the target in its Location header.
    static fakestore::Response redirect(const std::string& to) {
        fakestore::Response r = fakestore::Response::text("", 302);
        r.headers.emplace_back("Location", to);
        return r;
    }
    // Builds a fetch on the TLS server that trusts the test certificate.
    net::Fetch fetch(const std::string& path) {
        net::Fetch f;
        f.url = QUrl(QString::fromStdString(tls->origin() + path));
        f.extraCaPem = {pem(cert)};
        return f;
    }

    QTemporaryDir dir;
    std::string cert;
    std::unique_ptr<fakestore::Server> tls;
    fakestore::Server plain;
};

TEST_F(Downloads, FollowOnlyRedirectsNoLessSafeAndStopAtTheirCaps) {
    struct Case {
        const char* name;
        std::string path;
        std::function<bool(const QUrl&)> allow;
        qint64 maxBytes;
        std::chrono::milliseconds limit;
        net::Fetched::End end;
        QByteArray body;
    };
    const std::vector<Case> cases = {
        {"a picture", "/picture", nullptr, -1, 0ms, net::Fetched::End::Done, "picture"},
        {"a redirect to https", "/to-https", nullptr, -1, 0ms, net::Fetched::End::Done, "picture"},
        {"a redirect to http", "/to-http", nullptr, -1, 0ms, net::Fetched::End::Failed, ""},
        {"a redirect the caller refuses", "/to-https", [](const QUrl&) { return false; }, -1, 0ms,
         net::Fetched::End::Failed, ""},
        {"larger than announced", "/big", nullptr, 1000, 0ms, net::Fetched::End::TooLarge, ""},
        {"larger as it arrives", "/stream", nullptr, 1000, 0ms, net::Fetched::End::TooLarge, ""},
        {"past its limit", "/slow", nullptr, -1, 300ms, net::Fetched::End::TimedOut, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        net::Fetch f = fetch(c.path);
        f.allowRedirect = c.allow;
        f.maxBytes = c.maxBytes;
        f.limit = c.limit;
        const net::Fetched got = harness::runTask(net::download(std::move(f)));
        EXPECT_EQ(got.end, c.end) << got.error.toStdString();
        EXPECT_EQ(got.body, c.body);
    }
    // The http server was never contacted, not even by the redirect the caller allowed.
    EXPECT_TRUE(plain.requests().empty());  // never from https to http
}

// A picture's download has an idle limit: slower than a real rate for that long, it ends,
// whether nothing arrives or a byte now and then.
TEST_F(Downloads, EndWhenTheyTrickleSlowerThanARealRate) {
    RawServer trickling;
    trickling.script = [](int, int) {
        Reply reply{{"HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 60\r\n\r\n"}, false, 0, 100};
        // Sixty bytes at 100 ms intervals is ten bytes a second, which stays slower than the 1 s
        // idle limit's idea of a real rate for longer than that limit.
        for (int i = 0; i < 60; ++i) reply.pieces.push_back("x");  // ten bytes a second, for six seconds
        return reply;
    };
    struct Case {
        const char* name;
        net::Fetch fetch;
        net::Fetched::End end;
    };
    // The trickle server is plain HTTP, so this fetch needs no certificate.
    net::Fetch slow;
    slow.url = trickling.url();
    slow.idleLimit = 1s;
    // /big arrives all at once over TLS, with the same 1 s idle limit.
    net::Fetch quick = fetch("/big");
    quick.idleLimit = 1s;
    const Case cases[] = {
        {"a trickle", slow, net::Fetched::End::TimedOut},
        {"a picture arriving at a real pace", quick, net::Fetched::End::Done},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const net::Fetched got = harness::runTask(net::download(c.fetch));
        EXPECT_EQ(got.end, c.end) << got.error.toStdString();
    }
}

TEST_F(Downloads, ReportProgressAndTellNoCallerThatWent) {
    std::vector<std::pair<qint64, qint64>> seen;
    net::Fetch f = fetch("/big");
    f.progress = [&seen](qint64 received, qint64 total) { seen.emplace_back(received, total); };
    EXPECT_EQ(harness::runTask(net::download(std::move(f))).body.size(), 300000);
    ASSERT_FALSE(seen.empty());
    // The last report is received equal to total, both 300000.
    EXPECT_EQ(seen.back(), std::make_pair(qint64(300000), qint64(300000)));

    // Clears the connection left idle by the /big fetch, so the final count reflects only the
    // abandoned fetch.
    http::closeIdleConnections();
    auto* page = new QObject();
    bool told = false;
    net::Fetch slow = fetch("/slow");
    const std::unique_ptr<net::FetchJob> job =
        net::facility()->fetch(std::move(slow), page, [&told](net::Fetched) { told = true; });
    QTimer::singleShot(50, [page] { delete page; });
    // Waits 2.5 s, past the 2 s /slow answer, so a delivery would have happened by now.
    harness::runTask([]() -> QCoro::Task<> { co_await QCoro::sleepFor(2500ms); }());
    EXPECT_FALSE(told);
    // Stopped, not run to its end: its connection is not kept for another.
    EXPECT_EQ(http::idleConnectionCount(), 0);
}

}  // namespace
