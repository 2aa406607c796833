/*
 * Draws a centred square wait indicator: three dots whose size and opacity follow a looping 0..1
 * animation value, or a rounded track with a proportional fill once a progress value is set. The
 * animation runs only while the widget is shown, and each tick stores its value in a_. paintEvent
 * derives the square's side from the widget size, then the dot diameter or bar height from that
 * side, and asks dotAt for each dot's scale and opacity.
 */
#include "widgets/busy_pulse.h"

#include <QPainter>
#include <QVariantAnimation>
#include <cmath>
#include <limits>

#include "ui/motion.h"
#include "ui/theme.h"

BusyPulse::BusyPulse(std::optional<QColor> color, std::optional<double> progress, QWidget* parent)
    : QWidget(parent), color_(color.value_or(AppTheme::primary)), progress_(progress) {
    setObjectName(QStringLiteral("busyPulse"));
    setAccessibleName(QStringLiteral("جارٍ التحميل"));
    setMinimumSize(12, 12);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(1100);
    // A loop count of -1 repeats until hideEvent stops it.
    animation_->setLoopCount(-1);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        a_ = v.toDouble();
        // In bar mode, or with reduced motion, the picture does not depend on a_, so the repaint
        // is skipped while a_ keeps following the animation.
        if (!progress_ && !motion::reducedMotion()) update();
    });
}

void BusyPulse::setColor(const QColor& color) {
    color_ = color;
    update();
}

void BusyPulse::setProgress(std::optional<double> progress) {
    progress_ = progress;
    update();
}

double BusyPulse::sideFor(double width, double height) {
    // A non-finite side falls back to 36. For example, 200×30 gives 30, which lies within 12..48,
    // and 5×5 is raised to 12.
    const double w = std::isfinite(width) ? width : 36.0;
    const double h = std::isfinite(height) ? height : 36.0;
    return qBound(12.0, std::min(w, h), 48.0);
}

// Side 36 gives 7.5, side 12 gives 2.5, and side 48 gives 10, which is cut to 9.
double BusyPulse::dotDiameter(double side) { return qBound(2.5, side / 4.8, 9.0); }

double BusyPulse::barHeight(double side) { return qBound(2.0, side / 6.0, 6.0); }

BusyPulse::Dot BusyPulse::dotAt(double a, int i, bool reducedMotion) {
    double phase = 0.5;
    if (!reducedMotion) {
        // Each dot lags the one before it by a third of the cycle. fmod keeps the sign, so a
        // negative result is wrapped: a=0.1 and i=2 give -0.567, which becomes 0.433.
        phase = std::fmod(a - i / 3.0, 1.0);
        if (phase < 0) phase += 1.0;
    }
    // This is a triangle wave: 0 at phase 0 and 1, peaking at 1 at phase 0.5. Reduced motion pins
    // the phase at 0.5, so every dot is shown at full scale and opacity.
    const double w = phase < 0.5 ? 2.0 * phase : 2.0 * (1.0 - phase);
    static const QEasingCurve curve = motion::snappy();
    const double e = curve.valueForProgress(w);
    // Scale runs from 0.75 to 1, and opacity from 0.35 to 1.
    return Dot{0.75 + 0.25 * e, 0.35 + 0.65 * e};
}

void BusyPulse::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    animation_->start();
}

void BusyPulse::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    animation_->stop();
}

void BusyPulse::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double side = sideFor(width(), height());
    const QRectF box((width() - side) / 2.0, (height() - side) / 2.0, side, side);
    if (progress_) {
        const double h = barHeight(side);
        QRectF track(box.left(), box.center().y() - h / 2.0, box.width(), h);
        QColor trackColor = color_;
        trackColor.setAlphaF(0.18f);
        p.setBrush(trackColor);
        p.drawRoundedRect(track, h / 2.0, h / 2.0);
        // Progress is clamped to 0..1, and a share of 0 or below draws only the track.
        const double share = qBound(0.0, *progress_, 1.0);
        if (share > 0) {
            QRectF fill = track;
            fill.setWidth(track.width() * share);
            // Right to left, the fill grows from the track's right end.
            if (isRightToLeft()) fill.moveRight(track.right());
            p.setBrush(color_);
            p.drawRoundedRect(fill, h / 2.0, h / 2.0);
        }
        return;
    }
    double d = dotDiameter(side);
    const double gap = d * 0.22;
    // Each dot has a gap on both sides, so three dots span 3d+6gap. At side 36: d=7.5, gap=1.65,
    // row=32.4.
    double rowWidth = 3 * d + 6 * gap;
    if (rowWidth > side) {  // scaled down to fit the box
        d *= side / rowWidth;
        rowWidth = side;
    }
    const bool reduced = motion::reducedMotion();
    double x = box.center().x() - rowWidth / 2.0;
    for (int i = 0; i < 3; ++i) {
        // Right to left, the dot order is mirrored, so the wave travels in the reading direction.
        const int index = isRightToLeft() ? 2 - i : i;
        const Dot dot = dotAt(a_, index, reduced);
        const QPointF centre(x + gap + d / 2.0, box.center().y());
        QColor c = color_;
        // The colour's own alpha is multiplied rather than replaced, so a translucent colour stays
        // proportionally translucent.
        c.setAlphaF(float(c.alphaF() * dot.opacity));
        p.setBrush(c);
        const double r = d / 2.0 * dot.scale;
        p.drawEllipse(centre, r, r);
        x += d + 2 * gap;
    }
}
