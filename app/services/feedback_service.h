#pragma once

#include <QCoroTask>
#include <QString>
#include <utility>
#include <vector>

#include "core/json.h"

// Whether a testimonial is due, and the reasons offered in the account-deletion survey.
struct FeedbackState {
    bool testimonialDue = false;
    std::vector<std::pair<QString, QString>> deletionReasons;  // (key, label)

    // The reasons used when the server sends none.
    static std::vector<std::pair<QString, QString>> builtInReasons();
    // Throws DecodeError when "deletion_reasons" is present but not a list.
    static FeedbackState fromJson(const Json& j);
};

class FeedbackService {
public:
    static QCoro::Task<FeedbackState> state();
    // The server's thank-you text.
    static QCoro::Task<QString> submit(QString authorName, QString body, int rating);
    static QCoro::Task<> later();
};
