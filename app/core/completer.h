#pragma once

#include <QCoreApplication>
#include <QCoroTask>
#include <QMetaObject>
#include <coroutine>
#include <memory>
#include <optional>
#include <vector>

namespace async {

// A result that some later event supplies (a page popped, a sheet closed). Any number
// of coroutines may wait for it; they resume on the event loop, never inside complete().
template <typename T>
class Completer {
public:
    Completer() : s_(std::make_shared<State>()) {}

    void complete(T value) {
        if (s_->done) return;
        s_->done = true;
        s_->value = std::move(value);
        auto waiters = std::move(s_->waiters);
        s_->waiters.clear();
        for (auto h : waiters) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    bool isDone() const { return s_->done; }

    // Not a coroutine itself: the frame holds only its own copy of the state.
    QCoro::Task<T> wait() const { return waitOn(s_); }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    // Holds a plain pointer (the waiting frame keeps the state alive): GCC 12 may destroy
    // a co_await operand twice, which must never touch a reference count.
    struct Awaiter {
        State* s;
        bool await_ready() const noexcept { return s->done; }
        void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    static QCoro::Task<T> waitOn(std::shared_ptr<State> s) {
        if (!s->done) {
            Awaiter awaiter{s.get()};
            co_await awaiter;
        }
        T value = *s->value;
        co_return value;
    }

    std::shared_ptr<State> s_;
};

}  // namespace async
