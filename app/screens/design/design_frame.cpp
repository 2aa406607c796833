/*
 * Paints the two design-choice widgets. OptionFrame fills and strokes a rounded card before its
 * TapSurface base paints, and clips the press overlay to the same corners. RadioMark draws a ring,
 * with a centre dot when on.
 */
#include "screens/design/design_frame.h"

#include <QPainter>
#include <QPainterPath>

#include "screens/design/design_style.h"

namespace design {

OptionFrame::OptionFrame(double radius, bool selected, QWidget* parent)
    : TapSurface({}, parent), radius_(radius), selected_(selected), fill_(AppTheme::designWhite) {}

void OptionFrame::setFill(const QColor& fill) {
    fill_ = fill;
    update();
}

void OptionFrame::paintEvent(QPaintEvent* event) {
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = frameWidth();
        // The rect is inset by half the pen width so the stroke stays inside the widget. The
        // corner radius shrinks by the same half so the stroke's outer edge follows radius_. For
        // example, a selected 100×50 card (w = 2) strokes (1,1,98,48) with radius radius_ − 1.
        const QRectF box = QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2);
        p.setBrush(fill_);
        p.setPen(QPen(selected_ ? AppTheme::designBrand : AppTheme::designCardLine, w));
        p.drawRoundedRect(box, radius_ - w / 2, radius_ - w / 2);
    }
    TapSurface::paintEvent(event);
}

void OptionFrame::paintOverlay(QPainter& painter, const QColor& overlay) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), radius_, radius_);
    painter.fillPath(clip, overlay);
}

RadioMark::RadioMark(bool on, int size, QWidget* parent) : QWidget(parent), on_(on) {
    setFixedSize(size, size);
    // Lets taps pass through to the card underneath the mark.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void RadioMark::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by 1 so the 2-wide ring stays within the widget. The dot is inset by a quarter of the
    // box on each side, so its diameter is half the ring's: size 20 gives an 18 box and a 9 dot.
    const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
    if (on_) {
        p.setPen(QPen(AppTheme::designBrand, 2));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
        p.setPen(Qt::NoPen);
        p.setBrush(AppTheme::designBrand);
        const double inset = box.width() * 0.25;
        p.drawEllipse(box.adjusted(inset, inset, -inset, -inset));
    } else {
        p.setPen(QPen(AppTheme::hint, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(box);
    }
}

}  // namespace design
