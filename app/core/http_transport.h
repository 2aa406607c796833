#pragma once

// The program's HTTP client for the store and central APIs (libcurl on the window's thread:
// kept-alive connections per origin, TLS against the system's trust store). It lives in the
// network plugin (platform/network.h), loaded with the first request.

#include <QCoroTask>
#include <QString>

#include "core/api_exception.h"
#include "core/http_transport_caller.h"
#include "platform/network.h"

namespace http {

// The failure's text when the server's certificate was refused: what answered may not be the
// store (a network that intercepts, or a device whose date is wrong).
inline const QString kUnsafeConnection = QStringLiteral("الاتصال غير آمن — تحقق من تاريخ الجهاز ووقته أو من الشبكة.");

// A read abandoned because its caller went (CallerScope): nobody is left to tell. It reads as
// "no connection" to code that knows no better.
class Abandoned : public ApiException {
public:
    Abandoned() : ApiException(kNoConnection) {}
};

// Sends the request and reads the whole answer. Throws ApiException: kNoConnection when no
// server answered (refused, unreachable, a proxy that failed, a connection closed before the
// answer was whole), Abandoned when the caller went first, http::kUnsafeConnection when the server's certificate was
// refused, kTimeout when the limit ran out, kClientFailure for what cannot be sent (another
// scheme) or read (a malformed or oversized answer, a broken head). A write without a client
// reference of its own that went out and then failed any of these ways throws
// OutcomeUnknownError instead: the store may have acted on it. Every failure is logged with
// its reason, never with the token or a body.
//
// A kept-alive connection the server closed while it lay idle is found out only by using it:
// when such a connection ends without a byte of answer, a request that is safe to repeat (a
// read, or one carrying its own client reference) goes once more on another connection; any
// other fails, as a request on a new connection that ends that way: the server may have acted.
//
// A read without a caller of its own takes the current CallerScope's.
QCoro::Task<Response> exchange(Request request);

// Closes the idle connections (a test that changes servers, or the application's end).
void closeIdleConnections();

// The connections lying idle, for every origin.
int idleConnectionCount();

}  // namespace http
