#pragma once

#include <QColor>
#include <QWidget>
#include <optional>

class QVariantAnimation;

// A small wait indicator inside a loaded screen: three pulsing dots, or a rounded
// progress bar when a progress value is given. It is an S × S square, S being the
// smaller side of its area clamped to 12..48 (36 when it is free to choose).
class BusyPulse : public QWidget {
    Q_OBJECT
public:
    explicit BusyPulse(std::optional<QColor> color = std::nullopt,
                       std::optional<double> progress = std::nullopt, QWidget* parent = nullptr);

    void setProgress(std::optional<double> progress);
    void setColor(const QColor& color);
    std::optional<double> progress() const { return progress_; }

    // S for an available width and height (infinite: unbounded).
    static double sideFor(double width, double height);
    static double dotDiameter(double side);
    static double barHeight(double side);
    // Scale and opacity of dot i (0..2) at animation value a (0..1).
    struct Dot {
        double scale;
        double opacity;
    };
    static Dot dotAt(double a, int i, bool reducedMotion);

    QSize sizeHint() const override { return QSize(36, 36); }

protected:
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QColor color_;
    std::optional<double> progress_;
    QVariantAnimation* animation_;
    double a_ = 0.0;
};
