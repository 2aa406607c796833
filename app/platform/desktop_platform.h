#pragma once

#include <QCoroTask>
#include <functional>

#include "core/module_export.h"

class QDialog;
class QWidget;
class QString;

namespace platform {

// Registers the desktop implementations of every facility for the given main window.
// Returns the call that marks the window ready to be shown.
KAVREL_EXPORT std::function<void()> registerDesktop(QWidget* mainWindow);

// Opens a top-level dialog window-modally and gives its result code once it closes
// (Rejected when it is destroyed first). The dialog is never deleted on close: QDialog
// schedules that deletion before it reports `finished`, and a report queued to the
// dialog died with it, so the awaiting coroutine never went on. The caller reads the
// answer, then deletes the dialog later.
QCoro::Task<int> answerOf(QDialog* dialog);

}  // namespace platform
