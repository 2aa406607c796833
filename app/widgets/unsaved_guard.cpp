#include "widgets/unsaved_guard.h"

#include <QPointer>
#include <QVBoxLayout>

#include "ui/alert_dialog.h"
#include "ui/app_sheet.h"

UnsavedGuard::UnsavedGuard(std::function<bool()> isDirty, QWidget* child, QWidget* parent)
    : QWidget(parent), isDirty_(std::move(isDirty)), child_(child) {
    setObjectName(QStringLiteral("unsavedGuard"));
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    if (child_) box->addWidget(child_);
}

void UnsavedGuard::recheck() {
    const bool dirty = isDirty();
    if (dirty == lastDirty_) return;
    lastDirty_ = dirty;
    Q_EMIT dirtyChanged(dirty);
}

QCoro::Task<bool> UnsavedGuard::mayPop() {
    if (!isDirty()) co_return true;
    QPointer<UnsavedGuard> self(this);
    const bool leave = co_await unsaved_guard::confirmDiscardChanges(this);
    co_return leave&& self;
}

namespace unsaved_guard {

QCoro::Task<bool> confirmDiscardChanges(QWidget* context) {
    auto* dialog = new AlertDialog(QString::fromUtf8("تطلع بلا حفظ؟"),
                                   QString::fromUtf8("التعديلات اللي ما انحفظت رح تضيع."));
    dialog->setObjectName(QStringLiteral("discardChangesDialog"));
    dialog->addAction(QString::fromUtf8("كمّل التعديل"), false, AlertDialog::ActionKind::Text)
        ->setObjectName(QStringLiteral("keepEditing"));
    dialog->addAction(QString::fromUtf8("اطلع بلا حفظ"), true, AlertDialog::ActionKind::DangerText)
        ->setObjectName(QStringLiteral("leaveWithoutSaving"));
    const app_sheet::Result result = co_await app_sheet::showAppDialog(context, dialog);
    co_return result && result->toBool();
}

}  // namespace unsaved_guard
