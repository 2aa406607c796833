#pragma once

#include <QString>
#include <functional>

#include "core/json.h"

class QWidget;

// In-app coaching. It watches API responses to notice when a coached page's task
// succeeds or keeps failing.
class Coach {
public:
    // Sets the API client's response observer.
    static void install();
    static void onResponse(const QString& method, const QString& path, int status);
    // Called when the user chooses to play a lesson offered in a nudge.
    static inline std::function<void(QWidget* context, const Json& lesson)> onPlay;
};

namespace page_help {
// Opens a lesson's video link (https only).
void playTutorial(const Json& lesson);
}  // namespace page_help
