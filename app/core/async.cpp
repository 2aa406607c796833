/*
 * Reports exceptions that no caller caught. guard awaits a task and passes any exception to
 * reportUncaught, which turns it into text through describe. That text goes to the installed
 * handler, or to a warning log when none is set.
 */
#include "core/async.h"

#include <QDebug>

namespace async {

namespace {
UncaughtHandler& handlerSlot() {
    static UncaughtHandler h;
    return h;
}
}  // namespace

void setUncaughtHandler(UncaughtHandler handler) { handlerSlot() = std::move(handler); }

QString describe(std::exception_ptr error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("unknown error");
}

void reportUncaught(std::exception_ptr error) {
    const QString text = describe(error);
    auto& h = handlerSlot();
    if (h) {
        // An exception thrown by the handler is swallowed, so reporting never throws out of guard.
        try {
            h(text, QString());
        } catch (...) {
        }
    } else {
        qWarning().noquote() << "Unhandled:" << text;
    }
}

namespace detail {
QCoro::Task<> guard(QCoro::Task<> task) {
    try {
        co_await std::move(task);
    } catch (...) {
        reportUncaught(std::current_exception());
    }
}
}  // namespace detail

}  // namespace async
