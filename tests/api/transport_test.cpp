// The program's HTTP client against a server that writes raw bytes: how answers are framed and
// decoded, when a connection is kept, reused, retried or given up, and how many are opened.

#include <QHostAddress>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <zlib.h>

#include "core/api_exception.h"
#include "core/http_transport.h"
#include "fakestore/fakestore.h"
#include "support/harness.h"

using namespace std::chrono_literals;

namespace {

// What the server does with one request.
struct Reply {
    std::vector<QByteArray> pieces;  // written one after another, a few milliseconds apart
    bool close = false;              // close the connection after the last piece
    int delayMs = 0;                 // before the first piece

    static Reply hangUp() { return Reply{{}, true, 0}; }  // closes with no answer at all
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
    int connections = 0;
    int requests = 0;
    int open = 0;
    int mostOpen = 0;

    RawServer() {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* socket = server_.nextPendingConnection()) accept(socket);
        });
    }

    QUrl url(const QString& path = QStringLiteral("/x")) const {
        return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path));
    }

private:
    void accept(QTcpSocket* socket) {
        const int index = connections++;
        mostOpen = std::max(mostOpen, ++open);
        auto buffer = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            --open;
            socket->deleteLater();
        });
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, index] {
            *buffer += socket->readAll();
            for (;;) {
                const qsizetype end = buffer->indexOf("\r\n\r\n");
                if (end < 0) return;
                qsizetype length = 0;
                for (const QByteArray& line : buffer->left(end).split('\n')) {
                    if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
                }
                if (buffer->size() < end + 4 + length) return;
                buffer->remove(0, end + 4 + length);
                answer(socket, script(requests++, index));
            }
        });
    }

    void answer(QTcpSocket* socket, const Reply& reply) {
        QPointer<QTcpSocket> guard(socket);
        int at = reply.delayMs;
        for (const QByteArray& piece : reply.pieces) {
            QTimer::singleShot(at, socket, [guard, piece] {
                if (guard) guard->write(piece), guard->flush();
            });
            at += 5;
        }
        if (reply.close) {
            QTimer::singleShot(at, socket, [guard] {
                if (guard) guard->disconnectFromHost();
            });
        }
    }

    QTcpServer server_;
};

QByteArray compressed(const QByteArray& data, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(data.size()))), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    out.truncate(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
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
    try {
        (void)harness::runTask(http::exchange(std::move(request)));
    } catch (const ApiException& e) {
        return e.message;
    }
    return QString();
}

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

TEST_F(Transport, ReadsEveryFramingOfAnAnswer) {
    const QByteArray text = QByteArray("{\"rows\":[") + QByteArray("1,").repeated(3000) + "2]}";
    const QByteArray gzip = compressed(text, MAX_WBITS + 16);
    const QByteArray zlib = compressed(text, MAX_WBITS);
    const QByteArray raw = compressed(text, -MAX_WBITS);
    // Does not shrink: inflated on a worker, as large answers are.
    QByteArray noise;
    for (quint32 x = 1; noise.size() < 200 * 1024;) noise += char((x = x * 1103515245u + 12345u) >> 24);
    const QByteArray bigGzip = compressed(noise, MAX_WBITS + 16);
    struct Case {
        const char* name;
        std::vector<QByteArray> pieces;
        bool close;
        int status;
        QByteArray body;
    };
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
        EXPECT_EQ(http::idleConnectionCount(), 0);
    }
}

TEST_F(Transport, KeepsAConnectionAliveOnlyWhenTheAnswerAllowsIt) {
    struct Case {
        const char* name;
        QByteArray head;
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
        server.script = [&c](int, int) { return Reply{{c.head + "ok"}}; };
        for (int i = 0; i < 3; ++i) {
            const http::Response answer = harness::runTask(http::exchange(get(server.url())));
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
    std::map<int, int> perConnection;
    server.script = [&](int, int connection) {
        return ++perConnection[connection] == 2 ? Reply::hangUp() : Reply::ok("ok");
    };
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
    EXPECT_EQ(failureOf(sale), ApiException::kNoConnection);
    EXPECT_EQ(hangsUp.requests, 1);

    // A kept connection that fails after part of the answer arrived is not resent either.
    RawServer cuts;
    cuts.script = [](int request, int) {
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
    for (int i = 0; i < 14; ++i) running.push_back(http::exchange(get(server.url())));
    for (auto& task : running) EXPECT_EQ(harness::runTask(std::move(task)).body, "ok");
    EXPECT_EQ(server.mostOpen, 6);
    EXPECT_EQ(server.requests, 14);

    // Behind six slow answers, a request whose limit runs out while it waits is a time-out.
    server.script = [](int, int) { return Reply::ok("ok", 1000); };
    std::vector<QCoro::Task<http::Response>> slow;
    for (int i = 0; i < 6; ++i) slow.push_back(http::exchange(get(server.url())));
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
            if (!seen.contains("\r\n\r\n") || !seen.endsWith("}")) return;
            socket->write("HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n");
        });
    });
    http::Request request;
    request.method = "PATCH";
    request.url = QUrl(QStringLiteral("http://127.0.0.1:%1/api/v1/a%252Eb?q=%D8%A7&x=1").arg(echo.serverPort()));
    request.headers = {{"Accept", "application/json"}, {"X-Tenant-Subdomain", "demo"}};
    request.body = QByteArray("{\"a\":1}");
    EXPECT_EQ(harness::runTask(http::exchange(request)).status, 200);
    const QList<QByteArray> lines = seen.split('\n');
    ASSERT_GE(lines.size(), 4);
    EXPECT_EQ(lines[0], "PATCH /api/v1/a%252Eb?q=%D8%A7&x=1 HTTP/1.1\r");
    EXPECT_EQ(lines[1], "Host: 127.0.0.1:" + QByteArray::number(echo.serverPort()) + "\r");
    EXPECT_EQ(lines[2], "Accept: application/json\r");
    EXPECT_EQ(lines[3], "X-Tenant-Subdomain: demo\r");
    EXPECT_TRUE(seen.contains("\r\nContent-Length: 7\r\n"));
    EXPECT_TRUE(seen.endsWith("\r\n\r\n{\"a\":1}"));
}

TEST_F(Transport, SpeaksTlsToAServerItTrustsAndKeepsTheConnection) {
    QTemporaryDir dir;
    const auto [cert, key] = fakestore::makeSelfSignedCert(dir.path().toStdString());
    fakestore::Server tls(cert, key);
    ASSERT_TRUE(tls.start());
    tls.on("*", ".*", [](const fakestore::Request& r) { return fakestore::Response::json({{"got", r.body}}); });
    const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
    QSslConfiguration trusting = before;
    trusting.addCaCertificates(QSslCertificate::fromPath(QString::fromStdString(cert)));
    QSslConfiguration::setDefaultConfiguration(trusting);

    http::Request request = get(QUrl(QString::fromStdString(tls.origin() + "/x")));
    request.method = "POST";
    request.body = QByteArray("sale");
    for (int i = 0; i < 3; ++i) {
        const http::Response answer = harness::runTask(http::exchange(request));
        EXPECT_EQ(answer.status, 200);
        EXPECT_EQ(answer.body, "{\"got\":\"sale\"}");
    }
    EXPECT_EQ(tls.requests().size(), 3u);
    EXPECT_EQ(http::idleConnectionCount(), 1);
    QSslConfiguration::setDefaultConfiguration(before);
}

}  // namespace
