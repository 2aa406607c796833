#pragma once

#include <QApplication>
#include <QString>

#include "core/module_export.h"

// The application object of the program (and of the tests, so they run the same way).
// An exception that leaves a slot or an event handler would cross Qt's event loop and
// end the program; here it is caught where every event passes, logged like an uncaught
// asynchronous error and shown as the general failure snack, and the program goes on.
class KAVREL_EXPORT KavrelApplication : public QApplication {
public:
    KavrelApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The Arabic text of the snack shown after such a failure.
    static QString generalFailureText();
};

namespace app_locale {

// Makes Arabic the default locale and installs Qt's own Arabic catalogues, so that the
// standard controls (context menus of text fields, dialog buttons) speak Arabic. Safe to
// call again. Missing catalogue files are skipped: the program starts in any case.
// Gives the number of catalogues installed by this call.
int installArabic();

// Where the catalogues are looked for: next to the program first, then Qt's own folder.
QStringList translationDirs();

}  // namespace app_locale
