#pragma once

// Benchmarks measure whole calls from a plain main, with no window: a task is driven to its
// end by a local event loop, which only a benchmark may do (the app never blocks on one).

#include <QCoroTask>
#include <QEventLoop>
#include <exception>
#include <optional>

namespace bench_support {

template <typename T>
T runToEnd(QCoro::Task<T> task) {
    QEventLoop loop;
    std::optional<T> result;
    std::exception_ptr error;
    auto driver = [&]() -> QCoro::Task<> {
        try {
            result.emplace(co_await std::move(task));
        } catch (...) {
            error = std::current_exception();
        }
        loop.quit();
    };
    auto running = driver();
    if (!result && !error) loop.exec();
    if (error) std::rethrow_exception(error);
    return std::move(*result);
}

inline void runToEnd(QCoro::Task<> task) {
    auto wrapped = [](QCoro::Task<> t) -> QCoro::Task<int> {
        co_await std::move(t);
        co_return 0;
    };
    (void)runToEnd(wrapped(std::move(task)));
}

}  // namespace bench_support
