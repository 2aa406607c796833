/*
 * Builds a checkable pill-shaped push button styled wholly by one style sheet, with a resting and
 * a chosen font weight, and widens its size hint by however much the chosen weight lengthens the
 * text.
 */
#include "widgets/choice_chip.h"

#include <QFontMetrics>

namespace {
// The weights the style sheet gives the chip unchosen and chosen.
constexpr int kRestWeight = 500;
constexpr int kChosenWeight = 700;
}  // namespace

ChoiceChip::ChoiceChip(const QString& text, const QString& objectName, const QColor& chosenFill, QWidget* parent)
    : QPushButton(text, parent) {
    setObjectName(objectName);
    setCheckable(true);
    setCursor(Qt::PointingHandCursor);
    // The multi-argument arg fills %1 to %7 in order: outline, chosen fill, checked outline and
    // text, background, disabled text, then the two weights.
    setStyleSheet(QStringLiteral("QPushButton { background: %4; border: 1px solid %1; border-radius: 16px; "
                                 "min-height: 32px; padding: 0 12px; font-weight: %6; }"
                                 "QPushButton:checked { background: %2; border-color: %3; color: %3; font-weight: %7; }"
                                 "QPushButton:disabled { color: %5; }")
                      .arg(AppTheme::css(AppTheme::lightDivider), AppTheme::css(chosenFill),
                           AppTheme::css(AppTheme::primary), AppTheme::css(AppTheme::surface),
                           AppTheme::css(AppTheme::hint), QString::number(kRestWeight), QString::number(kChosenWeight)));
}

QSize ChoiceChip::sizeHint() const {
    // The button measures its text in the resting weight; the chosen weight is wider.
    QSize size = QPushButton::sizeHint();
    QFont rest = font();
    rest.setWeight(QFont::Weight(kRestWeight));
    QFont chosen = font();
    chosen.setWeight(QFont::Weight(kChosenWeight));
    // Say the text is 40 px wide at weight 500 and 44 px at 700: extra is 4 and the hint grows by
    // 4; a result of zero or less leaves it as it is.
    const int extra = QFontMetrics(chosen).horizontalAdvance(text()) - QFontMetrics(rest).horizontalAdvance(text());
    if (extra > 0) size.rwidth() += extra;
    return size;
}
