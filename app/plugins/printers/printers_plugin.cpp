// The system's printers through Qt's print support: the list of printers, Qt's own print
// dialog, and (where CUPS is not built in) printing straight to a printer. Qt's print support
// is only needed when something is printed or a printer is chosen, so it is loaded then.
#include <QPageLayout>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPointer>
#include <memory>

#include "platform/desktop_plugins.h"

namespace {

// The page of a job: the format's whole sheet, the drawing keeps its own margins.
void applyFormat(QPrinter& printer, const platform::PageFormat& format) {
    printer.setPageSize(QPageSize(QSizeF(format.width, format.height), QPageSize::Point, QString(),
                                  QPageSize::ExactMatch));
    printer.setPageOrientation(QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
}

bool finished(const QPrinter& printer) {
    return printer.printerState() != QPrinter::Error && printer.printerState() != QPrinter::Aborted;
}

class QtDialogJob final : public desktop_plugins::PrintDialogJob {
public:
    QtDialogJob(QWidget* parent, const QString& jobName, const platform::PageFormat& format)
        : printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)), format_(format) {
        printer_->setDocName(jobName);
        applyFormat(*printer_, format_);
        dialog_ = new QPrintDialog(printer_.get(), parent);
    }

    // The dialog is deleted later, by its opener: the printer it points to goes with it.
    ~QtDialogJob() override {
        if (dialog_) QObject::connect(dialog_, &QObject::destroyed, [printer = printer_.release()] { delete printer; });
    }

    QDialog* dialog() override { return dialog_; }

    bool print(const platform::Printers::Paint& paint) override {
        // The dialog may have changed the page: the job keeps the format it was made for.
        applyFormat(*printer_, format_);
        paint(*printer_);
        return finished(*printer_);
    }

private:
    std::unique_ptr<QPrinter> printer_;
    platform::PageFormat format_;
    QPointer<QDialog> dialog_;
};

class QtPrintSupport final : public desktop_plugins::PrintSupport {
public:
    std::vector<platform::PrinterInfo> list() override {
        std::vector<platform::PrinterInfo> out;
        for (const QPrinterInfo& info : QPrinterInfo::availablePrinters()) {
            platform::PrinterInfo p;
            p.url = info.printerName();
            p.name = info.description().trimmed().isEmpty() ? info.printerName() : info.description();
            p.isDefault = info.isDefault();
            p.available = info.state() == QPrinter::Idle || info.state() == QPrinter::Active;
            out.push_back(p);
        }
        return out;
    }

    bool printDirect(const QString& printer, const QString& jobName, const platform::PageFormat& format,
                     const platform::Printers::Paint& paint) override {
        const QPrinterInfo info = QPrinterInfo::printerInfo(printer);
        if (info.isNull()) return false;
        if (info.state() == QPrinter::Error || info.state() == QPrinter::Aborted) return false;
        QPrinter device(info, QPrinter::HighResolution);
        device.setDocName(jobName);
        applyFormat(device, format);
        paint(device);
        return finished(device);
    }

    std::unique_ptr<desktop_plugins::PrintDialogJob> dialogJob(QWidget* parent, const QString& jobName,
                                                               const platform::PageFormat& format) override {
        return std::make_unique<QtDialogJob>(parent, jobName, format);
    }
};

}  // namespace

extern "C" __attribute__((visibility("default"))) void* kavrel_plugin_facility() {
    static QtPrintSupport printers;
    return static_cast<desktop_plugins::PrintSupport*>(&printers);
}
