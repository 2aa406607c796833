#pragma once

#include <QString>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/json.h"

// The one error of every server call: a text ready to show the user, and the HTTP
// status when an answer came (none for transport failures and for answers that a
// service rejects itself).
class ApiException : public std::exception {
public:
    explicit ApiException(QString message, std::optional<int> statusCode = std::nullopt);
    const char* what() const noexcept override { return what_.c_str(); }

    QString message;
    std::optional<int> statusCode;

    // No answer came.
    static inline const QString kNoConnection = QStringLiteral("تعذّر الاتصال بالخادم — تحقق من الإنترنت.");
    static inline const QString kTimeout = QStringLiteral("انتهت مهلة الاتصال — حاول مجدداً.");
    static inline const QString kClientFailure = QStringLiteral("تعذّر الاتصال بالخادم — حاول مجدداً.");
    // A store address that is not one DNS label never becomes part of a host name.
    static inline const QString kInvalidSubdomain =
        QStringLiteral("عنوان المتجر غير صالح — استخدم حروفًا إنجليزية صغيرة وأرقامًا وشرطات فقط.");

    // The error for an answer outside 200-299: the server's message (or the first field
    // error) when it holds Arabic letters, else the fixed text for the status.
    static ApiException forAnswer(int status, const Json& envelope);

    // True when the text holds a letter of the Arabic block (U+0600 to U+06FF).
    static bool hasArabic(const QString& text);

private:
    std::string what_;
};

// A write that reached the store and whose answer never came (the connection closed after
// sending, a time-out, a gateway's or a portal's page in its place): the store may have acted
// on it. The program never repeats it by itself; the user is told to check before repeating.
// Writes that carry a client reference (sales, debt payments) stay safe to send again.
class OutcomeUnknownError : public ApiException {
public:
    explicit OutcomeUnknownError(std::optional<int> statusCode = std::nullopt)
        : ApiException(kOutcomeUnknown, statusCode) {}

    static inline const QString kOutcomeUnknown =
        QStringLiteral("لم يصل ردّ الخادم، وربما سُجّلت العملية. تحقّق منها قبل أن تعيدها، حتى لا تُسجَّل مرتين.");
};

// A one-time code asked for too soon: wait retryAfter seconds. Not an ApiException, so
// callers of the code calls catch both.
class OtpCooldownException : public std::exception {
public:
    OtpCooldownException(QString message, int retryAfter);
    const char* what() const noexcept override { return what_.c_str(); }

    QString message;
    int retryAfter = 0;

    static inline const QString kDefaultMessage = QStringLiteral("انتظر قليلًا قبل طلب رمز جديد.");

private:
    std::string what_;
};

struct StoreOption {
    QString subdomain;
    QString name;
    bool operator==(const StoreOption&) const = default;
};

// A sign-in identifier that belongs to several stores; the caller signs in again with
// the chosen store's subdomain.
class ChooseStoreException : public std::exception {
public:
    explicit ChooseStoreException(std::vector<StoreOption> stores) : stores(std::move(stores)) {}
    const char* what() const noexcept override { return "choose a store"; }

    std::vector<StoreOption> stores;
};

// An error of the program itself (not a server's answer) whose text is written for the
// user: shown as it is, never replaced by a general failure text.
class UserFacingError : public std::exception {
public:
    explicit UserFacingError(QString text) : message(std::move(text)), what_(message.toStdString()) {}
    const char* what() const noexcept override { return what_.c_str(); }

    QString message;

private:
    std::string what_;
};

// A failure on this device: its own files, not the server.
class LocalDataError : public UserFacingError {
public:
    using UserFacingError::UserFacingError;
};
