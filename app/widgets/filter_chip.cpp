/*
 * Draws a pill-shaped button whose look follows the selected_ flag set by setSelected, with hover_
 * kept by the enter and leave handlers and changing only the fill of an unselected chip. The label
 * is drawn in a demi-bold weight while selected and a normal weight otherwise, and sizeHint
 * measures it in both weights, so the chip's fixed size fits either state without resizing.
 */
#include "widgets/filter_chip.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/theme.h"

namespace {
constexpr int kHeight = 34;
constexpr int kPad = 14;
}  // namespace

FilterChip::FilterChip(const QString& text, const QString& objectName, QWidget* parent) : QAbstractButton(parent) {
    setText(text);
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(text);
    // Fixed both ways, so layouts give the chip exactly its sizeHint.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FilterChip::setSelected(bool selected) {
    // No repaint when the state does not change.
    if (selected_ == selected) return;
    selected_ = selected;
    update();
}

QFont FilterChip::labelFont(bool selected) const {
    QFont f = font();
    f.setWeight(selected ? QFont::DemiBold : QFont::Normal);
    return f;
}

QSize FilterChip::sizeHint() const {
    // As wide as the text in its wider weight: selecting a chip never cuts its label.
    const int text = qMax(QFontMetrics(labelFont(false)).horizontalAdvance(this->text()),
                          QFontMetrics(labelFont(true)).horizontalAdvance(this->text()));
    return {text + 2 * kPad, kHeight};
}

void FilterChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel outline on whole pixels instead of half cutting it off
    // at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Half the height gives fully round ends: a 34-pixel chip insets to 33 high, so the radius is
    // 16.5.
    const double radius = r.height() / 2;
    QColor fill = selected_ ? AppTheme::primary : AppTheme::surface;
    if (!selected_ && hover_) fill = AppTheme::backdrop;
    p.setPen(selected_ ? Qt::NoPen : QPen(AppTheme::outline, 1));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    // The focus ring is a 2-pixel primary stroke one pixel inside the pill, drawn over the fill
    // and outline.
    if (hasFocus()) {
        p.setPen(QPen(AppTheme::primary, 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), radius, radius);
    }
    p.setPen(selected_ ? AppTheme::onPrimary : AppTheme::ink);
    p.setFont(labelFont(selected_));
    p.drawText(rect(), Qt::AlignCenter, text());
}

void FilterChip::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void FilterChip::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}
