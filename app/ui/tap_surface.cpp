/*
 * A clickable widget that draws a hover or press overlay and runs its callback on a left-button
 * release inside its rect, or on Return, Enter or Space; pressed_ links the press to the release.
 */
#include "ui/tap_surface.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "ui/theme.h"

TapSurface::TapSurface(std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), onTap_(std::move(onTap)) {
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void TapSurface::paintOverlay(QPainter& painter, const QColor& overlay) {
    painter.fillRect(rect(), overlay);
}

void TapSurface::paintEvent(QPaintEvent*) {
    // Nothing is drawn unless hovered, pressed, or focused with the focus highlight on; a press
    // takes the pressed overlay.
    if (!underMouse() && !pressed_ && !(focusHighlight_ && hasFocus())) return;
    QPainter p(this);
    paintOverlay(p, pressed_ ? AppTheme::pressedOverlay : AppTheme::hoverOverlay);
}

void TapSurface::mousePressEvent(QMouseEvent* e) {
    // Any other button clears pressed_, so its release is not a tap.
    pressed_ = e->button() == Qt::LeftButton;
    update();
}

void TapSurface::mouseReleaseEvent(QMouseEvent* e) {
    const bool tap = pressed_ && rect().contains(e->position().toPoint());
    pressed_ = false;
    update();
    // The callback may delete this surface (a sheet closing): nothing touches it afterwards.
    if (tap && onTap_) {
        auto run = onTap_;
        run();
    }
}

void TapSurface::keyPressEvent(QKeyEvent* e) {
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) &&
        onTap_) {
        // Runs a copy, so the callback may replace onTap_ or delete this surface.
        auto run = onTap_;
        run();
        return;
    }
    QWidget::keyPressEvent(e);
}
