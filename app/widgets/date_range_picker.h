#pragma once

#include <QCoroTask>
#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>

class QCalendarWidget;
class QLabel;
class QLayout;
class QPushButton;

// Choosing a range of days: two months side by side, a first click starts the range and a
// second ends it, bounded by a first and a last selectable day. Shown as a dialog and
// awaited like every dialog.
namespace date_range {

struct Range {
    QDate from;
    QDate to;
    bool operator==(const Range&) const = default;
};

struct Ask {
    QDate first;    // the earliest day that may be chosen
    QDate last;     // the latest
    Range initial;  // shown chosen when the picker opens
};

// The chosen range, or none when the picker was dismissed.
QCoro::Task<std::optional<Range>> pick(QWidget* context, Ask ask);

// Every date picker's month grid: no week numbers; weekday heads short enough for their
// column; the week starting and resting on the days of the program's locale (the weekend
// drawn apart); days after the last one that may be chosen drawn as unavailable.
void prepareCalendar(QCalendarWidget* month);

// Tests answer in place of the dialog: while set, pick() shows nothing and returns what
// the script gives. An empty function shows the dialog again.
using Script = std::function<std::optional<Range>(const Ask&)>;
void setScript(Script script);

}  // namespace date_range

// The picker's content: two months side by side, each under its own title, moved together a
// month or a year at a time and never past the bounds. Keyboard: the arrows move within a
// month, Enter picks the day under the cursor, Esc closes the dialog.
class DateRangePicker : public QWidget {
    Q_OBJECT
public:
    explicit DateRangePicker(const date_range::Ask& ask, QWidget* parent = nullptr);

    // A day clicked or entered: starts a range, or ends the one started.
    void choose(const QDate& day);
    std::optional<date_range::Range> range() const;
    QCalendarWidget* firstMonth() const { return first_; }
    QCalendarWidget* secondMonth() const { return second_; }
    // Moves both months by `months` (a year is twelve), kept within the bounds.
    void step(int months);

private:
    // Shows `first` (a month's first day) and the month after it, within the bounds.
    QCalendarWidget* makeMonth(const QString& name);
    QLayout* buildMonths();
    QLayout* buildActions();
    void showMonths(QDate first);
    void paintRange();

    date_range::Ask ask_;
    QCalendarWidget* first_;
    QCalendarWidget* second_;
    QLabel* firstTitle_;
    QLabel* secondTitle_;
    QPushButton* previousYear_;
    QPushButton* previousMonth_;
    QPushButton* nextMonth_;
    QPushButton* nextYear_;
    QLabel* summary_;
    QPushButton* confirm_;
    QDate shown_;  // the first day of the first month on screen
    QDate start_;
    QDate end_;
    QDate painted0_;
    QDate painted1_;
};
