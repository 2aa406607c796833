#pragma once

#include <QColor>
#include <QString>
#include <functional>
#include <optional>

#include "ui/theme.h"

class CardFrame;
class QPushButton;
class QWidget;

// Small pieces the order detail and its sections share.
namespace order_ui {

// A push button of a theme kind ("filled", "danger", "dangerOutline", "tonal", "whatsapp",
// "text"; empty: outlined) with an optional icon, `height` pixels high.
QPushButton* button(const QString& objectName, const QString& text, const QString& kind, const QString& icon,
                    int height);
// A rounded box tinted with `fill`, with a border when `border` is valid.
CardFrame* box(const QColor& fill, const QColor& border = {}, double radius = AppTheme::radiusCard);
// A box in the colour's tint holding its icon and the text in that colour.
QWidget* banner(const QString& objectName, const QColor& color, const QString& icon, const QString& text);
// Icon, text and, when tappable, a trailing "more" mark; the whole width reacts.
QWidget* infoRow(const QString& objectName, const QString& icon, const QString& text,
                 std::function<void()> onTap = {}, bool ltr = false);
// A label / value row: the label grey at the start, the value at the end.
QWidget* factLine(const QString& objectName, const QString& label, const QString& value);

}  // namespace order_ui

namespace order_ui {
// "1 a = rate b" when the rate is at least 1, else "1 b = 1/rate a"; no decimals from 100 up,
// else 2 (4 below 1), trailing zeros dropped. None for a rate of 0 or less, which has no
// meaningful inverse.
std::optional<QString> describeRate(const QString& a, const QString& b, double rate);
}  // namespace order_ui
