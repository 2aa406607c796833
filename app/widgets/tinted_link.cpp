#include "widgets/tinted_link.h"

namespace kit {

QPushButton* tintedLink(const QString& text, const QString& objectName, TintedLinkOptions options) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setProperty("kind", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    QFont font = AppTheme::font(options.role);
    font.setUnderline(options.underline);
    b->setFont(font);
    QString rule = QStringLiteral("QPushButton { color: %1;").arg(AppTheme::css(options.color));
    if (options.fill.isValid()) {
        rule += QStringLiteral(" background: %1; border-radius: %2px; padding: 2px 10px; min-height: 28px;")
                    .arg(AppTheme::css(options.fill))
                    .arg(AppTheme::radiusLg);
    }
    // "right" in a right-to-left row is where its reading starts.
    if (options.alignStart) rule += QStringLiteral(" text-align: right;");
    rule += QStringLiteral(" }");
    // The sheet's font rules would override setFont: weight and size travel in the font.
    b->setStyleSheet(rule);
    return b;
}

}  // namespace kit
