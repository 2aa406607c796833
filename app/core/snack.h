#pragma once

#include <QColor>
#include <QString>
#include <optional>

// Short messages at the bottom of the window, one at a time, in the order asked.
namespace common {

struct SnackOptions {
    std::optional<QColor> background;  // ink when none
    bool bold = false;
    int durationMs = 4000;
};

void showAppSnack(const QString& text, SnackOptions options = {});
// A failure: red background.
void showErrorSnack(const QString& text);

// Snacks still waiting or showing (for tests).
int pendingSnackCount();
QString currentSnackText();

}  // namespace common
