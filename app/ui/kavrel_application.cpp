#include "ui/kavrel_application.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

#include "core/async.h"
#include "core/attempt.h"
#include "ui/snack.h"

KavrelApplication::KavrelApplication(int& argc, char** argv) : QApplication(argc, argv) {}

QString KavrelApplication::generalFailureText() { return async::kGeneralFailure; }

bool KavrelApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        // The report and the snack must not throw back into the event loop either.
        try {
            async::reportUncaught(std::current_exception());
            common::showErrorSnack(generalFailureText());
        } catch (...) {
        }
        return false;
    }
}

namespace app_locale {

namespace {
// Catalogues installed once stay for the life of the application; they are its children.
const char* const kMarker = "kavrelArabicCatalogue";
}  // namespace

QStringList translationDirs() {
    QStringList dirs;
    if (QCoreApplication::instance())
        dirs << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"));
    dirs << QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    return dirs;
}

int installArabic() {
    // Arabic as written with Latin digits, "," between thousands and "." before decimals,
    // the month names "يناير" to "ديسمبر" and "ص"/"م": the display rule of the formatters.
    // The Syrian data would turn every number a standard control draws (spin boxes, the
    // calendar, the file dialog's sizes) into Arabic-Indic digits beside the app's own.
    const QLocale arabic(QLocale::Arabic, QLocale::UnitedArabEmirates);
    QLocale::setDefault(arabic);
    auto* app = QCoreApplication::instance();
    if (!app) return 0;
    for (QObject* child : app->children()) {
        if (child->objectName() == QLatin1String(kMarker)) return 0;
    }
    // "qtbase" holds the texts of the standard controls; the others cover the modules
    // the program links. One found file is enough for each.
    int installed = 0;
    for (const QString& catalogue : {QStringLiteral("qtbase"), QStringLiteral("qtmultimedia")}) {
        for (const QString& dir : translationDirs()) {
            auto* translator = new QTranslator(app);
            if (translator->load(arabic, catalogue, QStringLiteral("_"), dir) &&
                QCoreApplication::installTranslator(translator)) {
                translator->setObjectName(QLatin1String(kMarker));
                ++installed;
                break;
            }
            delete translator;
        }
    }
    return installed;
}

}  // namespace app_locale
