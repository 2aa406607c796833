// Direct printing through CUPS. CUPS brings some twenty libraries (GnuTLS, Kerberos, Avahi…)
// and only a print uses it, so it is loaded with the first print.
#include <QDir>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QTemporaryFile>
#include <cups/cups.h>

#include "platform/desktop_plugins.h"

namespace {

// The job goes to CUPS as a PDF of the drawing, so that a printer that is stopped, does not
// take jobs or refuses this one is told apart from an accepted job (Qt's own CUPS engine
// drops the answer of the print system).
class CupsPrint final : public desktop_plugins::Print {
public:
    bool submit(const QString& printer, const QString& jobName, const platform::PageFormat& format,
                const platform::Printers::Paint& paint) override {
        const QByteArray name = printer.section(QLatin1Char('/'), 0, 0).toLocal8Bit();
        cups_dest_t* dest = cupsGetNamedDest(CUPS_HTTP_DEFAULT, name.constData(), nullptr);
        if (!dest) return false;
        const char* state = cupsGetOption("printer-state", dest->num_options, dest->options);
        const char* accepting = cupsGetOption("printer-is-accepting-jobs", dest->num_options, dest->options);
        const bool ready = !(state && qstrcmp(state, "5") == 0) && !(accepting && qstrcmp(accepting, "false") == 0);
        cupsFreeDests(1, dest);
        if (!ready) return false;

        QTemporaryFile file(QDir::tempPath() + QStringLiteral("/kavrel-job-XXXXXX.pdf"));
        if (!file.open()) throw platform::Unavailable(file.errorString().toStdString());
        {
            QPdfWriter writer(&file);
            writer.setResolution(1200);
            writer.setTitle(jobName);
            writer.setPageSize(QPageSize(QSizeF(format.width, format.height), QPageSize::Point, QString(),
                                         QPageSize::ExactMatch));
            writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
            paint(writer);
        }
        file.flush();

        int count = 0;
        cups_option_t* options = nullptr;
        const QByteArray media = QStringLiteral("Custom.%1x%2mm")
                                     .arg(format.width * 25.4 / 72.0, 0, 'f', 2)
                                     .arg(format.height * 25.4 / 72.0, 0, 'f', 2)
                                     .toLatin1();
        count = cupsAddOption("media", media.constData(), count, &options);
        count = cupsAddOption("fit-to-page", "false", count, &options);
        count = cupsAddOption("print-scaling", "none", count, &options);
        const int job = cupsPrintFile(name.constData(), QFile::encodeName(file.fileName()).constData(),
                                      jobName.toUtf8().constData(), count, options);
        cupsFreeOptions(count, options);
        return job > 0;
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static CupsPrint print;
    return static_cast<desktop_plugins::Print*>(&print);
}
