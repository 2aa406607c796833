#pragma once

#include <QCoroFuture>
#include <QCoroTask>
#include <QFuture>

namespace async {

// The value a worker made, moved out of its future. Awaiting a QFuture itself copies its
// result on the awaiting thread, and the original is freed there too when the future goes:
// for a large page or a whole catalogue that is a stall of the window's thread.
template <typename T>
QCoro::Task<T> takeResult(QFuture<T> future) {
    QFuture<void> finished(future);
    co_await finished;
    co_return future.takeResult();
}

}  // namespace async
