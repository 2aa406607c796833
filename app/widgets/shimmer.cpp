#include "widgets/shimmer.h"

#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "ui/motion.h"
#include "ui/ui_tokens.h"

Shimmer::Shimmer(QWidget* child, QWidget* parent) : QWidget(parent), child_(child) {
    setObjectName(QStringLiteral("shimmer"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child_) box->addWidget(child_);
    effect_ = new motion::PaintEffect(this);
    setGraphicsEffect(effect_);
    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(2 * 1150);
    animation_->setLoopCount(-1);
    const QEasingCurve easeInOut = motion::cubic(0.42, 0.0, 0.58, 1.0);
    connect(animation_, &QVariantAnimation::valueChanged, this,
            [this, easeInOut](const QVariant& v) {
                // There and back: 1 → 0.65 → 1 over the two halves of a cycle.
                const double x = v.toDouble();
                const double phase = x < 0.5 ? x * 2.0 : 2.0 - x * 2.0;
                effect_->setOpacity(1.0 - 0.35 * easeInOut.valueForProgress(phase));
            });
}

double Shimmer::opacity() const { return effect_->opacity(); }

void Shimmer::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (animation_->state() == QAbstractAnimation::Paused)
        animation_->resume();
    else if (animation_->state() == QAbstractAnimation::Stopped)
        animation_->start();
}

void Shimmer::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    if (animation_->state() == QAbstractAnimation::Running) animation_->pause();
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
    const double r = qMin(radius_, qMin(width(), height()) / 2.0);
    p.drawRoundedRect(QRectF(rect()), r, r);
}
