#pragma once

#include <QLineEdit>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include "models/counter_lines.h"

class BusyPulse;
class QLabel;
class QVBoxLayout;

// Pieces the counter's sheets share.
namespace counter_ui {

// Plain text (never rich text) in a counter text style.
QLabel* label(const QString& text, const QFont& font, const QColor& color, bool wrap = true);
void setColor(QWidget* w, const QColor& c);
QColor toneColor(counter_lines::Tone tone);

// A titled field with an optional suffix (a currency symbol) after the text.
struct Field {
    QWidget* box = nullptr;
    QLabel* caption = nullptr;
    QLineEdit* edit = nullptr;
    QLabel* suffix = nullptr;
};
Field field(const QString& objectName, const QString& caption, const QString& suffix = {}, bool large = false);

// A row of a money block: the label at the start, the value at the end.
QWidget* line(const QString& label, const QString& value, counter_lines::Tone tone = counter_lines::Tone::Plain);

// A sheet body with the standard padding and gaps.
QWidget* sheetBody(QVBoxLayout** layout);

// The number a cashier typed: Latin or Arabic-Indic digits, "." or "٫"; none otherwise.
std::optional<double> typedAmount(const QString& text);

}  // namespace counter_ui

// A filled action button that cannot be pressed twice: while busy it is disabled and shows
// the small pulse (and a busy text when one is given) instead of its label.
class SubmitButton : public QPushButton {
    Q_OBJECT
public:
    SubmitButton(const QString& text, const QString& objectName, QWidget* parent = nullptr);
    void setBusy(bool busy, const QString& busyText = {});
    bool isBusy() const { return busy_; }
    void setLabel(const QString& text);
    void setDanger(bool danger);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QString label_;
    BusyPulse* pulse_;
    bool busy_ = false;
};
