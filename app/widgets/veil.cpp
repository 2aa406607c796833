#include "widgets/veil.h"

#include <QEvent>
#include <QPainter>

Veil* Veil::over(QWidget* target, double opacity, QColor behind, double radius) {
    behind.setAlphaF(float(qBound(0.0, 1.0 - opacity, 1.0)));
    return new Veil(target, behind, radius);
}

Veil::Veil(QWidget* target, QColor colour, double radius) : QWidget(target), colour_(colour), radius_(radius) {
    setObjectName(QStringLiteral("veil"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(target->rect());
    target->installEventFilter(this);
    raise();
    show();
}

bool Veil::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // A child placed later would otherwise be drawn over the veil.
        if (event->type() == QEvent::ChildAdded) raise();
    }
    return QWidget::eventFilter(watched, event);
}

void Veil::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(colour_);
    p.drawRoundedRect(QRectF(rect()), radius_, radius_);
}
