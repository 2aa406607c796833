#pragma once

#include <QColor>
#include <QString>

class QLabel;
class QLineEdit;
class QWidget;

// Small pieces the channel pages share.
namespace channels_ui {

struct FieldRules {
    bool alnum = false;   // Latin letters and digits only
    bool digits = false;  // digits and a leading "+" only, the phone keypad
    bool ltr = false;
    int maxLen = 0;       // 0: no limit
};
// An outlined field whose typed and pasted text keeps only what the rules allow.
QLineEdit* field(const QString& objectName, const QString& placeholder, FieldRules rules = {});
// A full-width box tinted `fill` holding wrapped text in `ink`.
QWidget* tintedBox(const QString& objectName, const QString& text, const QColor& fill, const QColor& ink,
                   bool bold = false);
// A fully rounded pill: bold text in `ink` on `fill`.
QLabel* pill(const QString& objectName, const QString& text, const QColor& ink, const QColor& fill);

}  // namespace channels_ui
