/*
 * Lists fiscal years and lets the user create, close and delete them. reload spawns reloaded,
 * which clears the load view and runs the fiscal-years request; on success the years are stored in
 * Impl and showRows rebuilds every row. Open years get a close link and, unless current, a bin;
 * closed years get only a lock icon. These buttons and the "new" button all submit through one
 * SubmitGroup, and each action ends by calling reload if the screen still exists.
 */
#include "screens/accounting/fiscal_years_screen.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/bidi_text.h"
#include "core/async.h"
#include "core/clock.h"
#include "core/formatters.h"
#include "models/accounting.h"
#include "screens/accounting/acc_widgets.h"
#include "screens/accounting/accounting_style.h"
#include "services/accounting_api.h"
#include "ui/app_sheet.h"
#include "widgets/date_range_picker.h"
#include "kit/ask.h"
#include "kit/controls.h"
#include "kit/load_view.h"
#include "kit/reload.h"
#include "kit/submit.h"
#include "ui/snack.h"
#include "ui/alert_dialog.h"
#include "ui/app_icon.h"
#include "widgets/app_switch.h"
#include "widgets/desktop_narrow.h"
#include "widgets/list_skeleton.h"

struct FiscalYearsScreen::Impl {
    std::vector<FiscalYearRow> years;
    kit::LoadView* view = nullptr;
    QVBoxLayout* content = nullptr;
    kit::BusyButton* add = nullptr;
    // "New", every row's edit and every bin: one action at a time.
    kit::SubmitGroup* actions = nullptr;
};

namespace {

// Picker dates become QDateTime at 00:00, the form that Fmt::ymd and the create request take.
QDateTime midnight(QDate day) { return QDateTime(day, QTime(0, 0)); }

// What the new-year dialog holds while it is open.
struct NewYear {
    // Shared through a shared_ptr between the dialog and the picker coroutine, so a pick made
    // after the dialog code has moved on still lands in the same place.
    date_range::Range range;
    // Starts true, matching the switch's initial value.
    bool current = true;
};

// Picks a range between the first of January of 2020 and of 2040, starting from the current
// choice. A cancelled pick, or a button destroyed meanwhile, leaves both the range and the label
// as they were.
QCoro::Task<> pickRange(QPointer<QPushButton> button, std::shared_ptr<NewYear> year) {
    date_range::Ask ask;
    ask.first = QDate(2020, 1, 1);
    ask.last = QDate(2040, 1, 1);
    ask.initial = year->range;
    auto picking = date_range::pick(button, ask);
    const std::optional<date_range::Range> picked = co_await std::move(picking);
    if (!picked || !button) co_return;
    year->range = *picked;
    button->setText(bidi_text::ltr(Fmt::ymd(midnight(picked->from))) + QStringLiteral(" ← ") + bidi_text::ltr(Fmt::ymd(midnight(picked->to))));
    acc_widgets::fitText(button);
}

QCoro::Task<> createYear(QPointer<FiscalYearsScreen> screen) {
    // The question is not the work yet: the pressed button stays locked without its pulse.
    std::optional<kit::QuietBusy> asking;
    asking.emplace();
    const QDate today = app_clock::now().date();
    auto year = std::make_shared<NewYear>();
    // Defaults to the whole calendar year of today. A day in year Y gives Y-01-01 to Y-12-31, and
    // the name field starts as Y.
    year->range = {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    auto* dialog = new AlertDialog(QStringLiteral("سنة مالية جديدة"));
    dialog->setObjectName(QStringLiteral("fiscalYearDialog"));
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(AppTheme::space::sm);
    auto* name = new QLineEdit(QString::number(today.year()));
    name->setObjectName(QStringLiteral("fiscalYearName"));
    column->addWidget(kit::captioned(QStringLiteral("الاسم"), name));
    auto* range = new QPushButton(bidi_text::ltr(Fmt::ymd(midnight(year->range.from))) + QStringLiteral(" ← ") + bidi_text::ltr(Fmt::ymd(midnight(year->range.to))));
    range->setObjectName(QStringLiteral("fiscalYearRange"));
    range->setProperty("kind", QStringLiteral("outlined"));
    range->setIcon(app_icon::icon(QStringLiteral("calendar"), AppTheme::primary));
    acc_widgets::fitText(range);
    QPointer<QPushButton> rangeButton(range);
    QObject::connect(range, &QPushButton::clicked, range, [rangeButton, year] { async::spawn(pickRange(rangeButton, year)); });
    column->addWidget(range, 0, Qt::AlignLeading);
    auto* current = new AppSwitchListTile(QStringLiteral("السنة الحالية"), year->current);
    current->setObjectName(QStringLiteral("fiscalYearCurrent"));
    // The switch's value is set back explicitly along with the shared state.
    current->setOnChanged([current, year](bool on) {
        year->current = on;
        current->setValue(on);
    });
    column->addWidget(current);
    dialog->setContent(form);
    dialog->addAction(QStringLiteral("إلغاء"), false)->setObjectName(QStringLiteral("fiscalYearCancel"));
    dialog->addAction(QStringLiteral("إنشاء"), true, AlertDialog::ActionKind::Filled)
        ->setObjectName(QStringLiteral("fiscalYearCreate"));
    // Guards the line edit, which may be destroyed by the time the dialog answers.
    QPointer<QLineEdit> typed(name);
    auto showing = app_sheet::showAppDialog(screen, dialog);
    const app_sheet::Result answer = co_await std::move(showing);
    asking.reset();
    // Only the create action carries true. Cancel carries false, and closing without an action
    // gives an empty answer; both stop here.
    if (!screen || !answer || !answer->toBool() || !typed) co_return;
    const QString text = typed->text().trimmed();
    // A name that is blank after trimming ends the flow with no message.
    if (text.isEmpty()) co_return;
    const QDateTime start = midnight(year->range.from), end = midnight(year->range.to);
    (void)co_await AccountingApi::createFiscalYear(text, start, end, year->current);
    // Reloads after the request returns, without checking its result.
    if (screen) screen->reload();
}

// Asks for confirmation first; a refusal or a destroyed screen sends nothing.
QCoro::Task<> closeYear(QPointer<FiscalYearsScreen> screen, FiscalYearRow year) {
    kit::ConfirmOptions names;
    names.objectName = QStringLiteral("closeYearDialog");
    auto asking = kit::confirm(screen, QStringLiteral("إغلاق سنة ") + year.name + QStringLiteral("؟"),
                               QStringLiteral("بعد الإغلاق لا يمكن إضافة أو تعديل مصاريف أو قيود بتواريخ هذه السنة — تصبح "
                                              "أرقامها نهائية. لا يمكن التراجع عن الإغلاق."),
                               QStringLiteral("أغلق السنة"), false, names);
    const bool yes = co_await std::move(asking);
    if (!screen || !yes) co_return;
    const QString id = year.id;
    (void)co_await AccountingApi::closeFiscalYear(id);
    if (screen) screen->reload();
}

QCoro::Task<> deleteYear(QPointer<FiscalYearsScreen> screen, FiscalYearRow year) {
    // Waits out the undo window; taking the undo returns false and nothing is deleted.
    auto asking = common::undoWindow(screen, QStringLiteral("عم تنحذف سنة ") + year.name + QStringLiteral("…"));
    const bool goAhead = co_await std::move(asking);
    if (!goAhead || !screen) co_return;
    const QString id = year.id;
    (void)co_await AccountingApi::deleteFiscalYear(id);
    if (screen) screen->reload();
}

}  // namespace

FiscalYearsScreen::FiscalYearsScreen(QWidget* parent)
    : kit::Page(QStringLiteral("السنوات المالية"), Body::Scroll, parent), d(std::make_unique<Impl>()) {
    setObjectName(QStringLiteral("fiscalYearsScreen"));
    setPageWidth(accounting_style::bodyWidth);
    QPointer<FiscalYearsScreen> self(this);
    d->add = new kit::BusyButton(QStringLiteral("سنة جديدة"), QStringLiteral("newFiscalYear"));
    d->add->setIcon(app_icon::icon(QStringLiteral("add"), AppTheme::onPrimary));
    acc_widgets::fitText(d->add);
    d->actions = new kit::SubmitGroup(this);
    // The create flow runs inside the group, so no other action in the group can start while the
    // dialog is open.
    d->actions->submit(d->add, [self]() -> QCoro::Task<> {
        if (!self) co_return;
        auto creating = createYear(self);
        co_await std::move(creating);
    }, acc_widgets::rereadOnLostAnswer(self));
    addAction(new DesktopCommand(d->add));

    // The view's retry callback runs reload again.
    d->view = acc_list::addView(this, &d->content, QStringLiteral("fiscalYearsError"), [self] {
        if (self) self->reload();
    }, 3);
    reload();
}

FiscalYearsScreen::~FiscalYearsScreen() = default;

// Spawned as a detached task, so callers never wait for the read.
void FiscalYearsScreen::reload() { async::spawn(reloaded()); }

QCoro::Task<> FiscalYearsScreen::reloaded() {
    QPointer<FiscalYearsScreen> self(this);
    // Clears the old state first, so the rows give way while the new read runs.
    d->view->forget();
    auto reading = d->view->run([] { return AccountingApi::fiscalYears(); },
                                [self](const std::vector<FiscalYearRow>& years) {
                                    // Returns false when the screen is gone, and true once the
                                    // rows are stored and shown.
                                    if (!self) return false;
                                    self->d->years = years;
                                    self->showRows();
                                    return true;
                                });
    co_await std::move(reading);
}

// Rebuilds every row from d->years. Each action captures its own copy of its year.
void FiscalYearsScreen::showRows() {
    QPointer<FiscalYearsScreen> self(this);
    QList<QWidget*> rows;
    for (const FiscalYearRow& y : d->years) {
        auto* row = new QWidget;
        row->setObjectName(QStringLiteral("fiscalYearRow"));
        // Only the status "closed" counts as closed; every other status shows the close link.
        const bool closed = y.status == QLatin1String("closed");
        QStringList parts;
        // The range is shown only when both dates are present.
        if (y.startDate && y.endDate) parts << bidi_text::ltr(Fmt::ymd(*y.startDate)) + QStringLiteral(" ← ") + bidi_text::ltr(Fmt::ymd(*y.endDate));
        parts << (closed ? QStringLiteral("مغلقة") : QStringLiteral("مفتوحة"));
        if (y.isCurrent) parts << QStringLiteral("الحالية");
        QHBoxLayout* line = acc_list::rowLine(row, y.name, QStringLiteral("fiscalYearTitle"), parts.join(QStringLiteral(" · ")),
                                              QStringLiteral("fiscalYearSubtitle"), AppTheme::space::sm);
        const FiscalYearRow year = y;
        if (closed) {
            auto* lock = kit::icon(QStringLiteral("lock_closed"), AppTheme::size::icon, AppTheme::muted);
            lock->setObjectName(QStringLiteral("fiscalYearLocked"));
            line->addWidget(lock);
        } else {
            auto* close = kit::link(QStringLiteral("أغلق"), QStringLiteral("fiscalYearClose"));
            line->addWidget(close);
            d->actions->submit(close, [self, year]() -> QCoro::Task<> {
                if (!self) co_return;
                auto closing = closeYear(self, year);
                co_await std::move(closing);
            });
            // The current year gets no bin, though it can still be closed.
            if (!y.isCurrent) {
                QPushButton* remove = acc_list::binButton(QStringLiteral("fiscalYearDelete"));
                line->addWidget(remove);
                d->actions->submit(remove, [self, year]() -> QCoro::Task<> {
                    if (!self) co_return;
                    auto deleting = deleteYear(self, year);
                    co_await std::move(deleting);
                });
            }
        }
        rows << row;
    }
    // Hands over the rows with an explanatory paragraph, plus the empty-state text and calendar
    // icon.
    acc_list::show(d->content,
                   QStringLiteral("السنة المالية تجمع قيودها. عندما تنتهي سنة وتراجع أرقامها، أغلقها: لن يُضاف أو يُعدَّل شيء "
                                  "بتواريخها، فتبقى التقارير التي استخرجتها عنها صحيحة."),
                   rows, QStringLiteral("لا توجد سنوات مالية"), QStringLiteral("calendar"));
}
