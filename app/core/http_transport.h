#pragma once

// The program's own HTTP/1.1 client for the store and central APIs: kept-alive connections
// per origin (TLS through the system's trust store), on the window's thread. It lives in the
// network plugin (platform/network.h), loaded with the first request.

#include <QCoroTask>

#include "platform/network.h"

namespace http {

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
