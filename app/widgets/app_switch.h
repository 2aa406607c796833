#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

class QVariantAnimation;

// The app's on/off switch. It is controlled: it shows the value it is given and reports
// the user's wish through the change handler; the owner stores the value and calls
// setValue(). Without a handler it is disabled (drawn at 45 %).
class AppSwitch : public QWidget {
    Q_OBJECT
public:
    using Handler = std::function<void(bool)>;

    explicit AppSwitch(bool value = false, Handler onChanged = {}, QWidget* parent = nullptr);

    bool value() const { return value_; }
    // The thumb runs to the new value over 420 ms; the same value changes nothing.
    void setValue(bool value);
    void setOnChanged(Handler onChanged);
    bool isInteractive() const { return static_cast<bool>(onChanged_); }
    void setActiveColor(const QColor& color);

    // Thumb position 0 (off) .. 1 (on) after the curve, and the press stretch 0..1.
    double thumbProgress() const;
    double pressProgress() const;
    // Where the thumb's left edge sits on the track, in pixels from the track's left.
    double thumbLeft() const;
    bool isAnimating() const;

    // Asks for the opposite value (what a tap does); nothing without a handler.
    void toggle();
    // Press feedback driven from outside (the list row around the switch).
    void setPressed(bool pressed);

    QSize sizeHint() const override { return QSize(59, 48); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void runPosition(double to);

    bool value_;
    Handler onChanged_;
    QColor active_;
    QVariantAnimation* pos_;
    QVariantAnimation* press_;
    double posValue_;
    bool forwardCurve_ = true;  // the curve of the run in progress, kept until it ends
};

// A list row with a title, an optional subtitle and an AppSwitch at its end. A tap
// anywhere on the row asks for the opposite value, once.
class AppSwitchListTile : public QWidget {
    Q_OBJECT
public:
    AppSwitchListTile(const QString& title, bool value, AppSwitch::Handler onChanged = {},
                      const QString& subtitle = {}, QWidget* parent = nullptr);

    AppSwitch* appSwitch() const { return switch_; }
    void setValue(bool value);
    void setOnChanged(AppSwitch::Handler onChanged);
    void setDense(bool dense);
    void setContentPadding(const QMargins& padding);
    void setActiveColor(const QColor& color);
    void setSubtitle(const QString& subtitle);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    AppSwitch* switch_;
    class QLabel* title_;
    class QLabel* subtitle_;
    bool pressed_ = false;
};
