// Printing for real: the receipt goes through the app's own printing road to a CUPS-PDF
// queue, and the PDF that comes out is read back with poppler's tools. Skipped, with the
// reason, where the print system cannot run.

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <set>

#include "core/api_client.h"
#include "core/prefs.h"
#include "platform/desktop_platform.h"
#include "pos/printing/text_util.h"
#include "screens/pos/label_printer.h"
#include "screens/pos/printer_settings_screen.h"
#include "screens/pos/receipt_printer.h"
#include "services/label_prefs.h"
#include "services/printer_prefs.h"
#include "support/cups_queue.h"
#include "support/harness.h"
#include "ui/barcode_decoder.h"
#include "ui/notifications.h"
#include "ui/snack.h"

namespace {

using harness::runTask;

using cups_queue::kQueue;
using cups_queue::ensureQueue;
using cups_queue::outDirs;
using cups_queue::pdfsNow;
using cups_queue::run;
using cups_queue::waitForNewPdf;

// Runs pdfinfo and parses its "Page size: W x H pts" line. Returns the width in points, or -1 when
// the line is missing. The height is written only when a pointer is given and the line matched.
double pageWidth(const QString& pdf, double* height) {
    const QString info = run("pdfinfo", {pdf}).out;
    const auto m = QRegularExpression(R"(Page size:\s+([\d.]+) x ([\d.]+) pts)").match(info);
    if (!m.hasMatch()) return -1;
    if (height) *height = m.captured(2).toDouble();
    return m.captured(1).toDouble();
}

// Every font of the file is embedded, and there is at least one.
bool fontsEmbedded(const QString& pdf, QString* listing) {
    // pdffonts prints a header line and a dashed line first, so rows begin at index 2.
    const QStringList lines = run("pdffonts", {pdf}).out.split('\n', Qt::SkipEmptyParts);
    *listing = lines.join('\n');
    int fonts = 0;
    for (const QString& line : lines.mid(2)) {
        const QStringList cols = line.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts);
        // name type [encoding...] emb sub uni object ID
        if (cols.size() < 7) return false;
        // The emb column is counted from the end because the type and encoding columns before it
        // may hold several words.
        if (cols[cols.size() - 5] != "yes") return false;
        ++fonts;
    }
    // A file with no font rows is a failure, not a vacuous pass.
    return fonts > 0;
}

// Fixed sample data: 2 × 5000 = 10000 and 1 × 2500 = 2500 give a total of 12500, and paid 15000
// gives change 2500. These are the amounts later searched for in the PDF text.
ReceiptData fixedReceipt(const QString& number) {
    ReceiptData d;
    d.header = StoreHeader{t("دكان Samer"), "0944123456", t("دمشق، الميدان"), "TX-77"};
    d.number = number;
    d.date = QDateTime(QDate(2026, 3, 5), QTime(15, 7));
    d.currency = "SYP";
    d.lines = {ReceiptLine{t("صنف تجربة"), QString(), 2, 5000, 10000},
               ReceiptLine{t("صنف آخر"), t("أحمر"), 1, 2500, 2500}};
    d.subtotal = d.total = 12500;
    d.method = "cash";
    d.paid = 15000;
    d.change = 2500;
    return d;
}

class CupsPrintTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        // ensureQueue returns a reason only when the queue cannot be set up, and the whole test is
        // then skipped with that reason.
        if (const auto reason = ensureQueue()) GTEST_SKIP() << "print system unavailable: " << reason->toStdString();
        ApiClient::resetForTest();
        runTask(Prefs::instance().load());
        // The real print system behind the platform's printers; the other facilities stay fakes.
        window = std::make_unique<QWidget>();
        // The desktop platform is registered on the window, and its printers are captured before
        // installFakes replaces the facilities. Only the printers are then put back, so printing
        // reaches the real queue while everything else stays fake.
        platform::registerDesktop(window.get());
        auto real = platform::get().printers;
        harness::installFakes();
        platform::get().printers = real;
    }
    // The messenger is detached and the snack hidden before the screen goes. Events are drained so
    // deferred deletions run, and the window the platform was registered with is destroyed last.
    void TearDown() override {
        notifications::setAppMessenger(nullptr);
        common::hideCurrentSnack();
        screen.reset();
        harness::drainEvents();
        window.reset();
        harness::AppTest::TearDown();
    }
    void keep(const QString& pdf, const QString& name) {
        // Output goes to KAVREL_SCREENSHOT_DIR when set, else the temp directory.
        const QString dir = qEnvironmentVariable("KAVREL_SCREENSHOT_DIR", QDir::tempPath());
        QDir().mkpath(dir);
        const QString target = dir + "/" + name + ".pdf";
        // QFile::copy does not overwrite an existing file, so the old copy is removed first.
        QFile::remove(target);
        QFile::copy(pdf, target);
        // Renders one PNG at 200 dpi; -singlefile names it without a page suffix.
        run("pdftoppm", {"-png", "-r", "200", "-singlefile", target, dir + "/" + name});
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<PrinterSettingsScreen> screen;
};

TEST_F(CupsPrintTest, TheRealListHasTheQueueAndAMissingPrinterRefusesTheJob) {
    const auto printers = runTask(platform::printers().list());
    // The real printer list must contain the test queue and report it as available.
    const auto it = std::find_if(printers.begin(), printers.end(), [](const auto& p) { return p.url == kQueue; });
    ASSERT_NE(it, printers.end());
    EXPECT_TRUE(it->available);

    PrinterPrefs prefs;
    // A printer name the print system does not know.
    prefs.url = "NoSuchPrinter";
    prefs.name = t("مفقودة");
    ASSERT_TRUE(runTask(prefs.save()));
    const PrintResult r = runTask(ReceiptPrinter::print(fixedReceipt("X-1")));
    EXPECT_TRUE(r.failed());
    // The error names the printer by the display name saved in the preferences, not its url.
    EXPECT_EQ(r.error, t("الطابعة «مفقودة» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة."));
}

TEST_F(CupsPrintTest, AQueueThatRejectsJobsRefusesAndSendsNoMoreCopies) {
    // The queue is set to reject jobs, so the print must fail at submission.
    ASSERT_EQ(run("cupsreject", {kQueue}).code, 0);
    PrinterPrefs prefs;
    prefs.url = kQueue;
    prefs.name = kQueue;
    // Two copies, so the empty output below shows the failure stopped the second copy too.
    prefs.copies = 2;
    ASSERT_TRUE(runTask(prefs.save()));
    const auto before = pdfsNow();
    const PrintResult r = runTask(ReceiptPrinter::print(fixedReceipt("X-2")));
    // Re-enabled before the checks, so the queue accepts jobs again for later tests.
    run("cupsaccept", {kQueue});
    EXPECT_TRUE(r.failed());
    EXPECT_TRUE(r.error.contains(kQueue));
    EXPECT_EQ(pdfsNow(), before);
}

TEST_F(CupsPrintTest, EachPaperPrintsAtItsSizeWithTextAndEmbeddedFonts) {
    struct Case {
        QString paper;
        double width;
        bool roll;
    };
    // Widths in points: 161.57 is 57 mm and 226.77 is 80 mm (mm / 25.4 × 72); 595.28 is the A4
    // width.
    const std::vector<Case> cases = {{"58", 161.57, true}, {"80", 226.77, true}, {"a4", 595.28, false}};
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper.toStdString());
        PrinterPrefs prefs;
        prefs.url = kQueue;
        prefs.name = kQueue;
        prefs.paper = c.paper;
        ASSERT_TRUE(runTask(prefs.save()));
        const ReceiptData data = fixedReceipt("R" + c.paper);
        // The same document the print call produces for this paper is built here, to give the
        // expected height and the text to read.
        const ReceiptPdf doc = runTask(ReceiptPrinter::pdf(data, prefs.footer, c.paper));
        // The PDFs present before printing, so waitForNewPdf can tell which file this job made.
        const auto before = pdfsNow();
        const PrintResult r = runTask(ReceiptPrinter::print(data));
        ASSERT_TRUE(r.sent()) << r.error.toStdString();
        const auto pdf = waitForNewPdf(before);
        ASSERT_TRUE(pdf.has_value()) << "no PDF appeared in " << outDirs().join(", ").toStdString();
        double height = 0;
        EXPECT_NEAR(pageWidth(*pdf, &height), c.width, 1.0);
        // The height is compared with the built document's format, with a 1 pt tolerance.
        EXPECT_NEAR(height, doc.format.height, 1.0);
        QString fonts;
        EXPECT_TRUE(fontsEmbedded(*pdf, &fonts)) << fonts.toStdString();
        // CUPS-PDF distils the job again through Ghostscript, which drops the text mapping
        // of the embedded font subsets; the words are read from the document that was sent.
        const QString sent = dir.filePath("sent_" + c.paper + ".pdf");
        QFile out(sent);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(doc.bytes);
        out.close();
        const QString text = run("pdftotext", {"-layout", sent, "-"}).out;
        EXPECT_TRUE(text.contains("Samer")) << text.toStdString();
        // Amounts appear with thousands separators.
        for (const char* amount : {"12,500", "15,000", "2,500", "10,000"})
            EXPECT_TRUE(text.contains(amount)) << amount << "\n" << text.toStdString();
        QString sentFonts;
        EXPECT_TRUE(fontsEmbedded(sent, &sentFonts)) << sentFonts.toStdString();
        keep(*pdf, "cups_receipt_" + c.paper);
    }
}

TEST_F(CupsPrintTest, TheSettingsScreenTestPrintReachesTheQueue) {
    // The store name the header falls back to when no settings are loaded.
    ApiClient::storeName = "Samer test shop";
    screen = std::make_unique<PrinterSettingsScreen>();
    screen->resize(520, 900);
    screen->show();
    notifications::setAppMessenger(screen.get());
    const auto printers = runTask(platform::printers().list());
    const auto it = std::find_if(printers.begin(), printers.end(), [](const auto& p) { return p.url == kQueue; });
    ASSERT_NE(it, printers.end());
    // The radio is named by the printer's index in the real list, so this relies on the screen
    // listing printers in that same order.
    const QString radioName = QStringLiteral("printer_%1").arg(it - printers.begin());
    QRadioButton* queue = nullptr;
    // The list fills in asynchronously, so the test waits for the radio to appear.
    ASSERT_TRUE(QTest::qWaitFor([&] { return (queue = screen->findChild<QRadioButton*>(radioName)) != nullptr; }));
    queue->click();
    screen->findChild<QPushButton*>("paper_80")->click();
    const auto before = pdfsNow();
    screen->findChild<QPushButton*>("testPrint")->click();
    // Up to 30 s for the success snack, since a real job goes through the print system.
    ASSERT_TRUE(QTest::qWaitFor([&] { return common::pendingSnackCount() > 0; }, 30000));
    EXPECT_EQ(common::currentSnackText(), t("أُرسلت ورقة التجربة إلى الطابعة ✓"));
    const auto pdf = waitForNewPdf(before);
    ASSERT_TRUE(pdf.has_value());
    double height = 0;
    // 80 mm paper, so the page is 226.77 pt wide.
    EXPECT_NEAR(pageWidth(*pdf, &height), 226.77, 1.0);
    keep(*pdf, "cups_test_print");
}

// Labels take the same road as receipts: through the real queue, a page per copy at the
// roll's size, and the bars that come out of the print system still scan.
TEST_F(CupsPrintTest, LabelsPrintAPagePerCopyAtTheRollSizeAndStillScan) {
    LabelJob job;
    // Two copies, expected as two pages.
    job.copies = 2;
    job.item.variantId = "v1";
    job.item.productName = t("قميص قطن");
    job.item.price = 12500;
    job.item.barcode = "6291041500213";
    LabelPrefs prefs;
    prefs.url = kQueue;
    prefs.name = kQueue;
    prefs.sizeId = "40x30";
    const auto before = pdfsNow();
    const PrintResult printed =
        runTask(LabelPrinter::print("SYP", std::vector<LabelJob>{job}, prefs, QString(t("دكان سامر"))));
    ASSERT_TRUE(printed.sent()) << printed.error.toStdString();
    const auto pdf = waitForNewPdf(before);
    ASSERT_TRUE(pdf.has_value()) << "no PDF appeared in " << outDirs().join(", ").toStdString();
    double height = 0;
    // 40 mm by 30 mm in points: about 113.4 by 85.0.
    EXPECT_NEAR(pageWidth(*pdf, &height), 40 / 25.4 * 72, 1.0);
    EXPECT_NEAR(height, 30 / 25.4 * 72, 1.0);
    EXPECT_TRUE(run("pdfinfo", {*pdf}).out.contains(QRegularExpression("Pages:\\s+2\\b")));
    QTemporaryDir dir;
    // Only page 1 is rendered, at 400 dpi.
    ASSERT_EQ(run("pdftoppm", {"-png", "-r", "400", "-f", "1", "-l", "1", "-singlefile", *pdf, dir.filePath("label")}).code, 0);
    const QImage page(dir.filePath("label.png"));
    ASSERT_FALSE(page.isNull());
    QStringList codes;
    for (const auto& d : barcode_decoder::decode(page, 100000)) codes << d.text;
    // Exactly one code is found on the page, and it is the label's barcode.
    EXPECT_EQ(codes, QStringList{"6291041500213"});
    keep(*pdf, "cups_labels_40x30");
}

}  // namespace
