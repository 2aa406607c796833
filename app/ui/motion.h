#pragma once

#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

// The app's motion vocabulary: its curves, one paint effect that every transition
// uses, and the two wrappers that give cards their tactile feel.
namespace motion {

// A cubic Bézier easing through (0, 0), (x1, y1), (x2, y2), (1, 1).
QEasingCurve cubic(double x1, double y1, double x2, double y2);
// Fast out, long soft landing: presses, switches, pulses.
QEasingCurve snappy();                // (0.22, 1.0, 0.36, 1.0)
QEasingCurve emphasizedDecelerate();  // (0.05, 0.7, 0.1, 1.0)
// The plain ease-out: (0.25, 0.1, 0.25, 1.0).
QEasingCurve easeOut();

// The platform's "reduce motion" wish; the app never sets it itself, tests may.
bool reducedMotion();
void setReducedMotion(bool on);

// Draws its widget with an opacity, an offset and a scale about the centre, optionally
// on a solid backdrop (so a transparent page fading in covers what lies below it).
// While every value is neutral the widget is drawn directly.
class PaintEffect : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit PaintEffect(QObject* parent = nullptr);

    void setOpacity(double opacity);
    void setOffset(QPointF offset);
    void setScale(double scale);
    void setBackdrop(QColor color);  // invalid colour: none

    double opacity() const { return opacity_; }
    QPointF offset() const { return offset_; }
    double scale() const { return scale_; }
    QColor backdrop() const { return backdrop_; }

protected:
    QRectF boundingRectFor(const QRectF& rect) const override;
    void draw(QPainter* painter) override;

private:
    double opacity_ = 1.0;
    QPointF offset_;
    double scale_ = 1.0;
    QColor backdrop_;
};

// Moves `effect`'s scale to `to` over `ms` along `curve`, from where it stands now (a move
// of the same effect still running stops where it is). The move is a child of the effect
// named "scaleTo"; none when there is nothing to move or motion is reduced (the scale is
// then set at once).
QVariantAnimation* scaleTo(PaintEffect* effect, double to, int ms, const QEasingCurve& curve);

// Fades `widget` in over `ms` along `curve`, painted on `backdrop` meanwhile, and leaves it
// drawn directly once in. The fade is a child of the widget named "fadeIn"; none when motion
// is reduced (the widget is simply shown as it is).
QVariantAnimation* fadeIn(QWidget* widget, int ms, const QEasingCurve& curve, QColor backdrop);

}  // namespace motion

// Shrinks its child slightly while a pointer is pressed on it and springs it back on
// release. It only watches the pointer: the child's own clicks are untouched.
class PressScale : public QWidget {
    Q_OBJECT
public:
    explicit PressScale(QWidget* child, QWidget* parent = nullptr, bool enabled = true);
    ~PressScale() override;

    QWidget* child() const { return child_; }
    void setPressEnabled(bool enabled);
    bool pressEnabled() const { return enabled_; }

    // The scale a press aims at for a view of this size: 6 px off the longest side,
    // kept between 0.96 and 0.985 (0.97 before the view has a size).
    static double pressedScaleFor(QSize size);
    double pressedScale() const { return s_; }
    // The scale drawn now: 1 − (1 − s) × c, with c the press value.
    double currentScale() const;
    bool isPressed() const { return pressed_; }

    // Pointer down / up or cancel over this view (the process-wide watcher calls them).
    void pointerDown();
    void pointerUp();

Q_SIGNALS:
    void scaleChanged(double scale);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void setValue(double c);
    void stopAll();
    void startSpring();

    QWidget* child_;
    motion::PaintEffect* effect_ = nullptr;
    QVariantAnimation* press_ = nullptr;
    class QAbstractAnimation* spring_ = nullptr;
    double c_ = 0.0;
    double velocity_ = 0.0;
    qint64 lastTickNs_ = 0;
    double s_ = 0.97;
    bool enabled_ = true;
    bool pressed_ = false;
};

// Fades its child in while it rises into place, once, when first shown.
class FadeUp : public QWidget {
    Q_OBJECT
public:
    // delayMs: wait before starting; rise: pixels below its place at the start.
    explicit FadeUp(QWidget* child, QWidget* parent = nullptr, int delayMs = 0, double rise = 12.0);

    QWidget* child() const { return child_; }
    // Swaps the content without playing the entrance again.
    void setChild(QWidget* child);
    // 0 before the entrance, 1 once it has played.
    double progress() const { return t_; }
    int timesPlayed() const { return played_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void apply(double t);

    QWidget* child_;
    motion::PaintEffect* effect_ = nullptr;
    int delayMs_;
    double rise_;
    double t_ = 0.0;
    int played_ = 0;
    bool started_ = false;
};
