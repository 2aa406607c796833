#pragma once

#include <QWidget>
#include <functional>

// A row, tile or header that acts on a tap: hover and press overlays, a pointing cursor,
// keyboard focus, and Return/Enter/Space act like a tap. A press that is released outside
// the surface is not a tap. Subclasses change how the overlay is drawn (for example clipped
// to rounded corners) by overriding paintOverlay.
class TapSurface : public QWidget {
public:
    explicit TapSurface(std::function<void()> onTap = {}, QWidget* parent = nullptr);

    void setOnTap(std::function<void()> onTap) { onTap_ = std::move(onTap); }
    bool isPressed() const { return pressed_; }
    // Whether keyboard focus shows the hover overlay too.
    void setFocusHighlight(bool on) { focusHighlight_ = on; }

protected:
    virtual void paintOverlay(QPainter& painter, const QColor& overlay);

    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    std::function<void()> onTap_;
    bool pressed_ = false;
    bool focusHighlight_ = true;
};
