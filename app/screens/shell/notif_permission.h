#pragma once

#include <QCoroTask>
#include <optional>

class QWidget;

// Whether the program may alert the merchant about new orders. This desktop system always
// allows it, so the reminder below never shows here; its rule still holds wherever the
// answer is no.
class NotifPermission {
public:
    static constexpr qint64 kReminderGapMs = 259'200'000;  // 72 hours
    static constexpr int kMaxReminders = 3;

    static QCoro::Task<bool> isGranted();
    static QCoro::Task<bool> request();
    // Reminds at most three times in the installation's life, never twice within 72 hours.
    static QCoro::Task<> maybeAskInContext(QWidget* context);
    // The reminder dialog; the answer of request() when the user chose to enable.
    static QCoro::Task<bool> promptEnable(QWidget* context);

    // Tests: what isGranted and request answer (none: the platform's answer).
    static void setAnswerForTest(std::optional<bool> granted);
};
