#include "widgets/tinted_label.h"

namespace kit {

QLabel* tintedLabel(const QString& text, TintedLabelOptions options) {
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(AppTheme::font(options.role));
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: %4px;")
                             .arg(AppTheme::css(options.color), AppTheme::css(options.fill))
                             .arg(options.radius)
                             .arg(options.padding));
    return label;
}

}  // namespace kit
