#pragma once

#include <QVariant>
#include <QWidget>
#include <functional>
#include <map>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The body of a question or notice shown with app_sheet::showAppDialog: a title, a
// message (plain text) or any content, and a row of actions at the end. Every action
// closes the dialog with its value; Enter presses the last one added (the confirming one).
class AlertDialog : public QWidget {
    Q_OBJECT
public:
    enum class ActionKind {
        Text,        // text button in the primary colour
        DangerText,  // text button in red
        Filled,      // filled primary button
        Danger,      // filled red button
        Outlined,
    };

    explicit AlertDialog(const QString& title, const QString& message = {},
                         QWidget* parent = nullptr);

    // Replaces the message with any content.
    void setContent(QWidget* content);
    // Adds an action after the ones already there; it closes the dialog with `value`.
    QPushButton* addAction(const QString& text, const QVariant& value,
                           ActionKind kind = ActionKind::Text);

    // `action` closes the dialog only when `missing` gives no text; otherwise the dialog stays
    // with what was typed and says what is missing under its content.
    void requireFor(QPushButton* action, std::function<QString()> missing);

    QLabel* titleLabel() const { return title_; }
    QLabel* messageLabel() const { return message_; }

private:
    QVBoxLayout* column_;
    QLabel* title_;
    QLabel* message_;
    QWidget* content_ = nullptr;
    QHBoxLayout* actions_;
    QLabel* missing_;
    std::map<QPushButton*, std::function<QString()>> checks_;
};
