#include "widgets/card_frame.h"

#include <algorithm>

#include <QPainter>

#include "ui/theme.h"

CardFrame::CardFrame(QWidget* parent)
    : QWidget(parent),
      fill_(AppTheme::surface),
      border_(AppTheme::hairline),
      radius_(AppTheme::radiusCard) {}

void CardFrame::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void CardFrame::setBorder(const QColor& border) {
    border_ = border;
    update();
}

void CardFrame::setRadius(double radius) {
    radius_ = radius;
    round_ = false;
    update();
}

void CardFrame::setRound() {
    round_ = true;
    update();
}

void CardFrame::setCardShadow(bool on) {
    cardShadow_ = on;
    update();
}

void CardFrame::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect());
    const double radius = round_ ? std::min(box.width(), box.height()) / 2.0 : radius_;
    if (cardShadow_) {
        // The ring sits outside the border; inside the widget it is drawn just within.
        p.setPen(QPen(AppTheme::hairline, 1.0));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    const double inset = cardShadow_ ? 1.0 : 0.0;
    const QRectF inner = box.adjusted(inset, inset, -inset, -inset);
    p.setBrush(fill_);
    if (border_.isValid() && border_.alpha() > 0) {
        p.setPen(QPen(border_, 1.0));
        p.drawRoundedRect(inner.adjusted(0.5, 0.5, -0.5, -0.5), radius - inset, radius - inset);
    } else {
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(inner, radius - inset, radius - inset);
    }
}
