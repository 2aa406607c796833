#pragma once

#include <QColor>
#include <QWidget>

#include "ui/theme.h"

// A thin rounded bar filled from the reading start up to a share (0..1).
class ProgressLine : public QWidget {
public:
    explicit ProgressLine(double share = 0.0, QWidget* parent = nullptr);
    void setShare(double share);
    double share() const { return share_; }
    void setColors(const QColor& filled, const QColor& track);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double share_;
    QColor filled_ = AppTheme::primary;
    QColor track_ = AppTheme::lightDivider;
};
