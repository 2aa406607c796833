/*
 * These helpers let a test see label PDFs as a scanner would. `render` writes the bytes to a
 * temporary file and runs `pdftoppm` to get one PNG per page. `labelPicture` uses the layout's
 * `placeOf` and millimetre sizes to cut one label's cell from those pages. `decoded` lists each
 * barcode read from a picture as its text and format. `DrawingPrinters` stands in for the platform
 * printer service: it records each job's target, name and page format, and runs the given paint
 * callback into a real PDF so the same helpers can read back what would have been printed.
 */
#pragma once

// Label PDFs as a scanner sees them: pages rendered by poppler, barcodes read by ZXing.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>

#include <QPdfWriter>

#include "models/label_layout.h"
#include "platform/platform.h"
#include "ui/barcode_decoder.h"

namespace label_pages {

// Pages are rasterised at 400 dots per inch, so one millimetre is 400/25.4 ≈ 15.75 px.
// `labelPicture` uses this same value to turn millimetres into pixels.
inline constexpr int kDpi = 400;

// The pages of a PDF as pictures, in page order.
inline std::vector<QImage> render(const QByteArray& pdf, const QString& keepAs = {}) {
    // The temporary directory and everything in it is deleted when `render` returns, so the pages
    // are loaded into `QImage`s before that.
    QTemporaryDir dir;
    const QString path = dir.filePath("labels.pdf");
    QFile f(path);
    // EXPECT rather than ASSERT is used throughout because gtest's ASSERT macros can only be used
    // in functions returning void.
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(pdf);
    f.close();
    QProcess p;
    p.start("pdftoppm", {"-png", "-r", QString::number(kDpi), path, dir.filePath("page")});
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    std::vector<QImage> pages;
    // Sorting by name gives page order only while the numbered file names sort alphabetically.
    const QStringList names = QDir(dir.path()).entryList({"page*.png"}, QDir::Files, QDir::Name);
    for (const QString& n : names) pages.emplace_back(dir.filePath(n));
    // When a name is given, the PDF and its first page are kept in the screenshot directory set by
    // an environment variable, or under the temp path if it is unset.
    if (!keepAs.isEmpty()) {
        const QString out = qEnvironmentVariable("KAVREL_SCREENSHOT_DIR", QDir::tempPath() + "/kavrel-screens");
        QDir().mkpath(out);
        // `QFile::copy` does not overwrite an existing file, so any earlier copy is removed first.
        QFile::remove(out + "/" + keepAs + ".pdf");
        QFile::copy(path, out + "/" + keepAs + ".pdf");
        if (!pages.empty()) pages.front().save(out + "/" + keepAs + ".png");
    }
    return pages;
}

// The picture of the label at this index, cut from its page.
inline QImage labelPicture(const std::vector<QImage>& pages, int index, const LabelSize& size) {
    const label_layout::Place p = label_layout::placeOf(index, size);
    // A place past the rendered pages yields a null image instead of reading out of range.
    if (p.page >= int(pages.size())) return {};
    const double px = kDpi / 25.4;
    // Columns step by the label width, but rows step by the sheet's row pitch. For a roll both
    // indexes are 0, so the cell is the page's top-left label-sized area. Example: A4 index 24
    // maps to page 1 at (0, 0), about 1102×582 px.
    const QRect cell(int(p.column * label_layout::labelWidthMm(size) * px), int(p.row * label_layout::kSheetRowMm * px),
                     int(label_layout::labelWidthMm(size) * px), int(label_layout::labelHeightMm(size) * px));
    return pages[p.page].copy(cell);
}

inline QStringList decoded(const QImage& label) {
    QStringList codes;
    // Each result becomes "text format", for example "4006381333931 EAN-13", so tests compare one
    // list of strings.
    for (const auto& d : barcode_decoder::decode(label, 100000)) codes << d.text + " " + d.format;
    return codes;
}

// Printers that draw what they are sent, as a real print system would.
class DrawingPrinters : public platform::Printers {
public:
    // `accept` is what `printDirect` reports, and `dialogPrints` is what `printWithDialog`
    // reports. Tests flip these to simulate refusal or a closed dialog.
    bool accept = true;
    bool dialogPrints = true;
    // Direct jobs are recorded as "url|name", so a test can see which printer name was passed
    // along.
    QStringList sent;  // printer url, or "dialog"
    QString jobName;
    platform::PageFormat format;
    // This is the page count of the last job as reported by `pdfinfo`, or -1 when its output has
    // no "Pages:" line.
    int pages = 0;
    QByteArray pdf;  // the last job as drawn

    std::vector<platform::PrinterInfo> listed;
    QCoro::Task<std::vector<platform::PrinterInfo>> list() override { co_return std::vector<platform::PrinterInfo>(listed); }
    QCoro::Task<bool> printDirect(platform::PrinterInfo printer, QString name, platform::PageFormat f,
                                  Paint paint) override {
        record(printer.url + "|" + printer.name, name, f, paint);
        co_return accept;
    }
    QCoro::Task<bool> printWithDialog(QString name, platform::PageFormat f, Paint paint) override {
        record("dialog", name, f, paint);
        co_return dialogPrints;
    }

private:
    // Every job, whether sent direct or through the dialog, is drawn the same way, so a test
    // inspects a real PDF either way.
    void record(const QString& target, const QString& name, const platform::PageFormat& f, const Paint& paint) {
        sent << target;
        jobName = name;
        format = f;
        QTemporaryDir dir;
        {
            QPdfWriter writer(dir.filePath("job.pdf"));
            writer.setResolution(1200);
            // The page size is taken in points with an exact match, so the page keeps the label's
            // own size instead of being snapped to a standard paper.
            writer.setPageSize(QPageSize(QSizeF(f.width, f.height), QPageSize::Point, {}, QPageSize::ExactMatch));
            writer.setPageMargins({});
            paint(writer);
        }
        QFile job(dir.filePath("job.pdf"));
        if (job.open(QIODevice::ReadOnly)) pdf = job.readAll();
        QProcess p;
        p.start("pdfinfo", {dir.filePath("job.pdf")});
        p.waitForFinished(30000);
        const QString info = QString::fromUtf8(p.readAllStandardOutput());
        const auto at = info.indexOf("Pages:");
        // The label "Pages:" is six characters long, so the number starts right after it and runs
        // to the end of the line.
        pages = at < 0 ? -1 : info.mid(at + 6).section('\n', 0, 0).trimmed().toInt();
    }
};

}  // namespace label_pages
