#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <memory>

// Work started without waiting goes through here, so that no exception is ever
// lost or reaches std::terminate: it is reported to the uncaught-error hook.
namespace async {

using UncaughtHandler = std::function<void(const QString& error, const QString& stack)>;

// Installs the process-wide hook for uncaught asynchronous errors.
void setUncaughtHandler(UncaughtHandler handler);

// Reports an exception (or an unknown failure) to the hook.
void reportUncaught(std::exception_ptr error);

// Text of an exception: what() for std::exception, a fixed text otherwise.
QString describe(std::exception_ptr error);

namespace detail {
QCoro::Task<> guard(QCoro::Task<> task);
template <typename T>
QCoro::Task<> guardValue(QCoro::Task<T> task) {
    try {
        (void)co_await std::move(task);
    } catch (...) {
        reportUncaught(std::current_exception());
    }
}
}  // namespace detail

// Lets the task run to its end on its own; its failure goes to the hook.
inline void spawn(QCoro::Task<> task) { detail::guard(std::move(task)); }

template <typename T>
void spawn(QCoro::Task<T> task) {
    detail::guardValue(std::move(task));
}

// Runs a coroutine callable now without waiting. A lambda's captures live in the
// lambda object, not in the coroutine frame, so the object is kept alive on the heap
// until the coroutine ends.
template <typename F>
void run(F f) {
    auto holder = std::make_shared<F>(std::move(f));
    spawn([](std::shared_ptr<F> h) -> QCoro::Task<> { (void)co_await (*h)(); }(holder));
}

}  // namespace async
