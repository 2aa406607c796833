#pragma once

#include <QWidget>
#include <functional>

class QPushButton;

// In place of content that failed to load: the offline mascot, the message and a
// "إعادة المحاولة" button that runs the retry action.
class ErrorRetry : public QWidget {
    Q_OBJECT
public:
    ErrorRetry(const QString& message, std::function<void()> onRetry, QWidget* parent = nullptr);

    QPushButton* retryButton() const { return button_; }
    // A second, smaller line under the message (what to do about it); none when empty.
    void setHint(const QString& hint);
    // Raised: the message and the button stand at the top of the room rather than in its
    // middle (a room as tall as a scrolling page's pane).
    void setRaised(bool raised);

private:
    QPushButton* button_;
    class QVBoxLayout* column_ = nullptr;
    class QVBoxLayout* outer_ = nullptr;
    class QLabel* hint_ = nullptr;
};
