/*
 * Builds a flat text button tinted with the theme's danger colour; it has no parent, so the caller
 * must give it one.
 */
#include "widgets/danger_link.h"

#include <QPushButton>

#include "ui/theme.h"

QPushButton* dangerLink(const QString& text, const QString& objectName) {
    auto* b = new QPushButton(text);
    b->setObjectName(objectName);
    b->setProperty("kind", QStringLiteral("text"));
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::css(AppTheme::danger)));
    return b;
}
