#include "widgets/date_range_picker.h"

#include <QCalendarWidget>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "core/bidi_text.h"
#include "core/formatters.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "ui/app_sheet.h"
#include "ui/theme.h"

namespace date_range {

void prepareCalendar(QCalendarWidget* month) {
    month->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    // The locale's short day names are whole words in Arabic ("الأربعاء"): a column of a
    // month grid holds only the narrow ones.
    month->setHorizontalHeaderFormat(QCalendarWidget::SingleLetterDayNames);
    const QLocale locale;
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
    if (script()) co_return script()(ask);
    auto* dialog = new AlertDialog(QStringLiteral("اختر الفترة"));
    dialog->setObjectName(QStringLiteral("dateRangeDialog"));
    auto* picker = new DateRangePicker(ask);
    dialog->setContent(picker);
    // A question's dialog keeps to a narrow column; two months side by side, each titled in
    // full, take the width they need (the window still bounds it).
    dialog->setMaximumWidth(std::max(dialog->maximumWidth(), dialog->sizeHint().width()));
    auto showing = app_sheet::showAppDialog(context, dialog);
    const app_sheet::Result chosen = co_await std::move(showing);
    if (!chosen || !chosen->canConvert<QVariantList>()) co_return std::nullopt;
    const QVariantList days = chosen->toList();
    if (days.size() != 2) co_return std::nullopt;
    co_return Range{days[0].toDate(), days[1].toDate()};
}

}  // namespace date_range

namespace {

QDate monthOf(const QDate& day) { return day.isValid() ? QDate(day.year(), day.month(), 1) : QDate(); }

// A year's step: two chevrons of the month's step side by side.
QIcon doubleChevron(const QString& name) {
    const int px = AppTheme::size::iconSm;
    const int overlap = px / 2;
    QPixmap both(px * 2 - overlap, px);
    both.fill(Qt::transparent);
    QPainter p(&both);
    const QPixmap one = app_icon::pixmap(name, px, AppTheme::primary);
    p.drawPixmap(0, 0, one);
    p.drawPixmap(px - overlap, 0, one);
    p.end();
    return QIcon(both);
}

QPushButton* navButton(const QString& name, const QString& tip, const QIcon& icon) {
    auto* button = new QPushButton;
    button->setObjectName(name);
    button->setProperty("kind", QStringLiteral("text"));
    button->setIcon(icon);
    button->setIconSize(icon.availableSizes().value(0, QSize(AppTheme::size::iconSm, AppTheme::size::iconSm)));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFixedSize(AppTheme::size::iconButton, AppTheme::size::iconButton);
    return button;
}

QLabel* monthTitle(const QString& name) {
    auto* title = new QLabel;
    title->setObjectName(name);
    title->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    title->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
    return title;
}

}  // namespace

DateRangePicker::DateRangePicker(const date_range::Ask& ask, QWidget* parent) : QWidget(parent), ask_(ask) {
    setObjectName(QStringLiteral("dateRangePicker"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::md);
    column->addLayout(buildMonths());

    summary_ = new QLabel;
    summary_->setObjectName(QStringLiteral("rangeSummary"));
    summary_->setTextFormat(Qt::PlainText);
    summary_->setFont(AppTheme::font(AppTheme::TextRole::BodyStrong));
    column->addWidget(summary_);
    column->addLayout(buildActions());

    start_ = ask_.initial.from;
    end_ = ask_.initial.to;
    // The range's first month on the first grid; near the last month allowed, the month
    // before it, so that the last month is the second grid.
    showMonths(monthOf(start_.isValid() ? start_ : ask_.last));
    paintRange();
}

QCalendarWidget* DateRangePicker::makeMonth(const QString& name) {
    auto* month = new QCalendarWidget;
    month->setObjectName(name);
    month->setMinimumDate(ask_.first);
    month->setMaximumDate(ask_.last);
    month->setGridVisible(false);
    // The picker's own heads name each month and move both together.
    month->setNavigationBarVisible(false);
    date_range::prepareCalendar(month);
    connect(month, &QCalendarWidget::clicked, this, &DateRangePicker::choose);
    connect(month, &QCalendarWidget::activated, this, &DateRangePicker::choose);
    return month;
}

QLayout* DateRangePicker::buildMonths() {
    first_ = makeMonth(QStringLiteral("rangeFirstMonth"));
    second_ = makeMonth(QStringLiteral("rangeSecondMonth"));
    // The keyboard can walk a grid into another month: the other grid follows.
    connect(first_, &QCalendarWidget::currentPageChanged, this, [this](int y, int m) {
        if (QDate(y, m, 1) != shown_) showMonths(QDate(y, m, 1));
    });
    connect(second_, &QCalendarWidget::currentPageChanged, this, [this](int y, int m) {
        if (QDate(y, m, 1) != shown_.addMonths(1)) showMonths(QDate(y, m, 1).addMonths(-1));
    });

    // The earlier month stands at the start of the line (the right), so the steps back stand
    // at its start and the steps forward at the later month's end.
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const QString backward = rtl ? QStringLiteral("chevron_right") : QStringLiteral("chevron_left");
    const QString forward = rtl ? QStringLiteral("chevron_left") : QStringLiteral("chevron_right");
    previousYear_ = navButton(QStringLiteral("rangePreviousYear"), QStringLiteral("السنة السابقة"), doubleChevron(backward));
    previousMonth_ = navButton(QStringLiteral("rangePreviousMonth"), QStringLiteral("الشهر السابق"),
                               app_icon::icon(backward, AppTheme::primary, AppTheme::size::iconSm));
    nextMonth_ = navButton(QStringLiteral("rangeNextMonth"), QStringLiteral("الشهر التالي"),
                           app_icon::icon(forward, AppTheme::primary, AppTheme::size::iconSm));
    nextYear_ = navButton(QStringLiteral("rangeNextYear"), QStringLiteral("السنة التالية"), doubleChevron(forward));
    connect(previousYear_, &QPushButton::clicked, this, [this] { step(-12); });
    connect(previousMonth_, &QPushButton::clicked, this, [this] { step(-1); });
    connect(nextMonth_, &QPushButton::clicked, this, [this] { step(1); });
    connect(nextYear_, &QPushButton::clicked, this, [this] { step(12); });
    firstTitle_ = monthTitle(QStringLiteral("rangeFirstTitle"));
    secondTitle_ = monthTitle(QStringLiteral("rangeSecondTitle"));
    // Every month's title fits whole ("تشرين الثاني 2026"), whichever month is shown: the
    // heads, and so the picker, are sized by the longest of the year's names.
    const QLocale locale = first_->locale();
    const QFontMetrics metrics(firstTitle_->font());
    int widest = 0;
    for (int m = 1; m <= 12; ++m)
        widest = std::max(widest, metrics.horizontalAdvance(locale.standaloneMonthName(m) + QStringLiteral(" 8888")));
    for (QLabel* title : {firstTitle_, secondTitle_}) title->setMinimumWidth(widest + 2 * AppTheme::space::sm);

    // Each title centred over its grid: the steps of one side are balanced by as much room
    // on the other.
    const int steps = 2 * AppTheme::size::iconButton + AppTheme::space::xs;
    auto* firstHead = new QHBoxLayout;
    firstHead->setSpacing(AppTheme::space::xs);
    firstHead->addWidget(previousYear_);
    firstHead->addWidget(previousMonth_);
    firstHead->addWidget(firstTitle_, 1);
    firstHead->addSpacing(steps);
    auto* secondHead = new QHBoxLayout;
    secondHead->setSpacing(AppTheme::space::xs);
    secondHead->addSpacing(steps);
    secondHead->addWidget(secondTitle_, 1);
    secondHead->addWidget(nextMonth_);
    secondHead->addWidget(nextYear_);

    auto* months = new QHBoxLayout;
    months->setSpacing(AppTheme::space::lg);
    for (auto [head, grid] : {std::pair{firstHead, first_}, std::pair{secondHead, second_}}) {
        auto* side = new QVBoxLayout;
        side->setSpacing(AppTheme::space::xs);
        side->addLayout(head);
        side->addWidget(grid);
        months->addLayout(side, 1);
    }
    return months;
}

QLayout* DateRangePicker::buildActions() {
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
        if (r) app_sheet::close(this, QVariantList{r->from, r->to});
    });
    actions->addWidget(cancel);
    actions->addWidget(confirm_);
    return actions;
}

void DateRangePicker::step(int months) { showMonths(shown_.addMonths(months)); }

void DateRangePicker::showMonths(QDate first) {
    const QDate earliest = monthOf(ask_.first);
    QDate latest = monthOf(ask_.last).addMonths(-1);
    if (earliest.isValid() && latest < earliest) latest = earliest;
    if (earliest.isValid() && first < earliest) first = earliest;
    if (latest.isValid() && first > latest) first = latest;
    shown_ = first;
    const QDate next = first.addMonths(1);
    first_->setCurrentPage(first.year(), first.month());
    second_->setCurrentPage(next.year(), next.month());
    const QLocale locale = first_->locale();
    firstTitle_->setText(locale.standaloneMonthName(first.month()) + QLatin1Char(' ') + QString::number(first.year()));
    secondTitle_->setText(locale.standaloneMonthName(next.month()) + QLatin1Char(' ') + QString::number(next.year()));
    previousYear_->setEnabled(first > earliest);
    previousMonth_->setEnabled(first > earliest);
    nextMonth_->setEnabled(first < latest);
    nextYear_->setEnabled(first < latest);
}

void DateRangePicker::choose(const QDate& day) {
    if (!day.isValid() || day < ask_.first || day > ask_.last) return;
    if (!start_.isValid() || end_.isValid()) {
        start_ = day;
        end_ = QDate();
    } else {
        end_ = day;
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
    // Two dates and an arrow hold no Arabic letter: a right-to-left mark makes the line an
    // Arabic one, at the start (the right), the first day first and the arrow pointing on.
    else summary_->setText(QChar(0x200F) + bidi_text::ltr(Fmt::ymd(QDateTime(r->from, QTime(0, 0)))) +
                           QStringLiteral(" ← ") + bidi_text::ltr(Fmt::ymd(QDateTime(r->to, QTime(0, 0)))));
    confirm_->setEnabled(r.has_value());
}
