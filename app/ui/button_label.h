#pragma once

#include <QRect>
#include <QString>

class QPushButton;

namespace AppTheme {

// Where a push button with an icon and a text draws them inside `contents` (the style's
// contents rectangle): one centred group, the icon leading, the text cut only when even the
// padding cannot hold it.
struct ButtonLabel {
    QRect icon;
    QRect textRect;
    QString text;
    // How `text` is drawn: with Qt's shortcut flag while it is whole ("&Print" shows "Print"),
    // with none once it was cut and its mark taken out.
    int textFlags = 0;
};
ButtonLabel buttonLabel(const QPushButton* button, const QRect& contents);

}  // namespace AppTheme
