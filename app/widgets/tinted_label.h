#pragma once

#include <QColor>
#include <QLabel>

#include "ui/theme.h"

// A plain-text label on a rounded patch of colour: a step's number in its dot, the preview
// of a store address.
namespace kit {

struct TintedLabelOptions {
    AppTheme::TextRole role = AppTheme::TextRole::Body;
    QColor color = AppTheme::ink;
    QColor fill = AppTheme::tileBg(AppTheme::primary);
    double radius = AppTheme::radiusLg;
    int padding = AppTheme::space::sm;
};

QLabel* tintedLabel(const QString& text, TintedLabelOptions options = {});

}  // namespace kit
