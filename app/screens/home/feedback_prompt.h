#pragma once

#include <QCoroTask>
#include <chrono>

class QWidget;

// Asks for a public testimonial at most once per program run, when the service says one
// is due. The home dashboard starts it without waiting.
class FeedbackPrompt {
public:
    static QCoro::Task<> maybeShow(QWidget* context);
    // Pause between the service's answer and the sheet.
    static inline std::chrono::milliseconds delay{1400};
    static void resetForTest();

private:
    static QCoro::Task<> ask(QWidget* context);
};
