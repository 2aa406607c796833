#pragma once

#include <QColor>
#include <QWidget>

#include "ui/tap_surface.h"

namespace design {

// A white card of the design choices: rounded, with a frame that thickens in the brand
// colour while it is the current choice; the whole card is one tap. The children sit
// inside the frame's width, so the frame is never painted over.
class OptionFrame : public TapSurface {
public:
    OptionFrame(double radius, bool selected, QWidget* parent = nullptr);
    bool isSelected() const { return selected_; }
    void setFill(const QColor& fill);
    double radius() const { return radius_; }
    int frameWidth() const { return selected_ ? 2 : 1; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void paintOverlay(QPainter& painter, const QColor& overlay) override;

private:
    double radius_;
    bool selected_;
    QColor fill_;
};

// The radio mark of a card: a brand ring around a brand dot, or an empty grey circle.
class RadioMark : public QWidget {
public:
    RadioMark(bool on, int size, QWidget* parent = nullptr);
    bool isOn() const { return on_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool on_;
};

}  // namespace design
