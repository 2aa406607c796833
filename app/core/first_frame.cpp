/*
 * Keeps one shared Completer as the gate. hold() creates it, and release() takes it out and
 * completes it, so held() turns false at once while waiters in passed() resume on the event loop.
 * settle() spawns the write while held, else awaits it.
 */
#include "core/first_frame.h"

#include <memory>
#include <utility>

#include "core/async.h"
#include "core/completer.h"

namespace first_frame {

namespace {
std::shared_ptr<async::Completer<bool>>& gate() {
    static std::shared_ptr<async::Completer<bool>> g;
    return g;
}
}  // namespace

void hold() {
    if (!gate()) gate() = std::make_shared<async::Completer<bool>>();
}

void release() {
    if (auto g = std::exchange(gate(), nullptr)) g->complete(true);
}

bool held() { return gate() != nullptr; }

QCoro::Task<> passed() {
    if (auto g = gate()) (void)co_await g->wait();
}

QCoro::Task<> settle(QCoro::Task<bool> write) {
    if (held()) {
        async::spawn(std::move(write));
        co_return;
    }
    (void)co_await std::move(write);
}

}  // namespace first_frame
