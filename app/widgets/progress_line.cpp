/*
 * A thin bar: a rounded track, then the same rounded shape in the fill colour, clipped to share ×
 * width. The fill starts from the right under right-to-left. Setters clamp to 0..1 and repaint.
 */
#include "widgets/progress_line.h"

#include <QPainter>
#include <algorithm>

ProgressLine::ProgressLine(double share, QWidget* parent) : QWidget(parent), share_(std::clamp(share, 0.0, 1.0)) {
    setFixedHeight(9);
}

void ProgressLine::setShare(double share) {
    share_ = std::clamp(share, 0.0, 1.0);
    update();
}

void ProgressLine::setColors(const QColor& filled, const QColor& track) {
    filled_ = filled;
    track_ = track;
    update();
}

void ProgressLine::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const double r = height() / 2.0;
    p.setBrush(track_);
    p.drawRoundedRect(QRectF(rect()), r, r);
    const double w = width() * share_;
    if (w <= 0) return;
    const double x = layoutDirection() == Qt::RightToLeft ? width() - w : 0.0;
    // Clipping the full shape keeps the leading end rounded while the cut end stays square. Width
    // 200 at 0.25 fills 50, from x 150 in right-to-left.
    p.setClipRect(QRectF(x, 0, w, height()));
    p.setBrush(filled_);
    p.drawRoundedRect(QRectF(rect()), r, r);
}
