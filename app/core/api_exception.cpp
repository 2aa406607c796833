/*
 * Turns a failed server answer into one ApiException with text for the user. forAnswer takes the
 * envelope's "message", or instead the first entry of the first field in "errors" when that is a
 * non-empty array. An empty result falls back to a fixed text for the status. Any text without
 * Arabic letters is logged and swapped for a second fixed text keyed by the same status.
 */
#include "core/api_exception.h"

#include <QDebug>

#include "core/formatters.h"

ApiException::ApiException(QString message, std::optional<int> statusCode)
    : message(std::move(message)), statusCode(statusCode), what_(this->message.toStdString()) {}

// Each UTF-16 unit is checked against the basic Arabic block only, so a text whose letters all lie
// in other Arabic blocks counts as foreign.
bool ApiException::hasArabic(const QString& text) {
    for (const QChar c : text) {
        if (c.unicode() >= 0x0600 && c.unicode() <= 0x06FF) return true;
    }
    return false;
}

namespace {

// The fixed text when the answer carried no message.
QString textWithoutMessage(int status) {
    switch (status) {
        case 401: return QStringLiteral("انتهت الجلسة — سجّل الدخول مجدداً.");
        case 403: return QStringLiteral("ليست لديك صلاحية لهذه العملية.");
        case 404: return QStringLiteral("العنصر غير موجود.");
        case 422: return QStringLiteral("بيانات غير صالحة.");
        default: return QStringLiteral("خطأ غير متوقع (") + QString::number(status) + QStringLiteral(").");
    }
}

// The fixed text that stands in for a message the user could not read.
QString textForForeignMessage(int status) {
    switch (status) {
        case 401: return QStringLiteral("انتهت الجلسة — سجّل الدخول مجدداً.");
        case 403: return QStringLiteral("ليست لديك صلاحية لهذه العملية.");
        case 404: return QStringLiteral("لم نعثر على المطلوب — حاول تحديث الصفحة.");
        case 422: return QStringLiteral("توجد بيانات ناقصة أو غير صحيحة — راجعها وحاول مرة أخرى.");
        case 429: return QStringLiteral("طلبات كثيرة متتالية — انتظر قليلًا ثم حاول مجددًا.");
        default:
            // Statuses without their own case split at 500: 503 gets the server-fault text, while
            // 400 or 409 get the general one.
            return status >= 500 ? QStringLiteral("حدث عطل لدينا — حاول بعد قليل.")
                                 : QStringLiteral("حدث خطأ غير متوقع — حاول بعد قليل.");
    }
}

}  // namespace

// Example: status 422 with message "Invalid" and errors {"name":["Required"]} gives "Required". It
// holds no Arabic, so it is logged and becomes the 422 text of textForForeignMessage.
ApiException ApiException::forAnswer(int status, const Json& envelope) {
    QString message = formatters::asString(json::field(envelope, "message"));
    const Json& errors = json::field(envelope, "errors");
    if (errors.is_object() && !errors.empty()) {
        const Json& first = errors.begin().value();
        if (first.is_array() && !first.empty()) message = formatters::asString(first.front());
    }
    // Every text of textWithoutMessage holds Arabic letters, so this fallback passes the check
    // below and is kept.
    if (message.isEmpty()) message = textWithoutMessage(status);
    if (!hasArabic(message)) {
        qDebug().noquote() << QStringLiteral("ApiException ") + QString::number(status) +
                                  QStringLiteral(": ") + message;
        message = textForForeignMessage(status);
    }
    return ApiException(message, status);
}

OtpCooldownException::OtpCooldownException(QString message, int retryAfter)
    : message(std::move(message)), retryAfter(retryAfter), what_(this->message.toStdString()) {}
