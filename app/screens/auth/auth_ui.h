#pragma once

#include <QPushButton>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

#include "widgets/card_frame.h"

class BusyPulse;
class QLabel;
class QLineEdit;
class QTimer;
class QVBoxLayout;

// Small pieces shared by the sign-in, reset and registration pages.
namespace auth_ui {

// The app's logo, rounded, `size` pixels square.
QLabel* logo(int size);
// A plain-text label in the theme's font.
QLabel* text(const QString& text, double px, int weight, const QColor& color,
             Qt::Alignment align = Qt::AlignLeading | Qt::AlignVCenter, bool wrap = true);
// A line for field messages, hidden while empty.
QLabel* errorLine(const QString& objectName);
void setError(QLabel* line, const std::optional<QString>& message);
// A line edit written left to right (identifiers, e-mail, codes, passwords).
QLineEdit* ltrField(const QString& objectName, const QString& hint, const QString& icon = {});
// Adds the eye button that shows or hides the password of `fields` (the first one carries it).
void addPasswordToggle(QLineEdit* field, QList<QLineEdit*> alsoToggled = {});
// A flat link-like text button.
QPushButton* link(const QString& text, const QString& objectName);
// A page bar with the back arrow and a title; the arrow pops the page's navigator.
QWidget* appBar(QWidget* page, QLabel** titleOut);
// The content column of a page: centred, scrollable, at most `maxWidth` wide.
QWidget* centredScroll(QWidget* content, int maxWidth = 420);

// The general text for a failure that is not a server's answer.
QString generalFailure();

// The first page of the signed-in role: the sales counter for a cashier, else the shell.
QWidget* homeForRole();

}  // namespace auth_ui

// A filled button that shows the small white busy pulse instead of its label.
class BusyButton : public QPushButton {
    Q_OBJECT
public:
    BusyButton(const QString& text, const QString& objectName, QWidget* parent = nullptr);
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }
    void setLabel(const QString& text);
    QString label() const { return label_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    BusyPulse* pulse_;
    bool busy_ = false;
};

// A rounded box that reports a tap anywhere on it.
class TapCard : public CardFrame {
    Q_OBJECT
public:
    explicit TapCard(QWidget* parent = nullptr);

Q_SIGNALS:
    void tapped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressed_ = false;
};

// The resend countdown of the one-time-code screens: whole seconds left, lowered once a
// second against the app clock until 0.
class ResendCountdown : public QObject {
    Q_OBJECT
public:
    explicit ResendCountdown(QObject* parent = nullptr);

    // Any running countdown is dropped first.
    void start(int seconds);
    void stop();
    int secondsLeft() const { return left_; }
    bool isRunning() const;

    // How often the count is refreshed (tests make it short and move the app clock).
    static inline std::chrono::milliseconds tickInterval{1000};

Q_SIGNALS:
    void changed(int secondsLeft);

private:
    void tick();

    QTimer* timer_;
    qint64 deadlineMs_ = 0;
    int left_ = 0;
};
