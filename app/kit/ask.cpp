#include "kit/ask.h"

#include <QCalendarWidget>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"
#include "widgets/date_range_picker.h"
#include "kit/controls.h"
#include "kit/submit.h"
#include "ui/theme.h"

namespace kit {

QCoro::Task<std::optional<QDate>> pickDate(QWidget* parent, const QString& title, QDate initial, QDate first,
                                           QDate last, const QString& objectName) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("pickDateSheet"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(AppTheme::space::xl, AppTheme::space::lg, AppTheme::space::xl, AppTheme::space::xl);
    column->setSpacing(AppTheme::space::md);
    if (!title.isEmpty()) column->addWidget(label(title, TextRole::Heading));
    auto* grid = new QCalendarWidget;
    grid->setObjectName(objectName.isEmpty() ? QStringLiteral("datePicker") : objectName);
    if (first.isValid()) grid->setMinimumDate(first);
    if (last.isValid()) grid->setMaximumDate(last);
    date_range::prepareCalendar(grid);
    if (initial.isValid()) grid->setSelectedDate(initial);
    column->addWidget(grid);
    QPointer<QWidget> holder(content);
    auto answer = [holder](const QDate& day) {
        if (holder) app_sheet::closeWith(holder.data(), day);
    };
    QObject::connect(grid, &QCalendarWidget::clicked, content, answer);
    QObject::connect(grid, &QCalendarWidget::activated, content, answer);
    // Asked from inside an action, the action's button is not busy while the user chooses.
    QuietBusy quiet;
    auto showing = app_sheet::showAppSheet<QDate>(parent, content);
    std::optional<QDate> day = co_await std::move(showing);
    // The grid keeps a day out of its bounds from being clicked; an answer from elsewhere is
    // held to them as well.
    if (day && ((first.isValid() && *day < first) || (last.isValid() && *day > last))) co_return std::nullopt;
    co_return day;
}

QCoro::Task<bool> confirm(QWidget* parent, const QString& title, const QString& text, const QString& okText, bool danger,
                          ConfirmOptions options) {
    auto* dialog = new AlertDialog(title, text);
    dialog->setObjectName(options.objectName);
    dialog->addAction(options.cancelText, false, AlertDialog::ActionKind::Text)
        ->setObjectName(options.objectName + QStringLiteral("Cancel"));
    dialog->addAction(okText, true, danger ? AlertDialog::ActionKind::Danger : AlertDialog::ActionKind::Filled)
        ->setObjectName(options.objectName + QStringLiteral("Ok"));
    // Asked from inside an action ("delete?"), its button shows busy only once confirmed.
    QuietBusy quiet;
    auto showing = app_sheet::showAppDialog(parent, dialog);
    const app_sheet::Result answer = co_await std::move(showing);
    co_return answer && answer->toBool();
}

}  // namespace kit
