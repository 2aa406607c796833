#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

// The app's icon set (assets/icons), drawn in one colour. A name is the icon's base name
// ("search", "chevron_down"); "name:filled" picks the filled form.
namespace app_icon {

// The icon at `px` logical pixels in `color`, for the given device pixel ratio. An unknown
// name gives an empty (transparent) pixmap.
QPixmap pixmap(const QString& name, int px, const QColor& color, double dpr = 1.0);
QIcon icon(const QString& name, const QColor& color, int px = 20);
bool exists(const QString& name);

}  // namespace app_icon
