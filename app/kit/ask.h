#pragma once

#include <QCoroTask>
#include <QDate>
#include <QString>
#include <optional>

class QWidget;

// Questions a screen awaits: each gives its answer typed, and nothing when it was dismissed.
namespace kit {

// A day chosen from a month grid in a sheet over `parent`'s pane, under `title`: `initial`
// shown chosen, only days from `first` to `last` (either may be null: no bound) may be
// picked. A click or Enter on a day answers; none when the sheet was dismissed. The grid is
// named `objectName` ("datePicker" when empty).
QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, const QString& title, QDate initial, QDate first,
                                           QDate last, const QString& objectName = {});

// How a confirmation names itself and its way back.
struct ConfirmOptions {
    // The dialog's name; its buttons are this name + "Cancel" and + "Ok".
    QString objectName = QStringLiteral("confirmDialog");
    QString cancelText = QStringLiteral("إلغاء");
};

// Asks `title` / `text` (plain text) in a dialog over the window: true only when `okText`
// was pressed (red when `danger`); the way back, Esc or a tap outside give false.
QCoro::Task<bool> confirm(QWidget* parent, const QString& title, const QString& text, const QString& okText,
                          bool danger = false, ConfirmOptions options = {});

}  // namespace kit
