#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>

class QVBoxLayout;

// Rows and cards shared by the More hub and the settings hub.
namespace hub_rows {

// A tappable row: a tinted 40 x 40 icon box, title and subtitle, and a trailing chevron
// (or `trailing` when given).
QWidget* navTile(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 std::function<void()> action, QWidget* trailing = nullptr, bool featureTint = false);
// A row with a bare icon; `external` shows the arrow-out mark of rows that open a browser.
QWidget* linkRow(const QString& objectName, const QString& icon, const QString& title, const QString& subtitle,
                 std::function<void()> action, bool external = false, bool subtitleLtr = false);
// A card stacking rows with hairline dividers between them.
QWidget* card(const QList<QWidget*>& rows);
// The app bar of a hub page.
QWidget* appBar(const QString& title, bool large);

}  // namespace hub_rows
