// The label document as a scanner sees it: the PDF is rendered to pictures by poppler and
// every label's barcode is decoded by ZXing, for each label size and symbology. Printing
// and sharing go through the platform facilities with the same drawing.

#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "pos/printing/text_util.h"

#include "core/prefs.h"
#include "pos/labels_debts/label_pages.h"
#include "screens/pos/label_printer.h"
#include "services/label_prefs.h"
#include "support/harness.h"
#include "ui/barcode_decoder.h"

namespace {

using harness::runTask;
using namespace label_pages;

// These tests build label PDFs through `LabelPrinter` and check them as pictures using the
// `label_pages` helpers. The same checks cover printing and sharing. Printing goes through
// `DrawingPrinters`, which runs the paint callback into a PDF. Sharing goes through
// `KeepingShare`, which reads the file while it exists. `item` builds a minimal record whose id
// and product name are the same text. The fixture loads the app preferences before each test, and
// the printer or share service is replaced on the platform singleton inside each test that needs
// it.
LabelItem item(const char* name, std::optional<QString> variant, double price, std::optional<QString> code) {
    LabelItem i;
    i.variantId = QString::fromUtf8(name);
    i.productName = QString::fromUtf8(name);
    i.variantName = std::move(variant);
    i.price = price;
    i.barcode = std::move(code);
    return i;
}

class LabelPdfTest : public harness::AppTest {
protected:
    // Preferences are loaded before any label code runs, since the tests run inside the app
    // harness.
    void SetUp() override {
        harness::AppTest::SetUp();
        runTask(Prefs::instance().load());
    }
};

TEST_F(LabelPdfTest, EveryBarcodeScansOnEverySize) {
    struct Code {
        const char* text;
        const char* format;
    };
    const std::vector<Code> codes = {
        {"6291041500213", "EAN-13"},
        {"036000291452", "UPC-A"},
        {"96385074", "EAN-8"},
        {"KVR-00123", "Code128"},
        {"6291041500214", "Code128"},  // a retail length with a wrong check digit
    };
    std::vector<LabelJob> jobs;
    // There is one label per code, so the label index equals the code index when the cells are cut
    // out below.
    for (const Code& c : codes)
        jobs.push_back({1, item("قميص قطن", t("أزرق"), 12500, QString::fromLatin1(c.text))});
    const std::optional<QString> store = t("دكان سامر");
    for (const LabelSize& size : LabelSize::all()) {
        SCOPED_TRACE(size.id.toStdString());
        const QString currency = "SYP";
        const LabelPdf doc = runTask(LabelPrinter::pdf(currency, jobs, size, store));
        const std::vector<QImage> pages = render(doc.bytes, "labels-" + size.id);
        // Five labels give five pages on each roll size and one page on the sheet.
        ASSERT_EQ(int(pages.size()), label_layout::pageCount(int(codes.size()), size));
        for (size_t i = 0; i < codes.size(); ++i) {
            SCOPED_TRACE(codes[i].text);
            // An exact one-element list checks that each cell holds exactly one readable barcode,
            // and that it has the expected symbology.
            EXPECT_EQ(decoded(labelPicture(pages, int(i), size)),
                      QStringList{QString::fromLatin1(codes[i].text) + " " + codes[i].format});
        }
    }
}

TEST_F(LabelPdfTest, CopiesFillPagesInOrderAndUnreadableCodesPrintAsText) {
    const LabelItem ean = item("زيت زيتون", std::nullopt, 45000, QString("4006381333931"));
    // The code contains Arabic script and an Arabic-Indic digit, so no symbology accepts it.
    const LabelItem arabicCode = item("صابون غار", std::nullopt, 9000, t("صابون-١"));
    const LabelItem noCode = item("كيس", std::nullopt, 500, std::nullopt);
    const QString currency = "SYP";
    const std::optional<QString> store;

    // 3 copies on a roll: three pages, each the label itself.
    const std::vector<LabelJob> three = {{3, ean}};
    const LabelPdf roll = runTask(LabelPrinter::pdf(currency, three, LabelSize::byId("40x30"), store));
    // Roll pages are the label size in points, for example 40 mm × 72/25.4 ≈ 113.39 pt, with no
    // margin.
    EXPECT_NEAR(roll.format.width, 40 * 72 / 25.4, 1e-6);
    EXPECT_NEAR(roll.format.height, 30 * 72 / 25.4, 1e-6);
    EXPECT_DOUBLE_EQ(roll.format.marginLeft, 0);
    const std::vector<QImage> rollPages = render(roll.bytes);
    ASSERT_EQ(rollPages.size(), 3u);
    for (const QImage& page : rollPages) EXPECT_EQ(decoded(page), QStringList{"4006381333931 EAN-13"});

    // 24 + 1 on the sheet: the 25th label alone at the top left of a second page.
    const std::vector<LabelJob> many = {{24, arabicCode}, {1, ean}};
    const LabelSize& sheet = LabelSize::byId("a4");
    const LabelPdf a4 = runTask(LabelPrinter::pdf(currency, many, sheet, store));
    // These are the A4 page sizes in points: 210 and 297 mm times 72/25.4.
    EXPECT_NEAR(a4.format.width, 595.2756, 1e-3);
    EXPECT_NEAR(a4.format.height, 841.8898, 1e-3);
    const std::vector<QImage> sheetPages = render(a4.bytes, "labels-a4-25");
    ASSERT_EQ(sheetPages.size(), 2u);
    EXPECT_EQ(decoded(labelPicture(sheetPages, 24, sheet)), QStringList{"4006381333931 EAN-13"});
    // Places 25, 26 and 47 are the rest of page two's first row and its last cell. The 25th label
    // must be the only thing printed on that page.
    for (int empty : {25, 26, 47}) {
        const QImage cell = labelPicture(sheetPages, empty, sheet);
        const QImage gray = cell.convertToFormat(QImage::Format_Grayscale8);
        int dark = 0;
        for (int y = 0; y < gray.height(); ++y)
            for (int x = 0; x < gray.width(); ++x) dark += gray.constScanLine(y)[x] < 128;
        EXPECT_EQ(dark, 0) << "place " << empty;
    }
    // A code no symbology takes is printed as text, never as bars.
    EXPECT_TRUE(decoded(labelPicture(sheetPages, 0, sheet)).isEmpty());

    // A label without a code is still a label.
    const std::vector<LabelJob> plain = {{1, noCode}};
    const LabelPdf bare = runTask(LabelPrinter::pdf(currency, plain, LabelSize::byId("50x30"), store));
    ASSERT_EQ(render(bare.bytes).size(), 1u);
}

TEST_F(LabelPdfTest, TextPicturesWrapToTheirLinesAndEndCut) {
    // One line is the ceiling of 3 × 12 × 1.15 = 41.4, so 42 px. At 12 px per millimetre that is
    // 3.5 mm, and a 37 mm width is 444 px.
    const double line = std::ceil(3 * 12 * 1.15);
    const LabelText shortName = LabelPrinter::text(t("قميص"), 3, 37, true, 2);
    EXPECT_EQ(shortName.image.width(), 37 * 12);
    EXPECT_EQ(shortName.image.height(), int(line));
    EXPECT_DOUBLE_EQ(shortName.heightMm, line / 12);

    const QString longName = t("قميص قطن مصري طويل الأكمام بياقة مدورة وأزرار خشبية مع جيب على الصدر ومقاسات كثيرة");
    const LabelText twoLines = LabelPrinter::text(longName, 3, 37, true, 2);
    // Two lines give the ceiling of 82.8, so 83 px. Limiting the text to one line keeps the
    // single-line height.
    EXPECT_EQ(twoLines.image.height(), int(std::ceil(2 * 3 * 12 * 1.15)));
    const LabelText oneLine = LabelPrinter::text(longName, 3, 37, true, 1);
    EXPECT_EQ(oneLine.image.height(), int(line));
    // Kept for a look: the second line ends in "…".
    const QString out = qEnvironmentVariable("KAVREL_SCREENSHOT_DIR", QDir::tempPath() + "/kavrel-screens");
    QDir().mkpath(out);
    twoLines.image.save(out + "/label-long-name.png");
}

TEST_F(LabelPdfTest, PrintsOnceOnTheChosenPrinterOrThroughTheDialog) {
    auto printers = std::make_shared<DrawingPrinters>();
    platform::get().printers = printers;
    const std::vector<LabelJob> jobs = {{3, item("قميص", std::nullopt, 100, QString("96385074"))}};
    const QString currency = "SYP";
    const std::optional<QString> store = t("دكان سامر");

    LabelPrefs chosen;
    chosen.url = "ipp://shop/labels";
    chosen.name = t("طابعة الملصقات");
    chosen.sizeId = "60x40";
    // A saved URL sends the job straight to that printer as one job whose page count equals the
    // number of copies on a roll.
    EXPECT_TRUE(runTask(LabelPrinter::print(currency, jobs, chosen, store)).sent());
    EXPECT_EQ(printers->sent, QStringList{t("ipp://shop/labels|طابعة الملصقات")});
    EXPECT_EQ(printers->jobName, t("ملصقات الباركود"));
    EXPECT_NEAR(printers->format.width, 60 * 72 / 25.4, 1e-6);
    EXPECT_EQ(printers->pages, 3);  // the copies are pages of one job

    printers->accept = false;
    PrintResult refused = runTask(LabelPrinter::print(currency, jobs, chosen, store));
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(refused.error, t("الطابعة «طابعة الملصقات» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة."));
    LabelPrefs unnamed = chosen;
    unnamed.name.reset();
    // Without a saved name, the URL is passed as the printer name too, while the refusal message
    // shows an empty name.
    refused = runTask(LabelPrinter::print(currency, jobs, unnamed, store));
    EXPECT_TRUE(refused.failed());
    EXPECT_EQ(refused.error, t("الطابعة «» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة."));
    EXPECT_EQ(printers->sent.back(), "ipp://shop/labels|ipp://shop/labels");

    printers->sent.clear();
    // With no URL the system dialog is used. On the A4 sheet the three copies fit on one page.
    LabelPrefs none;
    none.sizeId = "a4";
    EXPECT_TRUE(runTask(LabelPrinter::print(currency, jobs, none, store)).sent());
    EXPECT_EQ(printers->sent, QStringList{"dialog"});
    EXPECT_EQ(printers->pages, 1);
    printers->dialogPrints = false;  // a closed dialog is neither printed nor a failure
    const PrintResult closed = runTask(LabelPrinter::print(currency, jobs, none, store));
    EXPECT_EQ(closed.outcome, PrintResult::Outcome::cancelled);
    EXPECT_TRUE(closed.error.isEmpty());
}

// A printer that breaks while drawing: the failure comes back as text, never thrown.
class BrokenPrinters : public platform::Printers {
public:
    QCoro::Task<std::vector<platform::PrinterInfo>> list() override { co_return {}; }
    QCoro::Task<bool> printDirect(platform::PrinterInfo, QString, platform::PageFormat, Paint) override {
        // The `co_return` below is never reached, but it makes this body a coroutine. That way the
        // exception is raised when the task runs instead of at the call, and `print` turns it into
        // error text.
        throw std::runtime_error("cups is down");
        co_return false;
    }
    QCoro::Task<bool> printWithDialog(QString, platform::PageFormat, Paint) override { co_return true; }
};

TEST_F(LabelPdfTest, FailuresWhilePrintingComeBackAsText) {
    platform::get().printers = std::make_shared<BrokenPrinters>();
    LabelPrefs chosen;
    chosen.url = "ipp://shop/labels";
    const std::vector<LabelJob> jobs = {{1, item("قميص", std::nullopt, 100, QString("96385074"))}};
    const QString currency = "SYP";
    const PrintResult broken = runTask(LabelPrinter::print(currency, jobs, chosen, std::nullopt));
    ASSERT_TRUE(broken.failed());
    EXPECT_TRUE(broken.error.startsWith(t("تعذّرت الطباعة: "))) << broken.error.toStdString();
    EXPECT_TRUE(broken.error.contains("cups is down"));
}

// Keeps what it was handed while the file still exists.
class KeepingShare : public platform::Share {
public:
    QString name;
    QByteArray bytes;
    QCoro::Task<> shareText(QString, QString) override { co_return; }
    // The file is read inside the call, before the caller can remove it.
    QCoro::Task<> shareFile(QString path, QString) override {
        name = QFileInfo(path).fileName();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly)) bytes = f.readAll();
        co_return;
    }
};

TEST_F(LabelPdfTest, SharesThePdfUnderItsFileName) {
    auto share = std::make_shared<KeepingShare>();
    platform::get().share = share;
    LabelPrefs prefs;
    prefs.sizeId = "50x30";
    const std::vector<LabelJob> jobs = {{2, item("قميص", std::nullopt, 100, QString("036000291452"))}};
    const QString currency = "USD";
    // `share` uses the saved size, a 50×30 roll, so two copies give two pages and the second page
    // is checked on its own.
    runTask(LabelPrinter::share(currency, jobs, prefs, std::nullopt));
    EXPECT_EQ(share->name, "barcode-labels.pdf");
    const std::vector<QImage> pages = render(share->bytes);
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(decoded(pages[1]), QStringList{"036000291452 UPC-A"});
}

}  // namespace
