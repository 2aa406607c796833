/*
 * Stacks an optional secondary widget 8 pixels above the primary one in a fixed-height bar,
 * painted as a surface with a one-pixel divider along its top edge, and marks itself with the
 * snack module's keep-clear property.
 */
#include "widgets/sticky_action_bar.h"

#include <QPainter>
#include <QVBoxLayout>

#include "ui/snack.h"
#include "ui/theme.h"

StickyActionBar::StickyActionBar(QWidget* primary, QWidget* secondary, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("stickyActionBar"));
    setProperty(common::kSnackKeepsClear, true);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 13, 14, 12);  // 12 below the 1-pixel top border
    column->setSpacing(0);
    if (secondary) {
        column->addWidget(secondary);
        column->addSpacing(8);
    }
    if (primary) column->addWidget(primary);
}

void StickyActionBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), AppTheme::surface);
    p.fillRect(QRect(0, 0, width(), 1), AppTheme::lightDivider);
}
