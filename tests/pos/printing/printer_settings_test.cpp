// The printer settings screen: the real-list shape, saving at once, the rules of the
// switch and the copies, and the test print's outcome.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "core/api_client.h"
#include "core/prefs.h"
#include "screens/pos/printer_settings_screen.h"
#include "services/printer_prefs.h"
#include "support/harness.h"
#include "ui/notifications.h"
#include "ui/snack.h"
#include "widgets/app_switch.h"
#include "pos/printing/text_util.h"

namespace {

using harness::runTask;


class PrinterSettingsTest : public harness::AppTest {
protected:
    void SetUp() override {
        harness::AppTest::SetUp();
        ApiClient::resetForTest();
        StoreHeader::dropMemoryForTest();
        runTask(Prefs::instance().load());
        // Two fake printers whose flags differ, so each gets a different note on the screen.
        fakes().printers->installed = {{"Office", t("طابعة المكتب"), true, true},
                                       {"Thermal", t("الحرارية"), false, false}};
    }
    // The messenger is detached and the snack hidden before the screen is destroyed, then events
    // are drained so deferred deletions run.
    void TearDown() override {
        notifications::setAppMessenger(nullptr);
        common::hideCurrentSnack();
        screen.reset();
        harness::drainEvents();
        harness::AppTest::TearDown();
    }
    void open() {
        screen = std::make_unique<PrinterSettingsScreen>();
        screen->resize(520, 900);
        screen->show();
        notifications::setAppMessenger(screen.get());
        // The list loads asynchronously; the screen is ready once the printers card or the empty
        // hint exists. Callers wrap this in ASSERT_NO_FATAL_FAILURE, since the ASSERT only leaves
        // this helper.
        ASSERT_TRUE(QTest::qWaitFor([&] { return find<QWidget>("printersCard") || find<QWidget>("noPrinters"); }));
    }
    template <typename W>
    W* find(const char* name) {
        return screen->findChild<W*>(QString::fromLatin1(name));
    }
    // An empty list when nothing is saved, so value(i) is safe to call.
    QStringList saved() { return Prefs::instance().getStringList(PrinterPrefs::kKey).value_or(QStringList()); }

    std::unique_ptr<PrinterSettingsScreen> screen;
};

TEST_F(PrinterSettingsTest, ListsThePrintersAndSavesEachChangeAtOnce) {
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(find<QRadioButton>("printer_0")->text(), t("طابعة المكتب"));
    EXPECT_EQ(find<QLabel>("printerNote_0")->text(), t("الافتراضية في ويندوز"));
    EXPECT_EQ(find<QLabel>("printerNote_1")->text(), t("غير متاحة الآن"));
    // No printer is chosen at first, so auto-print and the copies minus button are off.
    EXPECT_FALSE(find<QRadioButton>("printer_0")->isChecked());

    auto* autoSwitch = find<AppSwitch>("autoPrintSwitch");
    EXPECT_FALSE(autoSwitch->isEnabled());
    EXPECT_FALSE(autoSwitch->isInteractive());
    EXPECT_EQ(find<QLabel>("autoPrintSubtitle")->text(), t("اختر طابعة أولًا."));
    EXPECT_FALSE(find<QPushButton>("copiesMinus")->isEnabled());

    find<QRadioButton>("printer_1")->click();
    // Choosing a printer saves at once, url and display name as the first two items.
    EXPECT_EQ(saved().mid(0, 2), (QStringList{"Thermal", t("الحرارية")}));
    EXPECT_TRUE(autoSwitch->isEnabled());
    EXPECT_EQ(find<QLabel>("autoPrintSubtitle")->text(), t("دون أن تضغط «طباعة» — تُطبع فور انتهاء البيعة."));

    autoSwitch->toggle();
    // Items 2 to 5 hold paper, auto-print, copies and footer, and each change is saved as it
    // happens.
    EXPECT_EQ(saved().value(3), "1");
    find<QPushButton>("paper_58")->click();
    EXPECT_EQ(saved().value(2), "58");
    find<QPushButton>("copiesPlus")->click();
    find<QPushButton>("copiesPlus")->click();
    EXPECT_EQ(saved().value(4), "3");
    // Two clicks from 1 reach 3, the maximum, which disables plus.
    EXPECT_FALSE(find<QPushButton>("copiesPlus")->isEnabled());
    EXPECT_TRUE(find<QPushButton>("copiesMinus")->isEnabled());
    auto* footer = find<QLineEdit>("footerField");
    footer->clear();
    QTest::keyClicks(footer, "  bye ");
    // The footer is saved trimmed.
    EXPECT_EQ(saved().value(5), "bye");
    harness::saveScreenshot(screen.get(), "printer_settings");

    // Opening again shows what was saved; a reload keeps the choice.
    notifications::setAppMessenger(nullptr);
    screen.reset();
    ASSERT_NO_FATAL_FAILURE(open());
    // On failure, lists the named widgets to show what the screen built instead.
    ASSERT_NE(find<QRadioButton>("printer_1"), nullptr) << [&] {
        std::string names;
        for (auto* w : screen->findChildren<QWidget*>()) if (!w->objectName().isEmpty()) names += w->objectName().toStdString() + " ";
        return names;
    }();
    EXPECT_TRUE(find<QRadioButton>("printer_1")->isChecked());
    EXPECT_TRUE(find<AppSwitch>("autoPrintSwitch")->value());
    EXPECT_EQ(find<QLabel>("copiesCount")->text(), "3");
    fakes().printers->installed.clear();
    find<QToolButton>("printersRefresh")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return find<QWidget>("noPrinters") != nullptr; }));
    // A refresh that finds no printers shows the empty hint but keeps the saved choice.
    EXPECT_EQ(saved().value(0), "Thermal");
}

TEST_F(PrinterSettingsTest, PointsToTheLabelsOwnPrinterSetting) {
    ASSERT_NO_FATAL_FAILURE(open());
    auto* note = find<QLabel>("labelPrinterNote");
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->text().contains(t("«ملصقات الباركود»")));
    EXPECT_TRUE(note->text().contains(t("«المقاس والطابعة»")));
}

TEST_F(PrinterSettingsTest, AFailingPrinterListShowsTheEmptyHint) {
    // The listing fails, so the screen shows the empty hint and still offers a refresh.
    fakes().printers->listFails = true;
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_NE(find<QWidget>("noPrinters"), nullptr);
    EXPECT_TRUE(find<QToolButton>("printersRefresh")->isEnabled());
}

TEST_F(PrinterSettingsTest, TestPrintOutcomes) {
    ASSERT_NO_FATAL_FAILURE(open());
    // No printer: the system dialog; a cancelled dialog says nothing.
    fakes().printers->dialogPrints = false;
    find<QPushButton>("testPrint")->click();
    // With no printer chosen the system dialog opens. The print button is disabled while it runs,
    // so the test waits for both the dialog count and the button to return.
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes().printers->dialogs == 1 && find<QPushButton>("testPrint")->isEnabled(); }));
    harness::drainEvents(20);
    // A cancelled dialog shows no message.
    EXPECT_EQ(common::pendingSnackCount(), 0);
    // A sheet printed through the dialog is a success like a direct one.
    fakes().printers->dialogPrints = true;
    find<QPushButton>("testPrint")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return common::pendingSnackCount() > 0; }));
    EXPECT_EQ(common::currentSnackText(), t("أُرسلت ورقة التجربة إلى الطابعة ✓"));
    common::hideCurrentSnack();
    harness::drainEvents(20);

    find<QRadioButton>("printer_0")->click();
    find<QPushButton>("testPrint")->click();
    ASSERT_TRUE(QTest::qWaitFor([&] { return fakes().printers->jobs.size() == 2u; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return common::currentSnackText() == t("أُرسلت ورقة التجربة إلى الطابعة ✓"); }));
    // The first job is the dialog's sheet, the second the direct print to the chosen printer.
    ASSERT_EQ(fakes().printers->jobs.size(), 2u);  // the dialog's sheet, then the direct one
    EXPECT_EQ(fakes().printers->jobs[1].printer, "Office");
    EXPECT_EQ(fakes().printers->jobs[1].name, t("فاتورة تجربة"));
    common::hideCurrentSnack();
    harness::drainEvents(20);

    // The fake printer now accepts no jobs, so the test print must report a refusal naming the
    // printer's display name.
    fakes().printers->acceptJobs = 0;
    find<QPushButton>("testPrint")->click();
    const QString refused = t("الطابعة «طابعة المكتب» لم تقبل الطباعة — تأكّد أنها تعمل وموصولة.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return common::currentSnackText() == refused; }));
}

}  // namespace

namespace {

// The driver hint names what fits the system it runs on: Windows only on Windows.
TEST(PrinterDriverHint, SaysWhatFitsTheSystemItRunsOn) {
    struct Case {
        const char* productType;
        const char* names;  // a piece the hint holds
        bool windows;       // whether it speaks of Windows
    };
    const Case cases[] = {
        {"windows", "ويندوز", true},
        {"macos", "إعدادات النظام", false},
        {"debian", "إعدادات الطابعات في نظامك", false},
        {"ubuntu", "إعدادات الطابعات في نظامك", false},
    };
    // The hint speaks of Windows only for "windows", and every hint ends with the same closing
    // phrase.
    for (const Case& c : cases) {
        const QString hint = printer_settings::driverHint(QString::fromLatin1(c.productType));
        EXPECT_TRUE(hint.contains(QString::fromUtf8(c.names))) << c.productType;
        EXPECT_EQ(hint.contains(QStringLiteral("ويندوز")), c.windows) << c.productType;
        EXPECT_TRUE(hint.endsWith(QStringLiteral("دون نافذة طباعة كل مرة."))) << c.productType;
    }
}

}  // namespace
