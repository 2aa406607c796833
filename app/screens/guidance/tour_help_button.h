#pragma once

#include <QPushButton>
#include <QString>
#include <functional>
#include <vector>

// A page's own tour: the steps a page describes for its parts. On this platform the runner
// shows nothing, so the button has no visible effect.
namespace page_tour {

struct Step {
    QWidget* target = nullptr;
    QString title;
    QString text;
    bool above = false;  // the card's place: below the target unless asked
};
Step tourStep(QWidget* target, const QString& title, const QString& text, bool above = false);
// Hands the steps to the runner under the page's tour key; completes at once.
void run(const QString& tourKey, const std::vector<Step>& steps, bool force);

}  // namespace page_tour

class TourHelpButton : public QPushButton {
    Q_OBJECT
public:
    explicit TourHelpButton(std::function<void()> action, QWidget* parent = nullptr);
};
