#include "widgets/choice_chip.h"

ChoiceChip::ChoiceChip(const QString& text, const QString& objectName, const QColor& chosenFill, QWidget* parent)
    : QPushButton(text, parent) {
    setObjectName(objectName);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QPushButton { background: %4; border: 1px solid %1; border-radius: 16px; "
                                 "min-height: 32px; padding: 0 12px; font-weight: 500; }"
                                 "QPushButton:checked { background: %2; border-color: %3; color: %3; font-weight: 700; }"
                                 "QPushButton:disabled { color: %5; }")
                      .arg(AppTheme::css(AppTheme::lightDivider), AppTheme::css(chosenFill),
                           AppTheme::css(AppTheme::primary), AppTheme::css(AppTheme::surface),
                           AppTheme::css(AppTheme::hint)));
}
