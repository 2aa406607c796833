/*
 * Lets the user pick a span of days in a dialog that shows two consecutive months. pick wraps a
 * DateRangePicker in an alert dialog, awaits it, and turns the two-date list it closes with into a
 * Range; a script set for tests answers instead. The picker keeps a start and an end day: the
 * first click sets the start, the next sets the end, and a third starts over. Each change repaints
 * the chosen days on both calendars, updates the summary and enables confirm once a start exists.
 */
#include "ui/date_range_picker.h"

#include <QCalendarWidget>
#include <QLocale>
#include <QTextCharFormat>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <utility>

#include "core/formatters.h"
#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "ui/theme.h"

namespace date_range {

void prepareCalendar(QCalendarWidget* month) {
    month->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    const QLocale locale;
    // The week starts on the locale's first day. Days the locale counts as weekdays are drawn in
    // ink, and the others in the danger colour.
    month->setFirstDayOfWeek(locale.firstDayOfWeek());
    const QList<Qt::DayOfWeek> working = locale.weekdays();
    for (int d = Qt::Monday; d <= Qt::Sunday; ++d) {
        const auto day = static_cast<Qt::DayOfWeek>(d);
        QTextCharFormat look = month->weekdayTextFormat(day);
        look.setForeground(working.contains(day) ? AppTheme::ink : AppTheme::danger);
        month->setWeekdayTextFormat(day, look);
    }
    // The grid shows at most the rest of the last month and the weeks after it.
    QTextCharFormat unavailable;
    unavailable.setForeground(AppTheme::hint);
    const QDate last = month->maximumDate();
    // Seventy days past the maximum date reach beyond anything the grid can show after it, so all
    // such days are greyed.
    for (QDate d = last.addDays(1); d <= last.addDays(70); d = d.addDays(1)) month->setDateTextFormat(d, unavailable);
}

namespace {

Script& script() {
    static Script s;
    return s;
}

}  // namespace

void setScript(Script s) { script() = std::move(s); }

QCoro::Task<std::optional<Range>> pick(QWidget* context, Ask ask) {
    // With a script set, its answer is returned and no dialog is shown.
    if (script()) co_return script()(ask);
    auto* dialog = new AlertDialog(QStringLiteral("اختر الفترة"));
    dialog->setObjectName(QStringLiteral("dateRangeDialog"));
    auto* picker = new DateRangePicker(ask);
    dialog->setContent(picker);
    auto showing = app_sheet::showAppDialog(context, dialog);
    const app_sheet::Result chosen = co_await std::move(showing);
    // Dismissal, cancel or any value that is not a two-item list gives no range.
    if (!chosen || !chosen->canConvert<QVariantList>()) co_return std::nullopt;
    const QVariantList days = chosen->toList();
    if (days.size() != 2) co_return std::nullopt;
    co_return Range{days[0].toDate(), days[1].toDate()};
}

}  // namespace date_range

DateRangePicker::DateRangePicker(const date_range::Ask& ask, QWidget* parent) : QWidget(parent), ask_(ask) {
    setObjectName(QStringLiteral("dateRangePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::md);

    auto makeMonth = [this](const QString& name) {
        auto* month = new QCalendarWidget;
        month->setObjectName(name);
        // Both calendars are bounded by the ask's span; choose checks the bounds again.
        month->setMinimumDate(ask_.first);
        month->setMaximumDate(ask_.last);
        month->setGridVisible(false);
        date_range::prepareCalendar(month);
        connect(month, &QCalendarWidget::clicked, this, &DateRangePicker::choose);
        connect(month, &QCalendarWidget::activated, this, &DateRangePicker::choose);
        return month;
    };
    first_ = makeMonth(QStringLiteral("rangeFirstMonth"));
    second_ = makeMonth(QStringLiteral("rangeSecondMonth"));
    // Only the first month moves between months; the second follows it.
    second_->setNavigationBarVisible(false);
    // Every page change of the first calendar moves the second calendar to the month after.
    connect(first_, &QCalendarWidget::currentPageChanged, this, [this](int y, int m) { showMonths(y, m); });

    auto* months = new QHBoxLayout;
    months->setSpacing(AppTheme::space::lg);
    months->addWidget(first_);
    months->addWidget(second_);
    column->addLayout(months);

    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("rangeSummary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
    column->addWidget(summary_);

    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    auto* cancel = new QPushButton(QStringLiteral("إلغاء"));
    cancel->setObjectName(QStringLiteral("rangeCancel"));
    cancel->setFlat(true);
    connect(cancel, &QPushButton::clicked, this, [this] { app_sheet::close(this); });
    confirm_ = new QPushButton(QStringLiteral("تم"));
    confirm_->setObjectName(QStringLiteral("rangeConfirm"));
    confirm_->setProperty("kind", QStringLiteral("filled"));
    connect(confirm_, &QPushButton::clicked, this, [this] {
        const auto r = range();
        // The range is sent as a two-item list of dates, which pick unpacks.
        if (r) app_sheet::close(this, QVariantList{r->from, r->to});
    });
    actions->addWidget(cancel);
    actions->addWidget(confirm_);
    column->addLayout(actions);

    start_ = ask_.initial.from;
    end_ = ask_.initial.to;
    // Opens at the initial start day, or at the last allowed day when there is no start.
    const QDate shown = start_.isValid() ? start_ : ask_.last;
    // The range's first month on the first calendar, unless it is the last month allowed.
    QDate firstShown(shown.year(), shown.month(), 1);
    // When the last allowed day falls in month M and M is shown first, M+1 beside it would lie
    // past the limit. So the first calendar steps back to M−1, unless M−1 comes before the first
    // allowed month.
    if (ask_.last.isValid() && firstShown.addMonths(1) > ask_.last && firstShown.addMonths(-1) >= QDate(ask_.first.year(), ask_.first.month(), 1))
        firstShown = firstShown.addMonths(-1);
    first_->setCurrentPage(firstShown.year(), firstShown.month());
    showMonths(firstShown.year(), firstShown.month());
    paintRange();
}

void DateRangePicker::showMonths(int year, int month) {
    const QDate next = QDate(year, month, 1).addMonths(1);
    second_->setCurrentPage(next.year(), next.month());
}

void DateRangePicker::choose(const QDate& day) {
    if (!day.isValid() || day < ask_.first || day > ask_.last) return;
    // With no start yet, or with a finished range, the click begins a fresh range; otherwise it
    // sets the end.
    if (!start_.isValid() || end_.isValid()) {
        start_ = day;
        end_ = QDate();
    } else {
        end_ = day;
        // An end earlier than the start swaps the two, so `from` is never after `to`.
        if (end_ < start_) std::swap(start_, end_);
    }
    paintRange();
}

std::optional<date_range::Range> DateRangePicker::range() const {
    if (!start_.isValid()) return std::nullopt;
    // One click chooses one day.
    return date_range::Range{start_, end_.isValid() ? end_ : start_};
}

void DateRangePicker::paintRange() {
    // Clear what was painted, then paint the chosen days.
    for (QCalendarWidget* month : {first_, second_}) {
        // painted0_ and painted1_ still hold the previous span, because start_ and end_ have
        // already changed; that span is cleared on both calendars.
        for (QDate d = painted0_; d.isValid() && d <= painted1_; d = d.addDays(1))
            month->setDateTextFormat(d, QTextCharFormat());
    }
    const auto r = range();
    painted0_ = r ? r->from : QDate();
    painted1_ = r ? r->to : QDate();
    QTextCharFormat inside;
    inside.setBackground(AppTheme::tileBg(AppTheme::primary));
    QTextCharFormat end;
    end.setBackground(AppTheme::primary);
    end.setForeground(AppTheme::onPrimary);
    for (QCalendarWidget* month : {first_, second_}) {
        for (QDate d = painted0_; d.isValid() && d <= painted1_; d = d.addDays(1))
            month->setDateTextFormat(d, d == painted0_ || d == painted1_ ? end : inside);
    }
    if (!r) summary_->setText(QStringLiteral("اضغط أول يوم ثم آخر يوم"));
    else summary_->setText(Fmt::ymd(QDateTime(r->from, QTime(0, 0))) + QStringLiteral(" ← ") +
                           Fmt::ymd(QDateTime(r->to, QTime(0, 0))));
    // Confirm is enabled as soon as a start exists, since one click already makes a one-day range.
    confirm_->setEnabled(r.has_value());
}
