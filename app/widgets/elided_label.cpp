/*
 * Draws one line of text itself, cut with an ellipsis at the right when the width is short; the
 * size hints ask for the whole text but allow shrinking down to the ellipsis.
 */
#include "widgets/elided_label.h"

#include <QEvent>
#include <QPainter>

#include "ui/theme.h"

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QWidget(parent), text_(text), color_(AppTheme::ink) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void ElidedLabel::setText(const QString& text) {
    // An unchanged text returns early, so no relayout or repaint is asked for.
    if (text == text_) return;
    text_ = text;
    updateGeometry();
    update();
}

void ElidedLabel::setColor(const QColor& color) {
    color_ = color;
    update();
}

void ElidedLabel::setAlignment(Qt::Alignment alignment) {
    alignment_ = alignment;
    update();
}

QString ElidedLabel::shownText() const {
    return fontMetrics().elidedText(text_, Qt::ElideRight, width());
}

QSize ElidedLabel::sizeHint() const {
    const QFontMetrics fm = fontMetrics();
    return QSize(fm.horizontalAdvance(text_) + 1, fm.height());
}

QSize ElidedLabel::minimumSizeHint() const {
    const QFontMetrics fm = fontMetrics();
    // The minimum is the ellipsis plus two pixels, or the full hint if that is smaller; an empty
    // text asks for only the one pixel of its hint.
    return QSize(qMin(sizeHint().width(), fm.horizontalAdvance(QStringLiteral("…")) + 2),
                 fm.height());
}

void ElidedLabel::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) updateGeometry();
    QWidget::changeEvent(event);
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(color_);
    // visualAlignment turns leading and trailing into left and right for the layout direction, so
    // the default leading edge is the right edge in right-to-left.
    const Qt::Alignment a = QStyle::visualAlignment(layoutDirection(), alignment_);
    p.drawText(rect(), int(a) | Qt::TextSingleLine, shownText());
}
