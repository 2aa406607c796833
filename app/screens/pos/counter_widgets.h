#pragma once

#include <QLineEdit>
#include <QString>
#include <QWidget>
#include <optional>

#include "models/counter_lines.h"
#include "ui/app_sheet.h"
#include "kit/controls.h"
#include "kit/submit.h"

class QVBoxLayout;

// Pieces the counter's sheets share.
namespace counter_ui {

// The text of a failure that is not the server's answer.
inline const QString kFailureText = QStringLiteral("حدث خطأ غير متوقع — حاول مجدداً.");

AppTheme::Tone tone(counter_lines::Tone tone);

// A white sheet that takes the height it needs.
app_sheet::SheetOptions sheetOptions();

// Lays the sheet out as its padded column and gives the column.
QVBoxLayout* sheetColumn(QWidget* sheet);
// The sheet's title, with the lesson button of `lessonKey` at its end (shown only when a
// lesson has that key), and the muted sentence under it (none when empty).
void heading(QVBoxLayout* column, const QString& title, const QString& explanation = {},
             const QString& lessonKey = {});

// A titled field with an optional suffix (a currency symbol) after the text; an amount
// field has the large centred figures of the paid fields and the drawer count. The caption
// is always there (hidden while empty), so a sheet can name the field later.
struct Field {
    QWidget* box = nullptr;
    kit::Label* caption = nullptr;
    QLineEdit* edit = nullptr;
    kit::Label* suffix = nullptr;
};
Field field(const QString& objectName, const QString& caption, const QString& suffix = {}, bool amount = false);
inline Field amountField(const QString& objectName, const QString& caption, const QString& suffix = {}) {
    return field(objectName, caption, suffix, true);
}

// A row of a money block: the label at the start, the value at the end. An elided label is
// cut with an ellipsis when the row is narrower than it (an item's long name).
QWidget* line(const QString& label, const QString& value, counter_lines::Tone tone = counter_lines::Tone::Plain,
              bool elideLabel = false);

// The number a cashier typed: Latin or Arabic-Indic digits, "." or "٫"; none otherwise.
std::optional<double> typedAmount(const QString& text);
std::optional<double> amountIn(const QLineEdit* edit);

// The sending button at the foot of a sheet. It sends through the kit's submit, so a
// press while it runs is ignored; while it runs it shows the busy pulse and, when given,
// a busy text beside it.
class ConfirmButton : public kit::BusyButton {
    Q_OBJECT
public:
    ConfirmButton(const QString& text, const QString& objectName, const QString& busyText = {});
    void setDanger(bool danger);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showBusyText();
    QString busyText_;
};

ConfirmButton* confirmButton(const QString& text, const QString& objectName, kit::SubmitWork work,
                             const QString& busyText = {});
// Enter in `edit` sends like a press of `button` (and is ignored the same way while it runs).
void sendOnEnter(QLineEdit* edit, ConfirmButton* button, kit::SubmitWork work);

}  // namespace counter_ui
