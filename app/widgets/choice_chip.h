#pragma once

#include <QColor>
#include <QPushButton>

#include "ui/theme.h"

// A rounded, outlined choice that stays marked once chosen (where did you hear of us, the
// channel of a first post). Chips of one group are made exclusive by their owner.
class ChoiceChip : public QPushButton {
    Q_OBJECT
public:
    // `chosenFill` behind a chosen chip; the primary colour for its outline and text.
    ChoiceChip(const QString& text, const QString& objectName, const QColor& chosenFill = AppTheme::tileBg(AppTheme::primary),
               QWidget* parent = nullptr);

    // Wide enough for the text in the chosen chip's bolder weight too: choosing a chip never
    // cuts its text or runs it over the outline.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
};
