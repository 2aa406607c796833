#pragma once

#include <QColor>
#include <QWidget>

// A widget shown faded: a sheet of the colour behind it, laid over the widget and its
// children. It replaces an opacity effect, which renders the widget off-screen: inside
// another effect (a page or sheet sliding in) that fails with painter warnings, and a scroll
// area that moves such a widget by copying pixels leaves stale fragments behind.
class Veil : public QWidget {
public:
    // Shows `target` as if drawn at `opacity` over `behind`; `radius` rounds the veil as the
    // target's own corners are rounded. The veil follows the target's size and stays on top.
    static Veil* over(QWidget* target, double opacity, QColor behind, double radius = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    Veil(QWidget* target, QColor colour, double radius);

    QColor colour_;
    double radius_;
};
