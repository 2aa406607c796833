#pragma once

#include <QCoroTask>
#include <QString>
#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

#include "core/api_exception.h"

// Turns an awaited task into a value or a failure, so a screen writes one `if` instead of a
// ladder of catch blocks:
//
//     auto call = OrdersService::list(page);
//     auto listing = async::attempt(std::move(call));
//     auto answer = co_await std::move(listing);
//     if (!self) co_return;
//     if (!answer) co_return showError(answer.error());
//     use(*answer);
namespace async {

// The text shown for a failure that is not a server's answer.
inline const QString kGeneralFailure = QStringLiteral("حدث خطأ غير متوقع — حاول مرة أخرى.");

// What failed: the text to show (the server's message for an ApiException, the program's
// own text for a UserFacingError, the general failure text for anything else), the HTTP
// status when an answer came, and the exception.
struct Failure {
    QString message;
    std::optional<int> status;
    std::exception_ptr error;
    bool fromServer = false;  // an ApiException: its message is the one to show
    bool forUser = false;     // a UserFacingError: its message is the one to show too
    QString detail;           // for the log: the exception's what(), or "unknown"

    // The exception as an `E` when it is one: for an outcome that is not a failure to the
    // screen (a cooldown, say) without a catch block.
    template <typename E>
    std::optional<E> as() const {
        if (!error) return std::nullopt;
        try {
            std::rethrow_exception(error);
        } catch (const E& e) {
            return e;
        } catch (...) {
        }
        return std::nullopt;
    }

    // The failure of the exception being handled now.
    static Failure current() {
        Failure f;
        f.error = std::current_exception();
        try {
            std::rethrow_exception(f.error);
        } catch (const ApiException& e) {
            f.message = e.message;
            f.status = e.statusCode;
            f.fromServer = true;
            f.detail = QString::fromUtf8(e.what());
        } catch (const UserFacingError& e) {
            f.message = e.message;
            f.forUser = true;
            f.detail = QString::fromUtf8(e.what());
        } catch (const std::exception& e) {
            f.message = kGeneralFailure;
            f.detail = QString::fromUtf8(e.what());
        } catch (...) {
            f.message = kGeneralFailure;
            f.detail = QStringLiteral("unknown");
        }
        return f;
    }
};

template <typename T>
class [[nodiscard]] Attempt {
public:
    Attempt(T value) : value_(std::move(value)) {}
    Attempt(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    T& operator*() { return *value_; }
    const T& operator*() const { return *value_; }
    T* operator->() { return &*value_; }
    const T* operator->() const { return &*value_; }
    T& value() { return *value_; }
    // The message to show; empty when it succeeded.
    const QString& error() const { return failure_.message; }
    const Failure& failure() const { return failure_; }

private:
    std::optional<T> value_;
    Failure failure_;
};

template <>
class [[nodiscard]] Attempt<void> {
public:
    Attempt() = default;
    Attempt(Failure failure) : failed_(true), failure_(std::move(failure)) {}

    bool ok() const { return !failed_; }
    explicit operator bool() const { return ok(); }
    const QString& error() const { return failure_.message; }
    const Failure& failure() const { return failure_; }

private:
    bool failed_ = false;
    Failure failure_;
};

// Awaits `task`; its value, or the failure it ended with.
template <typename T>
QCoro::Task<Attempt<T>> attempt(QCoro::Task<T> task) {
    Failure failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            co_return Attempt<void>();
        } else {
            co_return Attempt<T>(co_await std::move(task));
        }
    } catch (...) {
        failure = Failure::current();
    }
    co_return Attempt<T>(std::move(failure));
}

}  // namespace async
