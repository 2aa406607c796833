/*
 * Provides the easing curves, a switch for reduced motion, and PaintEffect, a graphics effect that
 * draws its widget as a transformed pixmap; scaleTo() and fadeIn() animate that effect. PressScale
 * shrinks while pressed. One application-wide event filter finds every PressScale above a pressed
 * widget and calls pointerDown(), then calls pointerUp() on release, which hands the press value
 * and its measured velocity to a spring. FadeUp plays a single fade and rise on its first show.
 * Both wrappers remove their effect at rest, so their content is drawn directly.
 */
#include "ui/motion.h"

#include <QAbstractAnimation>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

namespace motion {

QEasingCurve cubic(double x1, double y1, double x2, double y2) {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // Qt's BezierSpline takes the two control points and the end point; the start at (0, 0) is
    // implied.
    curve.addCubicBezierSegment(QPointF(x1, y1), QPointF(x2, y2), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve snappy() { return cubic(0.22, 1.0, 0.36, 1.0); }
QEasingCurve emphasizedDecelerate() { return cubic(0.05, 0.7, 0.1, 1.0); }
QEasingCurve easeOut() { return cubic(0.25, 0.1, 0.25, 1.0); }

namespace {
bool& reducedFlag() {
    // This function-local static is shared by the whole process and starts off.
    static bool on = false;
    return on;
}
}  // namespace

bool reducedMotion() { return reducedFlag(); }
void setReducedMotion(bool on) { reducedFlag() = on; }

PaintEffect::PaintEffect(QObject* parent) : QGraphicsEffect(parent) {}

void PaintEffect::setOpacity(double opacity) {
    // An unchanged value skips the repaint.
    if (qFuzzyCompare(opacity_, opacity)) return;
    opacity_ = opacity;
    update();
}

void PaintEffect::setOffset(QPointF offset) {
    if (offset_ == offset) return;
    offset_ = offset;
    // An offset or a scale moves the drawn area, so the bounding rect is recomputed before the
    // repaint.
    updateBoundingRect();
    update();
}

void PaintEffect::setScale(double scale) {
    if (qFuzzyCompare(scale_, scale)) return;
    scale_ = scale;
    updateBoundingRect();
    update();
}

void PaintEffect::setBackdrop(QColor color) {
    backdrop_ = color;
    update();
}

QRectF PaintEffect::boundingRectFor(const QRectF& rect) const {
    // For example, a 100×40 rect at scale 1.05 grows by 2.5 px on the left and right and 1 px at
    // the top and bottom. It is united with the original rect, so that area is still covered while
    // the content shrinks below 1.
    QRectF out = rect.translated(offset_);
    if (scale_ > 1.0) {
        const double dx = rect.width() * (scale_ - 1.0) / 2.0;
        const double dy = rect.height() * (scale_ - 1.0) / 2.0;
        out.adjust(-dx, -dy, dx, dy);
    }
    return out.united(rect);
}

QVariantAnimation* scaleTo(PaintEffect* effect, double to, int ms, const QEasingCurve& curve) {
    if (!effect) return nullptr;
    // An earlier move still running is stopped here, and DeleteWhenStopped then deletes it; its
    // cleared name keeps it out of later searches.
    for (auto* running : effect->findChildren<QVariantAnimation*>(QStringLiteral("scaleTo"), Qt::FindDirectChildrenOnly)) {
        running->setObjectName(QString());
        running->stop();
    }
    // When there is nothing to animate, the scale is set directly and null is returned.
    if (reducedMotion() || qFuzzyCompare(effect->scale(), to)) {
        effect->setScale(to);
        return nullptr;
    }
    auto* anim = new QVariantAnimation(effect);
    anim->setObjectName(QStringLiteral("scaleTo"));
    anim->setStartValue(effect->scale());
    anim->setEndValue(to);
    anim->setDuration(ms);
    anim->setEasingCurve(curve);
    QObject::connect(anim, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& v) { effect->setScale(v.toDouble()); });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return anim;
}

QVariantAnimation* fadeIn(QWidget* widget, int ms, const QEasingCurve& curve, QColor backdrop) {
    // With reduced motion, no effect is installed and the widget keeps its current look.
    if (!widget || reducedMotion()) return nullptr;
    auto* effect = new PaintEffect(widget);
    effect->setBackdrop(backdrop);
    effect->setOpacity(0.0);
    widget->setGraphicsEffect(effect);
    auto* anim = new QVariantAnimation(widget);
    anim->setObjectName(QStringLiteral("fadeIn"));
    anim->setStartValue(0.0);
    anim->setEndValue(1.0);
    anim->setDuration(ms);
    anim->setEasingCurve(curve);
    // setGraphicsEffect deletes any effect it replaces, so the callbacks hold a guarded pointer
    // that becomes null if this effect is replaced before the fade ends.
    QPointer<PaintEffect> fx(effect);
    QObject::connect(anim, &QVariantAnimation::valueChanged, widget, [fx](const QVariant& v) {
        if (fx) fx->setOpacity(v.toDouble());
    });
    // Once in, the widget is drawn directly again; an effect someone else set meanwhile stays.
    QObject::connect(anim, &QVariantAnimation::finished, widget, [widget, fx] {
        if (fx && widget->graphicsEffect() == fx) widget->setGraphicsEffect(nullptr);
    });
    anim->start(QAbstractAnimation::DeleteWhenStopped);
    return anim;
}

void PaintEffect::draw(QPainter* painter) {
    // At neutral values the source is drawn as usual, skipping the off-screen pixmap.
    const bool neutral =
        opacity_ >= 1.0 && offset_.isNull() && qFuzzyCompare(scale_, 1.0) && !backdrop_.isValid();
    if (neutral) {
        drawSource(painter);
        return;
    }
    // A fully transparent effect draws nothing at all.
    if (opacity_ <= 0.0) return;
    QPoint origin;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &origin, QGraphicsEffect::NoPad);
    if (pixmap.isNull()) return;
    // The pixmap's size is in device pixels; dividing by its ratio gives logical units that match
    // the origin.
    const QRectF box(origin, QSizeF(pixmap.size()) / pixmap.devicePixelRatio());
    const QPointF centre = box.center();

    painter->save();
    painter->setOpacity(painter->opacity() * opacity_);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // This maps p to centre + offset + scale × (p − centre). For example, with centre (50, 20),
    // scale 0.97 and offset (0, 6), the point (0, 0) lands at (1.5, 6.6).
    QTransform t;
    t.translate(centre.x() + offset_.x(), centre.y() + offset_.y());
    t.scale(scale_, scale_);
    t.translate(-centre.x(), -centre.y());
    // The transform is combined with the painter's existing transform instead of replacing it.
    painter->setWorldTransform(t, true);
    // The backdrop is drawn under the pixmap, with the same transform and opacity.
    if (backdrop_.isValid()) painter->fillRect(box, backdrop_);
    painter->drawPixmap(origin, pixmap);
    painter->restore();
}

namespace {

// A mass on a spring settling at 0: mass 1, stiffness 400, damping 32 (slightly
// under-damped, so a released card overshoots its full size a little).
class SpringAnimation : public QAbstractAnimation {
public:
    // This is the closed form x(t) = e^(−16t)(a cos 12t + b sin 12t): a is the start value, and b
    // is chosen so the velocity at t = 0 equals v0.
    SpringAnimation(double x0, double v0, std::function<void(double, double)> onValue,
                    QObject* parent)
        : QAbstractAnimation(parent), onValue_(std::move(onValue)) {
        a_ = x0;
        b_ = (v0 + kDecay * x0) / kOmega;
        const double amplitude = std::hypot(a_, b_);
        // The duration is how long the envelope e^(−16t)·hypot(a, b) takes to fall to kRest. From
        // x0 = 1 and v0 = 0, b ≈ 1.33 and the amplitude ≈ 1.67, so ln(3333)/16 ≈ 0.507 s, or 507
        // ms; a start already at rest lasts 1 ms.
        duration_ =
            amplitude <= kRest ? 1 : int(std::ceil(std::log(amplitude / kRest) / kDecay * 1000.0));
    }
    int duration() const override { return duration_; }

protected:
    void updateCurrentTime(int ms) override {
        const double t = ms / 1000.0;
        const double e = std::exp(-kDecay * t);
        const double c = std::cos(kOmega * t), s = std::sin(kOmega * t);
        double x = e * (a_ * c + b_ * s);
        // This is the exact derivative of x, passed on as the current velocity.
        double v = e * ((b_ * kOmega - a_ * kDecay) * c - (a_ * kOmega + b_ * kDecay) * s);
        // At the end, both values are forced to exactly 0, so the press value lands at rest and
        // PressScale can drop its effect.
        if (ms >= duration_) x = v = 0.0;
        onValue_(x, v);
    }

private:
    // damping / (2 × mass) and the damped angular frequency sqrt(k/m − decay²).
    static constexpr double kDecay = 16.0;
    // kOmega = sqrt(400 − 16²) = 12, which matches the stiffness and damping in the class comment.
    static constexpr double kOmega = 12.0;
    static constexpr double kRest = 0.0005;
    std::function<void(double, double)> onValue_;
    double a_ = 0, b_ = 0;
    int duration_ = 1;
};

// One process-wide watcher of raw pointer events: it tells every PressScale above the
// pressed widget, and never consumes anything.
class PressWatcher : public QObject {
public:
    static void ensure() {
        static PressWatcher* watcher = nullptr;
        // The watcher is created once and parented to the application. Without an application
        // nothing is installed, and a later PressScale tries again.
        if (watcher || !qApp) return;
        watcher = new PressWatcher(qApp);
        qApp->installEventFilter(watcher);
    }

protected:
    // An application-wide filter sees each event before its receiver does; returning false lets
    // every event through.
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TouchBegin:
                if (watched->isWidgetType()) down(static_cast<QWidget*>(watched));
                break;
            case QEvent::MouseButtonRelease:
            case QEvent::TouchEnd:
            case QEvent::TouchCancel:
                up();
                break;
            default:
                break;
        }
        return false;
    }

private:
    using QObject::QObject;

    void down(QWidget* target) {
        for (QWidget* w = target; w; w = w->parentWidget()) {
            if (auto* press = qobject_cast<PressScale*>(w)) {
                // A press that propagates to a parent reaches the filter again; skipping
                // PressScales already pressed keeps any one from being stored twice.
                if (press->isPressed() || !press->pressEnabled()) continue;
                press->pointerDown();
                pressed_.push_back(press);
            }
        }
    }
    void up() {
        // The list is moved out first, so the pointerUp() calls cannot change the list being
        // walked; a release with nothing pressed does nothing.
        auto pressed = std::move(pressed_);
        pressed_.clear();
        for (auto& p : pressed) {
            if (p) p->pointerUp();
        }
    }

    // Guarded pointers skip any PressScale deleted between the press and the release.
    std::vector<QPointer<PressScale>> pressed_;
};

}  // namespace

}  // namespace motion

// ---------------------------------------------------------------------------------------------

PressScale::PressScale(QWidget* child, QWidget* parent, bool enabled)
    : QWidget(parent), child_(child), enabled_(enabled) {
    setObjectName(QStringLiteral("pressScale"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (child_) box->addWidget(child_);
    // Without the watcher, pointerDown() would never be called for this view.
    motion::PressWatcher::ensure();
}

// Stopping the animations keeps them from calling back into a destroyed view.
PressScale::~PressScale() { stopAll(); }

void PressScale::setPressEnabled(bool enabled) {
    enabled_ = enabled;
    // Disabling jumps straight back to rest; enabling again waits for the next press.
    if (!enabled_) {
        stopAll();
        pressed_ = false;
        setValue(0.0);
    }
}

double PressScale::pressedScaleFor(QSize size) {
    const int longest = qMax(size.width(), size.height());
    // For example, a 300 px long side gives 1 − 6/300 = 0.98. A 100 px side gives 0.94, which is
    // raised to 0.96, and a 500 px side gives 0.988, which is lowered to 0.985.
    if (size.isEmpty() || longest <= 0) return 0.97;
    return qBound(0.96, 1.0 - 6.0 / longest, 0.985);
}

// For example, s = 0.98 and c = 0.5 draw at 0.99.
double PressScale::currentScale() const { return 1.0 - (1.0 - s_) * c_; }

void PressScale::stopAll() {
    if (press_) {
        press_->stop();
        press_->deleteLater();
        press_ = nullptr;
    }
    if (spring_) {
        spring_->stop();
        spring_->deleteLater();
        spring_ = nullptr;
    }
}

void PressScale::setValue(double c) {
    static QElapsedTimer shared;
    if (!shared.isValid()) shared.start();
    const qint64 now = shared.nsecsElapsed();
    // The velocity of c per second is measured between calls on one clock shared by every
    // instance. The first call after a reset (lastTickNs_ = 0) only records the time.
    if (lastTickNs_ > 0 && now > lastTickNs_) velocity_ = (c - c_) / ((now - lastTickNs_) / 1e9);
    lastTickNs_ = now;
    c_ = c;
    const double k = currentScale();
    // The effect is removed only when c is exactly 0, which the spring's last value and
    // hideEvent() provide.
    if (qFuzzyCompare(k, 1.0) && c == 0.0) {
        if (effect_) {
            setGraphicsEffect(nullptr);  // deletes it: no off-screen pass while at rest
            effect_ = nullptr;
        }
    } else {
        if (!effect_) {
            effect_ = new motion::PaintEffect(this);
            setGraphicsEffect(effect_);
        }
        effect_->setScale(k);
    }
    Q_EMIT scaleChanged(k);
}

void PressScale::pointerDown() {
    if (!enabled_) return;
    pressed_ = true;
    stopAll();
    // The target scale is taken from the size at the moment of the press.
    s_ = pressedScaleFor(size());
    // The velocity is reset so that the press ramp measures its own velocity.
    lastTickNs_ = 0;
    velocity_ = 0.0;
    press_ = new QVariantAnimation(this);
    // The ramp starts from the current c, so a press during a spring continues from where the card
    // stands.
    press_->setStartValue(c_);
    press_->setEndValue(1.0);
    press_->setDuration(110);
    press_->setEasingCurve(motion::snappy());
    connect(press_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& v) { setValue(v.toDouble()); });
    press_->start();
}

void PressScale::pointerUp() {
    if (!pressed_) return;
    pressed_ = false;
    startSpring();
}

// The spring starts from the current c and the last known velocity, so a release in the middle of
// the ramp carries its momentum.
void PressScale::startSpring() {
    const double v = velocity_;
    stopAll();
    spring_ = new motion::SpringAnimation(
        c_, v,
        [this](double x, double vel) {
            setValue(x);
            // setValue() measures a velocity from timing; the spring's exact velocity replaces it
            // right after.
            velocity_ = vel;
        },
        this);
    spring_->start();
}

void PressScale::hideEvent(QHideEvent* event) {
    // A hidden view may never get its release, so the press is cleared and the scale returns to 1
    // at once.
    QWidget::hideEvent(event);
    pressed_ = false;
    stopAll();
    setValue(0.0);
}

// ---------------------------------------------------------------------------------------------

FadeUp::FadeUp(QWidget* child, QWidget* parent, int delayMs, double rise)
    : QWidget(parent), child_(child), delayMs_(qMax(0, delayMs)), rise_(rise) {
    setObjectName(QStringLiteral("fadeUp"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->setSpacing(0);
    if (child_) box->addWidget(child_);
}

// The old child is deleted later; the entrance state is left as it is.
void FadeUp::setChild(QWidget* child) {
    if (child == child_) return;
    if (child_) {
        layout()->removeWidget(child_);
        child_->deleteLater();
    }
    child_ = child;
    // The layout is the QVBoxLayout made in the constructor.
    if (child_) static_cast<QVBoxLayout*>(layout())->addWidget(child_);
}

void FadeUp::apply(double t) {
    // At t ≥ 1 the effect is removed so the child is drawn directly. Otherwise the opacity is t
    // and the child sits (1 − t) × rise px lower; for example, with rise 12 and t 0.25, the
    // opacity is 0.25 and the child is 9 px down.
    t_ = t;
    if (t >= 1.0) {
        if (effect_) {
            setGraphicsEffect(nullptr);
            effect_ = nullptr;
        }
        return;
    }
    if (!effect_) {
        effect_ = new motion::PaintEffect(this);
        setGraphicsEffect(effect_);
    }
    effect_->setOpacity(t);
    effect_->setOffset(QPointF(0, (1.0 - t) * rise_));
}

void FadeUp::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // started_ is never reset, so only the first show plays the entrance.
    if (started_) return;
    started_ = true;
    ++played_;
    // The child is made invisible at once, so nothing flashes during a delay.
    apply(0.0);
    auto start = [this] {
        auto* anim = new QVariantAnimation(this);
        anim->setStartValue(0.0);
        anim->setEndValue(1.0);
        anim->setDuration(450);
        // The animation runs linearly, and the handler maps each linear value through the curve.
        const QEasingCurve curve = motion::emphasizedDecelerate();
        connect(anim, &QVariantAnimation::valueChanged, this,
                [this, curve](const QVariant& v) { apply(curve.valueForProgress(v.toDouble())); });
        // A final apply(1.0) removes the effect whatever the last eased value was.
        connect(anim, &QVariantAnimation::finished, this, [this] { apply(1.0); });
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    };
    // The timer is tied to this widget, so it does not fire after the widget is destroyed.
    if (delayMs_ > 0)
        QTimer::singleShot(delayMs_, this, start);
    else
        start();
}
