// The receipt document's pages and the printing road: copies, refusals, silent
// printing without a printer and a cancelled print dialog.

#include <QPdfWriter>
#include <QBuffer>
#include <gtest/gtest.h>

#include "core/api_client.h"
#include "core/prefs.h"
#include "pos/printing/text_util.h"
#include "screens/pos/receipt_printer.h"
#include "services/printer_prefs.h"
#include "support/harness.h"

namespace {

using harness::runTask;


// Builds a receipt of `lines` identical lines, each 1000, so subtotal, total and paid all equal
// 1000 × lines. Printed height then depends only on the line count.
ReceiptData receipt(int lines) {
    ReceiptData d;
    d.header = StoreHeader{t("دكان سامر"), "0999", t("دمشق، الميدان"), "TX-1"};
    d.number = "POS-1";
    d.date = QDateTime(QDate(2026, 3, 5), QTime(15, 7));
    d.currency = "SYP";
    for (int i = 0; i < lines; ++i) d.lines.push_back({t("صنف"), "", 1, 1000, 1000});
    d.subtotal = d.total = 1000.0 * lines;
    d.method = "cash";
    d.paid = d.total;
    return d;
}

// Prefs are loaded in SetUp so that print() reads the printer settings saved by usePrinter, or
// finds none.
class ReceiptPrinterTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        ApiClient::resetForTest();
        runTask(Prefs::instance().load());
    }
    // Saves a chosen printer with a copy count and paper key. The ASSERT only stops this helper,
    // so a failed save lets the calling test go on.
    void usePrinter(int copies, const QString& paper = "80") {
        PrinterPrefs p;
        p.url = "KavrelPDF";
        p.name = t("طابعة المحل");
        p.copies = copies;
        p.paper = paper;
        ASSERT_TRUE(runTask(p.save()));
    }
    // Converts millimetres to PDF points at 72 per inch; for example, pt(5) = 5 × 72 ÷ 25.4 ≈
    // 14.17.
    static double pt(double mm) { return mm * 72.0 / 25.4; }
};

// The widths are 57 mm, 80 mm and 210 mm in points. Roll papers are exactly as tall as their
// content plus both vertical margins, while A4 keeps its fixed 297 mm height.
TEST_F(ReceiptPrinterTest, PageFormatsOfEachPaper) {
    struct Case {
        QString paper;
        double width;
        double marginTopBottom;
        double marginSides;
        double base;
    };
    const std::vector<Case> cases = {
        {"58", 161.57, pt(5), pt(2), 7.5},
        {"80", 226.77, pt(5), pt(3), 8.5},
        {"57", 226.77, pt(5), pt(3), 8.5},  // unknown keys print like "80"
        {"a4", 595.28, pt(16), pt(18), 10.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.paper.toStdString());
        const ReceiptPdf doc = runTask(ReceiptPrinter::pdf(receipt(3), "shukran", c.paper));
        EXPECT_NEAR(doc.format.width, c.width, 0.01);
        EXPECT_NEAR(doc.format.marginTop, c.marginTopBottom, 1e-9);
        EXPECT_NEAR(doc.format.marginBottom, c.marginTopBottom, 1e-9);
        EXPECT_NEAR(doc.format.marginLeft, c.marginSides, 1e-9);
        EXPECT_NEAR(doc.format.marginRight, c.marginSides, 1e-9);
        EXPECT_EQ(ReceiptPrinter::baseFontSize(c.paper), c.base);
        EXPECT_TRUE(doc.bytes.startsWith("%PDF"));
        if (c.paper == "a4") {
            EXPECT_NEAR(doc.format.height, 841.89, 0.01);
        } else {
            // A throwaway 1200-dpi PDF writer measures the content height the same way the
            // document is laid out.
            QBuffer sink;
            sink.open(QIODevice::WriteOnly);
            QPdfWriter probe(&sink);
            probe.setResolution(1200);
            const double content = ReceiptPrinter::contentHeight(probe, receipt(3), "shukran", c.paper);
            EXPECT_NEAR(doc.format.height, content + 2 * c.marginTopBottom, 1e-6);
        }
    }
}

TEST_F(ReceiptPrinterTest, RollGrowsWithTheReceiptAndTheFooterOnlyWhenItHasText) {
    const double three = runTask(ReceiptPrinter::pdf(receipt(3), "", "80")).format.height;
    const double ten = runTask(ReceiptPrinter::pdf(receipt(10), "", "80")).format.height;
    // A footer of only spaces counts as no footer and adds no height.
    const double blankFooter = runTask(ReceiptPrinter::pdf(receipt(3), "   ", "80")).format.height;
    const double footer = runTask(ReceiptPrinter::pdf(receipt(3), t("شكراً"), "80")).format.height;
    EXPECT_GT(ten, three);
    EXPECT_DOUBLE_EQ(blankFooter, three);
    EXPECT_GT(footer, three + 7);  // a rule and a line
}

// Three copies give three jobs, each sent to the saved printer with the receipt number in the job
// name and the 58 mm page width.
TEST_F(ReceiptPrinterTest, EveryCopyIsSentInOrderUnderTheFormatOfTheDocument) {
    usePrinter(3, "58");
    const PrintResult r = runTask(ReceiptPrinter::print(receipt(2)));
    EXPECT_TRUE(r.sent());
    auto& jobs = fakes().printers->jobs;
    ASSERT_EQ(jobs.size(), 3u);
    for (const auto& job : jobs) {
        EXPECT_EQ(job.printer, "KavrelPDF");
        EXPECT_EQ(job.name, t("فاتورة POS-1"));
        EXPECT_NEAR(job.format.width, 161.57, 0.01);
        EXPECT_GT(job.format.height, 100);
    }
}

TEST_F(ReceiptPrinterTest, ARefusedCopyStopsTheRestWithTheRefusalText) {
    usePrinter(3);
    // The fake printer accepts one job and refuses the next, so the refused second job is still
    // recorded.
    fakes().printers->acceptJobs = 1;
    const PrintResult r = runTask(ReceiptPrinter::print(receipt(2)));
    EXPECT_TRUE(r.failed());
    EXPECT_EQ(r.error, t("الطابعة «طابعة المحل» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة."));
    EXPECT_EQ(fakes().printers->jobs.size(), 2u);  // the third is never offered
}

// With no saved printer, a silent print fails at once without showing the dialog, while a manual
// print opens the dialog. A dialog that does not print counts as cancelled, which is neither sent
// nor an error.
TEST_F(ReceiptPrinterTest, WithoutAPrinterSilentPrintingRefusesAndManualPrintingAsksTheDialog) {
    const PrintResult silent = runTask(ReceiptPrinter::print(receipt(1), true));
    EXPECT_TRUE(silent.failed());
    EXPECT_EQ(silent.error, t("لم تُختر طابعة — اخترها من إعدادات الطابعة."));
    EXPECT_EQ(fakes().printers->dialogs, 0);

    const PrintResult manual = runTask(ReceiptPrinter::print(receipt(1)));
    EXPECT_TRUE(manual.sent());
    // The dialog counter accumulates across the calls, so 1 here means only the manual print
    // opened it.
    EXPECT_EQ(fakes().printers->dialogs, 1);

    fakes().printers->dialogPrints = false;
    const PrintResult cancelled = runTask(ReceiptPrinter::print(receipt(1)));
    EXPECT_EQ(cancelled.outcome, PrintResult::Outcome::cancelled);
    EXPECT_FALSE(cancelled.sent());
    EXPECT_TRUE(cancelled.error.isEmpty());
}

}  // namespace
