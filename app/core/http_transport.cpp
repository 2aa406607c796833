#include "core/http_transport.h"

#include "core/api_exception.h"
#include "core/completer.h"
#include "core/desktop_log.h"
#include "platform/network.h"
#include "core/plugin_loader.h"

namespace http {

namespace {

// Where the request went, without its query: the log keeps no search term, token or body.
QString target(const QByteArray& method, const QUrl& url) {
    return QString::fromLatin1(method) + QLatin1Char(' ') +
           url.toString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

// A read only: a write may be acted on by the store whatever the client does, and its answer
// keeps the services' books.
bool mayAbandon(const Request& request) { return request.method == "GET" || request.method == "HEAD"; }

// A write that the store may act on more than once: no read, and no client reference of its own.
bool mayDoTwice(const Request& request) { return !mayAbandon(request) && !request.repeatable; }

QPointer<QObject>& currentCaller() {
    static QPointer<QObject> caller;
    return caller;
}

}  // namespace

CallerScope::CallerScope(QObject* caller) : outer_(currentCaller()) { currentCaller() = caller; }

CallerScope::~CallerScope() { currentCaller() = outer_; }

QObject* CallerScope::current() { return currentCaller().data(); }

QCoro::Task<Response> exchange(Request request) {
    if (!request.caller && mayAbandon(request)) request.caller = CallerScope::current();
    net::Facility* network = net::facility();
    if (!network) throw ApiException(ApiException::kNoConnection);
    // Kept to name a failure in the log (both are shared, not copied).
    const QByteArray method = request.method;
    const QUrl url = request.url;
    const bool atStake = mayDoTwice(request);
    net::Exchanged out = co_await network->exchange(std::move(request));
    // An abandoned read failed nothing: its caller is gone.
    if (out.fault != net::Fault::None && out.fault != net::Fault::Cancelled)
        DesktopLog::write(QStringLiteral("http %1 failed: %2").arg(target(method, url), out.error));
    // Sent, and then no answer to read, however that came about: the store may have acted on it,
    // and "no connection" would invite the user to do it again.
    const bool lost = out.fault == net::Fault::NoConnection || out.fault == net::Fault::Timeout ||
                      out.fault == net::Fault::Protocol;
    if (lost && atStake && out.sent) throw OutcomeUnknownError();
    switch (out.fault) {
        case net::Fault::None:
            break;
        case net::Fault::Timeout:
            throw ApiException(ApiException::kTimeout);
        case net::Fault::Protocol:
            throw ApiException(ApiException::kClientFailure);
        case net::Fault::Certificate:
            throw ApiException(kUnsafeConnection);
        case net::Fault::Cancelled:
            throw Abandoned();
        case net::Fault::NoConnection:
            throw ApiException(ApiException::kNoConnection);
    }
    co_return std::move(out.response);
}

void closeIdleConnections() {
    if (net::Facility* network = net::loadedFacility()) network->closeIdleConnections();
}

int idleConnectionCount() {
    net::Facility* network = net::loadedFacility();
    return network ? network->idleConnectionCount() : 0;
}

}  // namespace http

namespace net {

Facility* facility() {
    static bool told = false;
    auto* network = static_cast<Facility*>(plugins::load(kPlugin));
    if (!network && !told) {
        told = true;
        DesktopLog::write(QStringLiteral("plugin %1 missing: %2").arg(QLatin1String(kPlugin), whyMissing()));
    }
    return network;
}

Facility* loadedFacility() { return static_cast<Facility*>(plugins::loaded(kPlugin)); }

QString whyMissing() { return plugins::whyMissing(kPlugin); }

QCoro::Task<Fetched> download(Fetch fetch) {
    Facility* network = facility();
    if (!network) {
        Fetched missing;
        missing.error = whyMissing();
        co_return missing;
    }
    async::Completer<Fetched> ended;
    std::function<void(Fetched)> done = [ended](Fetched out) mutable { ended.complete(std::move(out)); };
    const std::unique_ptr<FetchJob> job = network->fetch(std::move(fetch), nullptr, std::move(done));
    co_return co_await ended.wait();
}

}  // namespace net
