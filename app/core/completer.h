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

    QCoro::Task<T> wait() const {
        auto s = s_;
        if (!s->done) co_await Awaiter{s};
        co_return *s->value;
    }

private:
    struct State {
        bool done = false;
        std::optional<T> value;
        std::vector<std::coroutine_handle<>> waiters;
    };
    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return s->done; }
        void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
        void await_resume() const noexcept {}
    };
    std::shared_ptr<State> s_;
};

}  // namespace async
