#pragma once

// The program's own HTTP/1.1 client for the store and central APIs: kept-alive connections
// per origin (TLS through the system's trust store), on the window's thread. Qt's network
// access manager hands every request to a thread of its own and back, and reads each answer's
// head a byte per system call; for the counter's queued sales that was most of the cost of a
// sale. Pictures from elsewhere still go through Qt's manager.

#include <QByteArray>
#include <QCoroTask>
#include <QUrl>
#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace http {

using Headers = std::vector<std::pair<QByteArray, QByteArray>>;

struct Request {
    QByteArray method;
    QUrl url;
    Headers headers;                 // sent in this order, after Host
    std::optional<QByteArray> body;  // none: no body and no length
    std::chrono::milliseconds limit{30000};
    bool limitUntilHead = false;  // the limit ends when the answer's head arrives
};

// An answer with a status; transport failures never get this far.
struct Response {
    int status = 0;
    QByteArray body;  // decompressed when the server compressed it
    Headers headers;  // in arrival order, names as sent

    // The first value of that header, case-insensitively; empty when absent.
    QByteArray header(const QByteArray& name) const;
};

// Sends the request and reads the whole answer. Throws ApiException: kNoConnection when no
// server answered (refused, unreachable, an untrusted certificate, a connection closed before
// the answer was whole), kTimeout when the limit ran out, kClientFailure for what cannot be
// sent (another scheme) or read (a malformed answer).
//
// A kept-alive connection the server closed while it lay idle is found out only by using it:
// when such a connection ends without a byte of answer, the request goes once more on a new
// connection. Never on a new connection that ends that way: the server may have acted on it.
QCoro::Task<Response> exchange(Request request);

// Closes the idle connections (a test that changes servers, or the application's end).
void closeIdleConnections();

// The connections lying idle, for every origin.
int idleConnectionCount();

}  // namespace http
