// The network plugin: the program's HTTP client, on libcurl's multi interface driven by the
// window's event loop (a socket notifier per socket libcurl watches, one timer for its
// time-outs), with no thread of its own. libcurl keeps the connections per origin, speaks
// HTTP/1.1 or HTTP/2 (as the server offers), TLS against the system's trust store, gzip and
// deflate, and the proxy of the environment; the rules of the program stay here: the single
// retry, the size caps, the time limits, the error texts and the abandoned requests.
//
// Qt's network access manager hands every request to a thread of its own and back and reads
// each answer's head a byte per system call; for the counter's queued sales that was most of
// the cost of a sale. libcurl costs about as much as a bare client.
#include <QObject>

#include "plugins/network/network_internal.h"

namespace {

class Network final : public net::Facility {
public:
    QCoro::Task<net::Exchanged> exchange(http::Request request) override { return kavrel_net::send(std::move(request)); }
    void closeIdleConnections() override { kavrel_net::multi::closeIdle(); }
    int idleConnectionCount() override { return kavrel_net::multi::idleCount(); }
    std::unique_ptr<net::FetchJob> fetch(net::Fetch fetch, QObject* context,
                                         std::function<void(net::Fetched)> done) override {
        return kavrel_net::startFetch(std::move(fetch), context, std::move(done));
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static Network network;
    return static_cast<net::Facility*>(&network);
}
