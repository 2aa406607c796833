#pragma once

// Who a read is for. A read (GET or HEAD) started while a CallerScope lives carries its
// caller; when that object goes before the answer (its page closed), the request is taken off
// the network at once and the awaiting task fails with http::Abandoned (core/http_transport.h),
// which the kit shows to nobody. Writes carry no caller: the store may act on one whatever
// the client does, and its answer still keeps the services' books (change notices, the
// queue of sales); only the page's own steps after it see that the page is gone.
//
// The kit sets the scope where a page's work starts (a load view's fetch, a paged list's next
// page, a submitted action), so screens pass nothing. Work shared by several pages (a cached
// load every page awaits) starts under CallerScope(nullptr), so that no one page's going
// abandons it for the others.

#include <QObject>
#include <QPointer>
#include <functional>
#include <utility>

namespace http {

class CallerScope {
public:
    // nullptr: the reads started meanwhile belong to nobody.
    explicit CallerScope(QObject* caller);
    ~CallerScope();
    CallerScope(const CallerScope&) = delete;
    CallerScope& operator=(const CallerScope&) = delete;

    // The caller of the innermost scope alive, or none.
    static QObject* current();

private:
    QPointer<QObject> outer_;
};

// Calls `start` (which starts a task and returns it at its first wait) with `caller` as the
// caller of the reads it starts.
template <typename Start, typename... Args>
decltype(auto) startedBy(QObject* caller, Start&& start, Args&&... args) {
    const CallerScope scope(caller);
    return std::invoke(std::forward<Start>(start), std::forward<Args>(args)...);
}

}  // namespace http
