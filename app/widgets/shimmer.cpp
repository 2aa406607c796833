/*
 * Drives the loading pulse: breathing builds an endless 0-to-1 animation whose value is folded
 * into an opacity, followShown ties it to visibility, Shimmer feeds that opacity to a paint effect
 * set on itself, and SkeletonBox paints the rounded placeholder blocks that usually sit inside.
 */
#include "widgets/shimmer.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "ui/motion.h"
#include "ui/ui_tokens.h"

QVariantAnimation* breathing(QObject* owner, std::function<void(double)> apply) {
    auto* animation = new QVariantAnimation(owner);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    // One loop of 2300 ms covers both directions, so each half lasts 1150 ms.
    animation->setDuration(2 * 1150);
    animation->setLoopCount(-1);
    const QEasingCurve easeInOut = motion::cubic(0.42, 0.0, 0.58, 1.0);
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply = std::move(apply), easeInOut](const QVariant& v) {
                         // There and back: 1 → 0.65 → 1 over the two halves of a cycle.
                         const double x = v.toDouble();
                         // The value is folded so the second half mirrors the first: x = 0.25 and
                         // x = 0.75 both give phase 0.5, and the opacity is 1 minus 0.35 times the
                         // eased phase.
                         const double phase = x < 0.5 ? x * 2.0 : 2.0 - x * 2.0;
                         apply(1.0 - 0.35 * easeInOut.valueForProgress(phase));
                     });
    return animation;
}

// When hidden, only a running animation is paused; when shown, a paused one resumes, a stopped one
// starts, and a running one is left alone.
void followShown(QVariantAnimation* animation, bool shown) {
    if (!shown) {
        if (animation->state() == QAbstractAnimation::Running) animation->pause();
    } else if (animation->state() == QAbstractAnimation::Paused) {
        animation->resume();
    } else if (animation->state() == QAbstractAnimation::Stopped) {
        animation->start();
    }
}

Shimmer::Shimmer(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("shimmer"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child_) box->addWidget(child_);
    effect_ = new motion::PaintEffect(this);
    setGraphicsEffect(effect_);
    // The effect is set on this widget, so the child inside fades along with it.
    animation_ = breathing(this, [this](double opacity) { effect_->setOpacity(opacity); });
}

double Shimmer::opacity() const { return effect_->opacity(); }

void Shimmer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followShown(animation_, true);
}

void Shimmer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followShown(animation_, false);
}

SkeletonBox::SkeletonBox(double height, double width, double radius, QWidget* parent)
    : QWidget(parent), radius_(radius) {
    setObjectName(QStringLiteral("skeletonBox"));
    setFixedHeight(qRound(height));
    if (width >= 0) {
        setFixedWidth(qRound(width));
    } else {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setMinimumWidth(0);
    }
}

void SkeletonBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(ui_tokens::skeletonFill);
    // The radius is capped at half the shorter side: a 10-pixel-high box with radius 7 gets 5,
    // which gives fully round ends.
    const double r = qMin(radius_, qMin(width(), height()) / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
}
