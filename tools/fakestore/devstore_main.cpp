// devstore: serves the seeded store on 127.0.0.1 for the demo and end-to-end runs.

#include "fakestore/fakestore.h"
#include "fakestore/seeded_pos.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string_view>

namespace {

int usage() {
  std::fprintf(stderr, "usage: devstore [--port N]   (default 8787; 0 picks a free port)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int port = 8787;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view value;
    if (arg == "--port" && i + 1 < argc) {
      value = argv[++i];
    } else if (arg.rfind("--port=", 0) == 0) {
      value = arg.substr(7);
    } else {
      return usage();
    }
    const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), port);
    if (ec != std::errc{} || ptr != value.data() + value.size() || port < 0 || port > 65535) return usage();
  }

  // Signals are taken by sigwait below; every server thread inherits the mask.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  // SIGUSR1 cuts the counter's network and brings it back, so that selling offline and the
  // sync that follows can be tried without losing the store's memory.
  sigaddset(&stopSignals, SIGUSR1);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  fakestore::Server server;
  fakestore::SeededStore store(server);
  // The demo is one shop: the counter sells, and the labels print, what the product list shows.
  fakestore::pos::shareCatalogue(store.state());
  std::mutex printing;
  store.setCodeSink([&printing](const std::string& channel, const std::string& destination, const std::string& code) {
    // Stands in for the WhatsApp message or e-mail that would carry the code.
    std::lock_guard lk(printing);
    std::cout << "code for " << destination << " (" << channel << "): " << code << std::endl;
  });
  if (!server.start(port)) {
    std::fprintf(stderr, "devstore: cannot listen on 127.0.0.1:%d: %s\n", port, std::strerror(errno));
    return 1;
  }
  {
    std::lock_guard lk(printing);
    std::cout << "devstore listening on " << server.origin() << "\n"
              << "sign in with " << fakestore::SeededStore::kOwnerEmail << " / " << fakestore::SeededStore::kPassword
              << "\n"
              << "cut or restore the counter's network with: kill -USR1 " << getpid() << std::endl;
  }

  bool cut = false;
  for (;;) {
    int signal = 0;
    sigwait(&stopSignals, &signal);
    if (signal != SIGUSR1) break;
    cut = !cut;
    fakestore::pos::NetworkFaults faults;
    faults.down = cut;
    fakestore::pos::setNetwork(store.state(), faults);
    std::lock_guard lk(printing);
    std::cout << (cut ? "devstore: the counter's network is cut (kill -USR1 again to restore it)"
                      : "devstore: the counter's network is back")
              << std::endl;
  }
  server.stop();
  return 0;
}
